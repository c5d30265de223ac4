#pragma once
// Per-test settings store and data folder, so no test touches the user's.
#include <QDir>
#include <QFile>
#include <QApplication>
#include <QList>
#include <QMetaType>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

#include "common/AppState.h"
#include "common/EcuKind.h"

namespace twtest {

// The ECU kind of a kind text in a test table ("ENGINE", "TRANS", ...);
// nothing for any other text.
inline std::optional<tw::EcuKind> Kind(const QString& text) { return tw::EcuKindFromText(text); }

// How long a test waits for something that takes milliseconds on an idle
// machine: generous, since CI may be a slow, busy machine (a sanitizer build
// with twice as many test jobs as cores); a wait on a condition ends as soon
// as it holds.
constexpr int kPatientMs = 60000;

}  // namespace twtest

// QtTest's QTRY_ checks without a time-out of their own give up after 5 s,
// which a busy machine can take to close a window or pass a frame; in these
// suites they wait kPatientMs (still ending as soon as the condition holds).
#undef QTRY_VERIFY
#define QTRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, twtest::kPatientMs)
#undef QTRY_VERIFY2
#define QTRY_VERIFY2(expr, messageExpression) QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, twtest::kPatientMs)
#undef QTRY_COMPARE
#define QTRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, twtest::kPatientMs)

namespace twtest {

// Activates a window and waits until it holds the keyboard itself. A window
// the main window owns reports itself active while its owner is
// (QWindow::isActive follows the owner), so qWaitForWindowActive alone can
// return before the activation has moved to it.
inline bool ActivateAndWait(QWidget* w) {
    if (!w) return false;
    w->activateWindow();
    return QTest::qWaitFor([w] { return QApplication::activeWindow() == w->window(); }, kPatientMs);
}

// The no-data time-out for tests in which the watchdog must not fire: the
// longest the setting allows, more than any pause between frames on a busy
// machine. A test that needs the watchdog to fire shortens it once the ECU
// is silent (MenuRig::silenceForWatchdog) or uses an interval of its own.
constexpr int kQuietTimeOutMs = 29000;

// How the suites over the simulator talk to it: metric units, the quiet
// time-out, no refresh delay, the adaptor on COM1 and `byteDelay` ms between
// request bytes.
inline void UseSimLinkSettings(tw::AppState& s, int byteDelay) {
    s.Settings.TempUnit = QStringLiteral("C");
    s.Settings.SpeedUnit = QStringLiteral("KPH");
    s.Settings.TimeOutMs = kQuietTimeOutMs;
    s.Settings.RefreshDelayMs = 0;
    s.Settings.ComPortText = QStringLiteral("1");
    s.ByteDelay = byteDelay;
}

// Marks `regs` valid and selected, as a register scan that found them leaves them.
inline void SelectRegisters(tw::AppState& s, const QList<int>& regs) {
    for (int r : regs) {
        s.Registers.RegisterValid[std::size_t(r)] = true;
        s.Registers.RegisterSelected[std::size_t(r)] = true;
    }
}

struct Sandbox {
    QTemporaryDir dir;
    std::unique_ptr<tw::AppState> state;
    Sandbox() {
        state = std::make_unique<tw::AppState>(dir.filePath(QStringLiteral("settings.ini")),
                                               dir.filePath(QStringLiteral("data")));
    }
    QString settingsPath() const { return dir.filePath(QStringLiteral("settings.ini")); }
};

// A file a user might pick that fails before anything of it can be taken.
enum class BadFile {
    Bytes,       // a file holding the given bytes
    Missing,     // no file of that name
    Directory,   // a folder of that name
    ReadFails,   // opens, but its first read fails (a link to /proc/self/mem,
                 // whose address 0 cannot be read)
    Pipe,        // a named pipe nobody writes to (keep a PipeGuard on it)
    LinkToPipe,  // a symbolic link to such a pipe
    Device,      // a symbolic link to the device /dev/null
    DeviceNode,  // a device node of its own with the numbers of /dev/null
                 // (only where the test may make one: see CanMakeDeviceNode)
    DanglingLink,  // a symbolic link to a name that does not exist
};

// Makes `path` so; false when it could not be made.
inline bool MakeBadFile(const QString& path, BadFile kind, const QByteArray& bytes = {}) {
    switch (kind) {
    case BadFile::Bytes: {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }
    case BadFile::Missing: return !QFile::exists(path);
    case BadFile::Directory: return QDir().mkpath(path);
    case BadFile::ReadFails: return QFile::link(QStringLiteral("/proc/self/mem"), path);
    case BadFile::Pipe: return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    case BadFile::LinkToPipe:
        return MakeBadFile(path + QStringLiteral(".pipe"), BadFile::Pipe) &&
               QFile::link(path + QStringLiteral(".pipe"), path);
    case BadFile::Device: return QFile::link(QStringLiteral("/dev/null"), path);
    case BadFile::DeviceNode:
        return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    case BadFile::DanglingLink: return QFile::link(path + QStringLiteral(".nothing"), path);
    }
    return false;
}

// Whether this process may make a device node (root, or CAP_MKNOD).
inline bool CanMakeDeviceNode() {
    QTemporaryDir dir;
    return MakeBadFile(dir.filePath(QStringLiteral("node")), BadFile::DeviceNode);
}

// What the name `path` itself stands for (not followed when a link): its
// type, its node and, for a device, the device's numbers. Two equal values
// are the same node, untouched in kind; a name that is gone reads
// "missing".
inline QString NodeIdentity(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return QStringLiteral("missing");
    return QStringLiteral("type %1 node %2 device %3")
        .arg(st.st_mode & S_IFMT, 0, 8)
        .arg(qulonglong(st.st_ino))
        .arg(qulonglong(st.st_rdev));
}

// What the readers say of a file that is no regular file.
inline const QString kPipeText = QStringLiteral("Is a named pipe, not a file");
inline const QString kDeviceText = QStringLiteral("Is a device, not a file");

// The rows of a table of paths a reader refuses at once (a pipe never waited
// on): columns "kind" and "message" (the failure's description the reader
// gives), a missing file first when `missing`.
inline void NoRegularFileRows(bool missing) {
    QTest::addColumn<BadFile>("kind");
    QTest::addColumn<QString>("message");
    if (missing) QTest::newRow("missing") << BadFile::Missing << qt_error_string(ENOENT);
    QTest::newRow("a folder") << BadFile::Directory << qt_error_string(EISDIR);
    QTest::newRow("a pipe") << BadFile::Pipe << kPipeText;
    QTest::newRow("a link to a pipe") << BadFile::LinkToPipe << kPipeText;
    QTest::newRow("a device") << BadFile::Device << kDeviceText;
}

// Frees a reader that waits in open() on the named pipe at `path` (or on a
// link to one) for a writer: from `graceMs` on, the pipe's write end is
// opened and closed again every few milliseconds, so such a reader returns
// with an empty file and fails its test on what it read, instead of hanging
// the run until its time-out. A reader that never waits never meets it; on
// any other kind of path it does nothing.
class PipeGuard {
public:
    explicit PipeGuard(const QString& path, int graceMs = 2000) : path_(QFile::encodeName(path)) {
        thread_ = std::thread([this, graceMs] { run(graceMs); });
    }
    ~PipeGuard() {
        {
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
        thread_.join();
    }
    // Whether a reader was found waiting on the pipe and freed.
    bool freedAReader() const { return freed_; }
    PipeGuard(const PipeGuard&) = delete;
    PipeGuard& operator=(const PipeGuard&) = delete;

private:
    void run(int graceMs) {
        std::unique_lock<std::mutex> lock(m_);
        if (cv_.wait_for(lock, std::chrono::milliseconds(graceMs), [this] { return stop_; })) return;
        while (!cv_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stop_; })) {
            struct stat st {};
            if (::stat(path_.constData(), &st) != 0 || !S_ISFIFO(st.st_mode)) continue;
            // Succeeds only while a reader has the pipe open (or waits to).
            const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                ::close(fd);
                freed_ = true;
            }
        }
    }

    const QByteArray path_;
    std::mutex m_;
    std::condition_variable cv_;
    bool stop_ = false;
    std::atomic<bool> freed_{false};
    std::thread thread_;
};

}  // namespace twtest

Q_DECLARE_METATYPE(twtest::BadFile)
