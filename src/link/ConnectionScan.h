#pragma once
// The connection screen's work on its polled port: port choice, interface
// detection, ECU initialisation and the register scan, with the transcript
// they write into the activity box and the connection log. The screen keeps
// the controls; this keeps the wire and the words.
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "common/AppState.h"
#include "link/Handshake.h"
#include "link/SerialLink.h"

namespace tw {

// Where the connection screen's transcript is copied (the connection log).
class EntryLog {
public:
    virtual ~EntryLog() = default;
    virtual void WriteEntry(const QString& text) = 0;
};

// An ECU kind of the connection screen with its register range.
struct ScanKind {
    EcuKind module = EcuKind::Engine;  // CurrentModule
    int firstRegister = -1;   // -1: no register scan (airbag)
    int scanEnd = -1;         // first register not probed; -1: leaves ScanEnd unchanged
};
// Nothing when no kind is chosen.
std::optional<ScanKind> ScanKindFor(std::optional<EcuKind> module);

// Delay boxes D1..D5 in milliseconds.
struct ConnectionDelays {
    int d1 = 100, d2 = 100, d3 = 100, d4 = 25, d5 = 25;
};

// Proposed A/T delays (D1..D3 200, D4, D5 and BYTE DELAY 50); true when any
// of the six is below its proposal.
bool TransDelaysTooShort(const ConnectionDelays& d, int byteDelay);
QString TransDelayProposalText();

// The text of a delay box read as a whole number (an empty box reads 0).
int DelayBoxValue(const QString& text);

// Activity box and the two status panels of the connection screen. Texts use
// CR LF line breaks, as they are copied into the connection log.
class ConnectionActivity : public QObject {
    Q_OBJECT
public:
    const QString& text() const { return text_; }
    void clear();
    void append(const QString& entry);
    void setText(const QString& text);

    QString panel(int n) const;  // 1 or 2
    void setPanel(int n, const QString& text);

signals:
    void textChanged();
    void panelChanged(int n);

private:
    QString text_;
    std::array<QString, 2> panels_;
};

namespace activity {
QString PortHeader(int port);    // "\r\n------------COM PORT n\r\n"
QString PortFailure(int port);   // "\r\n------------ ERROR COM PORT n\r\n"
QString Sending(const QString& byteText);
QString Delaying(int ms);
QString Received(const QString& replyText);
inline const char* const TimeoutNoData = "TIMEOUT NO DATA\r\n";
inline const char* const InitializeOk = "INITIALIZE OK ...\r\n\r\n";
inline const char* const InitializeFailed = "INITIALIZE FAILED!\r\n";
QString RegisterByte(int reg);   // "0C"
}  // namespace activity

class ConnectionScan {
public:
    ConnectionScan(AppState& state, SerialLink& port, ConnectionActivity& activity, EntryLog& log);

    SerialLink& port() { return port_; }

    // Port choice: reopen the screen's port on `n`, send the stop byte, wait
    // 30 ms and empty the input. False with the platform's description when
    // a step fails.
    bool OpenOnPort(int n, QString* error);

    // Polled whole-buffer input, emptied.
    void SetPolledInput();

    // Detection probe of one port with the engine bytes.
    bool ProbeComPort(int portNumber, const ConnectionDelays& d);

    // AUTO SCAN up to the handshake: clears the activity box, writes the
    // start entry, sets ConnectBusy, clears the register flags, sets panel 2.
    void BeginAutoScan(const ConnectionDelays& d, const QString& byteDelayText);

    enum class Outcome { Ok, Failed, PortFailure };

    // Initialisation of `kind` (sets CurrentModule first). Ok: "INITIALIZE
    // OK ..." was appended. Failed: the wrong or missing reply is in the
    // box and the log. PortFailure: `error` holds the description.
    Outcome InitialiseEcu(const ScanKind& kind, const ConnectionDelays& d, QString* error);

    // The register loop. Ok when it reached its end (scan-end log entries
    // written); PortFailure when the port failed on the way.
    Outcome AutoScanRegisters(const ScanKind& kind, const ConnectionDelays& d, QString* error);

    // End of the scan: ConnectBusy off, "END OF PROGRESS".
    void EndOfScan();

    // Waited reply read with its entries; leaves the reply in RxByteHex.
    void ReadReply();

    // Writes a connection log entry while "Connecting Log" is on.
    void LogEntry(const QString& text);

    int ValidRegisterCount = 0;

private:
    // Activity entries from the wire rules, each ended by a line break.
    Transcript ToActivity();
    bool Send(quint8 byte, QString* error);
    QString PortError() const;

    AppState& state_;
    SerialLink& port_;
    ConnectionActivity& activity_;
    EntryLog& log_;
};

}  // namespace tw
