#pragma once
// A simulated Consult vehicle on a pseudo-terminal. start() opens a pty
// pair, puts the slave in raw mode and keeps a descriptor of it open (so the
// device survives the program closing and reopening its port), and runs a
// thread that answers on the master side with the rules of EcuProtocol.
//
// Timing: by default the ECU's bytes leave at the pace of a 9600-baud line
// (about 1.04 ms per byte) with a short gap between stream frames; fast mode
// drops the byte pacing (tests). The program's bytes are taken as they come.
// When nobody reads and the pty is full, what the ECU says is lost, as on a
// real line; the stream itself goes on.
//
// Every member may be called from any thread; configuration changes apply
// to the next byte handled.
#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "EcuProtocol.h"

namespace consultsim {

class ConsultSim {
public:
    ConsultSim();
    ~ConsultSim();
    ConsultSim(const ConsultSim&) = delete;
    ConsultSim& operator=(const ConsultSim&) = delete;

    // Opens the pty pair and starts the thread. False (with `error`) when
    // the pty cannot be made.
    bool start(QString* error = nullptr);
    // Stops the thread, closes both sides and removes the link.
    void stop();
    bool running() const { return running_; }
    // The device path of the pty ("/dev/pts/N"). Once the simulator stops,
    // the system may hand the same number to the next pty made anywhere on
    // the machine, so a program told this path may later open another's.
    QString slavePath() const { return slavePath_; }
    // The path to give the program as its port: a link to the pty in a
    // folder of this simulator's own, there while it runs and gone as soon
    // as it stops or vanishes, as an unplugged adaptor's device is gone.
    // The same path again after a new start(), as a plugged-in adaptor
    // comes back under its old name.
    QString portPath() const { return portDir_.isEmpty() ? QString() : portDir_ + QStringLiteral("/port"); }
    // A symlink at `linkPath` to the slave (replacing what is there), so a
    // settings file can name a stable path. Removed by stop().
    bool createLink(const QString& linkPath);
    QString linkPath() const { return linkPath_; }
    // The pty disappears as an unplugged adaptor does: both sides closed,
    // link removed. The program's port sees a hang-up.
    void vanish() { stop(); }

    // ---- behaviour ----
    void setFastMode(bool fast);
    bool fastMode() const { return fast_; }
    // Pause between the end of one stream frame and the start of the next.
    // Negative (the default): 2 ms at line speed, 5 ms in fast mode, so a
    // fast stream does not outrun the program's decoding by too much.
    void setFrameGapMs(int ms);

    // Which ECUs answer their wake-up (default: all five).
    void setEcuKind(EcuKind kind) { setAnsweringKinds({kind}); }
    void setAnsweringKinds(const QList<EcuKind>& kinds);
    void setInitBytes(EcuKind kind, quint8 i1, quint8 i2, quint8 i3);
    void setSupportedRegisters(EcuKind kind, const QList<int>& regs);
    QList<int> supportedRegisters(EcuKind kind) const;
    // -1 (default): an unsupported register gets no answer; else this byte.
    void setUnsupportedRegisterReply(int byte);
    void setScenario(Scenario s);
    // Puts the Drive scenario's car `cycleSec` seconds into its cycle.
    void setDriveClock(double cycleSec);
    void setRegisterValue(EcuKind kind, int reg, quint8 value);
    void setRegisterBytes(EcuKind kind, int reg, const QByteArray& bytes);
    void clearRegisterValues();
    void setStoredCodes(EcuKind kind, const QByteArray& data);
    void setCurrentCodes(EcuKind kind, const QByteArray& data);
    // See EcuProtocol::setClearedCodes.
    void setClearedCodes(EcuKind kind, const QByteArray& data);
    void setEcuIdentification(const QByteArray& data22);
    void setMemoryByte(quint16 address, quint8 value);
    void setMemoryImage(quint16 base, const QByteArray& bytes);
    bool loadMemoryImage(const QString& path, quint16 base = 0x8000);
    quint8 memoryByte(quint16 address) const;
    // Puts the ECUs back to sleep (a new wake-up is needed).
    void sleepEcus();

    // ---- faults ----
    void setFaults(const Faults& f);
    Faults faults() const;
    void setSilent(bool on);
    void setReplyDelayMs(int ms);
    // While held, the ECU's answers wait unsent, in order, as behind an
    // adaptor that passes them on late (or a simulator starved of the CPU):
    // the program's bytes are taken and answered as ever. A stream frame is
    // already under way as the hold begins (the ECU finishes it before it
    // hears a stop byte). Released, everything leaves in order at the line's
    // pace.
    void setHoldOutput(bool hold);
    void setReplyOverride(quint8 byte, const QByteArray& reply);
    void clearReplyOverrides();

    // ---- observation ----
    // Every byte the program sent since start (or the last clear).
    QByteArray received() const;
    // received() after taking every byte already waiting on the line: once
    // the program has closed its port, this is all it wrote before the
    // close, in order.
    QByteArray receivedNow();
    void clearReceived();
    // Every byte the ECU side wrote to the line.
    QByteArray sent() const;
    void clearSent();
    // Waits until received() holds at least `count` bytes.
    bool waitForReceived(int count, int timeoutMs) const;
    // Waits until the ECU has been idle (nothing queued, nothing streaming,
    // no byte of the program's left unread on the line) for a moment, or the
    // time-out passes.
    bool waitForQuiet(int timeoutMs) const;

    int framesSent() const;
    int stopBytesSeen() const;
    int codeClears() const;
    int selfLearnClears() const;
    bool streaming() const;
    std::optional<EcuKind> awakeKind() const;
    QList<ActiveTest> activeTests() const;

    // ---- active tests, timed ----
    // The steady clock the simulator stamps bytes with (nanoseconds).
    static qint64 clockNs();
    // The time each byte of received() arrived, in the same order.
    QList<qint64> receivedTimesNs() const;
    struct TimedTest {
        ActiveTest test;
        qint64 atNs = 0;  // when its last value byte arrived
    };
    // Every active test the ECU took since start, with its time.
    QList<TimedTest> timedActiveTests() const;
    // See EcuProtocol::setCutRpm.
    void setCutRpm(quint8 cutValue, double rpm);
    void clearCutRpm();
    quint8 cylinderCut() const;

private:
    void run();
    void wake();
    void closeAll();
    void noteActiveTest(qint64 atNs);  // under the lock
    void takeWaiting();                // under the lock: reads and handles what waits

    struct Pending {
        qint64 dueNs;
        QByteArray bytes;
    };

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    EcuProtocol protocol_;
    QByteArray received_;
    QList<qint64> receivedTimes_;
    QList<TimedTest> timedTests_;
    QByteArray sent_;
    std::deque<Pending> delayed_;
    QByteArray queue_;  // bytes waiting to leave, in order
    bool fast_ = false;
    bool hold_ = false;
    int frameGapMs_ = -1;

    int master_ = -1;
    int slave_ = -1;
    int wakePipe_[2] = {-1, -1};
    QString slavePath_;
    QString linkPath_;
    QString portDir_;
    std::thread thread_;
    std::atomic<bool> running_{false};
    std::atomic<bool> quit_{false};
};

}  // namespace consultsim
