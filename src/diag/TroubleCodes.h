#pragma once
// Decoders of the self-diagnosis replies: each takes the data bytes of one
// reply (what followed FF and the length byte) and returns what the
// self-diagnosis screen shows. Pure functions; the description of a code
// comes from a callback so that the built-in table or a code database can
// serve it.
#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <functional>

#include "diag/DiagModule.h"

namespace tw {

class SettingsStore;

// Rows of the code grid below its header.
inline constexpr int kCodeGridRows = 19;

// Command bytes of the self-diagnosis requests.
inline constexpr quint8 kCmdStoredCodes = 0xD1;
inline constexpr quint8 kCmdCurrentCodes = 0x51;
inline constexpr quint8 kCmdClearCodes = 0xC1;
inline constexpr quint8 kCmdEcuInfo = 0xD0;
inline constexpr quint8 kCmdSelfLearn = 0x0A;  // 0A 8B 00: no reply of its own

// Code text of an engine trouble-code byte with hex digits H and L.
// Two-digit form: decimal H then decimal L, unpadded (A1 -> "101").
QString TwoDigitCode(quint8 byte);
// Four-digit form: each digit as two decimal digits (A3 -> "1003").
QString FourDigitCode(quint8 byte);
// Starts count with at least two digits (5 -> "05", 123 -> "123").
QString StartsText(int starts);

struct CodeRow {
    QString code;
    QString starts;       // empty when the reply kind has no starts column
    QString description;
};

// A listing for the code grid: at most kCodeGridRows rows; `total` counts
// every record of the reply, listed or not.
struct CodeListing {
    QList<CodeRow> rows;
    int total = 0;
    bool showCount = true;  // the count label is written ("TOTAL CODES: n")
};

// Describes one code text; may return "" (no description for this kind).
using CodeDescriber = std::function<QString(const QString& code)>;

// D1 / C1 reply of the engine ECU: records of code byte, starts byte; an odd
// last record reads starts "00".
CodeListing DecodeStoredCodes(const QByteArray& data, bool fourDigit, const CodeDescriber& describe);
// 51 reply: one code byte per code, no starts.
CodeListing DecodeCurrentCodes(const QByteArray& data, bool fourDigit, const CodeDescriber& describe);
// D1 / C1 reply of the A/T ECU: records of three bytes (code high, code low,
// starts), code as four hex digits. The walk stops when fewer than two bytes
// remain; a record of two bytes reads starts "00". The count label is left.
CodeListing DecodeTransCodes(const QByteArray& data, const CodeDescriber& describe);

// D1 / C1 reply of the airbag ECU: the raw bytes as hex and as bits.
struct AirbagCodes {
    QString hex;   // "05A0"
    QString bits;  // "00000101 10100000 "
};
AirbagCodes DecodeAirbagCodes(const QByteArray& data);

// D0 reply (22 bytes).
struct EcuInfo {
    bool valid = false;      // exactly 22 bytes
    QString numberLabel;     // "ECU NUMBER:  1234-23710-AB123" or "ECU NUMBER:  -ERROR-"
    // Supported-register maps in the order 13, 1E, 1F, 21.
    std::array<quint8, 4> maps{};
};
inline constexpr int kEcuInfoLength = 22;
EcuInfo DecodeEcuInfo(const QByteArray& data);

// The register maps of the identification panel: register numbers in the
// order of EcuInfo::maps, and the caption of bit n (0..7) of each.
inline constexpr std::array<int, 4> kMapRegisters = {0x13, 0x1E, 0x1F, 0x21};
QString MapFrameCaption(int mapIndex);
QString MapBitCaption(int mapIndex, int bit);

// The whole frame as upper-case hex text, two characters per byte.
QString FrameText(const QByteArray& data);

// Settings keys (section "Settings") under which the last replies are kept.
inline constexpr const char* kKeyStoredCodes = "DTC";
inline constexpr const char* kKeyCurrentCodes = "DTC2";
inline constexpr const char* kKeyTransCodes = "DTCTrans";
inline constexpr const char* kKeyAirbagCodes = "DTCAirbag";

// ---- One reply, routed ------------------------------------------------------

// What a reply to `command` means for the screen.
struct CodeReplyView {
    enum class Kind { None, Codes, Airbag, EcuInfo };
    Kind kind = Kind::None;
    CodeListing listing;        // Codes
    bool startsColumn = false;  // Codes: column 1 carries starts
    AirbagCodes airbag;         // Airbag
    EcuInfo ecu;                // EcuInfo
    bool showMaps = false;      // EcuInfo: the maps apply (ENGINE only)
    QString settingsKey;        // where the frame text is kept ("" none)
};

// Routes a reply by its command byte and the ECU kind, as the code-frame
// dispatcher does: D1 and C1 stored codes (engine, A/T, airbag; none for
// HICAS and A/C), 51 current codes, D0 identification. Any other command (the
// self-learn message included) gives Kind::None.
CodeReplyView DecodeCodeReply(quint8 command, const QByteArray& data, DiagModule module, bool fourDigit,
                              const CodeDescriber& describe);

// Writes the frame text of a decoded reply under its key. Returns false when
// the store could not be written (the screen goes on).
bool StoreCodeReply(SettingsStore& settings, const CodeReplyView& view, const QByteArray& data);

}  // namespace tw
