/*
 * Runs the connection screen's serial work: opening and probing ports, the ECU handshake and the
 * register scan. Each step writes CR LF-ended transcript entries into a ConnectionActivity and,
 * while the connection log setting is on, into an EntryLog. ScanKindFor turns the chosen module
 * into the register range the scan walks. An AUTO SCAN goes BeginAutoScan, which resets the flags
 * and ValidRegisterCount, then InitialiseEcu, AutoScanRegisters and EndOfScan, which clears
 * ConnectBusy. The steps share RxByteHex, the register flag arrays, CurrentModule and ConnectBusy
 * through AppState.
 */
#include "link/ConnectionScan.h"

#include "common/BitOperations.h"
#include "link/Handshake.h"

namespace tw {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
// Sent right after every port open, followed by a 30 ms pause and an emptied input, so no stale
// bytes reach the handshake reply.
constexpr quint8 kStopByte = 0x30;

const char* const kInvalidInitBytes = "Initialization bytes are not set";
}  // namespace

// The scan range runs from firstRegister up to, but not including, scanEnd. For example, AC probes
// 0x20 through 71 and Engine2 probes 0x25 through 57. Airbag gets -1 for both, so
// AutoScanRegisters skips probing entirely.
std::optional<ScanKind> ScanKindFor(std::optional<EcuKind> module) {
    if (!module) return std::nullopt;
    switch (*module) {
    case EcuKind::Engine: return ScanKind{*module, 0x00, 36};
    case EcuKind::Trans: return ScanKind{*module, 0x00, 18};
    case EcuKind::Hicas: return ScanKind{*module, 0x00, 7};
    case EcuKind::AC: return ScanKind{*module, 0x20, 72};
    case EcuKind::Engine2: return ScanKind{*module, 0x25, 58};
    case EcuKind::Airbag: return ScanKind{*module, -1, -1};
    }
    return std::nullopt;
}

// Each comparison is strict, so a box equal to its proposal passes. D4 = 50 is fine, while 49
// flags the delays as too short.
bool TransDelaysTooShort(const ConnectionDelays& d, int byteDelay) {
    return d.d1 < 200 || d.d2 < 200 || d.d3 < 200 || d.d4 < 50 || d.d5 < 50 || byteDelay < 50;
}

QString TransDelayProposalText() {
    return QStringLiteral(
        "It Is Highly Recommended To Set A/T Delays as following.\n\n"
        "D1 = 200\nD2 = 200\nD3 = 200\nD4 = 50\nD5 = 50\nByte Delay = 50\n\n"
        "Do You Want To Apply These Settings?");
}

// Surrounding spaces are trimmed, so " 75 " reads 75. Text that is not a whole number, such as
// "abc" or an empty box, reads 0.
int DelayBoxValue(const QString& text) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// --- activity box ---

void ConnectionActivity::clear() { setText(QString()); }

void ConnectionActivity::append(const QString& entry) {
    text_ += entry;
    emit textChanged();
}

void ConnectionActivity::setText(const QString& text) {
    text_ = text;
    emit textChanged();
}

// Panels 1 and 2 map to indexes 0 and 1. Any other number reads as empty here and is ignored by
// setPanel, with no signal sent.
QString ConnectionActivity::panel(int n) const { return (n == 1 || n == 2) ? panels_[size_t(n - 1)] : QString(); }

void ConnectionActivity::setPanel(int n, const QString& text) {
    if (n != 1 && n != 2) return;
    panels_[size_t(n - 1)] = text;
    emit panelChanged(n);
}

namespace activity {
QString PortHeader(int port) { return kCrLf + QStringLiteral("------------COM PORT %1").arg(port) + kCrLf; }
QString PortFailure(int port) { return kCrLf + QStringLiteral("------------ ERROR COM PORT %1").arg(port) + kCrLf; }
QString Sending(const QString& byteText) { return QStringLiteral("SENDING:    ") + byteText + kCrLf; }
QString Delaying(int ms) { return QStringLiteral("DELAYING:   %1 mS").arg(ms) + kCrLf; }
QString Received(const QString& replyText) { return QStringLiteral("RECEIVED:  ") + replyText + kCrLf; }
QString RegisterByte(int reg) { return ByteHex(quint8(reg)); }
}  // namespace activity

// --- the work ---

ConnectionScan::ConnectionScan(AppState& state, SerialLink& port, ConnectionActivity& activity, EntryLog& log)
    : state_(state), port_(port), activity_(activity), log_(log) {}

void ConnectionScan::LogEntry(const QString& text) {
    if (state_.Settings.ConnectionLogOn) log_.WriteEntry(text);
}

// The port's own error text wins. Only when that text is empty is a message chosen by whether the
// port is open.
QString ConnectionScan::PortError() const {
    const QString e = port_.errorString();
    if (!e.isEmpty()) return e;
    return port_.PortOpen() ? QStringLiteral("Write to the port failed")
                            : QStringLiteral("Operation valid only when the port is open");
}

bool ConnectionScan::Send(quint8 byte, QString* error) {
    if (port_.Output(byte)) return true;
    if (error) *error = PortError();
    return false;
}

void ConnectionScan::SetPolledInput() {
    port_.setRThreshold(0);
    port_.setInputLen(0);
    port_.EmptyInput();
}

// Closes any open port before switching to number n. A failed open or stop-byte write returns
// false before the pause, leaving the input unemptied.
bool ConnectionScan::OpenOnPort(int n, QString* error) {
    port_.close();
    port_.setCommPort(n);
    if (!port_.open()) {
        if (error) *error = PortError();
        return false;
    }
    if (!Send(kStopByte, error)) return false;
    port_.Pause(30);
    port_.EmptyInput();
    return true;
}

Transcript ConnectionScan::ToActivity() {
    return [this](const QString& entry) { activity_.append(entry + kCrLf); };
}

bool ConnectionScan::ProbeComPort(int portNumber, const ConnectionDelays& d) {
    const QStringList& bytes = state_.Init.EngineInitBytes;
    // The third engine init byte must parse before the port is touched. If it does not, the port
    // gets only a failure entry and is never opened.
    bool ok = ParseInitByte(bytes.value(2), nullptr);
    QString error;
    if (ok) {
        port_.close();
        port_.setCommPort(portNumber);
        ok = port_.open();
    }
    if (ok) ok = Send(kStopByte, &error);
    if (!ok) {
        activity_.append(activity::PortFailure(portNumber));
        return false;
    }
    port_.Pause(30);
    port_.EmptyInput();
    activity_.append(activity::PortHeader(portNumber));
    activity_.setPanel(1, QStringLiteral("INITIALIZING ECU AT PORT...%1").arg(portNumber));
    QByteArray reply;
    bool invalid = false, failed = false;
    // Only D1 to D3 feed the handshake; D4 and D5 are used by the register probes.
    const bool answered = RunHandshake(port_, bytes, {d.d1, d.d2, d.d3}, ToActivity(), &reply, &invalid, &failed);
    // The reply is appended, so RxByteHex collects the replies of every probed port.
    // InitialiseEcu, by contrast, replaces it.
    state_.Rx.RxByteHex += ReplyText(reply);
    if (invalid || failed) {
        activity_.append(activity::PortFailure(portNumber));
        return false;
    }
    return answered;
}

void ConnectionScan::BeginAutoScan(const ConnectionDelays& d, const QString& byteDelayText) {
    activity_.clear();
    // Logs the five delays and then the byte delay box text, for example "100 100 100 25 25 10"
    // with a CR LF.
    LogEntry(QStringLiteral("%1 %2 %3 %4 %5 ").arg(d.d1).arg(d.d2).arg(d.d3).arg(d.d4).arg(d.d5) + byteDelayText +
             kCrLf);
    state_.ConnectBusy = true;
    SetPolledInput();
    state_.Rx.RxByteHex.clear();
    ValidRegisterCount = 0;
    state_.Registers.RegisterValid.fill(false);
    state_.Registers.RegisterSelected.fill(false);
    activity_.setPanel(2, QStringLiteral("COM PORT ") + state_.Settings.ComPortText);
}

ConnectionScan::Outcome ConnectionScan::InitialiseEcu(const ScanKind& kind, const ConnectionDelays& d,
                                                      QString* error) {
    state_.CurrentModule = kind.module;
    activity_.setPanel(1, QStringLiteral("INITIALIZING ECU..."));
    QByteArray reply;
    bool invalid = false, failed = false;
    const bool answered =
        RunHandshake(port_, state_.Init.forModule(kind.module), {d.d1, d.d2, d.d3}, ToActivity(), &reply, &invalid,
                     &failed);
    if (invalid || failed) {
        // A bad init byte list and a port failure both return PortFailure, but with different
        // error text.
        if (error) *error = invalid ? QString::fromLatin1(kInvalidInitBytes) : PortError();
        return Outcome::PortFailure;
    }
    state_.Rx.RxByteHex = ReplyText(reply);
    if (answered) return Outcome::Ok;
    // With no valid answer, the whole activity text so far goes to the log, so the wrong or
    // missing reply is recorded there.
    LogEntry(activity_.text() + kCrLf);
    return Outcome::Failed;
}

ConnectionScan::Outcome ConnectionScan::AutoScanRegisters(const ScanKind& kind, const ConnectionDelays& d,
                                                          QString* error) {
    // No probing happens here, but the count is set to 1.
    if (kind.module == EcuKind::Airbag || kind.firstRegister < 0) {
        ValidRegisterCount = 1;
        return Outcome::Ok;
    }
    for (int r = kind.firstRegister;; ++r) {
        // The scan stops at scanEnd or kRegisterCount, whichever comes first.
        if (r >= kind.scanEnd || r >= kRegisterCount) {
            LogEntry(activity_.text() + kCrLf);
            LogEntry(QString(28, QLatin1Char('-')));  // the log's dash line
            return Outcome::Ok;
        }
        activity_.setPanel(1, QStringLiteral("REQUESTING IN PROGRESS..."));
        activity_.setPanel(2, QStringLiteral("REQUESTING REGISTER ") + QString::number(r, 16).toUpper() +
                                  QStringLiteral("..."));
        // A Valid register is marked both valid and selected. Invalid and unacknowledged registers
        // move on to the next one. A port failure aborts at once, without writing the scan-end log
        // entries.
        switch (ProbeRegister(port_, r, d.d4, d.d5, ToActivity())) {
            case ProbeResult::Valid:
                ++ValidRegisterCount;
                state_.Registers.RegisterValid[size_t(r)] = true;
                state_.Registers.RegisterSelected[size_t(r)] = true;
                break;
            case ProbeResult::Invalid:
            case ProbeResult::NotAcknowledged:
                break;
            case ProbeResult::PortFailure:
                if (error) *error = PortError();
                return Outcome::PortFailure;
        }
    }
}

void ConnectionScan::EndOfScan() {
    state_.ConnectBusy = false;
    activity_.setPanel(1, QStringLiteral("END OF PROGRESS"));
    activity_.setPanel(2, QString());
}

void ConnectionScan::ReadReply() {
    // Replaces RxByteHex with this reply alone.
    state_.Rx.RxByteHex = ReplyText(ReadReplyShown(port_, ToActivity()));
}

}  // namespace tw
