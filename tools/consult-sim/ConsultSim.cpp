/*
 * Simulates an ECU's serial line on a pseudo-terminal. start() opens a pty, sets its slave side to
 * raw 9600 baud, puts a fixed symlink name on it and starts a thread running run(). That thread
 * reads what the program writes, feeds each byte to protocol_ for replies, and writes back queued
 * replies and streamed frames, either one byte per kByteNs or all at once in fast mode. Queues,
 * protocol_, the logs and the flags are shared with the calling thread under mutex_. Setters that
 * change timing write to a wake pipe so the thread's ppoll returns and recomputes its deadline,
 * and changed_ wakes waiters when bytes arrive, a reply is fully sent or the sim stops.
 */
#include "ConsultSim.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace consultsim {

namespace {

// One byte on a 9600-baud line: start bit, 8 data bits, stop bit.
constexpr qint64 kByteNs = 10LL * 1000000000LL / 9600;

// Monotonic nanoseconds, so byte pacing, reply due times and receive stamps all compare on one
// clock.
qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Reads errno when it is called, so it must be evaluated straight after the failing call; inside
// fail(errnoText(...)) the argument is built before closeAll() runs.
QString errnoText(const char* what) { return QStringLiteral("%1: %2").arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno))); }

}  // namespace

ConsultSim::ConsultSim() = default;

// The temporary directory is removed after stop() has unlinked the port name inside it, since
// rmdir only removes an empty directory.
ConsultSim::~ConsultSim() {
    stop();
    if (!portDir_.isEmpty()) ::rmdir(portDir_.toLocal8Bit().constData());
}

// Does nothing while already running. Every failure goes through fail(), which closes whatever was
// opened so far, so a failed start leaves master_, slave_ and the pipe at -1. portDir_ survives
// restarts, so portPath() names the same place each time.
bool ConsultSim::start(QString* error) {
    if (running_) return true;
    auto fail = [&](const QString& text) {
        if (error) *error = text;
        closeAll();
        return false;
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0) return fail(errnoText("posix_openpt"));
    if (grantpt(master_) != 0) return fail(errnoText("grantpt"));
    if (unlockpt(master_) != 0) return fail(errnoText("unlockpt"));
    char name[256] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) return fail(errnoText("ptsname_r"));
    slavePath_ = QString::fromLocal8Bit(name);
    // our own descriptor of the slave keeps the pty alive while the program
    // closes and reopens its port
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (slave_ < 0) return fail(errnoText("open slave"));
    // These settings are made on the pty itself, which our slave descriptor keeps alive, so the
    // program's port opens already raw at 9600.
    termios tio{};
    if (tcgetattr(slave_, &tio) != 0) return fail(errnoText("tcgetattr"));
    cfmakeraw(&tio);  // no echo, no line editing, 8 bits
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    if (tcsetattr(slave_, TCSANOW, &tio) != 0) return fail(errnoText("tcsetattr"));
    const int flags = fcntl(master_, F_GETFL);
    // The master must not block: run()'s write then returns EAGAIN on a full line, and
    // takeWaiting()'s read loop stops once nothing is left.
    if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) return fail(errnoText("fcntl"));
    // With a non-blocking pipe, wake() never stalls the caller, and run()'s drain loop ends when
    // the pipe is empty.
    if (pipe2(wakePipe_, O_NONBLOCK | O_CLOEXEC) != 0) return fail(errnoText("pipe2"));
    if (portDir_.isEmpty()) {
        QByteArray dir = QDir::tempPath().toLocal8Bit() + "/consult-sim-XXXXXX";
        // mkdtemp fills in the XXXXXX inside dir's own buffer, which is why dir is read back
        // afterwards.
        if (!::mkdtemp(dir.data())) return fail(errnoText("mkdtemp"));
        portDir_ = QString::fromLocal8Bit(dir);
    }
    const QByteArray port = portPath().toLocal8Bit();
    ::unlink(port.constData());
    if (::symlink(name, port.constData()) != 0) return fail(errnoText("symlink"));

    quit_ = false;
    running_ = true;
    // quit_ and running_ are set before the thread starts, so its first loop test does not see a
    // quit left over from an earlier stop().
    thread_ = std::thread([this] { run(); });
    return true;
}

// Works whether or not start() succeeded, since each step checks its own state.
void ConsultSim::stop() {
    // The names go first: once the pty is closed its number is free for the
    // next pty made on the machine, and no name of ours may lead there.
    if (!portDir_.isEmpty()) ::unlink(portPath().toLocal8Bit().constData());
    if (!linkPath_.isEmpty()) {
        QFileInfo fi(linkPath_);
        if (fi.isSymLink()) QFile::remove(linkPath_);
    }
    // quit_ alone would not end a ppoll that has no deadline, hence the wake. The join comes
    // before closeAll() so the thread never touches a closed descriptor.
    if (thread_.joinable()) {
        quit_ = true;
        wake();
        thread_.join();
    }
    closeAll();
    running_ = false;
    // Waiters in waitForReceived() return here because their predicate also accepts !running_.
    changed_.notify_all();
}

void ConsultSim::closeAll() {
    // Resetting each descriptor to -1 makes a second call do nothing.
    for (int* fd : {&master_, &slave_, &wakePipe_[0], &wakePipe_[1]}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

// Adds an extra name for the pty device and needs start() to have set slavePath_. A dangling
// symlink reports exists() false, hence the isSymLink() test before removing whatever is there.
bool ConsultSim::createLink(const QString& linkPath) {
    if (slavePath_.isEmpty()) return false;
    QFileInfo fi(linkPath);
    if (fi.exists() || fi.isSymLink()) QFile::remove(linkPath);
    if (::symlink(slavePath_.toLocal8Bit().constData(), linkPath.toLocal8Bit().constData()) != 0) return false;
    linkPath_ = linkPath;
    return true;
}

// If the pipe is full the write is lost, but the bytes already in it will wake the thread anyway.
void ConsultSim::wake() {
    if (wakePipe_[1] >= 0) {
        const char c = 1;
        [[maybe_unused]] const ssize_t n = ::write(wakePipe_[1], &c, 1);
    }
}

void ConsultSim::run() {
    qint64 nextByteNs = 0;   // line speed: the earliest moment the next byte may leave
    qint64 nextFrameNs = 0;  // the earliest moment the next stream frame may start
    char buf[512];

    while (!quit_) {
        const qint64 now = nowNs();
        qint64 wakeAtNs = -1;  // -1: sleep until a byte comes
        // Keeps the earliest of all requested wake times.
        auto wakeAt = [&](qint64 t) {
            if (wakeAtNs < 0 || t < wakeAtNs) wakeAtNs = t;
        };
        {
            std::lock_guard lock(mutex_);
            // A negative frameGapMs_ picks the default of 5 ms in fast mode or 2 ms otherwise;
            // setting 3 gives 3,000,000 ns.
            const qint64 gapNs = qint64(frameGapMs_ >= 0 ? frameGapMs_ : (fast_ ? 5 : 2)) * 1000000;
            // Due delayed replies join the queue in their order.
            while (!delayed_.empty() && delayed_.front().dueNs <= now) {
                queue_ += delayed_.front().bytes;
                delayed_.pop_front();
            }
            // A stream frame starts only when no reply is pending or delayed, so replies and
            // frames never interleave.
            if (!hold_ && queue_.isEmpty() && delayed_.empty() && protocol_.streaming() && now >= nextFrameNs)
                queue_ = protocol_.nextFrame();

            if (!hold_ && !queue_.isEmpty() && (fast_ || now >= nextByteNs)) {
                // Outside fast mode only one byte goes per pass, which paces the line.
                const ssize_t n = ::write(master_, queue_.constData(), fast_ ? size_t(queue_.size()) : 1);
                if (n > 0) {
                    sent_ += queue_.left(int(n));
                    queue_.remove(0, int(n));
                    if (!fast_) {
                        // a steady cadence, but no burst after a pause
                        nextByteNs = (now - nextByteNs < kByteNs ? nextByteNs : now) + kByteNs;
                    }
                    if (queue_.isEmpty()) {
                        // The gap is counted from when the last byte has left the line, not from
                        // when it was queued.
                        nextFrameNs = (fast_ ? now : nextByteNs) + gapNs;
                        changed_.notify_all();
                    }
                } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                    // nobody has read for a while and the line is full: what
                    // the ECU says now is lost, as on a real line
                    queue_.clear();
                    nextFrameNs = now + std::max<qint64>(gapNs, 1000000);
                    changed_.notify_all();
                }
            }

            // While held, no deadline is set, so only incoming bytes or a wake end the sleep.
            if (!hold_) {
                if (!queue_.isEmpty()) wakeAt(fast_ ? now : nextByteNs);
                if (!delayed_.empty()) wakeAt(delayed_.front().dueNs);
                if (queue_.isEmpty() && delayed_.empty() && protocol_.streaming()) wakeAt(nextFrameNs);
            }
        }

        pollfd fds[2] = {{master_, POLLIN, 0}, {wakePipe_[0], POLLIN, 0}};
        timespec ts{};
        if (wakeAtNs >= 0) {
            // A deadline already passed becomes a zero wait, so ppoll returns at once.
            const qint64 waitNs = std::max<qint64>(0, wakeAtNs - nowNs());
            ts.tv_sec = time_t(waitNs / 1000000000);
            ts.tv_nsec = long(waitNs % 1000000000);
        }
        const int rc = ppoll(fds, 2, wakeAtNs >= 0 ? &ts : nullptr, nullptr);
        if (rc < 0) {
            // A signal just restarts the loop; any other ppoll error ends the thread.
            if (errno == EINTR) continue;
            break;
        }
        if (fds[1].revents & POLLIN) {
            while (::read(wakePipe_[0], buf, sizeof buf) > 0) {
            }
        }
        if (fds[0].revents & POLLIN) {
            // read and handled under one hold of the lock, so takeWaiting()
            // never sees bytes that were read but not yet handled
            std::lock_guard lock(mutex_);
            takeWaiting();
        } else if (fds[0].revents & (POLLHUP | POLLERR)) {
            // cannot normally happen while we hold the slave open
            ::usleep(1000);
        }
    }
}

// The caller must hold mutex_. Reads the master until it is empty; every byte in a chunk gets that
// chunk's read time. With replyDelayMs 50 and read time T, the reply is due at T + 50,000,000 ns.
void ConsultSim::takeWaiting() {
    char buf[512];
    for (;;) {
        const ssize_t n = master_ >= 0 ? ::read(master_, buf, sizeof buf) : -1;
        if (n <= 0) break;
        const qint64 t = nowNs();
        for (ssize_t i = 0; i < n; ++i) {
            const quint8 b = quint8(buf[i]);
            received_.append(char(b));
            receivedTimes_.append(t);
            const QByteArray reply = protocol_.receive(b);
            // Runs after every byte, so a new active test is stamped with the time of the byte
            // that completed it.
            noteActiveTest(t);
            if (reply.isEmpty()) continue;
            if (protocol_.faults().replyDelayMs > 0)
                delayed_.push_back(Pending{t + qint64(protocol_.faults().replyDelayMs) * 1000000, reply});
            else
                queue_ += reply;
        }
        // Notifies once per chunk read, after all its bytes are recorded.
        changed_.notify_all();
    }
}

// ---- configuration, each under the lock ----

#define SIM_LOCKED(expr)              \
    do {                              \
        std::lock_guard lock(mutex_); \
        expr;                         \
    } while (0)

// Only setters that change timing or faults wake the thread; the rest just change protocol_ state
// for later bytes.
void ConsultSim::setFastMode(bool fast) {
    SIM_LOCKED(fast_ = fast);
    wake();
}
void ConsultSim::setFrameGapMs(int ms) {
    SIM_LOCKED(frameGapMs_ = ms);
    wake();
}
void ConsultSim::setAnsweringKinds(const QList<EcuKind>& kinds) { SIM_LOCKED(protocol_.setAnsweringKinds(kinds)); }
void ConsultSim::setInitBytes(EcuKind kind, quint8 i1, quint8 i2, quint8 i3) {
    SIM_LOCKED(protocol_.setInitBytes(kind, i1, i2, i3));
}
void ConsultSim::setSupportedRegisters(EcuKind kind, const QList<int>& regs) {
    SIM_LOCKED(protocol_.setSupportedRegisters(kind, regs));
}
QList<int> ConsultSim::supportedRegisters(EcuKind kind) const {
    std::lock_guard lock(mutex_);
    return protocol_.supportedRegisters(kind);
}
void ConsultSim::setUnsupportedRegisterReply(int byte) { SIM_LOCKED(protocol_.setUnsupportedRegisterReply(byte)); }
void ConsultSim::setScenario(Scenario s) { SIM_LOCKED(protocol_.setScenario(s)); }
void ConsultSim::setDriveClock(double cycleSec) { SIM_LOCKED(protocol_.setDriveClock(cycleSec)); }
void ConsultSim::setRegisterValue(EcuKind kind, int reg, quint8 value) {
    SIM_LOCKED(protocol_.setRegisterValue(kind, reg, value));
}
void ConsultSim::setRegisterBytes(EcuKind kind, int reg, const QByteArray& bytes) {
    SIM_LOCKED(protocol_.setRegisterBytes(kind, reg, bytes));
}
void ConsultSim::clearRegisterValues() { SIM_LOCKED(protocol_.clearRegisterValues()); }
void ConsultSim::setStoredCodes(EcuKind kind, const QByteArray& data) { SIM_LOCKED(protocol_.setStoredCodes(kind, data)); }
void ConsultSim::setCurrentCodes(EcuKind kind, const QByteArray& data) {
    SIM_LOCKED(protocol_.setCurrentCodes(kind, data));
}
void ConsultSim::setClearedCodes(EcuKind kind, const QByteArray& data) {
    SIM_LOCKED(protocol_.setClearedCodes(kind, data));
}
void ConsultSim::setEcuIdentification(const QByteArray& data22) { SIM_LOCKED(protocol_.setEcuIdentification(data22)); }
void ConsultSim::setMemoryByte(quint16 address, quint8 value) { SIM_LOCKED(protocol_.setMemoryByte(address, value)); }
quint8 ConsultSim::memoryByte(quint16 address) const {
    std::lock_guard lock(mutex_);
    return protocol_.memoryByte(address);
}
void ConsultSim::setMemoryImage(quint16 base, const QByteArray& bytes) {
    SIM_LOCKED(protocol_.setMemoryImage(base, bytes));
}
bool ConsultSim::loadMemoryImage(const QString& path, quint16 base) {
    std::lock_guard lock(mutex_);
    return protocol_.loadMemoryImage(path, base);
}
void ConsultSim::sleepEcus() { SIM_LOCKED(protocol_.sleep()); }

void ConsultSim::setFaults(const Faults& f) {
    SIM_LOCKED(protocol_.setFaults(f));
    wake();
}
Faults ConsultSim::faults() const {
    std::lock_guard lock(mutex_);
    return protocol_.faults();
}
// Changes one field of the current faults and keeps the others.
void ConsultSim::setSilent(bool on) {
    Faults f = faults();
    f.silent = on;
    setFaults(f);
}
void ConsultSim::setReplyDelayMs(int ms) {
    Faults f = faults();
    f.replyDelayMs = ms;
    setFaults(f);
}
// When holding while idle and streaming, the next frame is taken into queue_ now and waits there
// until the hold is released.
void ConsultSim::setHoldOutput(bool hold) {
    {
        std::lock_guard lock(mutex_);
        hold_ = hold;
        if (hold && queue_.isEmpty() && delayed_.empty() && protocol_.streaming()) queue_ = protocol_.nextFrame();
    }
    wake();
}
void ConsultSim::setReplyOverride(quint8 byte, const QByteArray& reply) {
    SIM_LOCKED(protocol_.setReplyOverride(byte, reply));
}
void ConsultSim::clearReplyOverrides() { SIM_LOCKED(protocol_.clearReplyOverrides()); }

// ---- observation ----

QByteArray ConsultSim::received() const {
    std::lock_guard lock(mutex_);
    return received_;
}
// Reads pending bytes in the calling thread rather than waiting for the thread to get to them;
// replies this queues are written by the thread, hence the wake.
QByteArray ConsultSim::receivedNow() {
    std::lock_guard lock(mutex_);
    takeWaiting();
    wake();  // replies queued here leave from the thread
    return received_;
}
void ConsultSim::clearReceived() {
    std::lock_guard lock(mutex_);
    received_.clear();
    receivedTimes_.clear();
}
QByteArray ConsultSim::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}
void ConsultSim::clearSent() { SIM_LOCKED(sent_.clear()); }

// Stopping also satisfies the wait, so the second size check tells a stop apart from enough bytes.
bool ConsultSim::waitForReceived(int count, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return received_.size() >= count || !running_; }) &&
           received_.size() >= count;
}

// Quiet must hold on three checks in a row about 2 ms apart; any busy check resets the count.
// Bytes still unread in the master also count as busy.
bool ConsultSim::waitForQuiet(int timeoutMs) const {
    const qint64 deadline = nowNs() + qint64(timeoutMs) * 1000000;
    int quietChecks = 0;
    while (nowNs() < deadline) {
        {
            std::lock_guard lock(mutex_);
            // bytes of the program's still unread on the line (a thread run
            // late has not taken them yet) will be answered: not quiet
            int waiting = 0;
            if (master_ >= 0 && ::ioctl(master_, FIONREAD, &waiting) != 0) waiting = 0;
            const bool quiet = waiting == 0 && queue_.isEmpty() && delayed_.empty() && !protocol_.streaming();
            quietChecks = quiet ? quietChecks + 1 : 0;
        }
        if (quietChecks >= 3) return true;
        ::usleep(2000);
    }
    return false;
}

int ConsultSim::framesSent() const {
    std::lock_guard lock(mutex_);
    return protocol_.framesSent();
}
int ConsultSim::stopBytesSeen() const {
    std::lock_guard lock(mutex_);
    return protocol_.stopBytesSeen();
}
int ConsultSim::codeClears() const {
    std::lock_guard lock(mutex_);
    return protocol_.codeClears();
}
int ConsultSim::selfLearnClears() const {
    std::lock_guard lock(mutex_);
    return protocol_.selfLearnClears();
}
bool ConsultSim::streaming() const {
    std::lock_guard lock(mutex_);
    return protocol_.streaming();
}
std::optional<EcuKind> ConsultSim::awakeKind() const {
    std::lock_guard lock(mutex_);
    return protocol_.awakeKind();
}
QList<ActiveTest> ConsultSim::activeTests() const {
    std::lock_guard lock(mutex_);
    return protocol_.activeTests();
}

// ---- active tests, timed ----

qint64 ConsultSim::clockNs() { return nowNs(); }

// The caller holds mutex_. Tests are paired with timedTests_ by index, and only entries past the
// count already recorded are appended.
void ConsultSim::noteActiveTest(qint64 atNs) {
    const QList<ActiveTest> tests = protocol_.activeTests();
    while (timedTests_.size() < tests.size()) timedTests_.append(TimedTest{tests[timedTests_.size()], atNs});
}

QList<qint64> ConsultSim::receivedTimesNs() const {
    std::lock_guard lock(mutex_);
    return receivedTimes_;
}

QList<ConsultSim::TimedTest> ConsultSim::timedActiveTests() const {
    std::lock_guard lock(mutex_);
    return timedTests_;
}

void ConsultSim::setCutRpm(quint8 cutValue, double rpm) { SIM_LOCKED(protocol_.setCutRpm(cutValue, rpm)); }
void ConsultSim::clearCutRpm() { SIM_LOCKED(protocol_.clearCutRpm()); }
quint8 ConsultSim::cylinderCut() const {
    std::lock_guard lock(mutex_);
    return protocol_.cylinderCut();
}

}  // namespace consultsim
