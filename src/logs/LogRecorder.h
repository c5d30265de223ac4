#pragma once
// The recorder: starts and stops a sequence or random log and writes each
// stream frame it is handed. Needs no window; the LOG CONTROLLER window and
// the no-data watchdog drive it.
//
// Every frame line is handed to the system before the next frame comes (a
// crash of the program loses nothing written) and the disk is synced at
// least once a second (a power cut loses at most the last second); a random
// log's frame count is kept current while it records, so a recording whose
// STOP never came reads back whole up to its last frame on the disk.
#include <QDate>
#include <QObject>
#include <QString>

#include "common/AppState.h"
#include "logs/LogFiles.h"

namespace tw {

class LogRecorder : public QObject {
    Q_OBJECT
public:
    enum class Mode { Idle, Sequence, Random };

    explicit LogRecorder(AppState& state, QObject* parent = nullptr);
    // Closes the file without anything further: what was written stays.
    ~LogRecorder() override;

    // Creates the log, writes its header and flags (TRUE for the registers
    // the running stream carries, RegisterRequested: the stream request has
    // made them the selected ones, and the A/T stream takes every valid
    // register, so the flags always describe the frame lines that follow)
    // and sets the recording flag. On failure nothing records, the file is
    // closed and `error` holds the description: a name that cannot be
    // opened in the readers' words, a write that fails as "The log file X
    // could not be written: <cause>." (FileWriteFailure).
    bool startSequence(const QString& path, LogFamily family, QString* error = nullptr);
    // Random logs are engine logs; `date` goes to record 102.
    bool startRandom(const QString& path, const QDate& date, QString* error = nullptr);
    // Clears the recording flags, writes a random log's frame count and
    // closes the file. Returns the count as decimal text.
    QString stop();

    // One stream frame: its data bytes as received, or its text (FrameHex).
    // Nothing happens while no recording runs. A frame that carries
    // registers the log marks "NOT SUPPORTED" (the A/T stream takes 05, 07
    // and 0B when the scan found them valid) is written without their bytes,
    // so every line matches its flags.
    void recordFrame(const QByteArray& dataBytes);
    void recordFrameHex(const QString& frameHex);

    Mode mode() const { return mode_; }
    bool recording() const { return mode_ != Mode::Idle; }
    LogFamily family() const { return family_; }
    qint64 frameCount() const { return frames_; }
    QString path() const { return path_; }

    // The frame text a log line holds for a frame of the family, given the
    // registers the frame carries.
    static QString LineForFrame(LogFamily family, const QString& frameHex,
                                const std::array<bool, kRegisterCount>& requested);

signals:
    void frameCountChanged(qint64 frames);
    // A frame could not be written (disk full, medium gone): the recording
    // has stopped, its file holding every frame before that one. Also told
    // when closing the file at STOP fails. Once per recording.
    void writeFailed(const QString& description);

private:
    void setFlags(bool sequence, bool random);

    AppState& state_;
    SequenceLogWriter seq_;
    RandomLogWriter rnd_;
    Mode mode_ = Mode::Idle;
    LogFamily family_ = LogFamily::Engine;
    qint64 frames_ = 0;
    QString path_;
    bool reportedFailure_ = false;
};

}  // namespace tw
