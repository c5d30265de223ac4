#pragma once
// The text of the settings file: the INI form Qt's QSettings (IniFormat)
// has always written it in, read and written by the program itself.
//
// Written: the sections sorted by name ("[General]" first for keys of no
// section), a blank line between two sections, the keys of each sorted by
// name, "key=value" one a line ending in "\n". Section and key names keep
// letters, digits, "_", "-" and "." as they are; "/" within a key becomes
// "\", any other character "%XX" (up to U+00FF) or "%UXXXX". A value is
// UTF-8 with "\\", "\"", control characters ("\n", "\t", "\x1f", "\0") and
// U+FEFF ("\xfeff", which Qt writes as it is and then reads as a byte-order
// mark) escaped, put in quotes when it holds ";", "," or "=" or begins or ends with
// a blank; a text beginning with "@" is written "@@...", one holding a NUL
// character "@String(...)".
//
// Read as QSettings reads it: comments (";" to the end of the line), quotes,
// escapes ("\n", "\x41", "\101", a "\" at the end of a line going on with
// the next), blanks around names and values, a UTF-8 byte-order mark, "\r\n"
// lines; a section named twice is one section, a key given twice takes the
// last value. A value Qt stored as no text (a list "a, b", "@Variant(...)",
// "@Rect(1 2 3 4)") reads as an empty text (where Qt gave a number stored as
// "@Variant(...)" as its digits) and is written back as it was read; bytes
// ("@ByteArray(...)") read as their UTF-8 text and are written back as they
// were read, bytes that are no UTF-8 included; "@Invalid()" reads as no
// value at all. The program writes only texts.
#include <QByteArray>
#include <QByteArrayView>
#include <QMap>
#include <QString>
#include <optional>

namespace tw {

struct IniValue {
    enum class Kind { Text, Bytes, Invalid, Other };
    Kind kind = Kind::Text;
    QString text;    // Text, Bytes
    QByteArray raw;  // Bytes, Invalid, Other: the value as the file held it
};

// Section name ("" for keys of no section) -> key -> value.
using IniSection = QMap<QString, IniValue>;
using IniSections = QMap<QString, IniSection>;

// The sections of `bytes`; a line that is neither a section, a "key=value"
// nor a comment is passed over.
IniSections ParseIniText(QByteArrayView bytes);

// The file's text for `sections`.
QByteArray IniTextOf(const IniSections& sections);

// Where (`section`, `key`) of a caller lands: the names joined by "/", runs
// of "/" taken as one and those at either end dropped, then split at the
// first "/" into the file's section and the key within it. Then the
// spellings already present are taken, without regard to letter case: the
// key in the first section (in sorted order) of those whose names differ
// only in case that holds it (the first in sorted order of its spellings),
// or, where none holds it, the one of those sections spelled as asked (where
// the program's other keys are), or else the first of them.
struct IniAddress {
    QString section;
    QString key;
};
IniAddress ResolveIniAddress(const IniSections& sections, const QString& section, const QString& key);

// The text at `address`: none when there is no such key or it holds
// "@Invalid()"; an empty text for a value that is no text or bytes.
std::optional<QString> IniTextAt(const IniSections& sections, const IniAddress& address);

}  // namespace tw
