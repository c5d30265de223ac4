#pragma once
// Memory data files of the memory scan and the memory viewer.
//
// Memory file (.twm): lines ending CR LF, each one value between double
// quotes: "OBD TARN WELL MEMORY DATA", the first address's high and low byte
// in decimal, then one value per address from the first on (two upper-case
// hex digits, or empty when the scan got no value).
// Dump file (.txt): one line per address, "8000:  " and every byte received
// as two hex digits and a blank.
//
// The scan writes both as it goes (what was written stays when it stops);
// the viewer reads memory files and raw 64 KB images, bounded, and saves
// whole images through QSaveFile.
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>
#include <optional>

#include "memtools/FileKind.h"

namespace tw {

inline constexpr char kMemHeader[] = "OBD TARN WELL MEMORY DATA";
inline constexpr int kMemCellCount = 0x10000;
// A line of a memory file longer than this marks the file as damaged.
inline constexpr int kMemMaxLineLength = 4096;
// A larger file is refused unread (a whole scan takes under 400 KB).
inline constexpr qint64 kMemMaxFileBytes = 16 * 1024 * 1024;


// ---- writing, as the memory scan goes ----------------------------------------------

// Lines 1 to 3 of a memory file for a scan from `firstAddress`.
QByteArray MemFileHeaderLines(int firstAddress);
// One value line ("" for no value).
QByteArray MemValueLine(const QString& value);
// One dump line: the address, ":  ", each reply byte as two hex digits and
// a blank; CR LF.
QByteArray MemDumpLine(int address, const QByteArray& reply);
// The value the scan keeps from a reply: at least six bytes and the fourth
// FF give the sixth byte.
std::optional<quint8> MemScanValue(const QByteArray& reply);

// A memory file or dump being written by a scan: created (or emptied) by
// open(), one record per address, closed by close() or the destructor.
class MemScanWriter {
public:
    // Kind by the name (FileKindOf: twm or txt); false with `error`
    // when the name gives neither or the file cannot be created.
    bool open(const QString& path, int firstAddress, QString* error = nullptr);
    // One address's record from the bytes received for it.
    // A record the system does not take whole (a full disk) is taken out
    // again, the file is closed with every record before it, and false is
    // returned with errorString() naming the file and the cause.
    bool write(int address, const QByteArray& reply);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    FileKind kind() const { return kind_; }
    // "The memory file <name> could not be written: <cause>."
    QString errorString() const { return error_; }

private:
    bool append(const QByteArray& bytes);

    QFile file_;
    QString path_;
    QString error_;
    qint64 end_ = 0;
    FileKind kind_ = FileKind::Unknown;
};

// ---- reading (memory viewer) -------------------------------------------------------

struct MemFileRead {
    enum class Status { Ok, UnknownDataType, Corrupted, TooManyValues, IoError };
    Status status = Status::Ok;
    bool headerRead = false;  // header and first address accepted: the grid takes `values`
    int firstAddress = 0;
    QVector<QString> values;  // from firstAddress on, at most what fits below 10000
    int invalidCount = 0;     // empty values among `values`
    QString error;            // TooManyValues / IoError: the description
};
// The header must match exactly; the first address's bytes must be whole
// numbers 0 to 255; a file that ends before its third line is damaged;
// values that would fall beyond FFFF are refused (the ones before kept); a
// line without quotes is taken trimmed as it stands; a line longer than
// kMemMaxLineLength marks the file damaged.
MemFileRead ParseMemFile(const QByteArray& bytes);
MemFileRead ReadMemFile(const QString& path);

// Cells of a raw image from 0000: its first 65536 bytes.
QVector<QString> MemCellsFromRaw(const QByteArray& bytes);

}  // namespace tw
