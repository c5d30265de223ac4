#pragma once
// frmLogPlay: the LOG CONTROLLER window of log playback. PLAY chooses a log,
// recognises its kind, refuses a log of the other ECU kind and plays it onto
// the data screen through a LogPlayer; PAUSE/UNPAUSE, STOP, REPEAT, the frame
// delay and (random logs, while paused) the frame timeline act on it. Closing
// is never refused: playback ends and the data screens close.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "common/AppState.h"
#include "logs/LogPlayer.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

namespace tw {

class Prompter;

class LogPlayWindow : public QWidget {
    Q_OBJECT
public:
    // family: the current ECU kind as a log kind (engine or A/T).
    // dataScreen, mainWindow: disabled while the window is open (may be null).
    // closeDataScreens: run when the window closes (closes the engine and A/T
    // data screens; may be empty).
    LogPlayWindow(AppState& state, Prompter& prompter, LogFamily family, QWidget* dataScreen, QWidget* mainWindow,
                  std::function<void()> closeDataScreens, QWidget* parent = nullptr);
    ~LogPlayWindow() override;

    // Stops (true) and restarts (false) a live stream that feeds the data
    // screen: a log plays on a screen that shows nothing else, and the
    // stream comes back when playback ends.
    void setStreamHold(std::function<void(bool hold)> hold) { holdStream_ = std::move(hold); }

    void cmdPlayLog_Click();
    void cmdStopLog_Click();
    void cmdPause_Click();

    LogPlayer& player() { return player_; }
    QPushButton* playButton() const { return playBtn_; }
    QPushButton* stopButton() const { return stopBtn_; }
    QPushButton* pauseButton() const { return pauseBtn_; }
    QCheckBox* repeatBox() const { return repeat_; }
    QSlider* speedSlider() const { return sldSpeed_; }
    QSlider* timelineSlider() const { return sldTimeline_; }
    QString speedText() const;
    QString timelineText() const;
    QString panel(int i) const;  // 1..3
    QString playLogKind() const { return playLogKind_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void enterPlaying(const QString& path, const QString& kindText);
    void info(const QString& text);
    void holdStream(bool hold);

    AppState& state_;
    Prompter& prompter_;
    LogFamily family_;
    QPointer<QWidget> dataScreen_;
    QPointer<QWidget> mainWindow_;
    std::function<void()> closeDataScreens_;
    std::function<void(bool)> holdStream_;
    LogPlayer player_;
    QString playLogKind_;
    QPushButton* playBtn_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
    QPushButton* pauseBtn_ = nullptr;
    QCheckBox* repeat_ = nullptr;
    QSlider* sldSpeed_ = nullptr;
    QSlider* sldTimeline_ = nullptr;
    QLabel* lblSpeed_ = nullptr;
    QLabel* lblTimeLine_ = nullptr;
    QLabel* panels_[3] = {};
};

}  // namespace tw
