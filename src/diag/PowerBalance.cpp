#include "diag/PowerBalance.h"

#include <QLocale>

#include "common/AppState.h"
#include "common/NumberFormat.h"
#include "params/EngineValues.h"

namespace tw {

QString BalanceRpmText(const EngineValues& engine) { return engine.text(Eng::RPMpos); }

double BalanceRpmNumber(const QString& rpmText) { return LeadingNumber(rpmText); }  // "N/A" gives 0

namespace {
const QString kCylOffKey = QStringLiteral("CylOff");
const QString kStableKey = QStringLiteral("Stable");
const QString kBarRangeKey = QStringLiteral("BarRange");
constexpr int kMinSeconds = 0, kMaxSeconds = 9;

// A whole number of seconds 0..9 from a text, or -1.
int Seconds(const QString& text) {
    const QString t = text.trimmed();
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok || v < kMinSeconds || v > kMaxSeconds) return -1;
    return v;
}
}  // namespace

PowerBalanceTest::PowerBalanceTest(AppState& state, CommandWire& wire, QObject* parent)
    : QObject(parent), state_(state), wire_(wire) {
    sequencer_.setSingleShot(false);
    connect(&sequencer_, &QTimer::timeout, this, &PowerBalanceTest::sequencerTick);
    sampler_.setInterval(1);
    connect(&sampler_, &QTimer::timeout, this, &PowerBalanceTest::sampleTick);
    initGrid();
}

PowerBalanceTest::~PowerBalanceTest() {
    sequencer_.stop();
    sampler_.stop();
}

// ---- settings ------------------------------------------------------------------

int PowerBalanceTest::clampTime(const QString& stored, int def) {
    const int v = Seconds(stored);
    return v < 0 ? def : v;
}

void PowerBalanceTest::loadSettings() {
    SettingsStore& s = state_.settings();
    cylOff_ = clampTime(s.ReadSetting(kSection, kCylOffKey, kDefaultCylOff), kDefaultCylOff);
    stable_ = clampTime(s.ReadSetting(kSection, kStableKey, kDefaultStable), kDefaultStable);
    bool ok = false;
    const int range = s.ReadSetting(kSection, kBarRangeKey, kDefaultBarRange).trimmed().toInt(&ok);
    barRange_ = ok ? range : 0;
    if (barRange_ == 1) barMax_ = 3000;
    else if (barRange_ == 2) barMax_ = 1200;
    emit settingsChanged();
}

QString PowerBalanceTest::timeRefusal() {
    return QStringLiteral("Enter The Seconds As A Whole Number From 0 To 9.");
}

QString PowerBalanceTest::saveSettings(const QString& cylOffText, const QString& stableText, int barChoice) {
    const int off = Seconds(cylOffText), stable = Seconds(stableText);
    if (off < 0 || stable < 0) return timeRefusal();
    int range = barRange_;
    if (barChoice == 1) range = 1;
    else if (barChoice == 2) range = 2;
    // in one save; a failed one is passed over: the store keeps the values
    // (read back below) and saves them with its next save or at the end
    state_.settings().WriteSettings({{kSection, kCylOffKey, QString::number(off)},
                                     {kSection, kStableKey, QString::number(stable)},
                                     {kSection, kBarRangeKey, QString::number(range)}});
    loadSettings();
    return {};
}

// ---- grid and report ----------------------------------------------------------------

void PowerBalanceTest::initGrid() {
    for (auto& row : grid_)
        for (auto& c : row) c.clear();
    const char* heads[kColumns] = {"CYLINDER #", "CYL. ON", "CYL. OFF", "SAMPLED OFF", "RPM DROP"};
    for (int c = 0; c < kColumns; ++c) grid_[0][std::size_t(c)] = QString::fromLatin1(heads[c]);
    for (int r = 1; r < kRows; ++r) grid_[std::size_t(r)][0] = QString::number(r);
}

QString PowerBalanceTest::cell(int row, int column) const {
    if (row < 0 || row >= kRows || column < 0 || column >= kColumns) return {};
    return grid_[std::size_t(row)][std::size_t(column)];
}

void PowerBalanceTest::append(const QString& entry) {
    report_ += QStringLiteral("\r\n") + entry;
    emit reportEntry(entry);
}

void PowerBalanceTest::setStatus(const QString& s) {
    status_ = s;
    emit phaseChanged();
}

// ---- the test -------------------------------------------------------------------------

void PowerBalanceTest::setCylinderCount(int count) {
    if (count == 4 || count == 6 || count == 8) cylinders_ = count;
}

int PowerBalanceTest::intervalMs(int seconds) const {
    return std::clamp(seconds, kMinSeconds, kMaxSeconds) * msPerSecond_;
}

void PowerBalanceTest::runPhase(int seconds) {
    const int ms = intervalMs(seconds);
    // A phase of 0 seconds holds the test at its step until STOP: the
    // sequencer does not run (a zero interval would fire without pause).
    if (ms <= 0) {
        sequencer_.stop();
        return;
    }
    sequencer_.setInterval(ms);
    if (!sequencer_.isActive()) sequencer_.start();
}

void PowerBalanceTest::startSampler() { sampler_.start(); }

void PowerBalanceTest::start(const QDate& today) {
    if (running_) return;
    initGrid();
    running_ = true;
    sequencer_.setInterval(msPerSecond_);
    sequencer_.start();
    step_ = 0;
    rpmSum_ = 0;
    samples_ = 0;
    cylinderNo_ = 0;
    setStatus(QStringLiteral("Starting Cylinder Balance Test..."));
    append(kDashes);
    append(QStringLiteral("Power Balance Test Summary On ") + QLocale::system().toString(today, QLocale::ShortFormat));
}

void PowerBalanceTest::sendCut(int cylinder) {
    const ActiveTestCommand c = CylinderCutCommand(cylinder, false);
    if (SendCylinderCommand(wire_, c, cylinder != 0, cutInForce_)) emit commandSent(c);
}

void PowerBalanceTest::finish(const QString& status, const QString& entry, bool allOn) {
    sampling_ = false;
    sequencer_.stop();
    running_ = false;
    // no cylinder stays cut
    if (allOn) sendCut(0);
    setStatus(status);
    if (!entry.isEmpty()) append(entry);
    append(kDashes);
}

void PowerBalanceTest::stop() {
    if (!running_) return;
    // all cylinders on again when one is cut; between cuts nothing is sent
    finish(QStringLiteral("Stop Button Detected"), QStringLiteral("User Canceled The Test"), cutInForce_);
}

void PowerBalanceTest::close() {
    sequencer_.stop();
    sampler_.stop();
    // a test that ends with the window, or a cut still in force, ends with
    // all cylinders on, link up or not, as long as the port takes bytes
    const bool restore = running_ || cutInForce_;
    running_ = false;
    sampling_ = false;
    if (!wire_.streamEnding()) {
        if (restore) sendCut(0);
        return;
    }
    // the stream ends with the window: the ECU is left stopped, all
    // cylinders on, and nothing asks it for frames again
    if (!restore) {
        SendClosingMessage(wire_);
        return;
    }
    const ActiveTestCommand allOn = CylinderCutCommand(0, false);
    if (SendClosingMessage(wire_, allOn)) {
        cutInForce_ = false;
        emit commandSent(allOn);
    }
}

QString PowerBalanceTest::mean() const {
    if (samples_ <= 0) return QStringLiteral("0");
    return FormatFixed(rpmSum_ / double(samples_), 0);
}

void PowerBalanceTest::sequencerTick() {
    if (!running_) return;
    const QString sp10(10, QLatin1Char(' ')), sp15(15, QLatin1Char(' '));
    const int began = step_;
    if (began % 2 == 1) {
        // a stabilising phase has ended
        cylinderNo_ = std::min(cylinderNo_ + 1, kRows - 1);
        auto& row = grid_[std::size_t(cylinderNo_)];
        row[1] = mean();
        append(sp10 + QStringLiteral("Cylinder # ") + QString::number(cylinderNo_));
        append(sp15 + QStringLiteral("Cylinder On Stablized For ") + QString::number(stable_) + QStringLiteral(" Seconds"));
        append(sp15 + QStringLiteral("Average RPM When Cylinder Stablized... ") + row[1] + QStringLiteral(" Rpm"));
        rpmSum_ = 0;
        samples_ = 0;
    } else if (began > 0) {
        // a cut phase has ended
        auto& row = grid_[std::size_t(cylinderNo_)];
        row[2] = mean();
        row[3] = QString::number(samples_);
        row[4] = FormatShortest(LeadingNumber(row[1]) - LeadingNumber(row[2]));
        append(sp15 + QStringLiteral("Cylinder Off Sampled For ") + QString::number(cylOff_) + QStringLiteral(" Seconds"));
        append(sp15 + QStringLiteral("Average RPM When Cylinder Is Off... ") + row[2] + QStringLiteral(" Rpm"));
        append(sp15 + QStringLiteral("RPM Drop Result... ") + row[4] + QStringLiteral(" Rpm"));
        append(sp15 + QStringLiteral("Amount Of Data Sampled When Cylinder Off Only... ") + QString::number(samples_));
        rpmSum_ = 0;
        samples_ = 0;
        if (cylinderNo_ >= cylinders_) {
            finish(QStringLiteral("End Of Testing"), {}, true);
            return;
        }
    }
    step_ = began + 1;
    // While the command and its stream request go out (with the byte
    // pauses) no sample counts and the phase's time does not run: a phase
    // cannot end before its own command is out.
    sampling_ = false;
    sequencer_.stop();
    if (began % 2 == 0) {
        sendCut(0);
        setStatus(QStringLiteral("Stabilizing RPM..."));
    } else {
        const int n = (began + 1) / 2;
        sendCut(n);
        setStatus(QStringLiteral("Shutting Off Cyl # ") + QString::number(n));
    }
    // (the cut command carries its stream request: SendActiveTest)
    if (!running_) return;  // ended while the bytes went out
    // The bytes are out: the phase's time starts now, and its samples with
    // the first frame after the stream request (until then the speed shown
    // is the last frame of the phase before).
    samplesFrom_ = state_.Rx.FramesDecoded;
    staleSamples_ = false;
    runPhase(began % 2 == 0 ? stable_ : cylOff_);
    sampling_ = true;
}

void PowerBalanceTest::sampleTick() {
    if (!state_.LinkUp) {
        close();
        emit linkLost();
        return;
    }
    rpmText_ = BalanceRpmText(state_.Engine);
    const double rpm = BalanceRpmNumber(rpmText_);
    if (sampling_) {
        // The speed shown before the phase's first frame is the phase
        // before's: it counts only while no frame of the phase has come (a
        // phase that gets none keeps its mean of what was shown), and goes
        // at the first frame.
        const bool fresh = state_.Rx.FramesDecoded != samplesFrom_;
        if (fresh && staleSamples_) {
            rpmSum_ = 0;
            samples_ = 0;
            staleSamples_ = false;
        }
        if (!fresh) staleSamples_ = true;
        ++samples_;
        rpmSum_ += rpm;
    }
    barValue_ = rpm > barMax_ ? barMax_ : std::max(0, int(rpm));
    emit sampled();
}

}  // namespace tw
