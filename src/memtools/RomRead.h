#pragma once
// The ROM read: one exchange per address over the ROM port, in ascending
// order from a start to an end address (both 8000..FFFF).
//
// One exchange for address A (high byte H, low byte L): 1 ms, input emptied,
// C9 + ByteDelay, H + ByteDelay, L + ByteDelay, F0 + RomDelay, 30; then the
// position label shows A and everything waiting is the reply. The reply's
// bytes 1..3 (the answers to C9, H, L) are skipped; from byte 4 on the first
// FF starts a frame, the next byte is the length (not tested) and the one
// after it the value.
//
// The pauses never block: the read is a state machine whose steps are
// scheduled one after the other (a QTimer by default, a test clock in
// tests), with the same bytes and waits in the same order. STOP may come at
// any step; the read sends nothing more after it.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

#include "common/AppState.h"

namespace tw {

// ---- reply parse -------------------------------------------------------------

struct RomReplyParse {
    bool found = false;      // a value byte was reached
    quint8 value = 0;
    int length = 0;          // the length byte (0 when none was reached)
    bool sawFrameStart = false;
    bool inFrame = false;
    QString lastByteHex;     // the last byte looked at
};
// With `address` (0..FFFF) the parse starts after the first echo 36 H L of
// that address, so bytes that arrived late from the exchange before (the CF
// that answers its 30, the tail of a frame) are not taken for this one's
// answers; without it, or when the echo is not found, bytes 1..3 are
// skipped whatever they are.
RomReplyParse ParseRomReply(const QByteArray& reply, int address = -1);

// "ERROR AT:  " and the four digits.
QString RomErrorText(int address);

// ---- the port, as the read uses it ----------------------------------------------

class RomPort {
public:
    virtual ~RomPort() = default;
    virtual bool isOpen() const = 0;        // open and not lost
    virtual bool output(quint8 byte) = 0;   // false on failure
    virtual void emptyInput() = 0;
    virtual QByteArray takeInput() = 0;     // everything waiting
    virtual void setPolled() = 0;           // all bytes per input, no receive events
    virtual QString errorString() const = 0;
};

// ---- the read loop ----------------------------------------------------------------

class RomReader : public QObject {
    Q_OBJECT
public:
    // Runs `next` after `ms` milliseconds (0: at the next turn of the event
    // loop). Must not run it before returning.
    using Scheduler = std::function<void(int ms, std::function<void()> next)>;

    // `watchdog`: the ROM watchdog (4000 ms); the read enables it at start,
    // restarts it every pass and stops it at the end and on STOP. Its expiry
    // is not handled here: the owner connects it to stop().
    RomReader(AppState& state, RomPort& port, QTimer& watchdog, QObject* parent = nullptr);

    void setScheduler(Scheduler s) { schedule_ = std::move(s); }

    // START once the window has accepted the range: RomReading true,
    // watchdog enabled, first pass scheduled.
    void start(int firstAddress, int lastAddress, int romDelayMs);
    // STOP: RomReading false, frame flags cleared, input emptied, watchdog
    // off, stopped() (the window puts its buttons back), then 30 sent. The
    // port is touched only while it is open. Asked for while an exchange is
    // under way, it runs when that exchange has taken its reply: a 30 in the
    // middle of C9 H L would be taken by the ECU as an address byte.
    void stop();
    // STOP at once, also in the middle of an exchange (the window is going
    // away): the ECU gets its 30 now.
    void abort() { stopNow(); }

    // The port went away (adaptor pulled): a read running or halted fails
    // with `error` and STOP runs; otherwise nothing happens.
    void portLost(const QString& error);

    bool RomReading() const { return reading_; }
    // A pass is scheduled or an exchange under way.
    bool running() const { return running_; }
    int RomAddress() const { return address_; }
    int RomEndAddress() const { return end_; }
    int RomDelay() const { return romDelay_; }
    QByteArray RawReply() const { return raw_; }

signals:
    // Before the reply of `address` is taken.
    void position(const QString& text);
    // A value was read: the cell text of `address` ("5A", or "*").
    void cellRead(int address, const QString& text);
    // The reply of `address` held no value: the read is halted (RomReading
    // stays true, the watchdog runs on).
    void shortReply(int address);
    // The end address has been read; the read is idle again.
    void finished();
    // STOP has run (by the button, the watchdog or a failure).
    void stopped();
    // An exchange failed (the port was lost or refused a byte). stop()
    // follows at once, after the slots have run. Raised once per failure:
    // while its slots run nothing of the read runs.
    void failed(const QString& description);

private:
    struct Step {
        enum Kind { Empty, Send, TakeReply } kind;
        quint8 byte = 0;
        int waitAfterMs = 0;
    };
    void pass();
    void runStep(int generation);
    void endRange();
    void stopNow();
    void endExchange();
    void fail(const QString& description);
    void later(int ms, int generation, void (RomReader::*fn)(int));
    void passStep(int generation);

    AppState& state_;
    RomPort& port_;
    QTimer& watchdog_;
    Scheduler schedule_;

    bool reading_ = false;
    bool running_ = false;
    bool inExchange_ = false;
    bool stopRequested_ = false;
    bool failing_ = false;     // failed() is being handled (its message box is open)
    int address_ = kRomStart;
    int end_ = 0xFFFF;
    int romDelay_ = 25;
    int current_ = 0;          // address of the exchange under way
    int generation_ = 0;       // bumped by start() and stop(): stale steps drop out
    QVector<Step> steps_;
    int stepAt_ = 0;
    QByteArray raw_;

    static constexpr int kRomStart = 0x8000;
};

}  // namespace tw
