#pragma once
// The cylinder power-balance test: a sequencer that alternates, for each
// cylinder in turn, a stabilising phase with all cylinders on and a phase
// with that cylinder cut (test 88 over the active-test command, engine
// stream request after each), and a sampler that sums the engine speed of
// the engine value model during each phase. The means go into a summary
// grid (9 x 5, row n = cylinder n) and a running text report.
//
// Each phase begins once its command and stream request are out: while the
// bytes go out (with their pauses) no sample counts and the phase's time
// does not run, so the test lasts 1 + N x (Stable + CylOff) seconds plus
// the sending. The phase's samples start with the first frame decoded after
// the stream request; the speed shown before it is the last frame of the
// phase before, and counts only in a phase that gets no frame at all.
//
// The test never leaves a cylinder cut: after the last cut phase, on STOP
// during a cut (STOP between cuts sends nothing),
// when the sampler finds the link down and when the window closes during a
// test or with a cut in force (link up or down: whatever ends the window
// while the port is still open), all cylinders are switched on again
// (88 00). The stream request follows, or the stop byte when the stream ends
// with the window (the connection ending, the link down).
//
// Phase times are whole seconds 0 to 9 (section "Power Balance Setting",
// keys "CylOff", "Stable", "BarRange"); a stored time outside that range
// loads as its default. The sequencer's interval is seconds x
// msPerSecond (1000; tests use a faster clock); a phase of 0 seconds holds
// the test at that step until STOP (the sequencer stops, the sampler goes
// on).
#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <array>

#include "diag/ActiveTestTables.h"

namespace tw {

class AppState;
class EngineValues;

// The engine speed the test reads: the text of the RPM field and its number
// (a text without a leading number, "N/A" included, counts as 0).
QString BalanceRpmText(const EngineValues& engine);
double BalanceRpmNumber(const QString& rpmText);

class PowerBalanceTest : public QObject {
    Q_OBJECT
public:
    static constexpr int kRows = 9, kColumns = 5;
    static constexpr int kDefaultCylOff = 3, kDefaultStable = 2, kDefaultBarRange = 1;
    static inline const QString kSection = QStringLiteral("Power Balance Setting");
    static inline const QString kDashes = QString(46, QLatin1Char('-'));

    PowerBalanceTest(AppState& state, CommandWire& wire, QObject* parent = nullptr);
    ~PowerBalanceTest() override;

    // ---- settings ----
    // LoadBalanceSettings: the three settings with their defaults; the bar
    // range 1 (0..3000) or 2 (0..1200); another stored range keeps the bar
    // as it was.
    void loadSettings();
    // SAVE: `barChoice` 1 or 2 (0: neither option selected, range kept);
    // the two time texts must be whole numbers 0 to 9. Returns an empty
    // text when taken, else the refusal to show (nothing changed). A failed
    // save of the store is passed over, as by every writer but the settings
    // dialog's APPLY.
    QString saveSettings(const QString& cylOffText, const QString& stableText, int barChoice);
    // The refusal message of saveSettings for a time out of range.
    static QString timeRefusal();
    int cylOffSeconds() const { return cylOff_; }
    int stableSeconds() const { return stable_; }
    int barRange() const { return barRange_; }  // as stored (1, 2 or other)
    int barMax() const { return barMax_; }      // 3000 or 1200

    // ---- the test ----
    void setCylinderCount(int count);  // 4, 6 or 8
    int cylinderCount() const { return cylinders_; }
    void start(const QDate& today = QDate::currentDate());
    void stop();
    // The window closes: both timers off; during a test, or while a cut is
    // in force, all cylinders are switched on (88 00) and the stream
    // request follows. While the stream is ending with the window
    // (CommandWire::streamEnding) the stop byte 30 follows instead, with or
    // without a restore, as the last byte sent.
    void close();
    // A cut of one cylinder was sent (or began to go out) and no all-on
    // command has gone out since.
    bool cutInForce() const { return cutInForce_; }
    bool running() const { return running_; }
    int step() const { return step_; }
    int cylinderNo() const { return cylinderNo_; }
    // A phase's bytes are out and its samples count (from its first frame).
    bool sampling() const { return sampling_; }
    qint64 sampleCount() const { return samples_; }

    // One tick of each timer (the timers call these; tests may too).
    void sequencerTick();
    void sampleTick();

    // ---- what the window shows ----
    QString status() const { return status_; }
    QString cell(int row, int column) const;
    QString report() const { return report_; }  // every entry as CR LF + text
    QString rpmText() const { return rpmText_; }
    int barValue() const { return barValue_; }

    QTimer& sequencer() { return sequencer_; }
    QTimer& sampler() { return sampler_; }
    // Milliseconds of one phase second (1000; a test clock uses fewer).
    void setMsPerSecond(int ms) { msPerSecond_ = ms > 0 ? ms : 1; }
    // Starts the sampler (window load); its interval is 1 ms.
    void startSampler();

signals:
    void phaseChanged();                 // status, grid or running state
    void sampled();                      // rpm text and bar value
    void reportEntry(const QString& text);  // appended at the end of the report
    void linkLost();                     // the sampler found the link down (the test is closed): close the window
    void settingsChanged();
    void commandSent(const tw::ActiveTestCommand& command);

private:
    void initGrid();
    void append(const QString& entry);
    void setStatus(const QString& s);
    void finish(const QString& status, const QString& entry, bool allOn);
    void sendCut(int cylinder);
    int intervalMs(int seconds) const;
    // The sequencer's next phase: `seconds` long, or held (0).
    void runPhase(int seconds);
    QString mean() const;
    static int clampTime(const QString& stored, int def);

    AppState& state_;
    CommandWire& wire_;
    QTimer sequencer_;
    QTimer sampler_;
    int msPerSecond_ = 1000;

    int cylOff_ = kDefaultCylOff, stable_ = kDefaultStable, barRange_ = kDefaultBarRange, barMax_ = 3000;
    int cylinders_ = 4;
    int step_ = 0, cylinderNo_ = 0;
    bool sampling_ = false, running_ = false, cutInForce_ = false;
    double rpmSum_ = 0;
    qint64 samples_ = 0;
    quint64 samplesFrom_ = 0;  // frames decoded when the phase's bytes were out
    bool staleSamples_ = false;  // the sums hold only speeds shown before the phase's first frame
    QString status_ = QStringLiteral("-STATUS-");
    std::array<std::array<QString, kColumns>, kRows> grid_;
    QString report_;
    QString rpmText_ = QStringLiteral("0");
    int barValue_ = 0;
};

}  // namespace tw
