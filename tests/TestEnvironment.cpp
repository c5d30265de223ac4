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
//
// It also holds each test function to its limit (FunctionWatch.h): a
// thread of its own looks at which function runs, from the process's start
// to its end.
#include "FunctionWatch.h"

#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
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

// Holds each test function to its limit. A thread looks every
// kFunctionLookMs at which function QtTest runs (QTest::currentTestFunction:
// a function's name lies in its test class's static meta data, so each
// function has a pointer of its own, unchanged all through its rows; a
// pointer-sized word written by the test's thread, read whole here) and
// counts each function's time from the first look that saw it, so each
// function is counted from its own start however soon it follows the last.
class FunctionWatch {
public:
    static FunctionWatch& Get() {
        static FunctionWatch* w = new FunctionWatch;  // kept to the end: its thread runs until the process ends
        return *w;
    }

    int limitMs() const { return limitMs_; }

    qint64 elapsedMs(const char* function) {
        const std::lock_guard lock(mutex_);
        if (!function || function != seen_) return 0;
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since_).count();
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr int kDefaultLimitMs = 300000;
    // QtTest's own limit, past any binary's.
    static constexpr const char* kQtTestLimitMs = "86400000";

    FunctionWatch() {
        // The limit: TW_FUNCTION_TIMEOUT, else QTEST_FUNCTION_TIMEOUT as it
        // was given, else QtTest's default; passed on to the test's children
        // (a test binary run by a test holds to the same).
        limitMs_ = PositiveMs("TW_FUNCTION_TIMEOUT");
        if (limitMs_ == 0) limitMs_ = PositiveMs("QTEST_FUNCTION_TIMEOUT");
        if (limitMs_ == 0) limitMs_ = kDefaultLimitMs;
        ::setenv("TW_FUNCTION_TIMEOUT", std::to_string(limitMs_).c_str(), 1);
        // read by QtTest once its first function begins, long after this
        ::setenv("QTEST_FUNCTION_TIMEOUT", kQtTestLimitMs, 1);
        std::thread([this] { run(); }).detach();
    }

    static int PositiveMs(const char* name) {
        const char* text = std::getenv(name);
        if (!text || !*text) return 0;
        char* end = nullptr;
        const long ms = std::strtol(text, &end, 10);
        return *end == '\0' && ms > 0 && ms <= 0x7fffffff ? int(ms) : 0;
    }

    void run() {
        while (true) {
            std::this_thread::sleep_for(std::chrono::milliseconds(twtest::kFunctionLookMs));
            const char* now = QTest::currentTestFunction();
            qint64 ran = 0;
            {
                const std::lock_guard lock(mutex_);
                if (now != seen_) {
                    seen_ = now;
                    since_ = Clock::now();
                    continue;
                }
                if (!now) continue;
                ran = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since_).count();
            }
            if (ran >= limitMs_ && !Debugged()) Overrun(now, ran);
        }
    }

    // The test's thread stays where it is; the fatal message goes through
    // the handlers installed (the desktop rig's prints its journal) and
    // QtTest's report of the abort follows, with a stack.
    [[noreturn]] void Overrun(const char* function, qint64 ran) {
        std::fflush(stdout);
        qFatal("Test function %s() has run %lld ms, past its limit of %d ms (TW_FUNCTION_TIMEOUT): the binary ends here",
               function, static_cast<long long>(ran), limitMs_);
    }

    // Whether a debugger follows the process (it may stand at a breakpoint).
    static bool Debugged() {
        std::FILE* f = std::fopen("/proc/self/status", "r");
        if (!f) return false;
        char line[256];
        long tracer = 0;
        while (std::fgets(line, sizeof line, f))
            if (std::strncmp(line, "TracerPid:", 10) == 0) tracer = std::strtol(line + 10, nullptr, 10);
        std::fclose(f);
        return tracer != 0;
    }

    int limitMs_ = kDefaultLimitMs;
    std::mutex mutex_;
    const char* seen_ = nullptr;
    Clock::time_point since_;
};

const bool g_functionWatch = (FunctionWatch::Get(), true);

}  // namespace

namespace twtest {

int FunctionLimitMs() { return FunctionWatch::Get().limitMs(); }

qint64 FunctionElapsedMs() { return FunctionWatch::Get().elapsedMs(QTest::currentTestFunction()); }

}  // namespace twtest
