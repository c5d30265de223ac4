#include "diag/DatabaseEngineFiles.h"

#include "common/OpenWithoutWaiting.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/UserFiles.h"

namespace tw {

namespace {

// The engine's open(): the file is opened without waiting (a pipe opens at
// once, a device's open does not wait for its line), checked by its handle,
// and refused unless it is a regular file or a folder opened for reading
// (the engine syncs a folder after a removal). The engine takes the failure
// as a file that cannot be opened.
int OpenRegularOnly(const char* path, int flags, int mode) {
    struct stat st {};
    // A link to nothing is left as it is: no file is made where it points.
    if ((flags & O_CREAT) && ::lstat(path, &st) == 0 && S_ISLNK(st.st_mode) && ::stat(path, &st) != 0) {
        errno = ENXIO;
        return -1;
    }
    const int fd = OpenWithoutWaiting(path, flags, mode, st);
    if (fd < 0) return -1;
    int refusal = 0;
    if (!S_ISREG(st.st_mode)) {
        const bool folderToRead = S_ISDIR(st.st_mode) && (flags & O_ACCMODE) == O_RDONLY;
        // the placeholder the engine puts on a free standard descriptor
        const bool placeholder = std::strcmp(path, "/dev/null") == 0;
        if (!folderToRead && !placeholder) refusal = S_ISDIR(st.st_mode) ? EISDIR : ENXIO;
    }
    if (refusal != 0) {
        ::close(fd);
        errno = refusal;
        return -1;
    }
    return fd;
}

// The engine's unlink(): only a regular file, or a link to one, goes.
int UnlinkRegularOnly(const char* path) {
    struct stat st {};
    if (::lstat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
        if (!S_ISLNK(st.st_mode) || ::stat(path, &st) != 0 || !S_ISREG(st.st_mode)) {
            errno = EPERM;
            return -1;
        }
    }
    return ::unlink(path);
}

}  // namespace

void GuardDatabaseEngineFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        // The system calls of the engine's file layer are its own to
        // replace, for every connection of the process (the database
        // driver's among them: it shares the one engine library).
        sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
        if (!vfs || vfs->iVersion < 3 || !vfs->xSetSystemCall) {
            qWarning("The database engine's files cannot be checked before it opens them.");
            return;
        }
        if (vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&OpenRegularOnly)) != SQLITE_OK ||
            vfs->xSetSystemCall(vfs, "unlink", reinterpret_cast<sqlite3_syscall_ptr>(&UnlinkRegularOnly)) != SQLITE_OK)
            qWarning("The database engine's files cannot be checked before it opens them.");
    });
}

QString DatabaseCompanionProblem(const QString& path) {
    // The engine names them after the database's path with its links
    // resolved; the names beside the link are checked too.
    const QFileInfo info(path);
    QStringList bases{info.absoluteFilePath()};
    if (const QString real = info.canonicalFilePath(); !real.isEmpty() && real != bases.first()) bases << real;
    for (const QString& base : bases) {
        for (const char* suffix : {"-journal", "-wal", "-shm"}) {
            const QString companion = base + QLatin1String(suffix);
            QString why;
            if (!IsRegularFileOrNothing(companion, &why))
                return QDir::toNativeSeparators(companion) + QStringLiteral(": ") + why;
        }
    }
    return {};
}

}  // namespace tw
