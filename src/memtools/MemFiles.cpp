/*
 * Writes a memory scan's results to a memory or dump file as the scan runs, and reads memory files
 * and raw images back for the viewer. MemScanWriter::open() chooses the kind from the name,
 * truncates the file and, for a memory file, writes the three header lines. write() then turns
 * each reply into one quoted line, and append() adds it at the offset end_, cutting the file back
 * to that offset if the write fails. ParseMemFile splits the bytes into lines, checks the header
 * and first address, and collects values up to the room left below 0x10000.
 */
#include "memtools/MemFiles.h"

#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

#include "common/BitOperations.h"
#include "common/UserFiles.h"
#include "memtools/RomFiles.h"
#include "memtools/RomGrid.h"

namespace tw {

QByteArray MemValueLine(const QString& value) { return '"' + value.toLatin1() + "\"\r\n"; }

// For example, firstAddress 0x8000 gives the header line, then "128", then "0".
QByteArray MemFileHeaderLines(int firstAddress) {
    return MemValueLine(QString::fromLatin1(kMemHeader)) + MemValueLine(QString::number((firstAddress >> 8) & 0xFF)) +
           MemValueLine(QString::number(firstAddress & 0xFF));
}

// The dump line is also wrapped in quotes by MemValueLine. Each byte is followed by a blank, so
// the text ends with a blank before the closing quote.
QByteArray MemDumpLine(int address, const QByteArray& reply) {
    QString line = RomAddressText(address) + QStringLiteral(":  ");
    for (char b : reply) {
        AppendByteHex(line, std::uint8_t(b));
        line += QLatin1Char(' ');
    }
    return MemValueLine(line);
}

std::optional<quint8> MemScanValue(const QByteArray& reply) {
    // Six bytes are needed so that index 5 exists. A shorter reply, or a fourth byte other than
    // FF, gives no value and writes an empty memory-file line.
    if (reply.size() < 6 || quint8(reply[3]) != 0xFF) return std::nullopt;
    return quint8(reply[5]);
}

bool MemScanWriter::open(const QString& path, int firstAddress, QString* error) {
    // Closing first means a second open() drops the earlier file; error_ is cleared so no old
    // failure is reported.
    close();
    error_.clear();
    kind_ = FileKindOf(path);
    if (kind_ != FileKind::Twm && kind_ != FileKind::Txt) {
        if (error) *error = QStringLiteral("Unknown File Type");
        return false;
    }
    // Unbuffered: every record reaches the system as it is written, so a
    // full disk shows at the record it stops, never later at a flush.
    if (!OpenUserFileForWriting(file_, path, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered,
                                error))
        return false;
    path_ = path;
    // The file was just truncated, so whole records start at offset 0; path_ is kept for the
    // failure text.
    end_ = 0;
    if (kind_ == FileKind::Twm && !append(MemFileHeaderLines(firstAddress))) {
        if (error) *error = error_;
        close();
        return false;
    }
    return true;
}

bool MemScanWriter::append(const QByteArray& bytes) {
    QString cause;
    if (WriteAllToFile(file_, end_, bytes, &cause)) {
        // end_ advances only after a whole record is written, so it always marks the end of the
        // last complete record.
        end_ += bytes.size();
        return true;
    }
    // A record is in the file whole or not at all.
    if (::ftruncate(file_.handle(), off_t(end_)) != 0) cause += QStringLiteral("; ") + qt_error_string(errno);
    error_ = FileWriteFailure(QStringLiteral("memory"), path_, cause);
    return false;
}

bool MemScanWriter::write(int address, const QByteArray& reply) {
    // After a failed write has closed the file, every later record is refused here.
    if (!file_.isOpen()) return false;
    QByteArray line;
    if (kind_ == FileKind::Twm) {
        const auto v = MemScanValue(reply);
        line = MemValueLine(v ? ByteHex(*v) : QString());
    } else {
        line = MemDumpLine(address, reply);
    }
    if (append(line)) return true;
    // what was written before stays; nothing more goes in
    close();
    return false;
}

void MemScanWriter::close() {
    if (file_.isOpen()) file_.close();
}

namespace {

// Splits at CR LF, LF or CR; a line end at the very end gives no empty line
// after it. `tooLong` when a line passes the bound (splitting stops).
QList<QByteArray> SplitLines(const QByteArray& b, bool& tooLong) {
    QList<QByteArray> lines;
    tooLong = false;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < b.size()) {
        const char c = b[i];
        if (c == '\r' || c == '\n') {
            lines.append(b.mid(start, i - start));
            // CR followed by LF counts as one line end; a lone CR or LF also ends a line.
            if (c == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ++i;
            start = ++i;
            continue;
        }
        // A line of exactly 4096 bytes still passes. Only a 4097th byte that is not a line end
        // sets tooLong; the lines before it are kept.
        if (i - start >= kMemMaxLineLength) {
            tooLong = true;
            return lines;
        }
        ++i;
    }
    if (start < b.size()) lines.append(b.mid(start));
    return lines;
}

// The text between a line's two quotes; a line without a leading quote is
// taken trimmed.
QString LineValue(const QByteArray& line) {
    const QByteArray t = line.trimmed();
    if (t.startsWith('"')) {
        const qsizetype end = t.indexOf('"', 1);
        // A closing quote that is missing takes the rest of the line; text after the closing quote
        // is ignored.
        return QString::fromLatin1(end < 0 ? t.mid(1) : t.mid(1, end - 1));
    }
    return QString::fromLatin1(t);
}

bool ByteNumber(const QString& text, int& value) {
    bool ok = false;
    // Decimal only, after trimming: "128" is taken, while "0x80" and "256" are refused.
    const int v = text.trimmed().toInt(&ok, 10);
    if (!ok || v < 0 || v > 255) return false;
    value = v;
    return true;
}

}  // namespace

MemFileRead ParseMemFile(const QByteArray& bytes) {
    MemFileRead r;
    bool tooLong = false;
    const QList<QByteArray> lines = SplitLines(bytes, tooLong);
    if (lines.isEmpty()) {
        // An empty input is damaged. An empty list caused by tooLong means the first line was too
        // long, so its type is unknown.
        r.status = tooLong ? MemFileRead::Status::UnknownDataType : MemFileRead::Status::Corrupted;
        return r;
    }
    if (LineValue(lines[0]) != QLatin1String(kMemHeader)) {
        r.status = MemFileRead::Status::UnknownDataType;
        return r;
    }
    if (lines.size() < 3) {
        r.status = tooLong ? MemFileRead::Status::UnknownDataType : MemFileRead::Status::Corrupted;
        return r;
    }
    int high = 0, low = 0;
    if (!ByteNumber(LineValue(lines[1]), high) || !ByteNumber(LineValue(lines[2]), low)) {
        r.status = MemFileRead::Status::UnknownDataType;
        return r;
    }
    // For example, 128 and 0 give 0x8000, and room becomes 0x10000 − 0x8000 = 32768.
    r.firstAddress = high * 256 + low;
    r.headerRead = true;
    const int room = kMemCellCount - r.firstAddress;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        // The check runs before each value is added, so exactly `room` values pass. One more gives
        // TooManyValues, and the values before it are kept.
        if (r.values.size() >= room) {
            r.status = MemFileRead::Status::TooManyValues;
            r.error = QStringLiteral("The file holds more values than fit from address %1 to FFFF.")
                          .arg(RomAddressText(r.firstAddress));
            return r;
        }
        const QString v = LineValue(lines[i]);
        // Empty values are kept in their place, so later values keep their addresses.
        if (v.isEmpty()) ++r.invalidCount;
        r.values.append(v);
    }
    // A too-long line after the header keeps the values before it, with headerRead true, but marks
    // the file damaged.
    if (tooLong) {
        r.status = MemFileRead::Status::Corrupted;
        return r;
    }
    return r;
}

MemFileRead ReadMemFile(const QString& path) {
    // The size is checked before opening, and the read itself is capped at the same bound.
    if (QFileInfo(path).size() > kMemMaxFileBytes)
        return ReadFailure<MemFileRead>(QStringLiteral("The file is too large for a memory file."));
    QByteArray bytes;
    QString error;
    if (!ReadFileBounded(path, kMemMaxFileBytes, bytes, error)) return ReadFailure<MemFileRead>(error);
    return ParseMemFile(bytes);
}

// A shorter image gives fewer cells; a longer one is cut at 65536.
QVector<QString> MemCellsFromRaw(const QByteArray& bytes) { return BytesToHexCells(bytes, kMemCellCount); }

}  // namespace tw
