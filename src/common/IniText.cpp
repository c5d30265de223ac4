/*
 * Reads and writes the settings file's INI text. ParseIniText splits the bytes into logical lines
 * with NextLine, unescapes names with UnescapedName and values with UnescapedValue, and ValueOf
 * sorts each value into text, bytes, invalid or kept-as-read; the results land in nested sorted
 * maps, where a repeated key replaces the earlier one. IniTextOf walks those maps in order,
 * escaping texts anew and writing every other kind back as it was read. ResolveIniAddress and
 * IniTextAt turn a caller's section and key into lookups in those maps.
 */
#include "common/IniText.h"

#include <QStringDecoder>
#include <QStringList>
#include <utility>

namespace tw {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
bool IsLineSpecial(char c) { return c == '\n' || c == '\r' || c == '"' || c == ';' || c == '=' || c == '\\'; }

// One logical line from `pos` on: blanks and comment lines before it
// skipped, its end a line break or ";" outside quotes (a "\" takes the next
// character, a line break included, into the line). `equals` is the first
// "=" outside quotes, or -1. False at the end of the text.
bool NextLine(QByteArrayView data, qsizetype& pos, qsizetype& start, qsizetype& length, qsizetype& equals) {
    const qsizetype size = data.size();
    bool inQuotes = false;
    equals = -1;
    start = pos;
    while (start < size && IsBlank(data[start])) ++start;
    qsizetype i = start;
    while (i < size) {
        char ch = data[i];
        if (!IsLineSpecial(ch)) {
            ++i;
            continue;
        }
        ++i;
        if (ch == '=') {
            if (!inQuotes && equals == -1) equals = i - 1;
        } else if (ch == '\n' || ch == '\r') {
            // A break as the line's very first character is an empty line: start moves past it and
            // the scan goes on.
            if (i == start + 1) {
                ++start;
            } else if (!inQuotes) {
                // The break is left unconsumed; pos points at it, and the next call's blank skip
                // passes over it.
                --i;
                break;
            }
        } else if (ch == '\\') {
            if (i < size) {
                const char next = data[i++];
                if (i < size) {
                    const char after = data[i];
                    // A "\" followed by "\r\n" or "\n\r" counts as one escaped break, so a
                    // continued CRLF line is joined whole.
                    if ((next == '\n' && after == '\r') || (next == '\r' && after == '\n')) ++i;
                }
            }
        } else if (ch == '"') {
            inQuotes = !inQuotes;
        } else {  // ';'
            // A ";" opening the line makes a comment: the rest of the line and the blanks after it
            // are skipped, and the line starts anew.
            if (i == start + 1) {
                while (i < size && data[i] != '\n' && data[i] != '\r') ++i;
                while (i < size && IsBlank(data[i])) ++i;
                start = i;
            } else if (!inQuotes) {
                // A later ";" ends the line with pos left on it, so the next call meets it first
                // and skips the rest as a comment; "k=v ; note" yields only "k=v ".
                --i;
                break;
            }
        }
    }
    pos = i;
    length = i - start;
    // A length of 0 occurs only at the end of the data, after blanks and comments, so it ends the
    // parse.
    return length > 0;
}

int HexValue(char16_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A section or key name as the file has it: "\" is "/", "%XX" and "%UXXXX"
// a character; anything else as it is (UTF-8).
QString UnescapedName(QByteArrayView bytes) {
    const QString decoded = QString::fromUtf8(bytes);
    QString out;
    out.reserve(decoded.size());
    qsizetype i = 0;
    while (i < decoded.size()) {
        const char16_t ch = decoded[i].unicode();
        if (ch == '\\') {
            out += QLatin1Char('/');
            ++i;
            continue;
        }
        if (ch != '%' || i == decoded.size() - 1) {
            out += QChar(ch);
            ++i;
            continue;
        }
        qsizetype first = i + 1;
        int digits = 2;
        // "%U" takes four hex digits and plain "%" two: "%41" gives "A", and "%U00E9" gives "é".
        if (decoded[first] == QLatin1Char('U')) {
            ++first;
            digits = 4;
        }
        // With too few characters left, or with non-hex digits below, the "%" is kept and reading
        // goes on at the next character, so "%zz" stays "%zz".
        if (first + digits > decoded.size()) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        bool ok = false;
        const ushort code = QStringView(decoded).mid(first, digits).toUShort(&ok, 16);
        if (!ok) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        out += QChar(code);
        i = first + digits;
    }
    return out;
}

// Inverse of UnescapedName: "a/b c" becomes "a\b%20c", and a character above U+00FF becomes "%U"
// plus four hex digits.
void AppendEscapedName(const QString& name, QByteArray& out) {
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar qc : name) {
        const char16_t ch = qc.unicode();
        if (ch == '/') {
            out += '\\';
        } else if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_' ||
                   ch == '-' || ch == '.') {
            out += char(ch);
        } else if (ch <= 0xFF) {
            out += '%';
            out += hex[ch >> 4];
            out += hex[ch & 0xF];
        } else {
            out += "%U";
            out += hex[(ch >> 12) & 0xF];
            out += hex[(ch >> 8) & 0xF];
            out += hex[(ch >> 4) & 0xF];
            out += hex[ch & 0xF];
        }
    }
}

// Drops spaces and tabs from the end, but never below `limit`.
void ChopTrailingBlanks(QString& text, qsizetype limit) {
    qsizetype n = text.size();
    while (n > limit && (text[n - 1] == QLatin1Char(' ') || text[n - 1] == QLatin1Char('\t'))) --n;
    text.truncate(n);
}

// The text of a value as the file has it (after the "="): quotes, escapes,
// blanks at either end. True when it is a list (a "," outside quotes).
bool UnescapedValue(QByteArrayView bytes, QString& text) {
    const qsizetype size = bytes.size();
    bool isList = false;
    bool inQuotes = false;
    bool quoted = false;
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < size && (bytes[i] == ' ' || bytes[i] == '\t')) ++i;
    };
    skipBlanks();
    // The text up to this length came from escapes or quotes and survives the final chop; the
    // bytes a, "\t", space give "a", tab, space, with chopLimit 2, and the chop leaves "a" and the
    // tab.
    qsizetype chopLimit = 0;
    // one decoder for the whole value: a sequence cut by an escape or a
    // quote goes on after it, one cut by the end is dropped
    QStringDecoder decoder(QStringDecoder::Utf8);
    while (i < size) {
        const char c = bytes[i];
        if (c == '\\') {
            ++i;
            if (i >= size) return isList;
            const char e = bytes[i++];
            static const char named[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'},  {'r', '\r'}, {'t', '\t'},
                                            {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
            bool done = false;
            for (const auto& n : named) {
                if (e == n[0]) {
                    text += QLatin1Char(n[1]);
                    done = true;
                    break;
                }
            }
            if (done) {
                // an escaped blank is kept at the end
                chopLimit = text.size();
                continue;
            }
            if (e == 'x' || (e >= '0' && e <= '7')) {
                const bool isHex = e == 'x';
                // "\x" with no hex digit after it is dropped, so "\xq" keeps only the "q".
                if (isHex && (i >= size || HexValue(char16_t(uchar(bytes[i]))) < 0)) {
                    if (i >= size) return isList;
                    chopLimit = text.size();
                    continue;
                }
                char16_t code = isHex ? 0 : char16_t(e - '0');
                while (i < size) {
                    const int d = isHex ? HexValue(char16_t(uchar(bytes[i]))) : (bytes[i] >= '0' && bytes[i] <= '7' ? bytes[i] - '0' : -1);
                    if (d < 0) break;
                    // Digits accumulate in base 8 or 16 for as long as they last: "\101" runs 1,
                    // 8, 65 and "\x41" runs 4, 65, both giving "A".
                    code = char16_t((code << (isHex ? 4 : 3)) + d);
                    ++i;
                }
                text += QChar(code);
                if (i >= size) return isList;
                chopLimit = text.size();
                continue;
            }
            // An escaped line break, with "\r\n" or "\n\r" taken as one, adds nothing, so the
            // value goes on with the next line; any other unknown escape, such as "\q", is dropped
            // whole.
            if (e == '\n' || e == '\r') {
                if (i < size) {
                    const char next = bytes[i];
                    if ((next == '\n' || next == '\r') && next != e) ++i;
                }
            }
            chopLimit = text.size();
            continue;
        }
        if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            // After a closing quote, blanks are skipped and chopLimit moves up, so blanks inside
            // the quotes survive the chop; quoted also turns the chop off.
            if (!inQuotes) {
                skipBlanks();
                chopLimit = text.size();
            }
            continue;
        }
        if (c == ',' && !inQuotes) {
            isList = true;
            text.clear();  // only what follows the last "," is kept of a list
            quoted = false;
            ++i;
            skipBlanks();
            chopLimit = 0;
            continue;
        }
        // Plain bytes run up to the next "\", quote or comma and pass through the shared decoder
        // in one piece.
        qsizetype j = i + 1;
        while (j < size && bytes[j] != '\\' && bytes[j] != '"' && bytes[j] != ',') ++j;
        text += decoder(bytes.sliced(i, j - i));
        i = j;
    }
    if (!quoted) ChopTrailingBlanks(text, chopLimit);
    return isList;
}

IniValue ValueOf(QByteArrayView raw) {
    IniValue v;
    QString text;
    // A list such as "a, b" becomes Other, with its text empty and its trimmed bytes kept for
    // writing back.
    if (UnescapedValue(raw, text)) {
        v.kind = IniValue::Kind::Other;
        v.raw = raw.trimmed().toByteArray();
        return v;
    }
    // Only a text that begins with "@" and ends with ")" can be a marked value. Otherwise a text
    // starting "@@" loses one "@", and "@foo" is read as it stands.
    if (text.startsWith(QLatin1Char('@'))) {
        if (text.endsWith(QLatin1Char(')'))) {
            if (text.startsWith(QLatin1String("@ByteArray("))) {
                // read as text, kept as the bytes (which need be no UTF-8)
                v.kind = IniValue::Kind::Bytes;
                // "@ByteArray(" is 11 characters. Escaped bytes such as "\xff" were read as
                // U+00FF, toLatin1 turns them back into byte values, and those are decoded as
                // UTF-8.
                v.text = QString::fromUtf8(QStringView(text).sliced(11).chopped(1).toLatin1());
                v.raw = raw.trimmed().toByteArray();
                return v;
            }
            if (text.startsWith(QLatin1String("@String("))) {
                v.text = text.sliced(8).chopped(1);
                return v;
            }
            // a value of another kind: kept as it is, read as no text
            bool other = text.startsWith(QLatin1String("@Variant(")) || text.startsWith(QLatin1String("@DateTime("));
            for (const auto& [name, numbers] : {std::pair{"@Rect(", 4}, {"@Size(", 2}, {"@Point(", 2}}) {
                if (!text.startsWith(QLatin1String(name))) continue;
                const QStringList parts = QStringView(text).sliced(qsizetype(qstrlen(name))).chopped(1).toString().split(
                    QLatin1Char(' '));
                // Rect, Size and Point count as Other only with exactly 4, 2 and 2 space-separated
                // integers: "@Rect(1 2 3 4)" is Other, while "@Size(1 2 3)" stays a text.
                bool ok = parts.size() == numbers;
                for (const QString& p : parts) {
                    bool isNumber = false;
                    p.toInt(&isNumber);
                    ok = ok && isNumber;
                }
                other = other || ok;
            }
            if (other) {
                v.kind = IniValue::Kind::Other;
                v.raw = raw.trimmed().toByteArray();
                return v;
            }
            if (text == QLatin1String("@Invalid()")) {
                v.kind = IniValue::Kind::Invalid;
                v.raw = "@Invalid()";
                return v;
            }
        }
        if (text.startsWith(QLatin1String("@@"))) text.remove(0, 1);
    }
    v.text = text;
    return v;
}

// Inverse of UnescapedValue for a text: a NUL anywhere wraps the whole text as "@String(...)", and
// a leading "@" is doubled, so neither reads back as another kind.
void AppendEscapedValue(const QString& value, QByteArray& out) {
    QString text = value;
    if (text.contains(QChar::Null)) text = QStringLiteral("@String(") + text + QLatin1Char(')');
    else if (text.startsWith(QLatin1Char('@'))) text.prepend(QLatin1Char('@'));
    const qsizetype start = out.size();
    bool needsQuotes = false;
    // After "\0" or a "\x" escape, a reader would take a following hex digit as part of the
    // number. So that digit is itself written as a "\x" escape, and so is the next, as long as hex
    // digits follow: NUL then "a" gives "\0\x61".
    bool escapeNextIfHex = false;
    QStringEncoder toUtf8(QStringEncoder::Utf8);
    for (const QChar qc : text) {
        const char16_t ch = qc.unicode();
        // Only ";", "," and "=", plus a blank at either end, force quotes; the characters
        // themselves are written unescaped inside them.
        if (ch == ';' || ch == ',' || ch == '=') needsQuotes = true;
        if (escapeNextIfHex && HexValue(ch) >= 0) {
            out += "\\x" + QByteArray::number(uint(ch), 16);
            continue;
        }
        escapeNextIfHex = false;
        switch (ch) {
        case '\0':
            out += "\\0";
            escapeNextIfHex = true;
            break;
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        case '"':
        case '\\':
            out += '\\';
            out += char(ch);
            break;
        default:
            // U+FEFF too: as the first character its reader decodes, Qt's
            // reading takes it for a byte-order mark and drops it
            if (ch <= 0x1F || ch == 0xFEFF) {
                out += "\\x" + QByteArray::number(uint(ch), 16);
                escapeNextIfHex = true;
            } else {
                // One encoder serves the whole value, so a surrogate pair passed in two halves
                // still becomes one UTF-8 sequence.
                out += toUtf8(QStringView(&qc, 1));
            }
        }
    }
    // The quotes go around only the bytes this call wrote, from start on, so "a;b" and " x" are
    // each written inside quotes.
    if (needsQuotes || (start < out.size() && (out[start] == ' ' || out.back() == ' '))) {
        out.insert(start, '"');
        out += '"';
    }
}

// A value kept as read, so that it ends its line: a quote the file never
// closed (it ran to the end of the file) is closed, and a "\" that ended
// the file (which stood for nothing), with the blanks it would leave at
// the end, is left out.
void AppendKeptValue(const QByteArray& raw, QByteArray& out) {
    // Each pass strips one lone trailing "\" and the blanks it leaves, until none is left, so "abc
    // \" becomes "abc".
    QByteArray value = raw.trimmed();
    bool inQuotes = false;
    for (;;) {
        inQuotes = false;
        bool loneEscape = false;
        for (qsizetype i = 0; i < value.size(); ++i) {
            if (value[i] == '\\') {
                // A "\" skips the character after it, so a final "\\" stays, and an escaped quote
                // does not toggle inQuotes.
                if (i + 1 == value.size()) loneEscape = true;
                ++i;
            } else if (value[i] == '"') {
                inQuotes = !inQuotes;
            }
        }
        if (!loneEscape) break;
        value.chop(1);
        value = value.trimmed();
    }
    out += value;
    // A quote left open, as in "abc with no closing quote, is closed here.
    if (inQuotes) out += '"';
}

// Collapses runs of "/" and drops them at both ends, so "//a///b/" gives "a/b".
QString NormalizedPath(const QString& path) {
    QString out;
    out.reserve(path.size());
    for (const QChar c : path) {
        if (c == QLatin1Char('/') && (out.isEmpty() || out.back() == QLatin1Char('/'))) continue;
        out += c;
    }
    if (out.endsWith(QLatin1Char('/'))) out.chop(1);
    return out;
}

// Splits at the first "/" only: "x/y/z" goes to section "x" as key "y/z". insert replaces, so a
// repeated key keeps its last value.
void Insert(IniSections& sections, const QString& fullKey, IniValue value) {
    const qsizetype slash = fullKey.indexOf(QLatin1Char('/'));
    if (slash < 0) sections[QString()].insert(fullKey, std::move(value));
    else sections[fullKey.left(slash)].insert(fullKey.mid(slash + 1), std::move(value));
}

}  // namespace

IniSections ParseIniText(QByteArrayView bytes) {
    IniSections sections;
    QByteArrayView data = bytes;
    if (data.startsWith("\xEF\xBB\xBF")) data = data.sliced(3);
    QString section;  // "" or the section's name followed by "/"
    qsizetype pos = 0, start = 0, length = 0, equals = -1;
    while (NextLine(data, pos, start, length, equals)) {
        const QByteArrayView line = data.sliced(start, length);
        if (line.startsWith('[')) {
            const qsizetype close = line.indexOf(']');
            QByteArrayView name;
            if (close < 0) {
                name = line.sliced(1);
            } else {
                name = line.sliced(1, close - 1);
            }
            name = name.trimmed();
            // "[General]" in any case means keys of no section; "[%General]" names a real section
            // called "General"; other names are unescaped.
            if (name.compare("general", Qt::CaseInsensitive) == 0) {
                section.clear();
            } else {
                if (name.compare("%general", Qt::CaseInsensitive) == 0) section = QString::fromLatin1(name.sliced(1));
                else section = UnescapedName(name);
                // The "/" lets each key become "section/key" for Insert to split again, so key
                // "a\b" under [x] ends up in section "x" as key "a/b".
                section += QLatin1Char('/');
            }
            continue;
        }
        if (equals < 0) continue;  // a comment, or a line of neither kind
        const QByteArrayView key = data.sliced(start, equals - start).trimmed();
        const QString fullKey = NormalizedPath(section + UnescapedName(key));
        // A line such as "=v", or a key made only of slashes, gives no key and is passed over.
        if (key.isEmpty() || fullKey.isEmpty()) continue;
        // The value is everything after the first unquoted "=" up to the line's end, with any
        // trailing ";" comment excluded.
        Insert(sections, fullKey, ValueOf(data.sliced(equals + 1, start + length - equals - 1)));
    }
    return sections;
}

QByteArray IniTextOf(const IniSections& sections) {
    QByteArray out;
    bool first = true;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        // Sections without keys are left out. The "" section sorts first, so "[General]" leads
        // when present.
        if (s.value().isEmpty()) continue;
        QByteArray name;
        AppendEscapedName(s.key(), name);
        if (name.isEmpty()) name = "[General]";
        else if (name.compare("general", Qt::CaseInsensitive) == 0) name = "[%General]";
        else name = '[' + name + ']';
        if (!first) out += '\n';
        first = false;
        out += name + '\n';
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k) {
            AppendEscapedName(k.key(), out);
            out += '=';
            // Only texts are escaped anew; bytes, invalid values and other kinds go out as the raw
            // text that was read.
            if (k.value().kind == IniValue::Kind::Text) AppendEscapedValue(k.value().text, out);
            else AppendKeptValue(k.value().raw, out);
            out += '\n';
        }
    }
    return out;
}

IniAddress ResolveIniAddress(const IniSections& sections, const QString& section, const QString& key) {
    // Joining and then normalizing turns ("a/b", "c") into section "a", key "b/c", and ("", "x")
    // into section "", key "x".
    const QString full = NormalizedPath(section + QLatin1Char('/') + key);
    const qsizetype slash = full.indexOf(QLatin1Char('/'));
    IniAddress a{slash < 0 ? QString() : full.left(slash), slash < 0 ? full : full.mid(slash + 1)};
    // the maps are sorted: the first match is the first in sorted order
    QString first;
    bool found = false, asAsked = false;
    for (auto s = sections.cbegin(); s != sections.cend(); ++s) {
        // Sections differing only in case are met in sorted order, upper case first, so with both
        // "Foo" and "foo" present, "Foo" is tried first.
        if (s.key().compare(a.section, Qt::CaseInsensitive) != 0) continue;
        for (auto k = s.value().cbegin(); k != s.value().cend(); ++k) {
            if (k.key().compare(a.key, Qt::CaseInsensitive) != 0) continue;
            return {s.key(), k.key()};
        }
        if (!found) first = s.key();
        found = true;
        asAsked = asAsked || s.key() == a.section;
    }
    // a new key goes with the caller's others: to the section spelled as
    // the caller spells it, or else the first that differs only in case
    if (found && !asAsked) a.section = first;
    // With "Foo" and "foo" present and neither holding the key, asking for "FOO" gives "Foo", and
    // asking for "foo" gives "foo".
    return a;
}

std::optional<QString> IniTextAt(const IniSections& sections, const IniAddress& address) {
    const auto s = sections.constFind(address.section);
    if (s == sections.cend()) return std::nullopt;
    const auto k = s.value().constFind(address.key);
    if (k == s.value().cend() || k.value().kind == IniValue::Kind::Invalid) return std::nullopt;
    const IniValue& v = k.value();
    // Bytes give their decoded text; Other gives an empty text rather than none.
    return v.kind == IniValue::Kind::Text || v.kind == IniValue::Kind::Bytes ? v.text : QString();
}

}  // namespace tw
