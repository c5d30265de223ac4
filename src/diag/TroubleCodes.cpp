/*
 * Turns the data bytes of one self-diagnosis reply into what the screen shows: code rows, airbag
 * hex and bit text, or ECU identification. It can also keep the reply frame in settings as hex
 * text. DecodeCodeReply picks the decoder from the command byte and the module. Each code decoder
 * walks the bytes in fixed-size records and builds a row, taking its description from the caller's
 * describer. AddRow counts every record but keeps only the first kCodeGridRows. StoreCodeReply
 * should get the same bytes that were decoded, because it writes under the key the routing chose
 * and writes nothing when no key was set.
 */
#include "diag/TroubleCodes.h"

#include "common/SettingsStore.h"

namespace tw {

namespace {

const QString kSection = QStringLiteral("Settings");

// When the describer is an empty std::function, the description stays empty. The starts text goes
// in as given, so current codes, which pass an empty one, leave that column blank.
CodeRow MakeRow(const QString& code, const QString& starts, const CodeDescriber& describe) {
    CodeRow row;
    row.code = code;
    row.starts = starts;
    if (describe) row.description = describe(code);
    return row;
}

void AddRow(CodeListing& listing, CodeRow row) {
    // The total is counted before the row cap is checked. With 25 records, total is 25 and rows
    // holds 19.
    ++listing.total;
    if (listing.rows.size() < kCodeGridRows) listing.rows.append(std::move(row));
}

QString EngineCode(quint8 byte, bool fourDigit) { return fourDigit ? FourDigitCode(byte) : TwoDigitCode(byte); }

// One character of the ECU number as the ECU sent it: printable ASCII as it
// is, anything else as "?".
QChar NumberChar(quint8 byte) { return (byte >= 0x20 && byte < 0x7F) ? QChar(byte) : QChar(u'?'); }

}  // namespace

// High nibble, then low nibble, each in decimal without padding: 0x2C gives "2" + "12" = "212".
QString TwoDigitCode(quint8 byte) { return QString::number(byte >> 4) + QString::number(byte & 0x0F); }

QString FourDigitCode(quint8 byte) {
    // Each nibble is padded to two decimal digits: 0x2C gives "02" + "12" = "0212".
    return QStringLiteral("%1%2").arg(byte >> 4, 2, 10, QChar(u'0')).arg(byte & 0x0F, 2, 10, QChar(u'0'));
}

// Width 2 with '0' fill only pads, so values of three digits keep every digit.
QString StartsText(int starts) { return QStringLiteral("%1").arg(starts, 2, 10, QChar(u'0')); }

// toHex gives lower-case digits, so they are raised. Bytes 05 A0 give "05A0".
QString FrameText(const QByteArray& data) { return QString::fromLatin1(data.toHex().toUpper()); }

CodeListing DecodeStoredCodes(const QByteArray& data, bool fourDigit, const CodeDescriber& describe) {
    CodeListing out;
    // Records are two bytes long. With 5 bytes, records start at 0, 2 and 4, and the last one has
    // no starts byte, so it reads "00".
    for (qsizetype i = 0; i < data.size(); i += 2) {
        const QString code = EngineCode(quint8(data[i]), fourDigit);
        const QString starts = i + 1 < data.size() ? StartsText(quint8(data[i + 1])) : StartsText(0);
        AddRow(out, MakeRow(code, starts, describe));
    }
    return out;
}

CodeListing DecodeCurrentCodes(const QByteArray& data, bool fourDigit, const CodeDescriber& describe) {
    CodeListing out;
    // One code per byte. The starts text is empty because this reply carries no counts.
    for (qsizetype i = 0; i < data.size(); ++i) AddRow(out, MakeRow(EngineCode(quint8(data[i]), fourDigit), {}, describe));
    return out;
}

CodeListing DecodeTransCodes(const QByteArray& data, const CodeDescriber& describe) {
    CodeListing out;
    // A/T listings leave the "TOTAL CODES" label unwritten.
    out.showCount = false;
    // The loop goes on while at least two bytes remain. With 7 bytes it reads records at 0 and 3,
    // and stops at 6 with one byte left. With 8 bytes, bytes 6 and 7 make a last code whose starts
    // is "00".
    for (qsizetype i = 0; data.size() - i >= 2; i += 3) {
        // The code is the two bytes as four hex digits: 01 23 gives "0123".
        const QString code = FrameText(data.mid(i, 2));
        const QString starts = i + 2 < data.size() ? StartsText(quint8(data[i + 2])) : StartsText(0);
        AddRow(out, MakeRow(code, starts, describe));
    }
    return out;
}

AirbagCodes DecodeAirbagCodes(const QByteArray& data) {
    AirbagCodes out;
    out.hex = FrameText(data);
    // Each byte takes nine characters: eight bits and a separating space.
    out.bits.reserve(data.size() * 9);
    for (char c : data) {
        // Base 2, width 8, zero-filled, so 0x05 gives "00000101".
        out.bits += QStringLiteral("%1").arg(uint(quint8(c)), 8, 2, QChar(u'0'));
        out.bits += QChar(u' ');
    }
    return out;
}

EcuInfo DecodeEcuInfo(const QByteArray& data) {
    EcuInfo out;
    // Any length other than 22, empty included, gives only the error label: valid stays false and
    // the maps stay zero.
    if (data.size() != kEcuInfoLength) {
        out.numberLabel = QStringLiteral("ECU NUMBER:  -ERROR-");
        return out;
    }
    out.valid = true;
    // Bytes 2 and 3 become four hex digits, then a fixed middle part is added. Bytes 17 to 21
    // follow as characters, which is in range because the length was checked to be 22.
    QString number = FrameText(data.mid(2, 2)) + QStringLiteral("-23710-");
    for (int i = 17; i < 22; ++i) number += NumberChar(quint8(data[i]));
    out.numberLabel = QStringLiteral("ECU NUMBER:  ") + number;
    // bytes 8, 11, 12, 9: registers 13, 1E, 1F, 21
    out.maps = {quint8(data[7]), quint8(data[10]), quint8(data[11]), quint8(data[8])};
    return out;
}

// Index 0 to 3 follows the order of EcuInfo::maps. Any other index gives an empty caption.
QString MapFrameCaption(int mapIndex) {
    switch (mapIndex) {
    case 0: return QStringLiteral("REGISTER 13 (ACTIVE): ");
    case 1: return QStringLiteral("REGISTER 1E (ACTIVE):  ");
    case 2: return QStringLiteral("REGISTER 1F (ACTIVE):  ");
    case 3: return QStringLiteral("REGISTER 21 (ACTIVE): ");
    default: return {};
    }
}

QString MapBitCaption(int mapIndex, int bit) {
    // Row = map index and column = bit number, in the order of kMapRegisters.
    static const char* const kCaptions[4][8] = {
        // bit 0 .. bit 7
        {"CLSD/THL POS:", "CRANK SIGNAL:", "P/N SWITCH:", "P/S SWITCH:", "A/C SWITCH:", "UNKNOWN:", "UNKNOWN:",
         "UNKNOWN:"},
        {"A/C RELAY:", "FUEL PUMP RELAY:", "VTC SOL:", "UNKNOWN:", "UNKNOWN:", "UNKNOWN:", "COOLANT HIGH:",
         "COOLANT LOW:"},
        {"EGR SOL:", "UNKNOWN:", "UNKNOWN:", "IACV-FICD SOL:", "UNKNOWN:", "WASTEGATE SOL:", "P/REG VALVE:",
         "UNKNOWN:"},
        {"UNKNOWN:", "UNKNOWN:", "UNKNOWN:", "UNKNOWN:", "UNKNOWN:", "UNKNOWN:", "RH BANK", "LH BANK:"},
    };
    // Out-of-range indices give an empty string and never reach the table.
    if (mapIndex < 0 || mapIndex > 3 || bit < 0 || bit > 7) return {};
    return QString::fromLatin1(kCaptions[mapIndex][bit]);
}

CodeReplyView DecodeCodeReply(quint8 command, const QByteArray& data, DiagModule module, bool fourDigit,
                              const CodeDescriber& describe) {
    CodeReplyView view;
    // If the module has no decoder, or the command is unknown, the view stays Kind::None with an
    // empty settingsKey, so nothing is shown and StoreCodeReply writes nothing.
    switch (command) {
    case kCmdEcuInfo:
        view.kind = CodeReplyView::Kind::EcuInfo;
        view.ecu = DecodeEcuInfo(data);
        // The maps are shown only when the identification frame was valid and the module is the
        // engine ECU.
        view.showMaps = view.ecu.valid && module == DiagModule::Engine;
        break;
    case kCmdCurrentCodes:
        view.kind = CodeReplyView::Kind::Codes;
        view.listing = DecodeCurrentCodes(data, fourDigit, describe);
        view.settingsKey = QString::fromLatin1(kKeyCurrentCodes);
        break;
    case kCmdStoredCodes:
    // A clear-codes reply is decoded and kept exactly like a stored-codes reply.
    case kCmdClearCodes:
        if (IsEngineModule(module)) {
            view.kind = CodeReplyView::Kind::Codes;
            view.listing = DecodeStoredCodes(data, fourDigit, describe);
            view.startsColumn = true;
            view.settingsKey = QString::fromLatin1(kKeyStoredCodes);
        } else if (module == DiagModule::Trans) {
            view.kind = CodeReplyView::Kind::Codes;
            view.listing = DecodeTransCodes(data, describe);
            view.startsColumn = true;
            view.settingsKey = QString::fromLatin1(kKeyTransCodes);
        } else if (module == DiagModule::Airbag) {
            view.kind = CodeReplyView::Kind::Airbag;
            view.airbag = DecodeAirbagCodes(data);
            view.settingsKey = QString::fromLatin1(kKeyAirbagCodes);
        }
        break;
    default: break;
    }
    return view;
}

bool StoreCodeReply(SettingsStore& settings, const CodeReplyView& view, const QByteArray& data) {
    // No key means nothing is to be kept, and this counts as success.
    if (view.settingsKey.isEmpty()) return true;
    // The raw frame is stored as hex text, not the decoded rows.
    return settings.WriteSetting(kSection, view.settingsKey, FrameText(data));
}

}  // namespace tw
