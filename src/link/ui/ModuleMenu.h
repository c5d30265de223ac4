#pragma once
// frmMenu: the module menu, the screen of one connection. It offers what the
// connected ECU kind supports (live data, self-diagnosis, ROM reader, log
// viewing), owns the connection's ports and timers (ModuleSession) and is
// only hidden while one of its screens is open; closing it ends the
// connection.
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>

#include "link/ModuleSession.h"

class QSoundEffect;

namespace tw {

class DataScreen;
class MainWindow;

class ModuleMenu : public QWidget {
    Q_OBJECT
public:
    // Builds the menu for CurrentModule (its load) and offers its ports to
    // the main window's disconnect.
    explicit ModuleMenu(MainWindow& main, QWidget* parent = nullptr);
    ~ModuleMenu() override;

    MainWindow& mainWindow() { return main_; }
    ModuleSession& session() { return *session_; }
    // The data screen opened by the data button or VIEW LOG (null when none).
    DataScreen* dataScreen() const;

    QPushButton* cmdEngine = nullptr;    // the data button
    QPushButton* cmdRom = nullptr;
    QPushButton* cmdCodes = nullptr;     // SELF DIAGNOSTIC
    QPushButton* cmdLogView = nullptr;
    QPushButton* cmdMainMenu = nullptr;
    QPushButton* cmdExit = nullptr;

    void cmdEngine_Click();
    void cmdCodes_Click();
    void cmdRom_Click();
    void cmdLogView_Click();
    void cmdMainMenu_Click();
    void cmdExit_Click();

    // Shown again by a screen that closes while the link is up.
    void showAgain();

    // The alarm sound's player; tests replace it. Receives the path of the
    // wave file; a missing file or audio device silences only the sound.
    std::function<void(const QString& wavPath)> playAlarmSound;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyLayout();
    void onNoDataTimeout();
    void onRomWatchdog();
    void onAlarmSound();
    void playWithSoundEffect(const QString& path);

    MainWindow& main_;
    AppState& state_;
    std::unique_ptr<ModuleSession> session_;
    QPointer<DataScreen> dataScreen_;
    QSoundEffect* sound_ = nullptr;
    bool closing_ = false;
};

// The open module menu of the main window, or null.
ModuleMenu* FindModuleMenu(MainWindow& main);

// Gives the main window its module menu (shown by CONNECT) and the engine
// screen (for View > Engine Log).
void InstallModuleMenu(MainWindow& main);

// The no-data watchdog's sweep, in this order: the recorder's STOP, the
// stream-dependent windows closed by name, the main menus on, the connection
// dropped, the message "Communication Not Found", then the data screen of
// CurrentModule closed. A window that is not open is skipped.
void RunNoDataWatchdog(MainWindow& main);
// The windows the sweep closes, in order.
const QStringList& NoDataSweepWindows();
// The recorder's STOP as the sweep runs it (registered by the recorder).
void SetRecorderStop(std::function<void(MainWindow&)> stop);

// Closes every open window of that object name (top-level or child).
void CloseWindowsNamed(const QString& name);

}  // namespace tw
