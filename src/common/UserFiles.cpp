#include "common/UserFiles.h"
#include "common/OpenWithoutWaiting.h"

#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw {

namespace {

// What a file that is no regular file is, for the user.
QString NotRegularText(mode_t mode) {
    if (S_ISDIR(mode)) return qt_error_string(EISDIR);
    if (S_ISFIFO(mode)) return QStringLiteral("Is a named pipe, not a file");
    if (S_ISSOCK(mode)) return QStringLiteral("Is a socket, not a file");
    if (S_ISCHR(mode) || S_ISBLK(mode)) return QStringLiteral("Is a device, not a file");
    return QStringLiteral("Not a regular file");
}

bool Fail(QString* error, const QString& text) {
    if (error) *error = text;
    return false;
}

// Opens `path` with `flags` into `file` without waiting: anything but a
// regular file is refused, then the handle blocks again as files do and is
// handed to `file` with `mode`.
bool OpenRegular(QFile& file, const QString& path, int flags, QIODevice::OpenMode mode, QString* error) {
    file.close();
    if (path.isEmpty()) return Fail(error, qt_error_string(ENOENT));
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking: a pipe opens at once or fails at once (a pipe without
    // a reader refuses a writer), and is refused below; no terminal becomes
    // the controlling one.
    struct stat st {};
    const int fd = OpenWithoutWaiting(native.constData(), flags, 0666, st);
    if (fd < 0) {
        const int e = errno;
        if (e == ENXIO && ::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode))
            return Fail(error, NotRegularText(st.st_mode));
        return Fail(error, qt_error_string(e));
    }
    auto failClosed = [fd, error](const QString& text) {
        ::close(fd);
        return Fail(error, text);
    };
    if (!S_ISREG(st.st_mode)) return failClosed(NotRegularText(st.st_mode));
    // emptied only once it is known to be a regular file
    if (mode & QIODevice::Truncate && ::ftruncate(fd, 0) != 0) return failClosed(qt_error_string(errno));
    if (!file.open(fd, mode & ~QIODevice::Truncate, QFileDevice::AutoCloseHandle)) return failClosed(file.errorString());
    return true;
}

}  // namespace

bool OpenUserFileForReading(QFile& file, const QString& path, QString* error) {
    return OpenRegular(file, path, O_RDONLY, QIODevice::ReadOnly, error);
}

bool OpenUserFileForWriting(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error) {
    int access = (mode & QIODevice::ReadOnly) ? O_RDWR : O_WRONLY;
    if (mode & QIODevice::Append) access |= O_APPEND;
    return OpenRegular(file, path, access | O_CREAT, mode, error);
}

bool CheckUserFile(const QString& path, FileRule rule, QString* error) {
    if (path.isEmpty()) return Fail(error, qt_error_string(ENOENT));
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // the name itself, a link not followed
    if (::lstat(native.constData(), &st) != 0) {
        if (errno == ENOENT && rule != FileRule::ExistingFile) return true;  // nothing there at all
        return Fail(error, qt_error_string(errno));
    }
    if (S_ISLNK(st.st_mode)) {
        if (rule == FileRule::FileOrNothingNoLinks) return Fail(error, QStringLiteral("Is a link, not a file"));
        if (::stat(native.constData(), &st) != 0) {
            const int e = errno;
            if (e != ENOENT) return Fail(error, qt_error_string(e));
            // a link to nothing
            if (rule == FileRule::FileOrNew) return true;  // the save writes through it
            if (rule == FileRule::FileOrNothing) return Fail(error, QStringLiteral("Is a link to nothing, not a file"));
            return Fail(error, qt_error_string(e));
        }
    }
    return S_ISREG(st.st_mode) || Fail(error, NotRegularText(st.st_mode));
}

bool IsSameFile(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) return false;
    struct stat sa {}, sb {};
    if (::stat(QFile::encodeName(a).constData(), &sa) != 0) return false;
    if (::stat(QFile::encodeName(b).constData(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace tw

#include <QDir>
#include <QSaveFile>

namespace tw {

namespace {

// What Qt says of a failure of `file`, the system's text as Qt took it.
QString CauseOf(const QFileDevice& file) {
    const QString text = file.errorString();
    return text.isEmpty() ? qt_error_string(EIO) : text;
}

// Gives up a save: the file of its own goes, the name keeps what it held.
void DropSave(QSaveFile& file) {
    file.cancelWriting();
    file.commit();  // drops the file of its own
}

}  // namespace

bool WriteAllToFile(QFileDevice& file, qint64 offset, QByteArrayView bytes, QString* cause) {
    if (!file.isOpen() || file.handle() < 0) return Fail(cause, qt_error_string(EBADF));
    // what the file's own buffer holds goes first
    if (!file.flush()) return Fail(cause, CauseOf(file));
    const int fd = file.handle();
    qint64 done = 0;
    while (done < bytes.size()) {
        const char* from = bytes.data() + done;
        const std::size_t size = std::size_t(bytes.size() - done);
        const ssize_t n = offset < 0 ? ::write(fd, from, size) : ::pwrite(fd, from, size, off_t(offset + done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // a write that takes nothing without a cause: the disk is full
        return Fail(cause, qt_error_string(n < 0 ? errno : ENOSPC));
    }
    return true;
}

bool SyncToDisk(int fd, QString* cause) {
    int r = 0;
    do {
        r = ::fdatasync(fd);
    } while (r != 0 && errno == EINTR);
    if (r == 0) return true;
    const int e = errno;
    // a file system that keeps nothing back to sync
    if (e == EINVAL || e == EROFS || e == ENOTSUP) return true;
    return Fail(cause, qt_error_string(e));
}

QString FileWriteFailure(const QString& what, const QString& path, const QString& cause) {
    return QStringLiteral("The %1 file %2 could not be written: %3.").arg(what, QFileInfo(path).fileName(), cause);
}

bool CommitSaveFile(QSaveFile& file, const QString& path, QString* error) {
    QString why;
    auto cancel = [&file, error](const QString& text) {
        DropSave(file);
        return Fail(error, text);
    };
    if (!file.isOpen()) return Fail(error, CauseOf(file));
    if (!file.flush()) return cancel(CauseOf(file));
    // A disk that is full (or gone) may say so only here.
    if (!SyncToDisk(file.handle(), &why)) return cancel(why);
    if (!CheckUserFile(path, FileRule::FileOrNew, &why)) return cancel(why);
    if (!file.commit()) return Fail(error, CauseOf(file));
    return true;
}

bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error) {
    if (!CheckUserFile(path, FileRule::FileOrNew, error)) return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return Fail(error, CauseOf(file));
    QString why;
    if (!WriteAllToFile(file, -1, bytes, &why)) {
        DropSave(file);
        return Fail(error, why);
    }
    return CommitSaveFile(file, path, error);
}

bool SaveFileIfMissing(const QString& what, const QString& path, FunctionRef<QByteArray()> make, QString* error) {
    if (QFileInfo::exists(path)) return true;
    // a folder that cannot be made is said by the save, in the system's words
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray bytes = make();
    // made in memory: only the memory can have failed
    QString cause = qt_error_string(ENOMEM);
    if (!bytes.isEmpty() && SaveWholeFile(path, bytes, &cause)) return true;
    return Fail(error, FileWriteFailure(what, path, cause));
}

}  // namespace tw
