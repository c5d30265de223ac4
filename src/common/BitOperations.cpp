/*
 * Converts between bytes and their hex text or bit flags. HexToByte parses hex text, ByteToBits
 * and BitsToString give a byte's bits as text, and both hex writers go through AppendByteHex.
 */
#include "common/BitOperations.h"

namespace tw {

std::uint8_t HexToByte(QStringView text, bool& error) {
    error = false;
    unsigned value = 0;
    for (QChar c : text) {
        const int d = HexDigitValue(c);
        if (d < 0) break;
        value = value * 16 + unsigned(d);
        if (value > 0xFFFFu) break;  // far beyond a byte already
    }
    if (value > 255) throw HexOverflow("hex value does not fit a byte");
    // A zero from anything but exactly "00" sets error, so "0", "0000" and "zz" all return 0 with
    // error true.
    if (value == 0 && text != u"00") error = true;
    return static_cast<std::uint8_t>(value);
}

void ByteToBits(std::uint8_t value, BitFlags& flags) {
    flags.fill(false);
    // Fills from index 7 down, taking the low bit each time, so 0x05 sets indexes 5 and 7 and
    // BitsToString gives "00000101".
    for (int i = 7; i >= 0; --i) {
        flags[std::size_t(i)] = (value & 1u) != 0;
        value = std::uint8_t(value >> 1);
    }
}

QString BitsToString(const BitFlags& flags) {
    QString s;
    s.reserve(8);
    for (bool f : flags) s += f ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

static constexpr char kHexDigits[] = "0123456789ABCDEF";

QString BytesHex(const char* bytes, qsizetype count) {
    QString out;
    out.reserve(2 * count);
    for (qsizetype i = 0; i < count; ++i) AppendByteHex(out, static_cast<std::uint8_t>(bytes[i]));
    return out;
}

QString ByteHex(std::uint8_t value) {
    QString s;
    AppendByteHex(s, value);
    return s;
}

void AppendByteHex(QString& out, std::uint8_t value) {
    out += QLatin1Char(kHexDigits[value >> 4]);
    out += QLatin1Char(kHexDigits[value & 0x0F]);
}

}  // namespace tw
