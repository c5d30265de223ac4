/*
 * Reads and writes the ROM window's image files and provides byte/cell helpers that the memory
 * files also use. Reading goes through ReadFileBounded, then either ParseRomText (driven by
 * ValueReader) for .rom or BytesToHexCells for .bin. RomOpen turns the result into a
 * RomFileOutcome message and an optional grid replacement. Saving builds the whole byte image with
 * RomTextBytes or HexCellsToBytes, checking every cell before any byte is produced, and only then
 * calls WriteWholeFile. Only the Rom and Bin kinds from FileKindOf are handled; every other kind
 * answers "Unknown File Type".
 */
#include "memtools/RomFiles.h"

#include <QFile>
#include <QFileInfo>

#include "common/BitOperations.h"
#include "common/UserFiles.h"
#include "memtools/FileKind.h"
#include "memtools/RomGrid.h"

namespace tw {

namespace {
// The kinds the ROM window reads and writes.
bool IsRomFileKind(FileKind kind) { return kind == FileKind::Rom || kind == FileKind::Bin; }
}  // namespace

QString RomSavePath(const QString& path, const QString& selectedFilter) {
    // For example, "img" with the filter "Binary (*.bin)" becomes "img.bin". "img.ROM" is left as
    // it is. "img.txt" gets an extension added, because Txt is not a ROM kind.
    if (path.isEmpty() || IsRomFileKind(FileKindOf(path))) return path;
    const bool bin = selectedFilter.contains(QLatin1String("*.bin"), Qt::CaseInsensitive);
    return path + (bin ? QStringLiteral(".bin") : QStringLiteral(".rom"));
}

namespace {

// Delimited values of a text file, as the sequential-input statement reads
// them: leading blanks skipped; a value in double quotes is taken without
// them and whatever follows up to the next comma or line end is passed over;
// an unquoted value runs to the next comma or line end, trailing blanks cut.
// CR LF, CR and LF end a line.
class ValueReader {
public:
    // Only a reference to the bytes is kept, so they must outlive the reader; at_ is the read
    // position.
    explicit ValueReader(const QByteArray& bytes) : b_(bytes) {}
    bool atEnd() const { return at_ >= b_.size(); }
    // False at the end of the data; `tooLong` when a value passes the limit.
    bool next(QString& value, bool& tooLong) {
        tooLong = false;
        value.clear();
        // False comes only when the position is already at the end, so a final line end gives no
        // extra empty value. "a,\r\n" still gives "a" and then "".
        if (atEnd()) return false;
        while (!atEnd() && (b_[at_] == ' ' || b_[at_] == '\t')) ++at_;
        QByteArray v;
        if (!atEnd() && b_[at_] == '"') {
            ++at_;
            while (!atEnd() && b_[at_] != '"' && b_[at_] != '\r' && b_[at_] != '\n') {
                // On tooLong the position stays inside the value; callers treat the file as
                // damaged and stop reading.
                if (v.size() >= kRomMaxValueLength) { tooLong = true; return true; }
                v.append(b_[at_++]);
            }
            // A quoted value cut off by a line end ends there; the closing quote is consumed only
            // when present.
            if (!atEnd() && b_[at_] == '"') ++at_;
            while (!atEnd() && b_[at_] != ',' && b_[at_] != '\r' && b_[at_] != '\n') ++at_;
        } else {
            while (!atEnd() && b_[at_] != ',' && b_[at_] != '\r' && b_[at_] != '\n') {
                if (v.size() >= kRomMaxValueLength) { tooLong = true; return true; }
                v.append(b_[at_++]);
            }
            while (!v.isEmpty() && (v.endsWith(' ') || v.endsWith('\t'))) v.chop(1);
        }
        // the delimiter
        if (!atEnd()) {
            // Only one delimiter is consumed per value, so ",," yields an empty value between the
            // commas.
            if (b_[at_] == ',') {
                ++at_;
            } else if (b_[at_] == '\r') {
                ++at_;
                if (!atEnd() && b_[at_] == '\n') ++at_;
            } else if (b_[at_] == '\n') {
                ++at_;
            }
        }
        value = QString::fromLatin1(v);
        return true;
    }

private:
    const QByteArray& b_;
    qsizetype at_ = 0;
};

bool IsHexDigit(QChar c) { return HexDigitValue(c) >= 0; }

}  // namespace

RomTextRead ParseRomText(const QByteArray& bytes) {
    RomTextRead r;
    ValueReader in(bytes);
    QString value;
    bool tooLong = false;
    if (!in.next(value, tooLong)) {
        // headerRead stays false here, which RomOpen uses to leave the grid unchanged.
        r.status = RomTextRead::Status::Corrupted;  // an empty file
        return r;
    }
    if (tooLong || value != QLatin1String(kRomHeader)) {
        r.status = RomTextRead::Status::UnknownDataType;
        return r;
    }
    r.headerRead = true;
    // Exactly kRomCellCount values are read; anything after the 32768th value is ignored. A
    // shortfall marks the file damaged and keeps the values read so far.
    while (r.cells.size() < kRomCellCount) {
        if (!in.next(value, tooLong) || tooLong) {
            r.status = RomTextRead::Status::Corrupted;
            return r;
        }
        r.cells.append(value);
    }
    return r;
}

bool ReadFileBounded(const QString& path, qint64 maxBytes, QByteArray& out, QString& error) {
    out.clear();
    QFile f;
    if (!OpenUserFileForReading(f, path, &error)) return false;
    // Bytes beyond maxBytes are left unread without an error.
    out = f.read(maxBytes);
    if (f.error() != QFileDevice::NoError) {
        // a read that failed part way gives nothing of the file
        error = f.errorString();
        out.clear();
        return false;
    }
    return true;
}

RomTextRead ReadRomTextFile(const QString& path) {
    // a whole image takes about 200 KB; what lies beyond the bound is not
    // read (a file whose 32768 values do not fit in it reads as damaged)
    QByteArray bytes;
    QString error;
    if (!ReadFileBounded(path, kRomMaxFileBytes, bytes, error)) return ReadFailure<RomTextRead>(error);
    return ParseRomText(bytes);
}

RomBinRead RomCellsFromBin(const QByteArray& bytes) {
    RomBinRead r;
    // A shorter .bin gives fewer cells; ReadRomBinFile reads no more than kRomCellCount bytes.
    r.cells = BytesToHexCells(bytes, kRomCellCount);
    return r;
}

QVector<QString> BytesToHexCells(const QByteArray& bytes, int count) {
    // For example, 100 bytes with count 32768 give 100 cells.
    const int n = int(std::min<qsizetype>(bytes.size(), count));
    QVector<QString> cells;
    cells.reserve(n);
    for (int k = 0; k < n; ++k) cells.append(ByteHex(std::uint8_t(bytes[k])));
    return cells;
}

RomBinRead ReadRomBinFile(const QString& path) {
    QByteArray bytes;
    RomBinRead r;
    if (!ReadFileBounded(path, kRomCellCount, bytes, r.error)) {
        r.ok = false;
        return r;
    }
    return RomCellsFromBin(bytes);
}

RomWrite RomTextBytes(const QVector<QString>& cells, QByteArray& out) {
    out.clear();
    // The checking pass appends nothing, so a refused cell leaves `out` empty. Cell k belongs to
    // address 0x8000 + k; k = 5 is named "8005".
    for (int k = 0; k < kRomCellCount; ++k) {
        const QString c = k < cells.size() ? cells.at(k) : QString();
        if (c.contains(QLatin1Char('"')) || c.contains(QLatin1Char('\r')) || c.contains(QLatin1Char('\n')) ||
            c.size() > kRomMaxValueLength) {
            return {false, QStringLiteral("Cannot save the value at address %1.").arg(RomAddressText(kRomFirstAddress + k))};
        }
    }
    // The header line is 26 bytes (22 characters, two quotes, CR LF). A two-digit cell takes 6
    // bytes: two quotes, two digits, CR LF.
    out.reserve(26 + kRomCellCount * 6);
    out += '"';
    out += kRomHeader;
    out += "\"\r\n";
    for (int k = 0; k < kRomCellCount; ++k) {
        out += '"';
        // Missing cells are written as "", so the file always holds 32768 value lines.
        if (k < cells.size()) out += cells.at(k).toLatin1();
        out += "\"\r\n";
    }
    return {};
}

RomWrite RomBinBytes(const QVector<QString>& cells, bool emptyAsZero, QByteArray& out) {
    return HexCellsToBytes(cells, kRomFirstAddress, kRomCellCount, emptyAsZero, out);
}

// Examples: "A" gives 0A, "1F" gives 1F, and "*" gives 00. "123" or "1G" are refused, and `out` is
// cleared.
RomWrite HexCellsToBytes(const QVector<QString>& cells, int firstAddress, int count, bool emptyAsZero,
                         QByteArray& out) {
    out.clear();
    out.reserve(count);
    for (int k = 0; k < count; ++k) {
        const QString c = k < cells.size() ? cells.at(k) : QString();
        if (c.isEmpty()) {
            // Without emptyAsZero an empty cell adds nothing, so the output is shorter than count
            // and later bytes move to lower offsets.
            if (emptyAsZero) out.append('\0');
            continue;
        }
        if (!IsHexDigit(c.at(0))) {
            out.append('\0');  // "*" and other texts that are no number
            continue;
        }
        // Reached only when the first character is a hex digit, so "*" and similar texts never get
        // this far.
        if (c.size() > 2 || (c.size() == 2 && !IsHexDigit(c.at(1)))) {
            out.clear();
            return {false, QStringLiteral("Invalid value \"%1\" at address %2.")
                               .arg(c, RomAddressText(firstAddress + k))};
        }
        out.append(char(c.size() == 1 ? HexDigitValue(c.at(0)) : HexDigitValue(c.at(0)) * 16 + HexDigitValue(c.at(1))));
    }
    return {};
}

RomWrite WriteWholeFile(const QString& what, const QString& path, const QByteArray& bytes) {
    QString cause;
    if (!SaveWholeFile(path, bytes, &cause)) return {false, FileWriteFailure(what, path, cause)};
    return {};
}

}  // namespace tw

namespace tw {

RomFileOutcome RomOpen(const QString& path) {
    RomFileOutcome o;
    o.fileTitle = QFileInfo(path).fileName();
    switch (FileKindOf(path)) {
    case FileKind::Unknown:
    case FileKind::Twm:
    case FileKind::Txt:
        // Memory-file kinds are not opened by the ROM window.
        o.message = QString::fromLatin1(kRomUnknownFileType);
        o.icon = RomFileOutcome::Icon::Exclamation;
        return o;
    case FileKind::Rom: {
        const RomTextRead r = ReadRomTextFile(path);
        switch (r.status) {
        // An I/O failure shows its description and leaves the icon as None.
        case RomTextRead::Status::IoError:
            o.message = r.error;
            return o;
        case RomTextRead::Status::UnknownDataType:
            o.message = QString::fromLatin1(kRomUnknownDataType);
            o.icon = RomFileOutcome::Icon::Information;
            return o;
        // After a readable header, a damaged file still replaces the grid with the values read,
        // and the message is also shown.
        case RomTextRead::Status::Corrupted:
            o.message = QString::fromLatin1(kRomCorrupted);
            // a file that ends before its header leaves the grid as it was
            if (!r.headerRead) return o;
            [[fallthrough]];
        case RomTextRead::Status::Ok:
            o.gridChanged = true;
            o.cells = r.cells;
            return o;
        }
        return o;
    }
    case FileKind::Bin: {
        const RomBinRead r = ReadRomBinFile(path);
        if (!r.ok) {
            o.message = r.error;
            return o;
        }
        // A .bin of any length is taken without a message.
        o.gridChanged = true;
        o.cells = r.cells;
        return o;
    }
    }
    return o;
}

RomFileOutcome RomSave(const QString& path, const QVector<QString>& cells, bool emptyAsZero) {
    RomFileOutcome o;
    o.fileTitle = QFileInfo(path).fileName();
    QByteArray bytes;
    RomWrite w;
    switch (FileKindOf(path)) {
    case FileKind::Unknown:
    case FileKind::Twm:
    case FileKind::Txt:
        o.message = QString::fromLatin1(kRomUnknownFileType);
        o.icon = RomFileOutcome::Icon::Exclamation;
        return o;
    case FileKind::Rom: w = RomTextBytes(cells, bytes); break;
    case FileKind::Bin: w = RomBinBytes(cells, emptyAsZero, bytes); break;
    }
    // The file is touched only when every cell converted, so a refused cell leaves any existing
    // file as it was.
    if (w.ok) w = WriteWholeFile(QString::fromLatin1(kRomImageWhat), path, bytes);
    // On success the message stays empty; a failure shows its message with no icon.
    if (!w.ok) o.message = w.error;
    return o;
}

}  // namespace tw
