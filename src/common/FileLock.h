#pragma once
// A lock of the program's own on a file (the single-copy lock, the settings
// file's lock): an exclusive flock() on the file, which the system lets go
// when the holder ends in any way (a kill, a power cut), so a lock file left
// behind by a copy that has gone is simply taken. The file is opened by the
// program itself, without waiting, and only when it is a regular file (or a
// link to one) or nothing at all, in which case it is made empty; it is
// never written, read or removed, and nothing beside it is made.
#include <QString>

namespace tw {

class FileLock {
public:
    enum class Outcome {
        Held,    // the lock is this object's
        Busy,    // another holds it
        Failed,  // the file cannot be used as a lock; `cause` says why
    };

    FileLock() = default;
    ~FileLock() { release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock on `path` at once, or says why not. A name that is
    // anything but a regular file or nothing (a folder, a named pipe, a
    // device, a link to nothing) fails with the readers' text ("Is a named
    // pipe, not a file", "Is a link to nothing, not a file").
    Outcome tryLock(const QString& path, QString* cause);
    // As tryLock, trying again for up to `waitMs` while another holds it;
    // once EndLockWaits has run, tried once only.
    Outcome lock(const QString& path, int waitMs, QString* cause);
    // How many lock() calls of this process have found the lock held and
    // waited for it (however long): what one action of the user costs
    // while another program holds a lock.
    static int waitsSoFar();

    bool isLocked() const { return fd_ >= 0; }
    // Lets the lock go (the file stays).
    void release();

private:
    int fd_ = -1;
};

// From now on no lock() waits for another holder: a wait under way ends
// within a few milliseconds and later ones try once. For the program's end
// on a quit signal, which then never waits on another program's lock.
// Async-signal-safe, from any thread (it sets a lock-free atomic flag).
void EndLockWaits();

}  // namespace tw
