/*
 * Carries out the connection screen's exchanges with the ECU over a polled port. The first is the
 * initialisation handshake: three bytes, each followed by its pause, then one immediate read. The
 * second is the register probe: read command, acknowledgement, register byte and its echo, then
 * the stop byte. Waited reads poll until a byte arrives or one second passes. Each step is
 * reported through the optional transcript callback as it happens.
 */
#include "link/Handshake.h"

#include <QDeadlineTimer>

#include <algorithm>

#include "common/BitOperations.h"
#include "common/TimeIt.h"

namespace tw {

namespace {

// The acknowledgement A5 is FF minus the read command 5A, the same complement rule the handshake
// applies to its third byte.
constexpr quint8 kReadCommand = 0x5A;
constexpr quint8 kReadAck = 0xA5;
constexpr quint8 kStopByte = 0x30;
constexpr int kReplyWaitMs = 1000;

// An empty std::function is skipped, so callers may pass no transcript at all.
void Emit(const Transcript& transcript, const QString& entry) {
    if (transcript) transcript(entry);
}

QString SendingEntry(const QString& byteText) { return QStringLiteral("SENDING:    ") + byteText; }
QString DelayingEntry(int ms) { return QStringLiteral("DELAYING:   %1 mS").arg(ms); }

}  // namespace

// Each byte becomes a blank and two hex characters, three characters in all, so 10 EF gives " 10
// EF" and an empty read gives an empty text.
QString ReplyText(const QByteArray& bytes) {
    QString text;
    text.reserve(bytes.size() * 3);
    for (char c : bytes) {
        text += QLatin1Char(' ');
        AppendByteHex(text, quint8(c));
    }
    return text;
}

// One Poll moves whatever has arrived into the buffer; nothing is waited for.
QByteArray ImmediateRead(SerialLink& port) {
    port.Poll();
    if (port.InBufferCount() == 0) return {};
    return port.Input();
}

QByteArray WaitedRead(SerialLink& port) {
    cTimeIt replyTimer;
    replyTimer.Start();
    // The stopwatch decides; the deadline is the backstop that keeps the one
    // second even when the stopwatch cannot measure (Result() stays -1).
    const QDeadlineTimer backstop(kReplyWaitMs);
    for (;;) {
        port.Poll();
        if (port.InBufferCount() > 0) return port.Input();
        if (!port.PortOpen() || port.Broken()) return {};
        replyTimer.StopNow();
        const double elapsed = replyTimer.Result();
        // 1000 / 1000.0 is 1.0, because Result() counts seconds.
        if (elapsed >= kReplyWaitMs / 1000.0 || backstop.hasExpired()) return {};
        // Sleep in the port until a byte comes (returns at once when one
        // does), in short slices so the stopwatch keeps the decision.
        const qint64 left = std::max<qint64>(1, backstop.remainingTime());
        // Slices are at most 20 ms and at least 1 ms, so 35 ms left waits 20 and an expired
        // deadline waits 1.
        port.WaitForData(int(std::min<qint64>(left, 20)));
    }
}

QByteArray ReadReplyShown(SerialLink& port, const Transcript& transcript) {
    const QByteArray bytes = WaitedRead(port);
    // The RECEIVED entry follows even on a timeout, then with an empty reply text.
    if (bytes.isEmpty()) Emit(transcript, QStringLiteral("TIMEOUT NO DATA"));
    Emit(transcript, QStringLiteral("RECEIVED:  ") + ReplyText(bytes));
    return bytes;
}

bool ParseInitByte(const QString& text, quint8* value) {
    // For example "A5" passes and gives 10 * 16 + 5 = 165; one character, three characters or a
    // non-hex digit fails.
    if (text.size() != 2 || HexDigitValue(text.at(0)) < 0 || HexDigitValue(text.at(1)) < 0) return false;
    if (value) *value = quint8(HexDigitValue(text.at(0)) * 16 + HexDigitValue(text.at(1)));
    return true;
}

bool RunHandshake(SerialLink& port, const QStringList& initBytes, const HandshakeDelays& delays,
                  const Transcript& transcript, QByteArray* reply, bool* invalidInit, bool* portFailure) {
    if (invalidInit) *invalidInit = false;
    if (portFailure) *portFailure = false;
    if (reply) reply->clear();

    // A text that is not a byte would otherwise go out as 00: send nothing.
    quint8 values[3] = {};
    // The loop stops at the first text that fails to parse.
    bool valid = initBytes.size() == 3;
    for (int k = 0; valid && k < 3; ++k) valid = ParseInitByte(initBytes.at(k), &values[k]);
    if (!valid) {
        if (invalidInit) *invalidInit = true;
        return false;
    }

    const int pauses[3] = {delays.d1, delays.d2, delays.d3};
    for (int k = 0; k < 3; ++k) {
        Emit(transcript, SendingEntry(initBytes.at(k)));
        if (!port.Output(values[k])) {
            if (portFailure) *portFailure = true;
            return false;
        }
        Emit(transcript, DelayingEntry(pauses[k]));
        port.Pause(pauses[k]);
    }

    // The read is immediate, so the ECU's reply must arrive within the third pause.
    const QByteArray bytes = ImmediateRead(port);
    if (reply) *reply = bytes;
    Emit(transcript, QStringLiteral("RECEIVED:  ") + ReplyText(bytes));
    // Only the last byte counts; bytes before it (echoes, noise) do not.
    const bool ok = !bytes.isEmpty() && quint8(bytes.back()) == quint8(255 - values[2]);
    // With a third byte of EF (239) the reply must end with 10 (16).
    if (ok) {
        Emit(transcript, QStringLiteral("INITIALIZE OK ..."));
        Emit(transcript, QString());
    }
    return ok;
}

ProbeResult ProbeRegister(SerialLink& port, int reg, int d4, int d5, const Transcript& transcript) {
    const quint8 r = quint8(reg);
    const QString rr = ByteHex(r);

    Emit(transcript, QString());  // blank line before each register
    // Bytes left over from an earlier register are dropped so they cannot pass as this reply.
    port.EmptyInput();
    if (!port.Output(kReadCommand)) return ProbeResult::PortFailure;
    Emit(transcript, SendingEntry(QStringLiteral("5A")));
    Emit(transcript, DelayingEntry(d4));
    port.Pause(d4);
    QByteArray bytes = ReadReplyShown(port, transcript);
    if (bytes.isEmpty() || quint8(bytes.back()) != kReadAck) {
        // not acknowledged: no register byte, no stop byte
        Emit(transcript, QStringLiteral("ERROR REGISTER ") + rr);
        Emit(transcript, QString());
        return ProbeResult::NotAcknowledged;
    }

    // The acknowledgement is emptied too, so the echo check sees only the reply to the register
    // byte.
    port.EmptyInput();
    if (!port.Output(r)) return ProbeResult::PortFailure;
    Emit(transcript, SendingEntry(rr));
    Emit(transcript, DelayingEntry(d5));
    port.Pause(d5);
    bytes = ReadReplyShown(port, transcript);
    // The register is valid when the ECU's last byte echoes its number.
    const bool valid = !bytes.isEmpty() && quint8(bytes.back()) == r;
    Emit(transcript, QStringLiteral("REGISTER ") + rr + (valid ? QStringLiteral(" ... VALID") : QStringLiteral(" ... INVALID")));

    Emit(transcript, QStringLiteral("SENDING:    30 (STOP)"));
    // The stop byte goes out after a valid and an invalid register alike; if the port refuses it,
    // the result is PortFailure whatever the verdict.
    if (!port.Output(kStopByte)) return ProbeResult::PortFailure;
    ReadReplyShown(port, transcript);  // shown, never judged
    return valid ? ProbeResult::Valid : ProbeResult::Invalid;
}

}  // namespace tw
