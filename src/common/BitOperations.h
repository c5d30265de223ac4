#pragma once
// Byte <-> hex text conversions and bit helpers shared by every part of the
// link: bytes travel through the program as two upper-case hex characters.
#include <QString>
#include <QStringView>
#include <array>
#include <cstdint>
#include <stdexcept>

namespace tw {

// Raised when a text of three or more digits does not fit a byte.
struct HexOverflow : std::overflow_error {
    using std::overflow_error::overflow_error;
};

// Two hex characters to a byte. The leading hex digits of the text give the
// value; an empty text or one not starting with a hex digit gives 0.
// `error` is set when the text is not exactly "00" and the result is 0.
// Throws HexOverflow when the digits give a value above 255.
std::uint8_t HexToByte(QStringView text, bool& error);

using BitFlags = std::array<bool, 8>;  // index 0 = most significant bit

void ByteToBits(std::uint8_t value, BitFlags& flags);
QString BitsToString(const BitFlags& flags);

// A byte as two upper-case hex characters ("0A", "FF").
QString ByteHex(std::uint8_t value);
// Appends the two hex characters of `value` to `out` without reallocating
// when `out` has capacity.
void AppendByteHex(QString& out, std::uint8_t value);

// Bytes as their hex characters without separators ("0AFF").
QString BytesHex(const char* bytes, qsizetype count);
inline QString BytesHex(const QByteArray& bytes) { return BytesHex(bytes.constData(), bytes.size()); }

// Value of one hex digit, or -1.
inline int HexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    return -1;
}

}  // namespace tw
