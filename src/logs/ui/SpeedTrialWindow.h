#pragma once
// frmSpeedTrial: the SPEED TRIAL dialog over the live engine data. It copies
// the engine screen's speed and RPM fields, runs a SpeedTrial on them and
// shows its five windows, results and traffic lights. While it is open the
// refresh delay is 0 in memory and the main window is disabled; closing puts
// the delay back and shows the engine screen again. It never talks to the
// ECU.
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "common/AppState.h"
#include "logs/SpeedTrial.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tw {

class TrafficLight;

class SpeedTrialWindow : public QWidget {
    Q_OBJECT
public:
    // engineScreen: shown again when the dialog closes (may be null).
    // mainWindow: disabled while the dialog is open (may be null).
    // showRefreshDelay: writes panel 4 of the main status bar (may be empty).
    // clock: the stopwatches' tick source (tests pin it; empty = monotonic).
    SpeedTrialWindow(AppState& state, QWidget* engineScreen, QWidget* mainWindow,
                     std::function<void(const QString&)> showRefreshDelay, cTimeIt::Clock clock = {},
                     QWidget* parent = nullptr);
    ~SpeedTrialWindow() override;

    SpeedTrial& trial() { return trial_; }
    QCheckBox* windowBox(int i) const { return checks_[std::size_t(i)]; }
    QLineEdit* startBox(int i) const { return starts_[std::size_t(i)]; }
    QLineEdit* stopBox(int i) const { return stops_[std::size_t(i)]; }
    QLabel* resultLabel(int i) const { return results_[std::size_t(i)]; }
    QLabel* speedLabel() const { return lblSpeed_; }
    QLabel* rpmLabel() const { return lblRPM_; }
    QLabel* unitLabel() const { return lblWhatSpeed_; }
    QCheckBox* hideSpeedBox() const { return chkHideSpeed_; }
    QCheckBox* hideRpmBox() const { return chkHideRPM_; }
    QPushButton* startButton() const { return cmdStart_; }
    QPushButton* autoStartButton() const { return cmdAutoStart_; }
    QPushButton* cancelButton() const { return cmdCancel_; }
    SpeedTrial::Light light() const { return trial_.light(); }

    void cmdStart_Click();
    void cmdAutoStart_Click();
    void cmdCancel_Click();
    // One second of the AUTO START countdown (AutoTimer).
    void autoTimerTick();
    // The live copy (Timer7) and one tracking tick; run on every change of the
    // engine values and by the timers.
    void liveCopy();
    void trackingTick();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void pushToTrial();
    void sync();

    AppState& state_;
    QPointer<QWidget> engineScreen_;
    QPointer<QWidget> mainWindow_;
    std::function<void(const QString&)> showRefreshDelay_;
    SpeedTrial trial_;
    qint16 savedRefreshDelay_ = 0;
    bool syncing_ = false;
    bool closed_ = false;

    QTimer timer7_;            // live copy and lost-link check
    QTimer timerStartTrack_;   // tracking while timing
    QTimer autoTimer_;         // countdown, 1000 ms

    std::array<QCheckBox*, SpeedTrial::kWindows> checks_{};
    std::array<QLineEdit*, SpeedTrial::kWindows> starts_{};
    std::array<QLineEdit*, SpeedTrial::kWindows> stops_{};
    std::array<QLabel*, SpeedTrial::kWindows> results_{};
    QWidget* leftPanel_ = nullptr;
    QLabel* speedHeading_ = nullptr;
    QLabel* rpmHeading_ = nullptr;
    QLabel* lblSpeed_ = nullptr;
    QLabel* lblRPM_ = nullptr;
    QLabel* lblWhatSpeed_ = nullptr;
    QCheckBox* chkHideSpeed_ = nullptr;
    QCheckBox* chkHideRPM_ = nullptr;
    QPushButton* cmdAutoStart_ = nullptr;
    QPushButton* cmdStart_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    TrafficLight* lights_[2] = {};
};

}  // namespace tw
