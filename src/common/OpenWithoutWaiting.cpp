/*
 * Opens a path without blocking, records what it is with fstat, then clears O_NONBLOCK so the
 * handle blocks like an ordinary file.
 */
#include "common/OpenWithoutWaiting.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tw {

int OpenWithoutWaiting(const char* path, int flags, int mode, struct stat& st) {
    int fd = -1;
    do {
        fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return -1;
    int failure = 0;
    if (::fstat(fd, &st) != 0) {
        failure = errno;
    } else {
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) failure = errno;
    }
    if (failure != 0) {
        ::close(fd);
        // close may overwrite errno, so the saved fstat or fcntl error is put back for the caller.
        errno = failure;
        return -1;
    }
    return fd;
}

}  // namespace tw
