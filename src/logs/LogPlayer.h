#pragma once
// Log playback: sequence logs (engine and A/T) and random logs (engine),
// stepped by a QTimer whose interval is the frame delay. Each frame is cut as
// the live dispatcher cuts a received frame, handed register by register (its
// bytes) to the same decoders, and announced with frameDecoded().
// A register the frame does not really hold (short line, not hex, a two-byte
// value without its second byte) shows "N/A" and is never decoded.
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

#include "common/AppState.h"
#include "logs/LogFiles.h"

namespace tw {

// The value field(s) of a register (-1 when none): the engine fields of
// Eng::Field (a two-byte value's partner names its pair's field; 21 has two),
// the A/T fields of Trans::Field.
QVector<int> LogFieldsOfRegister(LogFamily family, int reg);
// Enables the value fields a pass enables (23 engine, 10 A/T) and greys the
// fields of the registers the flags mark "FALSE" or "NOT SUPPORTED".
void ApplyFlagsToScreen(AppState& state, LogFamily family, const LogFlags& flags);
// Decodes one cut frame into the value set of the family: each present
// register's bytes go to its decoder; a register that is not present sets its
// field(s) to "N/A".
void DecodeCutFrame(AppState& state, LogFamily family, const QVector<RegisterCut>& cuts);

class LogPlayer : public QObject {
    Q_OBJECT
public:
    enum class Kind { None, Sequence, Random };

    // What PLAY makes of a chosen file.
    enum class OpenResult {
        Ok,
        Unknown,          // "Unknown Data Type"
        WrongKindEngine,  // an engine (or random) log while the A/T is current
        WrongKindTrans,   // an A/T log while the engine is current
        Failed            // the file could not be read (error())
    };

    explicit LogPlayer(AppState& state, QObject* parent = nullptr);
    ~LogPlayer() override;

    // Recognises the file and checks it against the current family. On Ok the
    // log is open and ready for start(); otherwise nothing is open.
    OpenResult open(const QString& path, LogFamily current);
    // Starts the pass: resets the data screen of the family, reads the flags
    // (random: also the timeline) and begins stepping. Returns false (and
    // emits failed()) when the flags cannot be read.
    bool start();
    // Ends playback and closes the log; the screen keeps its last values.
    void stop();

    void setPaused(bool paused);
    bool paused() const { return paused_; }
    void setRepeat(bool repeat) { repeat_ = repeat; }
    // Milliseconds before each frame, 0 to 250; applies from the next frame.
    void setFrameDelay(int ms);
    int frameDelay() const { return delayMs_; }
    // Random logs: the frame played next (0-based); clamped to the log.
    void seek(qint64 index);

    bool playing() const { return playing_; }
    Kind kind() const { return kind_; }
    LogFamily family() const { return family_; }
    QString error() const { return error_; }
    // Random logs: the frame total, and whether record 101 gave it (false:
    // counted from the frame records present).
    qint64 frameTotal() const { return total_; }
    bool countFromRecord() const { return countFromRecord_; }
    QString frameTotalText() const { return totalText_; }
    qint64 nextIndex() const { return nextIndex_; }
    qint64 framesPlayed() const { return played_; }
    // The single-shot timer whose every timeout is one step of playback
    // (its interval the frame delay).
    const QTimer& stepTimer() const { return timer_; }

signals:
    // Panel 2: the number of the frame on screen (sequence: counted in the
    // pass from 1; random: index + 1).
    void frameNumber(qint64 number);
    // Random logs: timeline range 0..max and the index of the frame on screen.
    void timelineRange(qint64 max);
    void timelinePosition(qint64 index);
    // One frame has been decoded; `frameHex` is the line as the log holds it.
    void frameDecoded(const QString& frameHex);
    // The log ended without REPEAT (the window runs its STOP).
    void ended();
    // REPEAT found the file no longer starting with its header ("Unknown
    // Data Type"); stepping has stopped, the file is closed.
    void repeatFoundUnknown();
    // A read failed (too few flag lines, file gone, a frame record whose
    // length word exceeds 126); stepping has stopped, the log is closed.
    void failed(const QString& description);
    // A new pass began (REPEAT).
    void passStarted();

private:
    void step();
    void stepSequence();
    void stepRandom();
    bool beginSequencePass();
    void fail(const QString& description);
    void schedule();

    AppState& state_;
    QTimer timer_;
    Kind kind_ = Kind::None;
    LogFamily family_ = LogFamily::Engine;
    QString path_;
    SequenceLogReader seq_;
    RandomLogReader rnd_;
    std::array<bool, kRegisterCount> requested_{};
    bool playing_ = false;
    bool paused_ = false;
    bool repeat_ = false;
    int delayMs_ = 50;
    qint64 played_ = 0;     // frames of this pass (sequence)
    qint64 total_ = 0;      // random: frame total
    qint64 nextIndex_ = 0;  // random: next frame index
    bool countFromRecord_ = true;
    QString totalText_;
    QString error_;
};

}  // namespace tw
