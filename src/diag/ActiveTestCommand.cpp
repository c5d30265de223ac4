/*
 * Builds the bytes of an active-test command and writes them to a serial port through a
 * CommandWire, pausing for the byte delay after the writes that ask for one, then asks for the
 * stream again. Steps turns the command's pacing into an ordered list of writes, and
 * SendCommandBytes checks the value and carries those writes out. The public Send functions wrap
 * them and turn any exception into false. SerialCommandWire puts an AppState and a SerialLink
 * behind the wire's interface.
 */
#include "diag/ActiveTestCommand.h"

#include "common/AppState.h"
#include "link/SerialLink.h"

namespace tw {

namespace {

constexpr char kStop = 0x30;
constexpr char kActiveTest = 0x0A;

// The writes of a message in order; `pauseAfter` marks a pause after the
// write.
struct Step {
    QByteArray bytes;
    bool pauseAfter = false;
};

// Pacing E sends the stop byte, then one write of the test byte, id and first value byte, with no
// pauses. Every other pacing writes stop, test byte and id apart, each followed by a pause, then
// the value bytes. For example, pacing C with a two-byte value gives five writes and pauses after
// all but the fourth.
QList<Step> Steps(const ActiveTestCommand& c) {
    const QByteArray id(1, char(c.id));
    const QByteArray v1 = c.value.left(1);
    const QByteArray v2 = c.value.mid(1, 1);
    QList<Step> s;
    if (c.pacing == Pacing::E) {
        s << Step{QByteArray(1, kStop), false} << Step{QByteArray(1, kActiveTest) + id + v1, false};
        return s;
    }
    s << Step{QByteArray(1, kStop), true} << Step{QByteArray(1, kActiveTest), true} << Step{id, true};
    switch (c.pacing) {
    case Pacing::A: s << Step{v1, false}; break;
    case Pacing::B: s << Step{v1, true}; break;
    case Pacing::C:
        s << Step{v1, false} << Step{v2, true};
        break;
    case Pacing::D:
        s << Step{v1, true} << Step{v2, true};
        break;
    case Pacing::E: break;
    }
    return s;
}

// The command's writes and pauses, without the stream request; false when
// the port is closed or a write fails (may throw: the callers catch).
bool SendCommandBytes(CommandWire& wire, const ActiveTestCommand& command) {
    if (command.value.isEmpty()) return false;
    // Pacings C and D write a second value byte, so they need two bytes. A shorter value returns
    // false before anything is written.
    const int needed = (command.pacing == Pacing::C || command.pacing == Pacing::D) ? 2 : 1;
    if (command.value.size() < needed) return false;
    if (!wire.isOpen()) return false;
    const int delay = wire.byteDelay();
    for (const Step& step : Steps(command)) {
        if (step.bytes.isEmpty()) continue;
        // The port is checked again before each write, since it may close or break during a pause.
        if (!wire.isOpen() || !wire.write(step.bytes)) return false;
        if (step.pauseAfter) wire.pause(delay);
    }
    return true;
}

// The stop byte, then the stream request unless the stream is ending with
// the window.
bool SendStopAndRestream(CommandWire& wire) {
    if (!wire.isOpen()) return false;
    if (!wire.write(QByteArray(1, kStop))) return false;
    if (!wire.streamEnding()) wire.restream();
    return true;
}

}  // namespace

bool SendActiveTest(CommandWire& wire, const ActiveTestCommand& command) {
    try {
        if (!SendCommandBytes(wire, command)) return false;
        wire.restream();
        return true;
    } catch (...) {
        return false;
    }
}

bool SendClosingMessage(CommandWire& wire) {
    try {
        return SendStopAndRestream(wire);
    } catch (...) {
        return false;
    }
}

// cutInForce is set before sending when a cut is asked for. Only a command sent without a cut
// clears it, so a failed send leaves it as it was, or set.
bool SendCylinderCommand(CommandWire& wire, const ActiveTestCommand& command, bool cut, bool& cutInForce) {
    if (cut) cutInForce = true;
    const bool sent = SendActiveTest(wire, command);
    if (sent && !cut) cutInForce = false;
    return sent;
}

// If the undo command fails, false is returned and no stop byte is sent. Once it is sent, the stop
// and restream result is ignored and true is returned.
bool SendClosingMessage(CommandWire& wire, const ActiveTestCommand& undo) {
    try {
        if (!SendCommandBytes(wire, undo)) return false;
        SendStopAndRestream(wire);
        return true;
    } catch (...) {
        return false;
    }
}

SerialCommandWire::SerialCommandWire(AppState& state, SerialLink& port, StreamRequestFn request,
                                     StreamEndingFn ending)
    : state_(state), port_(port), request_(std::move(request)), ending_(std::move(ending)) {}

bool SerialCommandWire::isOpen() const { return port_.PortOpen() && !port_.Broken(); }

bool SerialCommandWire::write(const QByteArray& bytes) {
    if (!isOpen()) return false;
    // no receive event between the bytes of a command; the stream request
    // re-arms it on a clean input
    port_.setRThreshold(0);
    return bytes.size() == 1 ? port_.Output(quint8(bytes[0])) : port_.OutputBlock(bytes);
}

void SerialCommandWire::pause(int ms) {
    if (ms > 0) port_.Pause(ms);
}

int SerialCommandWire::byteDelay() const { return state_.ByteDelay; }

void SerialCommandWire::restream() {
    if (request_) request_(state_, port_);
}

// The ending callback is optional: without one, only a link that is down counts as ending.
bool SerialCommandWire::streamEnding() const { return !state_.LinkUp || (ending_ && ending_()); }

bool SendActiveTest(AppState& state, SerialLink& port, const ActiveTestCommand& command,
                    const StreamRequestFn& request) {
    SerialCommandWire wire(state, port, request);
    return SendActiveTest(wire, command);
}

// No ending callback is given, so the stream request after the stop byte is skipped only when the
// link is down.
bool SendClosingMessage(AppState& state, SerialLink& port, const StreamRequestFn& request) {
    SerialCommandWire wire(state, port, request);
    return SendClosingMessage(wire);
}

}  // namespace tw
