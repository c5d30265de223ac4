#pragma once
// A file-size limit on this process (RLIMIT_FSIZE) for as long as the object
// lives, with SIGXFSZ ignored: a write that reaches past `bytes` takes what
// fits and then fails with EFBIG ("File too large"), as a write to a full
// disk takes what fits and then fails with ENOSPC. The old limit and signal
// handling come back when it goes.
#include <QtGlobal>
#include <csignal>
#include <sys/resource.h>

namespace twtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
        rlimit lim = old_;
        lim.rlim_cur = rlim_t(bytes);
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit() {
        if (ok_) ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool ok_ = false;
};

}  // namespace twtest
