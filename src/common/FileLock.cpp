#include "common/FileLock.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "common/OpenWithoutWaiting.h"
#include "common/UserFiles.h"

namespace tw {

namespace {
// Set by the quit signals' handler, on whichever thread the signal is
// delivered to, and read by waits on any thread: an atomic that takes no
// lock (which a handler could find held by the thread it interrupted).
std::atomic<bool> gWaitsEnded{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// How often a wait tries the lock again (and looks whether waits have ended).
constexpr int kRetryMs = 10;
std::atomic<int> gWaits{0};
}  // namespace

void EndLockWaits() { gWaitsEnded = true; }

FileLock::Outcome FileLock::tryLock(const QString& path, QString* cause) {
    release();
    QString why;
    if (!CheckUserFile(path, FileRule::FileOrNothing, &why)) {
        if (cause) *cause = why;
        return Outcome::Failed;
    }
    struct stat st {};
    const int fd = OpenWithoutWaiting(QFile::encodeName(path).constData(), O_RDONLY | O_CREAT, 0666, st);
    if (fd < 0) {
        if (cause) *cause = qt_error_string(errno);
        return Outcome::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        // put in its place between the look and the open
        ::close(fd);
        if (cause && !CheckUserFile(path, FileRule::ExistingFile, cause)) return Outcome::Failed;
        if (cause) *cause = QStringLiteral("Not a regular file");
        return Outcome::Failed;
    }
    int r = 0;
    do {
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r == 0) {
        fd_ = fd;
        return Outcome::Held;
    }
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return Outcome::Busy;
    if (cause) *cause = qt_error_string(e);
    return Outcome::Failed;
}

FileLock::Outcome FileLock::lock(const QString& path, int waitMs, QString* cause) {
    QElapsedTimer waited;
    waited.start();
    for (bool first = true;; first = false) {
        const Outcome o = tryLock(path, cause);
        if (o != Outcome::Busy || gWaitsEnded || waited.elapsed() >= waitMs) return o;
        if (first) ++gWaits;
        QThread::msleep(kRetryMs);
    }
}

int FileLock::waitsSoFar() { return gWaits; }

void FileLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);  // the lock goes with the handle
    fd_ = -1;
}

}  // namespace tw
