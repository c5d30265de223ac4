#pragma once
// ROM image files of the ROM grid.
//
// .rom: text, lines ending CR LF, each line one value in double quotes: the
// header "OBD TARN WELL ROM DATA", then 32768 cell texts in address order
// (8000 to FFFF), written unchanged ("" for a cell never read).
// .bin: raw bytes, byte k from the k-th cell taken (see RomBinBytes).
//
// Readers bound what they take (value length, value count, bytes); writers
// check every cell before anything is written and write through QSaveFile,
// so a refused or failed save leaves the former file whole.
#include <QByteArray>
#include <QString>
#include <QVector>

namespace tw {

inline constexpr char kRomHeader[] = "OBD TARN WELL ROM DATA";
inline constexpr char kRomFilter[] = "Tarn Well Rom (*.rom)|*.rom|Binary (*.bin)|*.bin|All files (*.*)|*.*";
inline constexpr char kRomDialogTitle[] = "ECU ROM DATA";
inline constexpr char kRomUnknownDataType[] = "Unknown Data Type";
inline constexpr char kRomUnknownFileType[] = "Unknown File Type";
inline constexpr char kRomCorrupted[] = "Found Error/Corrupted In File.";
// A value of a .rom file longer than this marks the file as damaged.
inline constexpr int kRomMaxValueLength = 4096;
// A .rom reader takes at most this much of a file.
inline constexpr qint64 kRomMaxFileBytes = 16 * 1024 * 1024;

// The name a save writes: `path` as chosen when it ends in a known
// extension; otherwise `path` with the extension of the chosen filter
// ("Binary (*.bin)" -> ".bin"; any other filter, or none, -> ".rom").
QString RomSavePath(const QString& path, const QString& selectedFilter);

// ---- reading --------------------------------------------------------------

// A file read that failed before anything was parsed: status IoError and
// the failure's description (for the reads with a Status).
template <class Read>
Read ReadFailure(const QString& error) {
    Read r;
    r.status = Read::Status::IoError;
    r.error = error;
    return r;
}

// Up to `maxBytes` of the file at `path` into `out`. False with the
// failure's description in `error` when the file cannot be opened, is no
// regular file (a pipe, folder or device: refused without waiting, see
// OpenUserFileForReading) or a read fails (nothing of such a file is to be
// taken).
bool ReadFileBounded(const QString& path, qint64 maxBytes, QByteArray& out, QString& error);

struct RomTextRead {
    enum class Status { Ok, UnknownDataType, Corrupted, IoError };
    Status status = Status::Ok;
    bool headerRead = false;  // the header was read: the grid takes `cells`
    QVector<QString> cells;   // values read (up to 32768)
    QString error;           // IoError: the failure's description
};
// Parses the bytes of a .rom file: the header, then up to 32768 values read
// as delimited text (a quoted value without its quotes; values end at a
// comma or a line end). Corrupted when the file ends before the 32768th
// value or a value is longer than kRomMaxValueLength; `cells` then holds the
// values read before (none, and `headerRead` false, for a file that ends
// before its header).
RomTextRead ParseRomText(const QByteArray& bytes);
// Opens and parses a .rom file (at most kRomMaxFileBytes of it).
RomTextRead ReadRomTextFile(const QString& path);

struct RomBinRead {
    bool ok = true;
    QVector<QString> cells;  // one per byte, two upper-case hex digits
    QString error;
};
// The first 32768 bytes as cells.
RomBinRead RomCellsFromBin(const QByteArray& bytes);
RomBinRead ReadRomBinFile(const QString& path);

// ---- writing --------------------------------------------------------------

struct RomWrite {
    bool ok = true;
    QString error;  // a refused cell or the failure's description
};
// The bytes of a .rom file. Refuses a cell that a reader could not give
// back (holding a double quote, CR or LF), naming its address.
RomWrite RomTextBytes(const QVector<QString>& cells, QByteArray& out);
// The bytes of a .bin file: with `emptyAsZero` every cell gives one byte (an
// empty cell 00), otherwise empty cells give nothing. A cell of one or two
// hex digits gives its byte; "*" and any text that does not begin with a hex
// digit give 00; any other text (such as "123") is refused, naming its
// address, before anything is written.
RomWrite RomBinBytes(const QVector<QString>& cells, bool emptyAsZero, QByteArray& out);
// The same for any grid: cells[k] is the cell of `firstAddress` + k, all
// `count` of them taken (missing cells are empty).
RomWrite HexCellsToBytes(const QVector<QString>& cells, int firstAddress, int count, bool emptyAsZero,
                         QByteArray& out);
// The reverse: the first `count` bytes (or fewer) as cells, two upper-case
// hex digits each.
QVector<QString> BytesToHexCells(const QByteArray& bytes, int count);
// Writes `bytes` to `path` by SaveWholeFile: a name that is no regular
// file (nor a link to one) is refused and left, and a failed write is said
// as FileWriteFailure(what, path, cause): "The ROM image file a.rom could
// not be written: No space left on device."
RomWrite WriteWholeFile(const QString& what, const QString& path, const QByteArray& bytes);
// What the ROM window and the memory viewer call their files in a failure.
inline constexpr char kRomImageWhat[] = "ROM image";
inline constexpr char kMemoryImageWhat[] = "memory image";

}  // namespace tw

namespace tw {

// What OPEN and SAVE of the ROM window come to, for the window to show.
struct RomFileOutcome {
    enum class Icon { None, Information, Exclamation };
    bool gridChanged = false;  // `cells` replace the grid (the rest empty)
    QVector<QString> cells;
    QString fileTitle;         // for the caption "ROM - <title>"
    QString message;           // empty: nothing to show
    Icon icon = Icon::None;
};
// OPEN of a chosen file (its kind by extension, any letter case).
RomFileOutcome RomOpen(const QString& path);
// SAVE of the grid's cells to `path` (already given its extension by
// RomSavePath): every cell is checked first, then the file is written whole.
RomFileOutcome RomSave(const QString& path, const QVector<QString>& cells, bool emptyAsZero);

}  // namespace tw
