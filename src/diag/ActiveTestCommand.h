#pragma once
// The active-test command: the stop byte 30 ends the running stream, then
// 0A, the test id and one or two value bytes go out with the pauses of the
// test's pacing form, and the stream request of the window's ECU kind
// follows at once. The ECU's answer is never read (the stream request
// empties the input before it re-arms the receive event).
//
// Pacing forms (P = a pause of ByteDelay ms, each byte its own write unless
// grouped in brackets):
//   A  30 P 0A P id P v
//   B  30 P 0A P id P v P
//   C  30 P 0A P id P v1 v2 P
//   D  30 P 0A P id P v1 P v2 P
//   E  30 [0A id v]
// A value byte is data whatever its value (a value 30 is not a stop byte).
//
// The closing message of the active-test windows is 30 followed at once by
// the stream request; when the stream is ending with the window (the
// connection or the data screen going) it is the stop byte alone, so the ECU
// is left stopped and nothing asks it for frames again.
//
// Nothing here throws, and nothing is written to a closed port: the first
// write that fails ends the message (no stream request follows a message
// that did not go out whole).
#include <QByteArray>
#include <QtGlobal>
#include <functional>

namespace tw {

class AppState;
class SerialLink;

enum class Pacing { A, B, C, D, E };

struct ActiveTestCommand {
    quint8 id = 0;
    QByteArray value;  // one or two bytes
    Pacing pacing = Pacing::A;

    friend bool operator==(const ActiveTestCommand&, const ActiveTestCommand&) = default;
};

// Where a command goes: the stream port, the blocking pause and the stream
// request of the sending window's ECU kind. Tests put a recorder here.
class CommandWire {
public:
    virtual ~CommandWire() = default;
    // The port is open and takes writes.
    virtual bool isOpen() const = 0;
    // One write of the given bytes; false when the port refused it.
    virtual bool write(const QByteArray& bytes) = 0;
    // A blocking pause of `ms` milliseconds (ByteDelay).
    virtual void pause(int ms) = 0;
    // Milliseconds of one pause (ByteDelay at the moment of sending).
    virtual int byteDelay() const = 0;
    // The stream request (sends nothing when the port is closed or the link
    // is down).
    virtual void restream() = 0;
    // The stream is ending with the window that sends here: the connection
    // ends (no-data watchdog, a lost port, Disconnect, the module menu
    // closing, the program ending) or the data screen stops its stream. A
    // closing message then ends with the stop byte, without a stream request.
    virtual bool streamEnding() const { return false; }
};

// Sends the command in its pacing form, then the stream request. Returns
// false (and sends no stream request) when the port is closed or a write
// fails; the bytes that went out before the failure stay sent.
bool SendActiveTest(CommandWire& wire, const ActiveTestCommand& command);

// The closing message: 30, then the stream request at once (30 alone while
// the stream is ending). Does nothing when the port is closed; returns
// whether the stop byte went out.
bool SendClosingMessage(CommandWire& wire);
// The closing message of a window that leaves a command in force (a
// cylinder cut): `undo` in its pacing form, then at once the closing message
// (the undo's own stream request is left out: the closing message carries
// one, or none while the stream is ending, so the stop byte is the last byte
// sent). Returns whether the undo went out whole; when it did not, nothing
// follows it.
bool SendClosingMessage(CommandWire& wire, const ActiveTestCommand& undo);
// A cylinder command of the cut tests (`cut`: one cylinder off; otherwise
// all on), sent as SendActiveTest does. `cutInForce` is set as soon as a cut
// begins to go out (a cut sent only in part may still have been taken) and
// cleared only once an all-on command has gone out whole.
bool SendCylinderCommand(CommandWire& wire, const ActiveTestCommand& command, bool cut, bool& cutInForce);

// The stream request a window uses (RequestEngineStream, RequestACStream,
// RequestHicasStream of link/StreamRequests.h).
using StreamRequestFn = std::function<void(AppState&, SerialLink&)>;

// The wire over a real port: writes on `port`, pauses of state.ByteDelay
// through SerialLink::Pause (which keeps the port moving), and `request`
// as the stream request. The stream is ending while the link is down or
// `ending` (when given) says so. Both references must outlive the wire.
using StreamEndingFn = std::function<bool()>;

class SerialCommandWire : public CommandWire {
public:
    SerialCommandWire(AppState& state, SerialLink& port, StreamRequestFn request, StreamEndingFn ending = {});

    bool isOpen() const override;
    bool write(const QByteArray& bytes) override;
    void pause(int ms) override;
    int byteDelay() const override;
    void restream() override;
    bool streamEnding() const override;

private:
    AppState& state_;
    SerialLink& port_;
    StreamRequestFn request_;
    StreamEndingFn ending_;
};

// Free-function form over a port: the command on `port` with the pauses of
// state.ByteDelay, then `request`.
bool SendActiveTest(AppState& state, SerialLink& port, const ActiveTestCommand& command,
                    const StreamRequestFn& request);
bool SendClosingMessage(AppState& state, SerialLink& port, const StreamRequestFn& request);

}  // namespace tw
