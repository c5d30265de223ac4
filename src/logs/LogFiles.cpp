/*
 * Writes and reads the two log formats and helps interpret their contents. The sequence writer
 * appends quoted lines ended by CR LF at a tracked end offset, and the random writer puts whole
 * 128-byte records at fixed offsets. Each writer hands its descriptor to a LogDiskSync, whose
 * thread syncs at most once a second; the writer's close() stops that thread and then syncs on the
 * caller's thread. Readers bound every read: sequence lines are cut at kSequenceLineMax, and
 * random records are checked against the file size and the 126-byte text limit. Free functions
 * turn register selections into flag texts and back, cut a frame's hex text by the requested
 * registers, and tell log kinds apart by the first line or by record 100.
 */
#include "logs/LogFiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "common/BitOperations.h"
#include "common/UserFiles.h"

namespace tw {

namespace {

// Each write hands its bytes to the system at once (the files keep no write
// buffer, so a crash of the program loses nothing) and the disk is asked to
// store them at most a second later (a power cut loses at most the last
// second), without waiting on the disk for every frame of a stream that
// comes up to 45 times a second. Opening and closing a log store it now.
constexpr qint64 kSyncIntervalMs = 1000;

// Reads one text record from any device, given its size so no read runs past the end. Missing
// covers a record number below 1, a length word or text not wholly in the file, and a failed seek
// or short read. BadLength is returned only when the length word is readable and exceeds 126.
// Record 120, for example, starts at 119 * 128 = 15232, and the file needs at least 15234 bytes
// before its length is looked at.
RandomRecord ReadRecordFrom(QIODevice& dev, qint64 size, qint64 record) {
    RandomRecord out;
    if (record < 1) return out;
    const qint64 offset = (record - 1) * kLogRecordSize;
    if (offset < 0 || offset + 2 > size) return out;
    if (!dev.seek(offset)) return out;
    char head[2];
    if (dev.read(head, 2) != 2) return out;
    const quint16 len = qFromLittleEndian<quint16>(head);
    if (len > kRecordTextMax) {
        out.status = RandomRecord::Status::BadLength;
        return out;
    }
    // A length within 126 can still run past a short last record; that counts as Missing, not
    // BadLength.
    if (offset + 2 + len > size) return out;
    const QByteArray text = dev.read(len);
    if (text.size() != len) return out;
    out.status = RandomRecord::Status::Ok;
    // Each byte becomes one character, so any byte value reads back without a decoding failure.
    out.text = QString::fromLatin1(text);
    return out;
}

// Both failure statuses become nothing, for callers that need only the text.
std::optional<QString> ReadTextRecordFrom(QIODevice& dev, qint64 size, qint64 record) {
    RandomRecord r = ReadRecordFrom(dev, size, record);
    if (r.status != RandomRecord::Status::Ok) return std::nullopt;
    return std::move(r.text);
}

// The first line's value of a device, read as a sequence value.
QString FirstSequenceValue(QIODevice& dev) {
    // The limit leaves room for a full-length value plus its CR LF; a longer first line is cut and
    // its rest left unread.
    const QByteArray line = dev.readLine(kSequenceLineMax + 2);
    return SequenceValueOfLine(line);
}

}  // namespace

// ---- Disk sync -------------------------------------------------------------------

bool LogDiskSync::Now(int fd, QString* cause) { return fd < 0 || SyncToDisk(fd, cause); }

// failure_ is written by the sync thread, so it is read under the same mutex.
QString LogDiskSync::failure() {
    std::lock_guard<std::mutex> lock(mutex_);
    return failure_;
}

// Stopping first keeps at most one sync thread per object, and an earlier descriptor is no longer
// used once start() returns. lastAsked_ starts now, so soon() asks for the first background sync
// only a second after start. A negative fd starts no thread, and soon() then does nothing.
void LogDiskSync::start(int fd) {
    stop();
    fd_ = fd;
    failure_.clear();
    pending_ = false;
    stopping_ = false;
    lastAsked_.start();
    if (fd >= 0) thread_ = std::thread([this] { run(); });
}

void LogDiskSync::soon() {
    // lastAsked_ is touched only on the caller's thread, so it needs no lock. Calls closer than
    // kSyncIntervalMs to the last accepted one are dropped: frames at 45 a second yield one
    // request a second.
    if (!thread_.joinable() || lastAsked_.elapsed() < kSyncIntervalMs) return;
    lastAsked_.start();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = true;
    }
    wake_.notify_one();
}

// run() checks stopping_ before pending_, so a request not yet taken up is dropped, while a sync
// already running finishes before join returns. stopping_ stays set until the next start().
void LogDiskSync::stop() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

// The lock is released around the sync, so soon(), stop() and failure() never wait on a slow disk;
// fd_ is copied under the lock first. Only the first failure since start() is kept.
void LogDiskSync::run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return pending_ || stopping_; });
        if (stopping_) return;
        pending_ = false;
        const int fd = fd_;
        lock.unlock();
        QString cause;
        const bool ok = Now(fd, &cause);
        lock.lock();
        if (!ok && failure_.isEmpty()) failure_ = cause;
    }
}

std::optional<LogFamily> LogFamilyOf(EcuKind kind) {
    switch (kind) {
    case EcuKind::Engine: return LogFamily::Engine;
    case EcuKind::Trans: return LogFamily::Trans;
    default: return std::nullopt;
    }
}

int LogRegisterCount(LogFamily family) { return family == LogFamily::Engine ? 36 : 18; }

// Register numbers are positions in the flag list: engine 0x0E is the fifteenth flag.
bool IsForcedNotSupported(LogFamily family, int reg) {
    if (family == LogFamily::Engine)
        return reg == 0x0E || reg == 0x10 || reg == 0x18 || reg == 0x19 || reg == 0x20;
    return reg == 0x05 || reg == 0x07 || reg == 0x0B;
}

// Each listed register pairs with the next one (00 with 01, 22 with 23); CutFrame steps over the
// partner, and the player maps both to one field.
bool IsEnginePairHigh(int reg) {
    switch (reg) {
    case 0x00: case 0x02: case 0x04: case 0x06: case 0x14: case 0x22: return true;
    default: return false;
    }
}

QString LogHeader(LogFamily family) {
    return QString::fromLatin1(family == LogFamily::Engine ? kEngineLogHeader : kTransLogHeader);
}

// One flag per register of the family, in register order. For the engine that is 36 texts, where
// entry 0x0E is NOT SUPPORTED even when selected[14] is true. Entries of selected beyond the
// family's count are not read.
QStringList RecordFlags(LogFamily family, const std::array<bool, kRegisterCount>& selected) {
    QStringList flags;
    const int n = LogRegisterCount(family);
    flags.reserve(n);
    for (int r = 0; r < n; ++r) {
        if (IsForcedNotSupported(family, r)) flags << QString::fromLatin1(kFlagNotSupported);
        else flags << QString::fromLatin1(selected[std::size_t(r)] ? kFlagTrue : kFlagFalse);
    }
    return flags;
}

// Texts beyond the family's count are ignored, and registers without a text stay neither greyed
// nor requested. Any text other than the three flag words also leaves a register neither greyed
// nor requested. A forced register is never requested, even when the file says TRUE.
LogFlags ReadFlags(LogFamily family, const QStringList& flagTexts) {
    LogFlags out;
    const int n = std::min<int>(LogRegisterCount(family), int(flagTexts.size()));
    for (int r = 0; r < n; ++r) {
        const QString& f = flagTexts[r];
        out.greyed[std::size_t(r)] = f == QLatin1String(kFlagFalse) || f == QLatin1String(kFlagNotSupported);
        out.requested[std::size_t(r)] = !IsForcedNotSupported(family, r) && f == QLatin1String(kFlagTrue);
    }
    return out;
}

// The frame text holds only the requested registers, back to back: two hex digits each, or four
// for an engine pair. So pos advances only for requested registers. For example, with engine 00
// and 08 requested, the frame "0ABC5F" gives register 00 first 0x0A and second 0xBC, and register
// 08 first 0x5F.
QVector<RegisterCut> CutFrame(QStringView frame, LogFamily family,
                              const std::array<bool, kRegisterCount>& requested) {
    QVector<RegisterCut> cuts;
    const int last = LogRegisterCount(family) - 1;
    qsizetype pos = 0;
    for (int r = 0; r <= last;) {
        // A pair's high register decides for both; the partner's own requested flag is never
        // looked at, because the loop steps over it.
        const bool pair = family == LogFamily::Engine && IsEnginePairHigh(r);
        const int width = pair ? 4 : 2;
        if (requested[std::size_t(r)]) {
            RegisterCut cut;
            cut.reg = r;
            cut.width = width;
            // Once the text runs short, this cut and every later one stay not present, while pos
            // still advances by the width.
            if (frame.size() - pos >= width) {
                const int h0 = HexDigitValue(frame[pos]), h1 = HexDigitValue(frame[pos + 1]);
                if (h0 >= 0 && h1 >= 0) {
                    cut.first = quint8(h0 * 16 + h1);
                    cut.present = true;
                    if (pair) {
                        // The length check above keeps pos + 3 inside the frame. When only the low
                        // byte is bad, present is false, although first keeps the high byte.
                        const int l0 = HexDigitValue(frame[pos + 2]), l1 = HexDigitValue(frame[pos + 3]);
                        cut.present = l0 >= 0 && l1 >= 0;
                        if (cut.present) cut.second = quint8(l0 * 16 + l1);
                    }
                }
            }
            cuts.push_back(cut);
            pos += width;
        }
        r += pair ? 2 : 1;
    }
    return cuts;
}

// ---- Sequence log ----------------------------------------------------------------

QByteArrayView SequenceValueView(QByteArrayView line) {
    while (!line.isEmpty() && (line.back() == '\n' || line.back() == '\r')) line.chop(1);
    // The cut applies after the line ending is removed, so at most 1024 characters are examined.
    if (line.size() > kSequenceLineMax) line = line.first(kSequenceLineMax);
    qsizetype start = 0;
    while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
    line = line.sliced(start);
    // A quoted value runs to the next quote, or to the end of the cut line when none follows, and
    // is not trimmed inside the quotes: '  "TRUE",x' gives TRUE.
    if (!line.isEmpty() && line.front() == '"') {
        line = line.sliced(1);
        const void* q = std::memchr(line.data(), '"', std::size_t(line.size()));
        if (q) line = line.first(static_cast<const char*>(q) - line.data());
        return line;
    }
    // An unquoted value ends at the first comma and loses ASCII blanks at both ends: 'FALSE , y'
    // gives FALSE.
    const qsizetype comma = line.indexOf(',');
    if (comma >= 0) line = line.first(comma);
    return line.trimmed();
}

// Playback and the CSV conversion read a value the same way: only ASCII
// blanks are trimmed from an unquoted value.
QString SequenceValueOfLine(QByteArrayView line) { return QString::fromLatin1(SequenceValueView(line)); }

// The reserve covers the four added bytes: two quotes, CR and LF. Characters are written one byte
// each, as Latin-1.
QByteArray SequenceLine(const QString& value) {
    QByteArray out;
    out.reserve(value.size() + 4);
    out += '"';
    out += value.toLatin1();
    out += "\"\r\n";
    return out;
}

SequenceLogWriter::~SequenceLogWriter() { close(); }

// Any earlier log is closed first, so its thread is stopped and its file synced before the new
// file is truncated. Unbuffered mode hands every write to the system at once. The header and all
// flags go out as one write at offset 0, and the file is synced before the background thread
// starts. On any failure the file is closed and error_ keeps the cause.
bool SequenceLogWriter::open(const QString& path, LogFamily family, const QStringList& flags, QString* error) {
    close();
    error_.clear();
    if (!OpenUserFileForWriting(file_, path, QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered, error))
        return false;
    QByteArray head = SequenceLine(LogHeader(family));
    for (const QString& f : flags) head += SequenceLine(f);
    if (!WriteAllToFile(file_, 0, head, &error_)) {
        if (error) *error = error_;
        file_.close();
        return false;
    }
    end_ = head.size();
    if (!LogDiskSync::Now(file_.handle(), &error_)) {
        if (error) *error = error_;
        file_.close();
        return false;
    }
    sync_.start(file_.handle());
    return true;
}

// Writes at end_, the end of the last whole line, rather than at the file position, so a cut-off
// line that was truncated away is overwritten by the next one.
bool SequenceLogWriter::writeLine(const QString& value) {
    if (!file_.isOpen()) return false;
    const QByteArray line = SequenceLine(value);
    if (!WriteAllToFile(file_, end_, line, &error_)) {
        // A line is in the file whole or not at all: a part the system took
        // before the disk filled goes again.
        if (::ftruncate(file_.handle(), off_t(end_)) != 0) {
            // When the truncation itself fails, its cause is joined to the write's cause after ";
            // ".
            const QString cause = qt_error_string(errno);
            error_ += QStringLiteral("; ") + cause;
        }
        return false;
    }
    // end_ advances only after a whole line was taken; soon() then asks for a background sync, at
    // most once a second.
    end_ += line.size();
    sync_.soon();
    return true;
}

bool SequenceLogWriter::appendFrame(const QString& frameHex) { return writeLine(frameHex); }

// The thread is stopped before the handle closes. cause starts as the thread's first failure, so
// close returns false unless the final sync succeeds and leaves cause empty; error_ then holds
// that cause. A writer that is not open returns true.
bool SequenceLogWriter::close() {
    sync_.stop();
    if (!file_.isOpen()) return true;
    QString cause = sync_.failure();
    const bool ok = LogDiskSync::Now(file_.handle(), &cause) && cause.isEmpty();
    if (!ok) error_ = cause;
    file_.close();
    return ok;
}

bool SequenceLogReader::open(const QString& path, QString* error) { return OpenUserFileForReading(file_, path, error); }

// Returns nothing when no file is open or its end is reached. A last line without a newline also
// enters the skip loop, which ends at once at the end of the file.
std::optional<QString> SequenceLogReader::readValue() {
    if (atEnd()) return std::nullopt;
    QByteArray line = file_.readLine(kSequenceLineMax + 2);
    // A longer line is cut; skip the rest of it in bounded steps.
    if (!line.endsWith('\n')) {
        while (!file_.atEnd()) {
            const QByteArray rest = file_.readLine(4096);
            // An empty read ends the skip too, so the loop cannot spin on a read error.
            if (rest.isEmpty() || rest.endsWith('\n')) break;
        }
    }
    return SequenceValueOfLine(line);
}

// ---- Random log ----------------------------------------------------------------

QByteArray RandomTextRecord(const QString& text) {
    // The record is 128 zero bytes, and text beyond 126 Latin-1 characters is cut: "0" gives bytes
    // 01 00 30 followed by 125 zeros.
    QByteArray rec(kLogRecordSize, '\0');
    const QByteArray chars = text.toLatin1().left(kRecordTextMax);
    qToLittleEndian<quint16>(quint16(chars.size()), rec.data());
    std::copy(chars.begin(), chars.end(), rec.begin() + 2);
    return rec;
}

QString RandomDateText(const QDate& date) {
    return QStringLiteral("%1/%2/%3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

// The tag 8 sits where a text record keeps its length, so the length word moves to bytes 2..3 and
// the characters start at byte 4; the ten date characters fit well within 128 bytes.
QByteArray RandomDateRecord(const QDate& date) {
    QByteArray rec(kLogRecordSize, '\0');
    const QByteArray chars = RandomDateText(date).toLatin1();
    qToLittleEndian<quint16>(quint16(8), rec.data());
    qToLittleEndian<quint16>(quint16(chars.size()), rec.data() + 2);
    std::copy(chars.begin(), chars.end(), rec.begin() + 4);
    return rec;
}

RandomLogWriter::~RandomLogWriter() { close(); }

// Record n lives at (n - 1) * 128, so the count record 101 is at 12800. Every caller passes one
// whole 128-byte record built by the helpers above.
bool RandomLogWriter::writeRecord(qint64 record, const QByteArray& bytes) {
    return WriteAllToFile(file_, (record - 1) * kLogRecordSize, bytes, &error_);
}

bool RandomLogWriter::open(const QString& path, const QStringList& flags, const QDate& date, QString* error) {
    close();
    error_.clear();
    frames_ = 0;
    // No record of an old log survives: the file the name holds is opened by
    // its handle and emptied there, so what is emptied is the regular file
    // that was checked (or the one a link names), never a name swapped in
    // between. Any other name (a pipe, a device, a folder, a link to one) is
    // refused as the sequence recorder refuses it, and left as it is.
    if (!OpenUserFileForWriting(file_, path, QIODevice::ReadWrite | QIODevice::Truncate | QIODevice::Unbuffered, error))
        return false;
    // Records go out in the order 100, 102, 1..36, 101. The chain stops at the first failed write,
    // and the sync runs only when all writes succeeded. At most 36 flags are written; any further
    // ones are ignored.
    bool ok = writeRecord(kRandomHeaderRecord, RandomTextRecord(QString::fromLatin1(kRandomLogHeader)));
    ok = ok && writeRecord(kRandomDateRecord, RandomDateRecord(date));
    for (int r = 0; ok && r < flags.size() && r < 36; ++r) ok = writeRecord(r + 1, RandomTextRecord(flags[r]));
    ok = ok && writeRecord(kRandomCountRecord, RandomTextRecord(QStringLiteral("0")));
    ok = ok && LogDiskSync::Now(file_.handle(), &error_);
    if (!ok) {
        if (error) *error = error_;
        file_.close();
        return false;
    }
    sync_.start(file_.handle());
    return true;
}

// With 2 frames written, the next frame goes to record 122 and the count becomes "3". If either
// write fails, frames_ stays unchanged and error_ holds the cause.
bool RandomLogWriter::appendFrame(const QString& frameHex) {
    if (!file_.isOpen()) return false;
    // A frame counts once its record and the count that takes it in are
    // both written; a reader goes by the count, so a record the disk took
    // only in part is never read, and the next frame goes to it again.
    if (!writeRecord(kRandomFirstFrameRecord + frames_, RandomTextRecord(frameHex))) return false;
    if (!writeRecord(kRandomCountRecord, RandomTextRecord(QString::number(frames_ + 1)))) return false;
    ++frames_;
    sync_.soon();
    return true;
}

bool RandomLogWriter::close() {
    sync_.stop();
    if (!file_.isOpen()) return true;
    // The count is rewritten from frames_, so a count write that failed during appendFrame is
    // replaced by the number of frames written whole.
    bool ok = writeRecord(kRandomCountRecord, RandomTextRecord(QString::number(frames_)));
    // A background sync failure is taken up only when the count write succeeded, so an earlier
    // write error in error_ is kept.
    if (ok && !sync_.failure().isEmpty()) {
        error_ = sync_.failure();
        ok = false;
    }
    // The final sync runs even after a failure, but its cause is then not collected, so error_
    // keeps the first cause.
    ok = LogDiskSync::Now(file_.handle(), ok ? &error_ : nullptr) && ok;
    file_.close();
    return ok;
}

bool RandomLogReader::open(const QString& path, QString* error) { return OpenUserFileForReading(file_, path, error); }

std::optional<QString> RandomLogReader::readText(qint64 record) {
    if (!file_.isOpen()) return std::nullopt;
    return ReadTextRecordFrom(file_, file_.size(), record);
}

RandomRecord RandomLogReader::readRecord(qint64 record) {
    if (!file_.isOpen()) return {};
    return ReadRecordFrom(file_, file_.size(), record);
}

// Always 36 entries. A missing or damaged record gives an empty text, which ReadFlags treats as
// neither greyed nor requested.
QStringList RandomLogReader::readFlags() {
    QStringList flags;
    for (int n = 1; n <= 36; ++n) flags << readText(n).value_or(QString());
    return flags;
}

// Counts records from 120 whose length word lies in the file, even when the rest of the last
// record does not. first is 119 * 128 = 15232, so a size of 15234 gives 1, a size of 15362 gives
// 2, and anything below 15234 gives 0.
qint64 RandomLogReader::frameRecordsPresent() const {
    const qint64 first = qint64(kRandomFirstFrameRecord - 1) * kLogRecordSize;
    const qint64 size = file_.isOpen() ? file_.size() : 0;
    if (size < first + 2) return 0;
    return (size - first - 2) / kLogRecordSize + 1;
}

RandomFrameCount RandomLogReader::frameCount() {
    RandomFrameCount out;
    const qint64 present = frameRecordsPresent();
    out.countText = readText(kRandomCountRecord).value_or(QString());
    const QString& t = out.countText;
    // Only 1 to 18 ASCII digits are accepted, which always fit a qint64; a sign, blank or other
    // character makes n equal -1. A count of "5" with 3 records present gives 3 frames marked as a
    // fallback, while "2" with 3 present gives 2 taken from the record.
    bool digits = !t.isEmpty() && t.size() <= 18;
    for (QChar c : t) digits = digits && c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const qint64 n = digits ? t.toLongLong() : -1;
    if (n >= 0 && n <= present) {
        out.frames = n;
        out.fromCountRecord = true;
    } else {
        out.frames = present;
        out.fromCountRecord = false;
    }
    return out;
}

// ---- Recognition -------------------------------------------------------------

namespace {
// The first line is tried first. ReadTextRecordFrom then seeks to record 100 itself, so the
// position left by readLine does not matter.
LogKind RecogniseDevice(QIODevice& dev, qint64 size) {
    const QString first = FirstSequenceValue(dev);
    if (first == QLatin1String(kEngineLogHeader)) return LogKind::EngineSequence;
    if (first == QLatin1String(kTransLogHeader)) return LogKind::TransSequence;
    if (ReadTextRecordFrom(dev, size, kRandomHeaderRecord) == QString::fromLatin1(kRandomLogHeader))
        return LogKind::Random;
    return LogKind::Unknown;
}
}  // namespace

std::optional<LogKind> RecogniseLog(const QString& path, QString* error) {
    QFile file;
    if (!OpenUserFileForReading(file, path, error)) return std::nullopt;
    return RecogniseDevice(file, file.size());
}

LogKind RecogniseLogBytes(const QByteArray& bytes) {
    // QBuffer takes a non-const array, so it wraps a copy of the const input.
    QByteArray copy = bytes;
    QBuffer buf(&copy);
    buf.open(QIODevice::ReadOnly);
    return RecogniseDevice(buf, copy.size());
}

}  // namespace tw
