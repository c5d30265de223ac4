#include "logs/LogRecorder.h"

#include "common/BitOperations.h"
#include "common/UserFiles.h"

namespace tw {

namespace {
// What the user is told when a write to the log fails: the file and the
// cause in the system's words ("No space left on device").
QString WriteFailure(const QString& path, const QString& cause) {
    return FileWriteFailure(QStringLiteral("log"), path, cause);
}
}  // namespace

LogRecorder::LogRecorder(AppState& state, QObject* parent) : QObject(parent), state_(state) {}

LogRecorder::~LogRecorder() {
    // No count is written here: a random log's count is already current.
    seq_.close();
    if (rnd_.isOpen()) rnd_.close();
    if (mode_ != Mode::Idle) setFlags(false, false);
}

void LogRecorder::setFlags(bool sequence, bool random) {
    state_.Log.SequenceRecording = sequence;
    state_.Log.RandomRecording = random;
}

bool LogRecorder::startSequence(const QString& path, LogFamily family, QString* error) {
    if (recording()) stop();
    const QStringList flags = RecordFlags(family, state_.Registers.RegisterRequested);
    if (!seq_.open(path, family, flags, error)) {
        // the file opened, but its header did not go in
        if (error && seq_.failedWriting()) *error = WriteFailure(path, seq_.errorString());
        return false;
    }
    family_ = family;
    path_ = path;
    frames_ = 0;
    reportedFailure_ = false;
    state_.Log.LogFrameCount = 0;
    mode_ = Mode::Sequence;
    setFlags(true, false);
    return true;
}

bool LogRecorder::startRandom(const QString& path, const QDate& date, QString* error) {
    if (recording()) stop();
    const QStringList flags = RecordFlags(LogFamily::Engine, state_.Registers.RegisterRequested);
    if (!rnd_.open(path, flags, date, error)) {
        if (error && rnd_.failedWriting()) *error = WriteFailure(path, rnd_.errorString());
        return false;
    }
    family_ = LogFamily::Engine;
    path_ = path;
    frames_ = 0;
    reportedFailure_ = false;
    state_.Log.LogFrameCount = 0;
    state_.Log.RandomRecordNo = kRandomFirstFrameRecord;
    mode_ = Mode::Random;
    setFlags(false, true);
    return true;
}

QString LogRecorder::stop() {
    const QString count = QString::number(frames_);
    setFlags(false, false);
    if (!seq_.close() && !reportedFailure_) {
        reportedFailure_ = true;
        emit writeFailed(WriteFailure(path_, seq_.errorString()));
    }
    if (rnd_.isOpen() && !rnd_.close() && !reportedFailure_) {
        reportedFailure_ = true;
        emit writeFailed(WriteFailure(path_, rnd_.errorString()));
    }
    mode_ = Mode::Idle;
    return count;
}

QString LogRecorder::LineForFrame(LogFamily family, const QString& frameHex,
                                  const std::array<bool, kRegisterCount>& requested) {
    bool anyDropped = false;
    for (int r = 0; r < LogRegisterCount(family); ++r)
        anyDropped = anyDropped || (requested[std::size_t(r)] && IsForcedNotSupported(family, r));
    if (!anyDropped) return frameHex;
    // A frame carries one byte per requested register in ascending order;
    // leave out the bytes of the registers the log never carries.
    QString line;
    line.reserve(frameHex.size());
    qsizetype pos = 0;
    for (int r = 0; r < LogRegisterCount(family); ++r) {
        if (!requested[std::size_t(r)]) continue;
        const QStringView bytes = QStringView(frameHex).mid(std::min(pos, frameHex.size()), 2);
        pos += 2;
        if (!IsForcedNotSupported(family, r)) line.append(bytes);
    }
    if (pos < frameHex.size()) line.append(QStringView(frameHex).mid(pos));
    return line;
}

void LogRecorder::recordFrame(const QByteArray& dataBytes) {
    if (!recording()) return;
    QString hex;
    hex.reserve(dataBytes.size() * 2);
    for (char b : dataBytes) AppendByteHex(hex, std::uint8_t(b));
    recordFrameHex(hex);
}

void LogRecorder::recordFrameHex(const QString& frameHex) {
    if (!recording()) return;
    const QString line = LineForFrame(family_, frameHex, state_.Registers.RegisterRequested);
    bool ok = true;
    if (mode_ == Mode::Sequence) {
        ok = seq_.appendFrame(line);
    } else {
        ok = rnd_.appendFrame(line);
    }
    if (!ok) {
        // The recording ends at the first frame that does not go in whole:
        // the file keeps every frame before it (a random log its count).
        const QString why = WriteFailure(path_, mode_ == Mode::Sequence ? seq_.errorString() : rnd_.errorString());
        const bool tell = !reportedFailure_;
        reportedFailure_ = true;
        stop();
        if (tell) emit writeFailed(why);
        return;
    }
    // LogFrameCount and RandomRecordNo of the shared state are the frame
    // dispatcher's to advance; the recorder keeps its own 64-bit count.
    ++frames_;
    emit frameCountChanged(frames_);
}

}  // namespace tw
