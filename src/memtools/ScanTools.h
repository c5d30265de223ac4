#pragma once
// The three probing tools of the connection screen's port: the memory scan,
// the ECU finder and the register finder. Each is a state machine stepped
// by a scheduler (a QTimer by default), so the window keeps painting and
// CANCEL stays clickable; pauses and the one-second reply wait never block.
// Tests give a scheduler that runs the steps at once and a clock that moves
// with the pauses.
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "memtools/MemFiles.h"

namespace tw {

// "XX" two upper-case hex digits.
QString Hex2(int byte);
// For each byte a blank and its two hex digits (" 10 EF").
QString RxByteHexOf(const QByteArray& bytes);
// The numeric value of a delay box's text (an empty or odd text gives 0).
int DelayValue(const QString& text);
// True when `reply` is not empty and its last byte equals `expected`.
bool LastByteIs(const QByteArray& reply, int expected);

// ---- the port, as the tools use it ----------------------------------------------

class ToolPort {
public:
    virtual ~ToolPort() = default;
    virtual bool isOpen() const = 0;
    virtual bool open() = 0;               // false: errorString() tells why
    virtual void close() = 0;
    virtual bool output(quint8 byte) = 0;  // false on failure
    virtual void emptyInput() = 0;         // nothing on a closed port
    virtual QByteArray takeInput() = 0;    // every waiting byte
    virtual QString errorString() const = 0;
    // The adaptor went away or stopped taking bytes after the port opened.
    virtual bool lost() const { return false; }
};

// ---- common stepping ----------------------------------------------------------------

class ToolRunner : public QObject {
    Q_OBJECT
public:
    // Runs `next` after `ms` (0: next turn of the event loop); never before
    // returning.
    using Scheduler = std::function<void(int ms, std::function<void()> next)>;
    using Clock = std::function<qint64()>;  // milliseconds, monotonic

    explicit ToolRunner(ToolPort& port, QObject* parent = nullptr);

    void setScheduler(Scheduler s) { schedule_ = std::move(s); }
    void setClock(Clock c) { now_ = std::move(c); }

    // ScanRunning.
    bool running() const { return running_; }
    // True from START until the tool is idle again (the initialisation
    // included, before ScanRunning is set).
    bool busy() const { return busy_; }
    // True while the run waits on the user (the memory scan's save dialog,
    // asked once the ECU has answered): nothing is under way on the port, so
    // the window may close, which answers the dialog with no file.
    bool waitingOnUser() const { return waitingOnUser_; }
    // CANCEL: ScanRunning false; the run notices it at its next cancel point.
    void cancel() { running_ = false; }

    // A failure came from the adaptor going away (errorString() then says so
    // in words the user reads as written).
    bool adaptorLost() const { return port_.lost(); }

    // The activity log as written, line by line (also emitted by logLine).
    const QStringList& transcript() const { return transcript_; }
    QString RxByteHex() const { return rx_; }

signals:
    void logLine(const QString& line);
    void panel(int index, const QString& text);
    void idle();                                // START may be pressed again
    // A port or file failure. Before the scan proper the activity box takes
    // the description in upper case; `inScan` (memory scan only): a message box.
    void failed(const QString& description, bool inScan);

protected:
    struct Step {
        enum Kind { Send, Log, Pause } kind;
        int value = 0;  // byte or milliseconds
        QString text;
    };
    static Step sendStep(int byte) { return Step{Step::Send, byte, {}}; }
    static Step logStep(const QString& t) { return Step{Step::Log, 0, t}; }
    static Step pauseStep(int ms) { return Step{Step::Pause, ms, {}}; }
    // Runs the steps in order (pauses through the scheduler), then `done`;
    // a failed send ends the run. Nothing runs after a newer START.
    void runSteps(int gen, std::vector<Step> steps, std::function<void()> done);

    void log(const QString& line);
    void later(int ms, std::function<void()> next);
    // Sends a byte; on failure ends the run with failed().
    bool send(quint8 byte);
    bool openPort();
    void fail(const QString& description, bool inScan = false);
    void finish();
    // Ends the run with `first` in panel 1 and panel 2 emptied ("USER
    // CANCELED", "END OF PROGRESS", ...).
    void finishWith(const QString& first);
    // The reply as logged: "RECEIVED:  " and its bytes.
    void logReceived(const QByteArray& reply);
    virtual void onStop() {}

    ToolPort& port_;
    Scheduler schedule_;
    Clock now_;
    bool running_ = false;
    bool busy_ = false;
    bool waitingOnUser_ = false;
    int generation_ = 0;
    QString rx_;
    QStringList transcript_;

private:
    std::shared_ptr<QElapsedTimer> clock_;
};

// ---- memory scan ----------------------------------------------------------------

struct MemScanParams {
    quint8 i1 = 0xFF, i2 = 0xFF, i3 = 0xEF;
    int first = 0, last = 0xFFFF;
    int d[5] = {100, 100, 100, 30, 30};
};

// Where a scan's records go, settled before the scan starts.
struct MemScanOutput {
    QString path;                           // empty: nothing is saved
    FileKind kind = FileKind::Unknown;  // Twm, Txt or Unknown (nothing saved)
};
// The file name from the save dialog: a name whose last three characters
// are "twm" or "txt" (FileKindOf) decides; any other name (one typed
// without an extension included) saves nothing, and the scan shows its
// bytes on screen only.
MemScanOutput SettleMemScanOutput(const QString& chosen);

class MemoryScanner : public ToolRunner {
    Q_OBJECT
public:
    using ToolRunner::ToolRunner;

    // Asked once the ECU has answered its wake-up ("INITIALIZE OK" shown):
    // where the records go. Nothing means no scan, with `failure` saying why
    // (a cancelled dialog, a name that is no regular file): a failure before
    // the scan proper.
    using OutputChooser = std::function<std::optional<MemScanOutput>(QString* failure)>;

    // START after the checks of the window's boxes: wakes the ECU, asks
    // `choose` for the output, then scans.
    void start(const MemScanParams& p, OutputChooser choose);
    int address() const { return address_; }
    int linesInBox() const { return lineCount_; }

signals:
    void activityText(const QString& text);  // added at the end of the box (no line break)
    void activityNewLine();                   // CR LF at the end of the box
    void activityCleared();
    void progressRange(int maximum);
    void progressValue(int value);

protected:
    void onStop() override;

private:
    void afterInit(int gen);
    void pass(int gen);
    void request(int gen, int step);
    void endPass(int gen);
    void stopWith(const QString& panel1, const QString& panel2);

    MemScanParams p_;
    OutputChooser choose_;
    MemScanOutput out_;
    MemScanWriter writer_;
    int address_ = 0;
    int lineCount_ = 0;
    int progress_ = 0;
};

// ---- ECU finder ----------------------------------------------------------------

struct EcuFinderParams {
    int start = 0, end = 0xFF;
    int d[3] = {100, 100, 100};
};

class EcuFinder : public ToolRunner {
    Q_OBJECT
public:
    using ToolRunner::ToolRunner;

    void start(const EcuFinderParams& p);
    // TxTwice, read afresh by every run.
    void setTwice(bool on) { twice_ = on; }
    bool twice() const { return twice_; }
    const QStringList& foundList() const { return found_; }

signals:
    void foundLine(const QString& line);

private:
    void run(int gen);
    void judge();

    EcuFinderParams p_;
    bool twice_ = true;
    int passCount_ = 0;
    int candidate_ = 0;
    QByteArray reply_;
    QStringList found_;
};

// ---- register finder -----------------------------------------------------------

struct RegFinderParams {
    quint8 i[3] = {0xFF, 0xFF, 0xEF};
    QString iText[3] = {QStringLiteral("FF"), QStringLiteral("FF"), QStringLiteral("EF")};
    QString commandText = QStringLiteral("5A");
    quint8 command = 0x5A;
    int first = 0, last = 0xFF;
    int d[5] = {100, 100, 100, 25, 25};
};

class RegisterFinder : public ToolRunner {
    Q_OBJECT
public:
    using ToolRunner::ToolRunner;

    static constexpr int kReplyWaitMs = 1000;
    static constexpr int kReplyPollMs = 5;

    void start(const RegFinderParams& p);
    int validCount() const { return valid_; }
    const QStringList& foundList() const { return found_; }

signals:
    void foundLine(const QString& line);
    void totalChanged(int total);

private:
    void scanRegister(int gen);
    void waitReply(int gen, std::function<void()> then);
    void poll(int gen, qint64 since, std::function<void()> then);
    void nextRegister(int gen);

    RegFinderParams p_;
    int reg_ = 0;
    int valid_ = 0;
    QByteArray reply_;
    QStringList found_;
};

}  // namespace tw
