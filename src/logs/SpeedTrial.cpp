/*
 * Runs the speed trial as a small state machine driven by the dialog. start() checks the ticked
 * windows and enters Timing; each tick() starts a window's stopwatch once the live speed reaches
 * its start speed and stops it at its stop speed; endTrial() resets the controls once every armed
 * window has finished. autoStartClick() and autoTick() run a countdown that ends by calling
 * start(). timers_ and windows are matched by index.
 */
#include "logs/SpeedTrial.h"

#include <cmath>

#include "link/ModuleSession.h"

namespace tw {

double TrialNumberOf(const QString& text) { return LeadingNumber(text); }

QString TrialResultText(double seconds) {
    // Rounds to four decimals and then strips zeros: 5.25004 gives "5.2500", then "5.25"; 3.0
    // gives "3.0000", then "3.", then "3"; -0.00001 gives "-0.0000" and ends as "-0", which the
    // next lines turn into "0".
    QString s = QString::number(std::round(seconds * 10000.0) / 10000.0, 'f', 4);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.endsWith(QLatin1Char('.'))) s.chop(1);
    if (s == QLatin1String("-0")) s = QStringLiteral("0");
    return s;
}

QString RefreshDelayPanelText(int refreshDelayMs) {
    return QStringLiteral("REFRESH DELAY:  ") + QString::number(refreshDelayMs);
}

namespace {
// An empty Clock leaves each stopwatch default-constructed; otherwise all five share the given
// clock.
cTimeIt MakeTimer(const cTimeIt::Clock& clock) { return clock ? cTimeIt(clock) : cTimeIt(); }
}  // namespace

SpeedTrial::SpeedTrial(cTimeIt::Clock clock)
    : timers_{MakeTimer(clock), MakeTimer(clock), MakeTimer(clock), MakeTimer(clock), MakeTimer(clock)} {
    const char* stops[kWindows] = {"20", "40", "60", "80", "100"};
    for (int i = 0; i < kWindows; ++i) windows[std::size_t(i)].stopText = QString::fromLatin1(stops[i]);
}

void SpeedTrial::setTicked(int i, bool ticked) {
    if (!panelEnabled_ || i < 0 || i >= kWindows) return;
    windows[std::size_t(i)].box = ticked ? 1 : 0;
}

bool SpeedTrial::start() {
    for (const Window& w : windows) {
        // Equal speeds are refused too (start "60", stop "60"). A refusal during the countdown
        // returns the phase to Idle.
        if (w.box == 1 && TrialNumberOf(w.startText) >= TrialNumberOf(w.stopText)) {
            light_ = Light::Red;
            autoEnabled_ = true;
            if (phase_ == Phase::Countdown) phase_ = Phase::Idle;
            return false;
        }
    }
    panelEnabled_ = false;
    // armed_ counts the ticked windows so that tick() knows when every one has finished; every
    // window, ticked or not, shows "N/A" again.
    armed_ = 0;
    for (Window& w : windows) {
        w.resultText = QStringLiteral("N/A");
        if (w.box == 1) ++armed_;
    }
    done_ = 0;
    startEnabled_ = false;
    autoEnabled_ = false;
    cancelEnabled_ = true;
    light_ = Light::Green;
    phase_ = Phase::Timing;
    return true;
}

void SpeedTrial::tick(const QString& liveSpeed) {
    if (phase_ != Phase::Timing) return;
    const double speed = TrialNumberOf(liveSpeed);
    for (int i = 0; i < kWindows; ++i) {
        Window& w = windows[std::size_t(i)];
        // Arming and stopping are separate loops, so a speed that passes both the start and the
        // stop speed in one tick starts and stops that window in the same call, giving a time near
        // zero.
        if (w.box == 1 && speed >= TrialNumberOf(w.startText)) {
            w.box = 2;
            w.result = 0;
            timers_[std::size_t(i)].Start();
        }
    }
    for (int i = 0; i < kWindows; ++i) {
        Window& w = windows[std::size_t(i)];
        if (w.box == 2 && speed >= TrialNumberOf(w.stopText)) {
            w.box = 0;
            ++done_;
            timers_[std::size_t(i)].StopNow();
            w.result = timers_[std::size_t(i)].Result();
            w.resultText = TrialResultText(w.result);
        }
    }
    // If no window was ticked, armed_ and done_ are both 0, so the first tick ends the trial.
    if (done_ == armed_) endTrial();
}

void SpeedTrial::endTrial() {
    panelEnabled_ = true;
    armed_ = done_ = 0;
    cancelEnabled_ = false;
    for (Window& w : windows) {
        w.box = 0;
        w.result = 0;
    }
    startEnabled_ = true;
    autoEnabled_ = true;
    light_ = Light::Red;
    phase_ = Phase::Idle;
}

void SpeedTrial::cancel() {
    if (phase_ != Phase::Timing) return;
    endTrial();
    // endTrial() keeps the result texts, so a cancel overwrites any window that had already
    // finished with "N/A".
    for (Window& w : windows) w.resultText = QStringLiteral("N/A");
}

void SpeedTrial::autoStartClick() {
    if (!autoEnabled_) return;
    startEnabled_ = false;
    autoCount_ = 5;
    autoCaption_ = QStringLiteral("[5]");
    phase_ = Phase::Countdown;
}

// From autoCount_ 5 the ticks show [4], [3], [2], [1] (yellow) and then start on the fifth. START
// is enabled again before start() runs, and a successful start() disables it.
bool SpeedTrial::autoTick() {
    if (phase_ != Phase::Countdown) return false;
    --autoCount_;
    autoCaption_ = QStringLiteral("[%1]").arg(autoCount_);
    if (autoCount_ == 1) light_ = Light::Yellow;
    if (autoCount_ > 0) return false;
    autoCaption_ = QStringLiteral("AUTO START");
    autoEnabled_ = false;
    startEnabled_ = true;
    phase_ = Phase::Idle;
    start();
    return true;
}

}  // namespace tw
