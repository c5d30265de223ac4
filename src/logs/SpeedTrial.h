#pragma once
// The speed trial's core: five speed windows (start speed, stop speed, a
// stopwatch each), the START check, the tracking tick, CANCEL and the AUTO
// START countdown. The dialog shows this state and feeds the live speed; the
// timers that step it belong to the dialog.
#include <QString>
#include <array>

#include "common/AppState.h"
#include "common/TimeIt.h"

namespace tw {

// The number a speed text begins with ("N/A" and other texts count as 0).
double TrialNumberOf(const QString& text);
// Seconds in the shortest form: at most four decimals, no trailing zeros,
// no decimal point for whole seconds ("5.25", "3", "-1").
QString TrialResultText(double seconds);
// Status-bar panel 4 while the trial dialog is open and after it closes.
QString RefreshDelayPanelText(int refreshDelayMs);

class SpeedTrial {
public:
    static constexpr int kWindows = 5;
    enum class Light { Red, Yellow, Green };
    enum class Phase { Idle, Countdown, Timing };

    struct Window {
        int box = 0;           // 0 off / finished, 1 armed, 2 timing
        QString startText = QStringLiteral("0");
        QString stopText;
        double result = 0;     // TrialResult
        QString resultText = QStringLiteral("N/A");
    };

    explicit SpeedTrial(cTimeIt::Clock clock = {});

    std::array<Window, kWindows> windows;

    // The user ticks or clears a window (only while the left panel is enabled).
    void setTicked(int i, bool ticked);

    // START: refused (red lights, AUTO START enabled, false) when a ticked
    // window's start speed is not below its stop speed.
    bool start();
    // One tracking tick with the live speed text (the dialog's copy of the
    // engine screen's speed field).
    void tick(const QString& liveSpeed);
    void cancel();
    // AUTO START click; then one autoTick() per second. Returns true when the
    // countdown ended and START ran.
    void autoStartClick();
    bool autoTick();

    Phase phase() const { return phase_; }
    Light light() const { return light_; }
    bool startEnabled() const { return startEnabled_; }
    bool autoStartEnabled() const { return autoEnabled_; }
    bool cancelEnabled() const { return cancelEnabled_; }
    bool panelEnabled() const { return panelEnabled_; }
    QString autoCaption() const { return autoCaption_; }
    int armedCount() const { return armed_; }
    int doneCount() const { return done_; }

private:
    void endTrial();

    std::array<cTimeIt, kWindows> timers_;
    Phase phase_ = Phase::Idle;
    Light light_ = Light::Red;
    bool startEnabled_ = true;
    bool autoEnabled_ = true;
    bool cancelEnabled_ = false;
    bool panelEnabled_ = true;
    QString autoCaption_ = QStringLiteral("AUTO START");
    int armed_ = 0;
    int done_ = 0;
    int autoCount_ = 0;
};

}  // namespace tw
