#include "link/StreamRequests.h"

#include <QByteArray>

#include "link/SerialLink.h"
#include "params/ParamCatalogue.h"

namespace tw {

void ResetRx(RxState& rx) {
    rx.RxByteHex.resize(0);
    rx.Frame.resize(0);
    rx.FrameLength = 0;
    rx.FrameBytesCollected = 0;
    rx.SawFrameStart = false;
    rx.InFrame = false;
}

namespace {

constexpr int kRegisterLimit = 19;  // registers taken per request
constexpr quint8 kRegisterRead = 0x5A;
constexpr quint8 kRegisterReadAck = 0xA5;  // the ECU's answer to 5A
constexpr quint8 kLengthProbeAck = 0x60;   // and to 9F
constexpr quint8 kStreamEnd = 0xF0;
constexpr quint8 kStop = 0x30;
constexpr quint8 kLengthProbe = 0x9F;

void ClearRequested(AppState& state, int first, int last) {
    for (int r = first; r <= last; ++r) state.Registers.RegisterRequested[std::size_t(r)] = false;
}

bool Gate(const AppState& state, const SerialLink& port) { return port.PortOpen() && state.LinkUp; }

// The start of a request that picks from the registers first..last: the
// receive event off, the receive state and the frame length cleared, none of
// them requested. False when the port is closed or the link is down.
bool BeginRequest(AppState& state, SerialLink& port, int first, int last) {
    port.setRThreshold(0);
    ResetRx(state.Rx);
    state.Rx.ExpectedFrameLength = 0;
    ClearRequested(state, first, last);
    return Gate(state, port);
}

// The receive event armed on a clean input: the waiting bytes go, and the
// stream's bytes from here on count. While the ECU's acknowledgement of the
// request is awaited, the waiting bytes are read and looked through for it
// as they go (none is thrown away unseen): when it was not among them (the
// ECU or the adaptor is late), the receive event goes on looking for it and
// takes no frame before it.
void ArmReceive(SerialLink& port) {
    if (!port.AwaitingAcknowledgement()) {
        port.EmptyInput();
    } else {
        const int len = port.InputLen();
        port.Poll();
        port.setInputLen(0);
        const QByteArray waiting = port.Input();
        port.setInputLen(len);
        port.SkipToAcknowledgement(waiting.constData(), waiting.size());
    }
    port.setRThreshold(1);
}

// One byte per output, each followed by ByteDelay, the last one included.
// False when the port refuses a byte: the request ends there.
bool SendMessage(const AppState& state, SerialLink& port, const QByteArray& message) {
    for (char c : message) {
        if (!port.Output(static_cast<quint8>(c))) return false;
        port.Pause(state.ByteDelay);
    }
    return true;
}

// The register-read request being built: 5A <register> for each register
// taken (which is marked requested), F0 at the end.
class Request {
public:
    explicit Request(AppState& state) : state_(state) { message_.reserve(2 * kRegisterLimit + 1); }

    void take(int reg) {
        state_.Registers.RegisterRequested[std::size_t(reg)] = true;
        message_.append(char(kRegisterRead));
        message_.append(char(reg));
        ack_.append(char(kRegisterReadAck));
        ack_.append(char(reg));
        ++taken_;
    }
    // Registers taken so far.
    int taken() const { return taken_; }

    // False when the port refuses a byte. A request that went out whole is
    // told to the port's listeners, with whether the ECU answered it (bytes
    // came in during the pauses while it went out). The stream's frames
    // follow the ECU's answer to the request, A5 and the register's echo for
    // each register taken: bytes before it are none of them.
    bool send(SerialLink& port) {
        message_.append(char(kStreamEnd));
        port.AwaitAcknowledgement(ack_);
        const int before = port.InBufferCount();
        if (!SendMessage(state_, port, message_)) return false;
        port.NoteStreamRequest(port.InBufferCount() > before);
        return true;
    }

private:
    AppState& state_;
    QByteArray message_;
    QByteArray ack_;  // the ECU's answer to the request
    int taken_ = 0;
};

void EnableField(ValueSet& set, int field, int caption = -1) {
    set.setEnabled(field, true);
    if (caption >= 0) set.setCaptionEnabled(caption, true);
}

// ---- ENGINE -------------------------------------------------------------

// The value fields of a streamed engine register, with their captions.
void EnableEngineLabels(EngineValues& engine, const ParamInfo& p) {
    for (int field : {p.field, p.field2})
        if (field >= 0) EnableField(engine, field, EngineValues::CaptionOf(field));
}

// ---- TRANS / HICAS --------------------------------------------------------

// Requested := valid for first..last; a requested register's indicator turns
// green and its value field (fieldOf: the value set's register map) is
// enabled, with its caption where the screen has one (captionOf).
void MarkValidRegisters(AppState& state, ValueSet& set, EcuKind kind, int first, int last,
                        int (*captionOf)(int) = nullptr) {
    ValueSet::Batch batch(set);
    auto& flags = state.Registers;
    for (int r = first; r <= last; ++r) {
        const bool valid = flags.RegisterValid[std::size_t(r)];
        flags.RegisterRequested[std::size_t(r)] = valid;
        if (!valid) continue;
        set.setPicture(r, PicStreamed);
        const int field = FieldOfRegister(kind, r);
        if (field >= 0) EnableField(set, field, captionOf ? captionOf(field) : -1);
    }
}

// Learns the frame length from the start of the stream, then starts the
// stream for good with 9F F0. Each time the frames follow the ECU's answer
// to 9F (60): bytes before it answer something sent earlier.
void LengthProbeAndStart(AppState& state, SerialLink& port, bool hicas) {
    const QByteArray probeAck(1, char(kLengthProbeAck));
    port.setInputLen(0);
    port.setRThreshold(0);
    port.Pause(10);
    port.EmptyInput();
    port.AwaitAcknowledgement(probeAck);
    if (!port.Output(kLengthProbe)) return;
    port.Pause(50);
    if (!port.Output(kStreamEnd)) return;
    port.Pause(300);
    if (!port.Output(kStop)) return;
    // Everything waiting right now: the answer to 9F, then FF and the length.
    port.Poll();
    const QByteArray reply = port.Input();
    const qsizetype from = port.SkipToAcknowledgement(reply.constData(), reply.size());
    const bool acknowledged = !port.AwaitingAcknowledgement();
    state.Rx.ExpectedFrameLength = acknowledged && reply.size() >= from + 2 ? static_cast<quint8>(reply[from + 1]) : 0;
    port.Pause(500);
    port.AwaitAcknowledgement({});
    ArmReceive(port);
    port.AwaitAcknowledgement(probeAck);
    if (!port.Output(kLengthProbe)) return;
    port.Pause(state.ByteDelay);
    if (!port.Output(kStreamEnd)) return;
    const bool answered = !reply.isEmpty() || port.InBufferCount() > 0;
    if (hicas) ArmReceive(port);
    port.NoteStreamRequest(answered);
}

}  // namespace

// Registers 00..23 in ascending order, at most 19 taken. A two-byte value
// (00/01, 02/03, 04/05, 06/07, 14/15, 22/23) is taken whole or not at all: it
// counts two, is taken only when both registers are selected and both fit,
// and otherwise both are deselected, so a frame never carries half of one.
// Registers are taken first come first served: a pair that no longer fits
// does not stop a later single register that still does. Every selected
// register that is not taken is deselected. 0E, 10, 18, 19 and 20 are never
// sent; within the limit they show the streamed picture like the others.
void RequestEngineStream(AppState& state, SerialLink& port) {
    if (!BeginRequest(state, port, 0x00, 0x23)) return;

    auto& flags = state.Registers;
    Request request(state);
    {
        ValueSet::Batch batch(state.Engine);
        for (const ParamInfo& p : ParamCatalogue(EcuKind::Engine)) {
            const int r = p.reg;
            const int width = p.partner >= 0 ? 2 : 1;  // registers the value takes
            const int next = r + width;
            for (int k = r; k < next; ++k)
                if (flags.RegisterValid[std::size_t(k)]) state.Engine.setPicture(k, PicSupported);
            bool anySelected = false, allSelected = true;
            for (int k = r; k < next; ++k) {
                anySelected = anySelected || flags.RegisterSelected[std::size_t(k)];
                allSelected = allSelected && flags.RegisterSelected[std::size_t(k)];
            }
            if (!anySelected) continue;
            if (!allSelected || request.taken() + width > kRegisterLimit) {
                for (int k = r; k < next; ++k) flags.RegisterSelected[std::size_t(k)] = false;
                continue;
            }
            if (p.sent) {
                for (int k = r; k < next; ++k) request.take(k);
                state.Rx.ExpectedFrameLength += p.width;
                EnableEngineLabels(state.Engine, p);
            }
            for (int k = r; k < next; ++k) state.Engine.setPicture(k, PicStreamed);
        }
    }
    if (request.send(port)) ArmReceive(port);
}

void RequestTransStream(AppState& state, SerialLink& port) {
    ResetRx(state.Rx);
    if (!Gate(state, port)) return;
    state.Rx.ExpectedFrameLength = 0;
    MarkValidRegisters(state, state.Trans, EcuKind::Trans, 0x00, 0x11, &TransValues::CaptionOf);
    LengthProbeAndStart(state, port, false);
}

void RequestHicasStream(AppState& state, SerialLink& port) {
    if (!BeginRequest(state, port, 0x01, 0x06)) return;
    MarkValidRegisters(state, state.Hicas, EcuKind::Hicas, 0x01, 0x06);
    LengthProbeAndStart(state, port, true);
}

// Registers 20..2F, 40, 41, 42, 43 and 47, at most 19 taken; a selected
// register beyond the limit is skipped and stays selected. Each register adds
// two bytes to the frame, 41, 43 and 47 one. 43 (the mode indicators) is
// taken like any other one-byte register.
void RequestACStream(AppState& state, SerialLink& port) {
    if (!BeginRequest(state, port, 0x20, 0x47)) return;

    auto& flags = state.Registers;
    Request request(state);
    {
        ValueSet::Batch batch(state.AC);
        for (const ParamInfo& p : ParamCatalogue(EcuKind::AC)) {
            if (!flags.RegisterSelected[std::size_t(p.reg)] || request.taken() >= kRegisterLimit) continue;
            request.take(p.reg);
            state.Rx.ExpectedFrameLength += p.width;
            if (p.field >= 0) EnableField(state.AC, p.field);
        }
    }
    if (request.send(port)) ArmReceive(port);
}

// Registers 25..39 (2B, 2C, 2D never sent): 18 candidates, so every selected
// one is taken. The module menu has armed the port and cleared the frame.
void RequestEngine2Stream(AppState& state, SerialLink& port) {
    state.Rx.ExpectedFrameLength = 0;
    ClearRequested(state, 0x25, 0x39);
    if (!Gate(state, port)) return;

    auto& flags = state.Registers;
    Request request(state);
    {
        ValueSet::Batch batch(state.Engine2);
        for (const ParamInfo& p : ParamCatalogue(EcuKind::Engine2)) {
            if (!flags.RegisterSelected[std::size_t(p.reg)] || request.taken() >= kRegisterLimit) continue;
            if (!p.sent || p.field < 0) continue;  // 2B, 2C, 2D
            request.take(p.reg);
            state.Rx.ExpectedFrameLength += p.width;
            EnableField(state.Engine2, p.field);
        }
    }
    request.send(port);
}

void RequestStream(AppState& state, SerialLink& port) {
    switch (state.CurrentModule) {
    case EcuKind::Engine: RequestEngineStream(state, port); break;
    case EcuKind::Trans: RequestTransStream(state, port); break;
    case EcuKind::Hicas: RequestHicasStream(state, port); break;
    case EcuKind::AC: RequestACStream(state, port); break;
    case EcuKind::Engine2: RequestEngine2Stream(state, port); break;
    case EcuKind::Airbag: break;
    }
}

}  // namespace tw
