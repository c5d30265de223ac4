#include "common/UserFiles.h"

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

}  // namespace

bool OpenUserFileForReading(QFile& file, const QString& path, QString* error) {
    file.close();
    if (path.isEmpty()) return Fail(error, qt_error_string(ENOENT));
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking: a pipe opens at once, writer or not (and is refused
    // below); no terminal becomes the controlling one.
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Fail(error, qt_error_string(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return Fail(error, qt_error_string(e));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return Fail(error, NotRegularText(st.st_mode));
    }
    // A regular file reads as it always does: blocking again.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int e = errno;
        ::close(fd);
        return Fail(error, qt_error_string(e));
    }
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return Fail(error, file.errorString());
    }
    return true;
}

bool IsRegularUserFile(const QString& path, QString* error) {
    if (path.isEmpty()) return Fail(error, qt_error_string(ENOENT));
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return Fail(error, qt_error_string(errno));
    if (!S_ISREG(st.st_mode)) return Fail(error, NotRegularText(st.st_mode));
    return true;
}

}  // namespace tw
