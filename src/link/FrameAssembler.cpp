#include "link/FrameAssembler.h"

#include "common/BitOperations.h"
#include "link/SerialLink.h"

namespace tw {

namespace {

constexpr unsigned char kFrameStart = 0xFF;
constexpr int kStreamFlushAbove = 900;
constexpr int kCodeFlushAbove = 700;

// Collecting: appends a data byte; true when the frame is complete (its
// counters are then back at rest).
bool CollectFrameByte(RxState& rx, std::uint8_t byte) {
    rx.Frame.append(char(byte));
    ++rx.FrameBytesCollected;
    if (rx.FrameBytesCollected < rx.FrameLength) return false;
    rx.FrameBytesCollected = 0;
    rx.InFrame = false;
    return true;
}

}  // namespace

bool AssembleStreamBytes(RxState& rx, const char* bytes, qsizetype count, FunctionRef<bool()> onFrame,
                         qsizetype* used) {
    if (used) *used = count;
    if (!bytes) return true;
    if (rx.Frame.capacity() < 256) rx.Frame.reserve(256);  // a frame never outgrows this
    for (qsizetype i = 0; i < count; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (rx.InFrame) {
            if (!CollectFrameByte(rx, byte)) continue;
            // Only a frame of length 0 fails this: its one collected byte
            // is one too many. It costs the rest of the read.
            if (rx.Frame.size() != qsizetype(rx.FrameLength)) return false;
            if (onFrame && !onFrame()) {
                if (used) *used = i + 1;
                return false;
            }
            continue;
        }
        if (rx.SawFrameStart) {
            rx.SawFrameStart = false;
            rx.Frame.resize(0);
            if (byte == kFrameStart) continue;  // a second FF: it does not start a frame
            rx.FrameLength = byte;
            if (byte == rx.ExpectedFrameLength) rx.InFrame = true;
            continue;
        }
        // searching
        rx.Frame.resize(0);
        if (byte == kFrameStart) rx.SawFrameStart = true;
    }
    return true;
}

void StreamReceiveEvent(AppState& state, SerialLink& port, FunctionRef<void()> dispatch) {
    RxState& rx = state.Rx;
    if (!state.LinkUp) {
        port.EmptyInput();
        return;
    }
    // (while the acknowledgement is awaited every byte is read: it may be
    // among them)
    if (port.InBufferCount() > kStreamFlushAbove && !rx.InFrame && !port.AwaitingAcknowledgement()) {
        port.EmptyInput();
        rx.InFrame = false;
        rx.SawFrameStart = false;
        rx.Frame.resize(0);
        return;
    }
    const QByteArray data = port.Input();
    // what came before the ECU acknowledged the stream request answers an
    // earlier one: no frame of it counts
    const qsizetype from = port.SkipToAcknowledgement(data.constData(), data.size());
    bool hold = false;
    qsizetype used = data.size() - from;
    AssembleStreamBytes(
        rx, data.constData() + from, data.size() - from,
        [&]() -> bool {
            const HandOver h = HandOverStreamFrame(state, port, dispatch);
            hold = h == HandOver::Hold;
            return h == HandOver::Continue;
        },
        &used);
    used += from;
    if (hold && used < data.size()) port.Unread(data.constData() + used, data.size() - used);
}

HandOver HandOverStreamFrame(AppState& state, SerialLink& port, FunctionRef<void()> dispatch) {
    if (!state.LinkUp) return HandOver::LinkDown;
    port.setRThreshold(0);
    try {
        if (dispatch) dispatch();
    } catch (...) {
        // The frame is dropped; receive events must not stay off, or no
        // further frame would ever be decoded.
        state.Rx.Frame.resize(0);
        port.setRThreshold(1);
    }
    // The refresh pause: receive events stay off for the delay once the
    // dispatcher has re-armed the port.
    const int pause = state.Settings.RefreshDelayMs;
    if (pause > 0 && port.RThreshold() == 1) {
        port.DisarmFor(pause);
        return HandOver::Hold;
    }
    return HandOver::Continue;
}

void CodeReceiveEvent(AppState& state, SerialLink& port, FunctionRef<void(int command, const QByteArray& reply)> onReply) {
    RxState& rx = state.Rx;
    if (!state.LinkUp) return;
    if (port.InBufferCount() > kCodeFlushAbove) {
        port.setInputLen(0);
        port.EmptyInput();
        port.setInputLen(1);
        return;
    }
    // One byte per event (InputLen 1); should a read bring more, they are
    // taken in order up to the end of the reply.
    const QByteArray data = port.Input();
    // what came before the ECU acknowledged the request answers an earlier
    // one (a late reply): it is no part of the reply
    const qsizetype from = port.SkipToAcknowledgement(data.constData(), data.size());
    bool complete = false;
    AssembleCodeBytes(rx, data.constData() + from, data.size() - from, complete);
    if (!complete) return;
    const int command = state.RequestRegister & 0xFF;
    port.setInputLen(0);
    port.setRThreshold(0);
    port.Pause(1);
    port.EmptyInput();
    if (state.LinkUp && onReply) {
        try {
            onReply(command, state.Rx.Frame);
        } catch (...) {
            // that reply is lost
        }
    }
}

qsizetype AssembleCodeBytes(RxState& rx, const char* bytes, qsizetype count, bool& complete) {
    complete = false;
    if (!bytes) return 0;
    for (qsizetype i = 0; i < count; ++i) {
        const auto byte = static_cast<std::uint8_t>(bytes[i]);
        if (rx.InFrame) {
            if (!CollectFrameByte(rx, byte)) continue;
            complete = true;
            return i + 1;
        }
        if (rx.SawFrameStart) {
            // The reply's records begin after its length byte and end with
            // its last data byte: a length of 0 is a whole reply without
            // records, and whatever follows it (the stop byte's echo) is no
            // part of it.
            rx.SawFrameStart = false;
            rx.FrameLength = byte;
            rx.Frame.resize(0);
            if (byte == 0) {
                rx.InFrame = false;
                rx.FrameBytesCollected = 0;
                complete = true;
                return i + 1;
            }
            rx.InFrame = true;
            continue;
        }
        if (byte == kFrameStart) rx.SawFrameStart = true;
    }
    return count;
}

}  // namespace tw
