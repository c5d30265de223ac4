// Linked into every test binary: before main() the process gets a home of its
// own, made fresh, with its config, data, cache and runtime folders inside,
// and it is removed again at exit. So no test reads or writes the user's
// folders (Qt's file dialogs keep their state in the config folder, the
// program's single-copy lock lives in the runtime folder), copies of a test
// run at once share none of them, and a bare environment (no HOME, no
// XDG_RUNTIME_DIR) runs as any other.
// A process started by a test inherits its parent's folders, or the ones the
// test chose for it. Where the home cannot be made (TMPDIR names no folder
// that can hold it) the test stops at once with an error, before it could
// touch the user's own folders.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kMarker = "TW_TEST_HOME";

class PrivateHome {
public:
    PrivateHome() {
        if (std::getenv(kMarker)) return;  // a child of a test: the parent's choice stands
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tw-test-home-XXXXXX";
        if (!::mkdtemp(pattern.data())) Stop(pattern);
        root_ = pattern;
        owner_ = ::getpid();
        for (const char* sub : {"/.config", "/.local", "/.local/share", "/.cache", "/run"})
            if (::mkdir((root_ + sub).c_str(), 0700) != 0) Stop(root_ + sub);
        ::setenv(kMarker, root_.c_str(), 1);
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ + "/.local/share").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ + "/.cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    }
    ~PrivateHome() {
        // only by the process that made it (not by a child forked without exec)
        if (root_.empty() || ::getpid() != owner_) return;
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    [[noreturn]] void Stop(const std::string& what) {
        const int e = errno;
        std::fprintf(stderr, "The test's own home %s cannot be made: %s. The test does not run.\n", what.c_str(),
                     std::strerror(e));
        std::fflush(stderr);
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
        std::_Exit(2);
    }

    std::string root_;
    pid_t owner_ = 0;
};

const PrivateHome g_home;

}  // namespace
