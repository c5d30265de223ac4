#pragma once
// The two log formats kept by the recorder and read by playback:
//
// Sequence log: text lines ended by CR LF, one double-quoted value per line:
// the header, one flag per register (36 engine, 18 A/T), then one frame text
// per line.
//
// Random log (engine only): 128-byte records, record n at (n-1)*128. A text
// record is a little-endian 16-bit length L (at most 126) and L characters;
// the date record is a type tag 8, the length and the characters. Records
// 1..36 hold the flags, 100 the header, 101 the frame count, 102 the date on
// which recording began, 120+k frame k.
//
// Every reader bounds what it takes: line lengths, record lengths, counts.
#include <QByteArray>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "common/AppState.h"

namespace tw {

// Which register set a log carries.
enum class LogFamily { Engine, Trans };
// The log kind of an ECU kind: the engine and the A/T have logs, no other
// kind has.
std::optional<LogFamily> LogFamilyOf(EcuKind kind);

inline constexpr char kEngineLogHeader[] = "OBD TARN WELL NISSAN LOG";
inline constexpr char kTransLogHeader[] = "OBD TARN WELL NISSAN TRANS LOG";
inline constexpr char kRandomLogHeader[] = "OBD TARN WELL NISSAN RANDOM LOG";
inline constexpr char kFlagTrue[] = "TRUE";
inline constexpr char kFlagFalse[] = "FALSE";
inline constexpr char kFlagNotSupported[] = "NOT SUPPORTED";

inline constexpr int kLogRecordSize = 128;
inline constexpr int kRecordTextMax = 126;
inline constexpr int kRandomHeaderRecord = 100;
inline constexpr int kRandomCountRecord = 101;
inline constexpr int kRandomDateRecord = 102;
inline constexpr int kRandomFirstFrameRecord = 120;
// A sequence line longer than this is cut; the rest of the line is skipped.
inline constexpr int kSequenceLineMax = 1024;

// Registers of a family: 36 engine (00..23), 18 A/T (00..11).
int LogRegisterCount(LogFamily family);
// The registers this program never streams for the family (engine 0E, 10,
// 18, 19, 20; A/T 05, 07, 0B). Their flag always reads "NOT SUPPORTED",
// whatever a file holds.
bool IsForcedNotSupported(LogFamily family, int reg);
// First register of a two-byte engine value (00, 02, 04, 06, 14, 22).
bool IsEnginePairHigh(int reg);
QString LogHeader(LogFamily family);

// The flag texts a recording writes: "NOT SUPPORTED" for the forced
// registers, otherwise "TRUE" when selected, else "FALSE".
QStringList RecordFlags(LogFamily family, const std::array<bool, kRegisterCount>& selected);

// What a reader makes of the flag texts of a log.
struct LogFlags {
    std::array<bool, kRegisterCount> requested{};  // frames carry the register
    std::array<bool, kRegisterCount> greyed{};     // "FALSE" / "NOT SUPPORTED" in the file
};
LogFlags ReadFlags(LogFamily family, const QStringList& flagTexts);

// ---- Frame cutting -----------------------------------------------------------

// One register of a frame text as a reader cuts it. A register whose
// characters are missing or not hex is not present ("no value"); a two-byte
// register needs both of its bytes.
struct RegisterCut {
    int reg = 0;
    int width = 2;  // characters: 4 for a two-byte engine register
    bool present = false;
    quint8 first = 0;   // high byte of a two-byte value
    quint8 second = 0;  // low byte (width 4 only)
};

// Cuts a frame text over the requested registers of the family in ascending
// order; the partners 01, 03, 05, 07, 15, 23 of a two-byte engine value are
// only read as part of their pair. One entry per requested register walked.
QVector<RegisterCut> CutFrame(QStringView frame, LogFamily family,
                              const std::array<bool, kRegisterCount>& requested);

// ---- Sequence log --------------------------------------------------------------

// The value a sequence line holds: the text between its double quotes (a
// line without quotes gives its text up to the first comma, trimmed).
QString SequenceValueOfLine(QByteArrayView line);
// The same value as a view into `line`, without copying; an unquoted value is
// trimmed of the ASCII blanks only.
QByteArrayView SequenceValueView(QByteArrayView line);
// One line of a sequence log: "value" CR LF.
QByteArray SequenceLine(const QString& value);

// Stores what a log writer has handed to the system on the disk at most a
// second later, on a thread of its own: a slow disk (a card, a busy drive)
// never holds up the stream that the writer's thread receives.
class LogDiskSync {
public:
    LogDiskSync() = default;
    LogDiskSync(const LogDiskSync&) = delete;
    LogDiskSync& operator=(const LogDiskSync&) = delete;
    ~LogDiskSync() { stop(); }

    // Starts syncing `fd` (stops any earlier one first).
    void start(int fd);
    // Asks for a sync when a second has passed since the last one asked.
    void soon();
    // Stops the thread after a sync in progress; call before closing fd.
    void stop();
    // Syncs `fd` on the caller's thread (opening and closing a log) by
    // SyncToDisk's rule; false with the system's words for the cause when
    // the disk did not store it (an error of a write met only now, on the
    // way to the disk).
    static bool Now(int fd, QString* cause = nullptr);
    // The cause of the first sync of the thread that failed since start(),
    // or empty.
    QString failure();

private:
    void run();
    QString failure_;  // guarded by mutex_
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool pending_ = false;
    bool stopping_ = false;
    int fd_ = -1;
    QElapsedTimer lastAsked_;
};

class SequenceLogWriter {
public:
    ~SequenceLogWriter();
    // Creates the file (an existing one is emptied) and writes the header
    // and the flag lines, flushed to the disk.
    bool open(const QString& path, LogFamily family, const QStringList& flags, QString* error);
    // Appends one frame line, handed to the system at once and stored on the
    // disk within a second. A line the system does not take whole (a full
    // disk) is taken out again: the file holds whole lines only.
    bool appendFrame(const QString& frameHex);
    // False when what was written did not reach the disk whole (a sync
    // failed), with errorString() saying why.
    bool close();
    bool isOpen() const { return file_.isOpen(); }
    // The cause of the last failed write, in the system's words.
    QString errorString() const { return error_.isEmpty() ? file_.errorString() : error_; }
    // Whether the last failure was a write's or a sync's (the file had
    // opened): errorString() then gives the system's cause.
    bool failedWriting() const { return !error_.isEmpty(); }

private:
    bool writeLine(const QString& value);
    QFile file_;
    LogDiskSync sync_;
    qint64 end_ = 0;  // the end of the last whole line
    QString error_;
};

class SequenceLogReader {
public:
    bool open(const QString& path, QString* error);
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    bool atEnd() const { return !file_.isOpen() || file_.atEnd(); }
    // The next value; nothing at the end of the file.
    std::optional<QString> readValue();

private:
    QFile file_;
};

// ---- Random log ----------------------------------------------------------------

// The bytes of one record holding a text (length + characters, zero filler).
QByteArray RandomTextRecord(const QString& text);
// The bytes of the date record (tag 8, length, "MM/DD/YYYY", zero filler).
QByteArray RandomDateRecord(const QDate& date);
QString RandomDateText(const QDate& date);

class RandomLogWriter {
public:
    ~RandomLogWriter();
    // Empties the regular file of that name (or the one a link names) on its
    // handle, then writes records 100, 102, 1..36 and the frame count 0 (record 101),
    // flushed to the disk. A name that is no regular file (a pipe, a device,
    // a folder, or a link to one) is refused as the sequence writer refuses
    // it, and left as it is.
    bool open(const QString& path, const QStringList& flags, const QDate& date, QString* error);
    // Writes frame `count` of the log into record 120 + count, then record
    // 101 with the new count, so a log whose stop never came is whole up to
    // its last frame. The frame counts only when both are written.
    bool appendFrame(const QString& frameHex);
    // Writes the final count and closes.
    bool close();
    bool isOpen() const { return file_.isOpen(); }
    qint64 frames() const { return frames_; }
    // The cause of the last failed write, in the system's words.
    QString errorString() const { return error_.isEmpty() ? file_.errorString() : error_; }
    // Whether the last failure was a write's or a sync's (the file had
    // opened): errorString() then gives the system's cause.
    bool failedWriting() const { return !error_.isEmpty(); }

private:
    bool writeRecord(qint64 record, const QByteArray& bytes);
    QFile file_;
    LogDiskSync sync_;
    qint64 frames_ = 0;
    QString error_;
};

// How a reader found the frame count of a random log.
struct RandomFrameCount {
    qint64 frames = 0;
    bool fromCountRecord = true;  // false: record 101 was missing or damaged
    QString countText;            // record 101 as read (may be empty)
};

// One text record as read: its text, or why it has none. A length word
// above 126 cannot belong to a 128-byte record (BadLength); a record the file
// does not hold whole is Missing.
struct RandomRecord {
    enum class Status { Missing, BadLength, Ok };
    Status status = Status::Missing;
    QString text;
};

class RandomLogReader {
public:
    bool open(const QString& path, QString* error);
    void close() { file_.close(); }
    bool isOpen() const { return file_.isOpen(); }
    // The text of a text record; nothing when the record is missing, its
    // length exceeds 126 or runs past the end of the file.
    std::optional<QString> readText(qint64 record);
    // The same record with the reason when it holds no text.
    RandomRecord readRecord(qint64 record);
    // Records 1..36.
    QStringList readFlags();
    // Frame records present from record 120 on (records whose length word is
    // in the file).
    qint64 frameRecordsPresent() const;
    // Record 101 when it holds a count no larger than the frame records
    // present; otherwise the frame records present, marked as a fallback.
    RandomFrameCount frameCount();

private:
    QFile file_;
};

// ---- Recognition -------------------------------------------------------------

enum class LogKind { Unknown, EngineSequence, TransSequence, Random };

// The first value of the file read as a sequence value decides the two
// sequence kinds; otherwise record 100 read as a text record decides the
// random kind. Returns nothing when the file cannot be opened (error set).
std::optional<LogKind> RecogniseLog(const QString& path, QString* error);
// The same over bytes in memory (for the fuzz target and tests).
LogKind RecogniseLogBytes(const QByteArray& bytes);

}  // namespace tw
