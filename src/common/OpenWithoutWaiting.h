#pragma once

#include <sys/stat.h>

namespace tw {

// Opens `path` with `flags` without waiting: a pipe opens at once or fails
// at once, a device's open does not wait for its line, and no terminal
// becomes the controlling one. `st` gets what the handle is; the handle
// blocks again as files do. -1 with errno when the open, the check or the
// switch back fails. The caller decides what kind of file it takes.
int OpenWithoutWaiting(const char* path, int flags, int mode, struct stat& st);

}  // namespace tw
