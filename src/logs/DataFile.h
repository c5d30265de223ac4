#pragma once
// clsDatafile: typed fields at explicit byte positions of one file. Each
// read or write takes place at Position (1-based) and moves it past the
// bytes it covered. Fields: a byte; a "long" of four 7-bit groups, most
// significant first (0 .. 2^28-1); a counted text (count byte + characters);
// a fixed text (characters only). Texts are one Latin-1 byte per character.
//
// File errors are raised to the caller as DataFileError.
#include <QFile>
#include <QString>
#include <stdexcept>

namespace tw {

class DataFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DataFile {
public:
    DataFile() = default;
    ~DataFile();
    DataFile(const DataFile&) = delete;
    DataFile& operator=(const DataFile&) = delete;

    QString Filename() const { return filename_; }
    void setFilename(const QString& name) { filename_ = name; }
    qint32 Position() const { return position_; }
    // A value below 1 is stored as 1.
    void setPosition(qint32 position) { position_ = position < 1 ? 1 : position; }

    // Opens Filename for reading and writing (created when missing); an
    // open file is closed first. A name that is no regular file (a pipe, a
    // device, a folder, or a link to one) is refused.
    void OpenFile();

    quint8 ReadByte();
    void WriteByte(quint8 value);
    qint32 ReadLong();
    // A value outside 0 .. kLongMax: overflow, nothing written, Position
    // unchanged.
    void WriteLong(qint32 value);
    static constexpr qint32 kLongMax = (qint32(1) << 28) - 1;
    QString ReadStr();
    // More than 255 characters: overflow, nothing written.
    void WriteStr(const QString& text);
    // A negative size: invalid argument, nothing read.
    QString ReadStrFixed(qint32 size);
    void WriteStrFixed(const QString& text);

    // The four groups of a value (the low 28 bits of a value outside the
    // range: 2^28 gives 00 00 00 00, -1 gives 00 00 00 7F).
    static QByteArray EncodeLong(qint32 value);
    static qint32 DecodeLong(const QByteArray& fourBytes);

private:
    QByteArray readAt(qint64 count);
    void writeAt(const QByteArray& bytes);
    void advance(qint64 by);

    QString filename_;
    qint32 position_ = 1;
    QFile file_;
};

}  // namespace tw
