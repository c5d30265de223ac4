// The settings file's text (common/IniText.h): any bytes as a file, and any
// section, key and value written and read back.
//
// Input: [mode] then
//   mode 0: a settings file as it is;
//   mode 1: [section length] [key length] then the section's, the key's and
//           the value's UTF-8 text, one after the other.
//
// Checked: a file read and written again gives a text that reads and writes
// to the very same text (and the same values), bytes ("@ByteArray(...)")
// still bytes of the same text; every key of the file is found by its names
// (in a section whose name differs only in case, where the first does not
// hold it); a value written under any section and key reads back the same
// under them, and nothing else is in the file. A lone half of a UTF-16 pair (UTF-8 cannot hold it) is left out
// of the value checks.
#include "FuzzSupport.h"
#include "common/IniText.h"

namespace {

using namespace tw;

bool SameValues(const IniSections& a, const IniSections& b) {
    if (a.keys() != b.keys()) return false;
    for (auto s = a.cbegin(); s != a.cend(); ++s) {
        const IniSection& other = b[s.key()];
        if (s.value().keys() != other.keys()) return false;
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k) {
            const IniValue& v = other[k.key()];
            if (v.kind != k.value().kind || v.text != k.value().text || v.raw != k.value().raw) return false;
        }
    }
    return true;
}

void CheckFile(QByteArrayView bytes) {
    IniSections first = ParseIniText(bytes);
    // A section named "general" in any letter case is written "[%General]",
    // as Qt writes it, and is "General" when read again (one section for all).
    bool renamed = false;
    for (const QString& name : first.keys())
        renamed = renamed || (name.compare(QLatin1String("general"), Qt::CaseInsensitive) == 0 && name != QLatin1String("General"));
    if (renamed) first = ParseIniText(IniTextOf(first));
    const QByteArray text = IniTextOf(first);
    const IniSections again = ParseIniText(text);
    TW_FUZZ_CHECK(IniTextOf(again) == text);
    TW_FUZZ_CHECK(SameValues(ParseIniText(IniTextOf(again)), again));
    // every key is found by its names, and every text value the file gave
    // comes back
    for (auto s = first.cbegin(); s != first.cend(); ++s)
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k) {
            const IniAddress found = ResolveIniAddress(first, s.key(), k.key());
            TW_FUZZ_CHECK(first.value(found.section).contains(found.key));
            TW_FUZZ_CHECK(found.section.compare(s.key(), Qt::CaseInsensitive) == 0 &&
                          found.key.compare(k.key(), Qt::CaseInsensitive) == 0);
            const IniValue& v = k.value();
            if (v.kind != IniValue::Kind::Text && v.kind != IniValue::Kind::Bytes) continue;
            TW_FUZZ_CHECK(again.value(s.key()).value(k.key()).kind == v.kind);
            bool whole = true;
            for (qsizetype i = 0; i < v.text.size() && whole; ++i) {
                if (v.text[i].isHighSurrogate() && i + 1 < v.text.size() && v.text[i + 1].isLowSurrogate()) ++i;
                else whole = !v.text[i].isSurrogate();
            }
            const QString key = k.key();
            bool keyWhole = true;
            for (const QChar c : key + s.key()) keyWhole = keyWhole && !c.isSurrogate();
            if (whole && keyWhole) TW_FUZZ_CHECK(again.value(s.key()).value(key).text == v.text);
        }
}

void CheckValue(twfuzz::Input& in) {
    const std::size_t sectionLength = in.byte() % 16, keyLength = in.byte() % 24;
    const QByteArrayView rest(in.rest(), qsizetype(in.restSize()));
    const QString section = QString::fromUtf8(rest.first(std::min<qsizetype>(qsizetype(sectionLength), rest.size())));
    in.skip(sectionLength);
    const QByteArrayView after(in.rest(), qsizetype(in.restSize()));
    const QString key = QString::fromUtf8(after.first(std::min<qsizetype>(qsizetype(keyLength), after.size())));
    in.skip(keyLength);
    const QString value = QString::fromUtf8(QByteArrayView(in.rest(), qsizetype(in.restSize())));
    IniSections sections;
    const IniAddress a = ResolveIniAddress(sections, section, key);
    if (a.key.isEmpty()) return;
    sections[a.section][a.key] = IniValue{IniValue::Kind::Text, value, {}};
    const IniSections back = ParseIniText(IniTextOf(sections));
    TW_FUZZ_CHECK(IniTextAt(back, ResolveIniAddress(back, section, key)) == value);
    TW_FUZZ_CHECK(back.size() == 1 && back.first().size() == 1);
}

}  // namespace

TW_FUZZ_TARGET(in) {
    const std::uint8_t mode = in.byte();
    if (mode % 2 == 0) CheckFile(QByteArrayView(in.rest(), qsizetype(in.restSize())));
    else CheckValue(in);
}
