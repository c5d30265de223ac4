/*
 * Reads ECU ROM one address at a time: each pass builds a fixed list of send steps, runs them
 * through an injectable scheduler so pauses never block, and hands the collected reply to
 * ParseRomReply, whose frame state is copied into the shared AppState. A generation counter,
 * bumped by start, fail and stopNow, makes every scheduled callback that carries an older number
 * return without acting. inExchange_ and stopRequested_ hold back a STOP asked for between the
 * first byte and the reply until that reply is taken.
 */
#include "memtools/RomRead.h"

#include "common/BitOperations.h"
#include "common/TimerHelpers.h"
#include "memtools/RomGrid.h"

namespace tw {

RomReplyParse ParseRomReply(const QByteArray& reply, int address) {
    RomReplyParse p;
    // bytes 1..3 answer C9 and the two address bytes: never looked at
    qsizetype from = 3;
    if (address >= 0) {
        const char echo[3] = {char(0x36), char((address >> 8) & 0xFF), char(address & 0xFF)};
        const qsizetype at = reply.indexOf(QByteArray(echo, 3));
        // An echo found at index 0 is not used; e.g. a reply CF 36 81 23 ... for address 0x8123
        // gives at = 1, and parsing starts at index 4.
        if (at > 0) from = at + 3;
    }
    for (qsizetype i = from; i < reply.size(); ++i) {
        const quint8 b = quint8(reply[i]);
        p.lastByteHex = ByteHex(b);
        // Three states: bytes before an FF are passed over, the byte after FF becomes the length,
        // and the byte after that is the value, which ends the parse; e.g. FF 01 5A gives length 1
        // and value 0x5A.
        if (!p.sawFrameStart && !p.inFrame) {
            if (b == 0xFF) p.sawFrameStart = true;
        } else if (p.sawFrameStart) {
            p.sawFrameStart = false;
            p.inFrame = true;
            p.length = b;
        } else {
            p.found = true;
            p.value = b;
            break;
        }
    }
    return p;
}

QString RomErrorText(int address) { return QStringLiteral("ERROR AT:  ") + RomAddressText(address); }

// ---- RomReader -----------------------------------------------------------------------

RomReader::RomReader(AppState& state, RomPort& port, QTimer& watchdog, QObject* parent)
    : QObject(parent), state_(state), port_(port), watchdog_(watchdog) {
    schedule_ = [this](int ms, std::function<void()> next) {
        QTimer::singleShot(ms, Qt::PreciseTimer, this, std::move(next));
    };
}

void RomReader::start(int firstAddress, int lastAddress, int romDelayMs) {
    // Invalidates any step still scheduled from an earlier read before the new range begins.
    ++generation_;
    address_ = firstAddress;
    end_ = lastAddress;
    romDelay_ = romDelayMs;
    reading_ = true;
    EnableIfIdle(watchdog_);
    running_ = true;
    pass();
}

void RomReader::later(int ms, int generation, void (RomReader::*fn)(int)) {
    // The generation is captured when the call is scheduled, so the callback can tell whether a
    // start, fail or stop happened in between.
    schedule_(ms, [this, generation, fn] { (this->*fn)(generation); });
}

void RomReader::passStep(int generation) {
    if (generation != generation_) return;
    pass();
}

void RomReader::pass() {
    // Only running_ drops here; reading_ stays true, so the watchdog, which the owner connects to
    // stop(), ends the read.
    if (!state_.LinkUp) {  // halted: the watchdog will stop the read
        running_ = false;
        return;
    }
    if (port_.isOpen()) port_.setPolled();
    state_.Rx.Frame.clear();
    state_.Rx.RxByteHex.clear();
    raw_.clear();
    state_.Rx.SawFrameStart = false;
    state_.Rx.InFrame = false;
    state_.Rx.FrameLength = 0;
    state_.Rx.FrameBytesCollected = 0;
    if (!reading_) {
        running_ = false;
        return;
    }
    // Restarted on every pass, so the watchdog fires only when a single exchange stalls.
    RestartTimer(watchdog_);
    if (address_ > end_) {
        endRange();
        return;
    }
    // Post-increment: current_ is this exchange's address and address_ is already the next one;
    // the end address itself is read, because the range ends only once address_ exceeds end_.
    current_ = address_++;
    state_.RequestRegister = 256;
    const int bd = std::max(0, state_.ByteDelay);
    steps_ = {
        {Step::Empty, 0, 0},
        {Step::Send, 0xC9, bd},
        {Step::Send, quint8(current_ >> 8), bd},
        {Step::Send, quint8(current_ & 0xFF), bd},
        {Step::Send, 0xF0, std::max(0, romDelay_)},
        {Step::Send, 0x30, 0},
        {Step::TakeReply, 0, 0},
    };
    stepAt_ = 0;
    inExchange_ = true;
    // inExchange_ is set before the first step is scheduled, so any stop() from here until the
    // reply is handled is deferred.
    later(1, generation_, &RomReader::runStep);
}

void RomReader::runStep(int generation) {
    if (generation != generation_) return;
    if (!reading_) {
        running_ = false;
        return;
    }
    // Steps run back to back until one with a wait; stepAt_ keeps the position, so the rescheduled
    // call resumes at the next step.
    while (stepAt_ < steps_.size()) {
        const Step step = steps_.at(stepAt_++);
        switch (step.kind) {
        case Step::Empty:
            if (!port_.isOpen()) return fail(port_.errorString());
            port_.emptyInput();
            break;
        case Step::Send:
            if (!port_.output(step.byte)) return fail(port_.errorString());
            if (step.waitAfterMs > 0) {
                later(step.waitAfterMs, generation, &RomReader::runStep);
                return;
            }
            break;
        case Step::TakeReply: {
            emit position(RomPositionText(current_));
            // A slot of position() may have stopped or restarted the read; in that case the reply
            // is left untaken.
            if (generation != generation_) return;
            raw_ = port_.takeInput();
            if (!port_.isOpen()) return fail(port_.errorString());
            const RomReplyParse p = ParseRomReply(raw_, current_);
            state_.Rx.RxByteHex = p.lastByteHex;
            state_.Rx.SawFrameStart = p.sawFrameStart;
            state_.Rx.InFrame = p.inFrame;
            state_.Rx.FrameLength = p.length;
            // Short reply: reading_ stays true and the watchdog keeps running, so the read halts
            // rather than ends.
            if (!p.found) {
                running_ = false;
                emit shortReply(current_);
                return endExchange();
            }
            state_.Rx.Frame = QByteArray(1, char(p.value));
            state_.Rx.InFrame = false;
            if (!state_.LinkUp) {
                running_ = false;
                return endExchange();
            }
            // a byte always gives two hex digits; "*" is kept for cells whose
            // value could not be shown so
            const QString hex = ByteHex(p.value);
            const QString text = hex.size() == 2 ? hex : QStringLiteral("*");
            emit cellRead(current_, text);
            // endExchange runs any deferred STOP, which bumps the generation, so the check below
            // then suppresses the next pass.
            endExchange();
            // pending events run here; the next pass follows
            if (generation == generation_) later(0, generation, &RomReader::passStep);
            return;
        }
        }
    }
}

void RomReader::endRange() {
    watchdog_.stop();
    reading_ = false;
    running_ = false;
    state_.Rx.SawFrameStart = false;
    state_.Rx.InFrame = false;
    port_.emptyInput();
    emit finished();
}

void RomReader::endExchange() {
    inExchange_ = false;
    if (stopRequested_) stopNow();
}

void RomReader::fail(const QString& description) {
    // One failure per read: the steps still scheduled drop out before the
    // message is shown (its box runs a loop of its own, in which the step
    // timer and the port's loss would otherwise fail the read again).
    if (failing_) return;
    failing_ = true;
    inExchange_ = false;
    // If a slot of failed() starts a new read, the generation moves past g, and that new read is
    // left running.
    const int g = ++generation_;
    emit failed(description);
    failing_ = false;
    if (g == generation_) stopNow();
}

void RomReader::portLost(const QString& error) {
    // Ignored while a failure is being handled, or when no read is active and no STOP is pending.
    if (failing_ || (!reading_ && !stopRequested_)) return;
    fail(error.isEmpty() ? port_.errorString() : error);
}

void RomReader::stop() {
    // Deferred mid-exchange so that the 30 never lands between C9 and the address bytes.
    if (inExchange_ && reading_) {
        stopRequested_ = true;
        return;
    }
    stopNow();
}

void RomReader::stopNow() {
    stopRequested_ = false;
    inExchange_ = false;
    ++generation_;
    reading_ = false;
    running_ = false;
    state_.Rx.SawFrameStart = false;
    state_.Rx.InFrame = false;
    const bool open = port_.isOpen();
    if (open) port_.emptyInput();
    watchdog_.stop();
    emit stopped();
    // The port is checked again after stopped(), whose slots may close it; 30 goes out only if the
    // port was open before and still is.
    if (open && port_.isOpen()) port_.output(0x30);
}

}  // namespace tw
