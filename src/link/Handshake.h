#pragma once
// Wire rules of the connection screen: the initialisation handshake and the
// register probe, on a polled port (receive threshold 0, whole-buffer reads).
#include <QString>
#include <QStringList>
#include <functional>

#include "link/SerialLink.h"

namespace tw {

// Receives each activity-box entry as it happens, without the line break
// ("SENDING:    FF", "DELAYING:   100 mS", "RECEIVED:   10", ...).
using Transcript = std::function<void(const QString& entry)>;

// The reply text of one read: for each byte, a blank and two hex characters.
QString ReplyText(const QByteArray& bytes);

// Immediate read: whatever waits now (after pumping the port once).
QByteArray ImmediateRead(SerialLink& port);
// Waited read: returns as soon as at least one byte waits, or empty after
// one second (monotonic stopwatch).
QByteArray WaitedRead(SerialLink& port);

struct HandshakeDelays {
    int d1 = 100, d2 = 100, d3 = 100;
};

// Writes i1, i2, i3 with their pauses, then an immediate read. Succeeds when
// the last received byte is 255 - i3. `reply` receives the reply bytes.
// Entries: per byte "SENDING:    " + its text as given and "DELAYING:   " +
// ms + " mS"; then "RECEIVED:  " + the reply text; on success also
// "INITIALIZE OK ..." and an empty entry (the blank line after it). A failed
// handshake writes no verdict (the caller reports it).
// `initBytes` holds three two-hex-digit texts; anything else fails without
// sending or writing anything (returns false with `invalidInit` set). A port
// that refuses a byte ends the handshake (false, `portFailure` set).
bool RunHandshake(SerialLink& port, const QStringList& initBytes, const HandshakeDelays& delays,
                  const Transcript& transcript, QByteArray* reply = nullptr, bool* invalidInit = nullptr,
                  bool* portFailure = nullptr);

// True when `text` is exactly two hex digits; `value` receives the byte.
bool ParseInitByte(const QString& text, quint8* value);

enum class ProbeResult { Valid, Invalid, NotAcknowledged, PortFailure };

// Probe of one register: 5A, D4, waited read, (A5?) register, D5, waited
// read, stop byte 30 and a waited read that is shown but not judged.
// Entries, as the register scan shows them: an empty entry (the blank line
// before each register), "SENDING:    5A", "DELAYING:   " D4 " mS", the
// read ("TIMEOUT NO DATA" when nothing came, then "RECEIVED:  " + reply
// text); without A5: "ERROR REGISTER rr" and an empty entry, no stop byte.
// Otherwise "SENDING:    rr", the D5 pause, the read, "REGISTER rr ... VALID"
// or "... INVALID", "SENDING:    30 (STOP)" and the read after it.
// PortFailure: the port refused a byte (the probe ends there).
ProbeResult ProbeRegister(SerialLink& port, int reg, int d4, int d5, const Transcript& transcript);

// The waited read with its entries ("TIMEOUT NO DATA" when nothing came,
// then "RECEIVED:  " + reply text).
QByteArray ReadReplyShown(SerialLink& port, const Transcript& transcript);

}  // namespace tw
