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

class ScreenHost;

class ModuleMenu : public QWidget {
    Q_OBJECT
public:
    // Builds the menu for CurrentModule (its load) and offers its ports to
    // the main window's disconnect.
    explicit ModuleMenu(ScreenHost& host, QWidget* parent = nullptr);
    ~ModuleMenu() override;

    ScreenHost& host() { return host_; }
    ModuleSession& session() { return *session_; }
    // The data screen opened by the data button or VIEW LOG (null when none).
    QWidget* dataScreen() const;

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
    // View > Rom Log... while the menu is open: the ROM window on this
    // connection's session, the menu hidden until it closes, as ECU ROM
    // does, but the ROM port is left closed (START opens it). Nothing when
    // a ROM window is open already.
    void openRomLog();

    // Shown again by a screen that closes while the link is up.
    void showAgain();
    // True once the menu has closed (it is deleted when no click of its
    // own is still running).
    bool isClosed() const { return closing_; }

    // The alarm sound's player; tests replace it. Receives the path of the
    // wave file, called only while that is a regular file (a missing file,
    // or a pipe or folder of its name, silences the sound); a missing audio
    // device silences only the sound.
    std::function<void(const QString& wavPath)> playAlarmSound;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Held while a click of the menu runs: a message box of the click runs
    // a nested event loop in which the watchdog may close the menu; the menu
    // is then deleted only once the click has returned.
    class ClickScope;
    void applyLayout();
    // ECU ROM (`openPort`: link up, ROM port opened) and View > Rom Log....
    void openRomWindow(bool openPort);
    void onNoDataTimeout();
    void onLinkLost();
    void onRomWatchdog();
    void onAlarmSound();
    void playWithSoundEffect(const QString& path);

    ScreenHost& host_;
    AppState& state_;
    std::unique_ptr<ModuleSession> session_;
    QPointer<QWidget> dataScreen_;
    QSoundEffect* sound_ = nullptr;
    bool closing_ = false;
    bool linkLostPending_ = false;
    int clicks_ = 0;
    bool deletePending_ = false;
};

// The open module menu of the main window, or null.
ModuleMenu* FindModuleMenu(ScreenHost& host);

// Offers the module menu (shown by CONNECT) to the host's registry.
void InstallModuleMenu(ScreenHost& host);

// The no-data watchdog's sweep, in this order: the recorder's STOP, the
// stream-dependent windows closed (WindowRegistry::linkLossOrder), the main
// menus on, the connection dropped, the message "Communication Not Found",
// then the data screen of CurrentModule closed. A window that is not open is
// skipped.
void RunNoDataWatchdog(ScreenHost& host);

}  // namespace tw
