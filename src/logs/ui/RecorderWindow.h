#pragma once
// frmRecorder: the LOG CONTROLLER window over the engine or A/T data screen.
// RECORD SEQUENCE, RECORD RANDOM (engine only) and STOP drive a LogRecorder;
// the window shows the state in its three-panel status bar. While it is open
// the data screen and the main window are disabled; it cannot be closed while
// a recording runs.
#include <QPointer>
#include <QWidget>
#include <functional>

#include "common/AppState.h"
#include "logs/LogRecorder.h"

class QLabel;
class QPushButton;

namespace tw {

class Prompter;

class RecorderWindow : public QWidget {
    Q_OBJECT
public:
    // family: the log kind of the current ECU (engine or A/T).
    // dataScreen, mainWindow: disabled while the window is open (may be null).
    // setWatchdogEnabled: the no-data watchdog is suspended while the save
    // dialog is open and enabled again after it and after STOP (may be empty).
    RecorderWindow(AppState& state, Prompter& prompter, LogRecorder& recorder, LogFamily family,
                   QWidget* dataScreen, QWidget* mainWindow,
                   std::function<void(bool)> setWatchdogEnabled, QWidget* parent = nullptr);
    ~RecorderWindow() override;

    // The buttons' actions (public: tests and the watchdog call them).
    void cmdRecordLog_Click();
    void cmdRecordLogRandom_Click();
    void cmdStopLog_Click();
    // The watchdog's shutdown: STOP, then close the window.
    void stopAndClose();
    // Whether the stream port is still open and usable (the adaptor may be
    // pulled while the save dialog is open). Without it only LinkUp counts.
    void setLinkCheck(std::function<bool()> streamPortUsable) { portUsable_ = std::move(streamPortUsable); }

    QPushButton* recordSequenceButton() const { return seqBtn_; }
    QPushButton* recordRandomButton() const { return rndBtn_; }
    QPushButton* stopButton() const { return stopBtn_; }
    QString panel(int i) const;  // 1..3

    // Today's date for record 102 (tests pin it).
    std::function<QDate()> today = [] { return QDate::currentDate(); };

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString chooseFile();
    // After the save dialog: the link is still there to record from;
    // otherwise the user is told, and nothing starts.
    bool linkStillThere();
    void watchdog(bool on);
    void sayFailure(const QString& description);
    void started(const QString& path, const QString& kindText);
    void showCount(qint64 frames);

    AppState& state_;
    Prompter& prompter_;
    LogRecorder& recorder_;
    LogFamily family_;
    QPointer<QWidget> dataScreen_;
    QPointer<QWidget> mainWindow_;
    std::function<void(bool)> setWatchdog_;
    std::function<bool()> portUsable_;
    QPushButton* seqBtn_ = nullptr;
    QPushButton* rndBtn_ = nullptr;
    QPushButton* stopBtn_ = nullptr;
    QLabel* panels_[3] = {};
    bool closed_ = false;  // closed for good (kept until a dialog of its own has returned)
};

}  // namespace tw
