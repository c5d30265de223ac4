#include "logs/DataFile.h"

#include <limits>

#include "common/UserFiles.h"

namespace tw {

DataFile::~DataFile() { file_.close(); }

void DataFile::OpenFile() {
    // A regular file only: a pipe or a device would take the writes (or
    // keep a read waiting) as if it were one.
    QString error;
    // Unbuffered: each field reaches the system as it is written, so a full
    // disk fails the write that met it, never a later one.
    if (!OpenUserFileForWriting(file_, filename_, QIODevice::ReadWrite | QIODevice::Unbuffered, &error))
        throw DataFileError(error.toStdString());
}

void DataFile::advance(qint64 by) {
    const qint64 next = qint64(position_) + by;
    if (next > std::numeric_limits<qint32>::max()) throw DataFileError("Overflow");
    position_ = qint32(next);
}

QByteArray DataFile::readAt(qint64 count) {
    if (!file_.isOpen()) throw DataFileError("Bad file name or number");
    if (qint64(position_) + count > std::numeric_limits<qint32>::max() + qint64(1))
        throw DataFileError("Overflow");
    if (!file_.seek(qint64(position_) - 1)) throw DataFileError(file_.errorString().toStdString());
    const QByteArray bytes = file_.read(count);
    if (bytes.size() != count) throw DataFileError("Input past end of file");
    advance(count);
    return bytes;
}

void DataFile::writeAt(const QByteArray& bytes) {
    if (!file_.isOpen()) throw DataFileError("Bad file name or number");
    if (qint64(position_) + bytes.size() > std::numeric_limits<qint32>::max() + qint64(1))
        throw DataFileError("Overflow");
    QString cause;
    if (!WriteAllToFile(file_, qint64(position_) - 1, bytes, &cause)) throw DataFileError(cause.toStdString());
    advance(bytes.size());
}

QByteArray DataFile::EncodeLong(qint32 value) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i) {
        const qint32 divisor = qint32(1) << (21 - 7 * i);
        out[i] = char((value / divisor) & 0x7F);
    }
    return out;
}

qint32 DataFile::DecodeLong(const QByteArray& b) {
    qint32 value = 0;
    for (int i = 0; i < 4 && i < b.size(); ++i) value += qint32(quint8(b[i])) << (21 - 7 * i);
    return value;
}

quint8 DataFile::ReadByte() { return quint8(readAt(1)[0]); }
void DataFile::WriteByte(quint8 value) { writeAt(QByteArray(1, char(value))); }
qint32 DataFile::ReadLong() { return DecodeLong(readAt(4)); }
void DataFile::WriteLong(qint32 value) {
    // The four 7-bit groups hold 0 .. 2^28 - 1; anything else would come back
    // as another number, so it is refused before anything is written.
    if (value < 0 || value > kLongMax) throw DataFileError("Overflow");
    writeAt(EncodeLong(value));
}

QString DataFile::ReadStr() {
    const int n = ReadByte();
    return QString::fromLatin1(readAt(n));
}

void DataFile::WriteStr(const QString& text) {
    if (text.size() > 255) throw DataFileError("Overflow");
    WriteByte(quint8(text.size()));
    writeAt(text.toLatin1());
}

QString DataFile::ReadStrFixed(qint32 size) {
    if (size < 0) throw DataFileError("Invalid procedure call or argument");
    return QString::fromLatin1(readAt(size));
}

void DataFile::WriteStrFixed(const QString& text) { writeAt(text.toLatin1()); }

}  // namespace tw
