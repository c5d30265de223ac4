// Self-diagnosis reply decoders: stored, current, A/T and airbag codes and
// the ECU identification, routed by command byte, ECU kind and code form.
//
// Input: [command] [kind] [options] then the reply's data bytes.
//
// Checked: at most 19 rows and a count that matches the reply's records,
// every code text in its form, starts texts of at least two digits, the
// airbag texts cover every byte, an identification is accepted only at 22
// bytes and its number text holds printable characters only, and nothing
// but the four kinds of reply is decoded.
#include <QByteArray>

#include "FuzzSupport.h"
#include "diag/CodeDescriptions.h"
#include "diag/TroubleCodes.h"

namespace {

using namespace tw;

constexpr quint8 kCommands[] = {0xD1, 0xC1, 0x51, 0xD0, 0x0A, 0x30};

qsizetype ExpectedRecords(quint8 command, DiagModule module, qsizetype n) {
    if (command == 0x51) return n;
    if (IsEngineModule(module)) return (n + 1) / 2;
    if (module == DiagModule::Trans) return n / 3 + (n % 3 == 2 ? 1 : 0);
    return 0;
}

bool AllDigits(const QString& s) {
    for (QChar c : s)
        if (!c.isDigit()) return false;
    return !s.isEmpty();
}

}  // namespace

TW_FUZZ_TARGET(in) {
    const std::uint8_t c = in.byte();
    const quint8 command = c < 0xF0 ? kCommands[c % 6] : c;
    const auto module = DiagModule(in.byte() % 6);
    const std::uint8_t opt = in.byte();
    const bool fourDigit = opt & 0x01;
    const bool database = opt & 0x02;  // no database open: every lookup says so
    const QByteArray reply(in.rest(), qsizetype(in.restSize()));

    int lookups = 0;
    const CodeReplyView v = DecodeCodeReply(command, reply, module, fourDigit, [&](const QString& code) {
        ++lookups;
        return LookupCodeDescription(code, module, database, nullptr);
    });

    switch (v.kind) {
    case CodeReplyView::Kind::None:
        TW_FUZZ_CHECK(v.settingsKey.isEmpty());
        // only other commands, and stored codes of the kinds without a decoder
        TW_FUZZ_CHECK(command != 0x51 && command != 0xD0);
        TW_FUZZ_CHECK((command != 0xD1 && command != 0xC1) || module == DiagModule::Hicas || module == DiagModule::AC);
        break;
    case CodeReplyView::Kind::Codes: {
        const qsizetype records = ExpectedRecords(command, module, reply.size());
        TW_FUZZ_CHECK(v.listing.total == records);
        TW_FUZZ_CHECK(v.listing.rows.size() == std::min<qsizetype>(records, kCodeGridRows));
        TW_FUZZ_CHECK(lookups == v.listing.rows.size() || lookups == v.listing.total);
        const bool trans = command != 0x51 && module == DiagModule::Trans;
        for (const CodeRow& r : v.listing.rows) {
            if (trans) {
                TW_FUZZ_CHECK(r.code.size() == 4);
            } else {
                TW_FUZZ_CHECK(AllDigits(r.code));
                TW_FUZZ_CHECK(fourDigit ? r.code.size() == 4 : (r.code.size() >= 2 && r.code.size() <= 4));
            }
            if (v.startsColumn) TW_FUZZ_CHECK(r.starts.size() >= 2 && r.starts.size() <= 3 && AllDigits(r.starts));
            else TW_FUZZ_CHECK(r.starts.isEmpty());
            if (database) TW_FUZZ_CHECK(r.description == QLatin1String(kNoDescription));
            if (!database && !IsEngineModule(module)) TW_FUZZ_CHECK(r.description.isEmpty());
        }
        break;
    }
    case CodeReplyView::Kind::Airbag:
        TW_FUZZ_CHECK(module == DiagModule::Airbag);
        TW_FUZZ_CHECK(v.airbag.hex.size() == reply.size() * 2);
        TW_FUZZ_CHECK(v.airbag.bits.size() == reply.size() * 9);
        TW_FUZZ_CHECK(QByteArray::fromHex(v.airbag.hex.toLatin1()) == reply);
        break;
    case CodeReplyView::Kind::EcuInfo:
        TW_FUZZ_CHECK(command == kCmdEcuInfo);
        TW_FUZZ_CHECK(v.ecu.valid == (reply.size() == kEcuInfoLength));
        if (!v.ecu.valid) {
            TW_FUZZ_CHECK(v.ecu.numberLabel == QLatin1String("ECU NUMBER:  -ERROR-"));
            TW_FUZZ_CHECK(!v.showMaps);
        } else {
            TW_FUZZ_CHECK(v.ecu.numberLabel.size() == 13 + 4 + 7 + 5);
            for (QChar ch : v.ecu.numberLabel) TW_FUZZ_CHECK(ch.unicode() >= 0x20 && ch.unicode() < 0x7F);
            TW_FUZZ_CHECK(v.showMaps == (module == DiagModule::Engine));
        }
        break;
    }
}
