#pragma once
// frmMain: the main window. Child screens (connection screen, module menu,
// data screens) live in its client area; the status bar carries the
// connection panels.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>

#include "common/AppState.h"
#include "common/ui/ScreenHost.h"
#include "common/ui/WindowRegistry.h"
#include "shell/ConnectionLog.h"
#include "shell/StartupSettings.h"

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;

class QWindow;

namespace tw {

class ConnectionScreen;
class Prompter;

class MainWindow : public QMainWindow, public ScreenHost {
    Q_OBJECT
public:
    MainWindow(AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() override { return state_; }
    Prompter& prompter() override { return prompter_; }

    // Client area that child screens take (their width and height, centred).
    QWidget* clientArea() const override;
    // Shows a child screen in the client area (reparents it); the screen
    // stays until it closes itself (deleteLater) or is hidden.
    void showChild(QWidget* screen) override;

    // Status bar panels 1..5 (1 "CONNECTED"/"DISCONNECTED", 2 picture index,
    // 3 "COM PORT:  n", 4 "REFRESH DELAY:  n", 5 monitoring text).
    void setPanelText(int panel, const QString& text) override;
    QString panelText(int panel) const;
    void setPanelPicture(int panel, int picture) override;
    int panelPicture(int panel) const;

    // Main menus (File, Help, Option, Vehicle, View) on/off; Tools follow
    // the connection screen.
    void MainMenusOff() override;
    void MainMenusOn() override;

    // --- start-up and close ---

    // The start-up load: settings with defaults and repairs, desktop check
    // (`desktop` gives the primary display size; empty = the real screen),
    // the messages of the load, the style check marks, then the connection
    // screen. Ends where it is once the program ends during one of its
    // messages (a quit signal while the box is open).
    void startUp(const DesktopSizeSource& desktop = {});
    // The connection log shared by the connection screen, detection, scan and
    // the close of this window.
    ConnectionLog& connectionLog() override { return log_; }

    // --- windows ---

    // The one registry of window kinds and open windows (ScreenHost).
    WindowRegistry& windows() override { return windows_; }
    QWidget* hostWidget() override { return this; }
    void setToolsMenuEnabled(bool on) override;
    void enterConnectedState() override;
    void enterDisconnectedState() override;
    void stopMonitoring() override;
    void returnToConnectionScreen(std::optional<EcuKind> module) override { showConnectionScreen(module); }
    void showModuleMenuAgain() override;
    void closeModuleMenu() override;
    void handOverToTool(WindowKind tool) override { HandOverToTool(tool); }
    void closeHost() override { close(); }
    // Hidden (skin mode) and shown again as it was hidden: maximised again
    // when it was, whatever the window manager made of it meanwhile.
    void setHostVisible(bool visible) override;

    // What the window manager makes of the maximise request: whether it
    // leaves the window un-maximised now, and the request itself (by
    // default the X server's, WmHints.h; tests give their own).
    struct MaximiseProbe {
        std::function<bool(const QWindow*)> leavesUnmaximised;
        std::function<bool(const QWindow*)> ask;
    };
    void setMaximiseProbe(MaximiseProbe probe) { maximiseProbe_ = std::move(probe); }
    // Whether the main window is asking the window manager again and again
    // to maximise it.
    bool askingMaximised() const;

    // The connection screen frmStartUp: created afresh when not open (its
    // load runs), then the ECU option of `module` is selected as a user's
    // choice would (ENGINE, TRANS, HICAS, AC, ENGINE2; the airbag kind or no
    // kind selects nothing).
    ConnectionScreen* showConnectionScreen(std::optional<EcuKind> module = std::nullopt);
    ConnectionScreen* connectionScreen() const;

    // The module menu of the connection (made by its factory).
    QWidget* showModuleMenu();
    // The open module menu (null once it has closed).
    QWidget* moduleMenu() const;
    // Set by the module menu while it exists: closes those of its ports that
    // are open (ROM, stream, self-diagnosis, in this order).
    void setModulePortsCloser(std::function<void()> closer) override { closeModulePorts_ = std::move(closer); }
    void closeModulePorts();

    // Menu items by their names (mnuFile, mnuVehicleConnect, ...); a top
    // menu's name gives its menu action.
    QAction* action(const QString& name) const;

    // --- menu commands ---

    // View > Rom Log... (F2): the ROM window; at the module menu it is the
    // connection's (ModuleMenu::openRomLog). One at most: with one open it
    // is only brought forward.
    void openRomLog();
    // View > Engine Log ("ENGINE") / Transmission Log ("TRANS").
    void ViewLog(EcuKind kind);
    // View > Windows XP User: Classic Style View (false) / XP Style View (true).
    void SwitchStyle(bool on);
    // View > Status Bar.
    void ToggleStatusBar();
    // Option > Set Priority High (true) / Normal (false).
    void SetPriority(bool high);
    // Separator and the two priority items (made visible by the
    // initialisation-byte editor).
    void setPriorityItemsVisible(bool visible);
    // Tools: close the connection screen's port, disable CONNECT, open the
    // tool modally (the tool reopens the port when it closes).
    void HandOverToTool(WindowKind tool);
    // Help > About.
    QWidget* showAbout();

    // The program ends from outside (log-out, shutdown, Ctrl+C: QuitSignals):
    // the steps that end a connection, in this order: the recording stopped
    // and its files closed, every reader on a port stopped (the ROM read
    // after its exchange under way, then 30; the probing tools at their
    // next cancel point), the windows that command the ECU undoing what they
    // left in force and the stop byte 30 on a running stream (no stream
    // request follows: the link is down from here), then the window closes
    // as File > Exit closes it, even while connected: the windows close
    // before the module menu, whose session closes the connection's ports.
    // The readers are waited for without blocking and without a loop of its
    // own (bounded: a dead port holds no exit); ended() follows once all is
    // done. Runs once; the caller ends the event loop on ended().
    void EndProgram();
    bool ending() const { return ending_; }
    // EndProgram has run to its end (ended() was raised).
    bool hasEnded() const { return ended_; }

    // How long the end waits for the readers on a port before it stops them
    // at once, and how often it asks them.
    static constexpr int kReaderStopBoundMs = 6000;
    static constexpr int kReaderPollMs = 10;

signals:
    // The window closed for good (the program ends).
    void closed();
    // EndProgram has run to its end (raised again by a later EndProgram).
    void ended();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    void buildStatusBar();
    void updateCommandStates();
    void centreChild(QWidget* child);
    void updateClock();
    void closeScreensInOrder();
    void bringBackMaximised();
    void bringBackOnceLetGo();
    void askMaximisedUntilShown();
    // Asks the readers on a port to stop and runs `then` once all are idle
    // (at once when they are), from the event loop.
    void afterReadersStopped(std::function<void()> then);

    AppState& state_;
    Prompter& prompter_;
    ConnectionLog log_;
    QWidget* client_ = nullptr;
    QHash<QString, QAction*> actions_;
    std::array<QLabel*, 6> panels_{};  // 1, 3, 4, 5 texts (index = panel)
    QLabel* picturePanel_ = nullptr;
    int picture_ = 0;
    QLabel* clockPanel_ = nullptr;
    QLabel* capsPanel_ = nullptr;
    QLabel* numPanel_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    WindowRegistry windows_{*this};
    std::function<void()> closeModulePorts_;
    QList<QPointer<QWidget>> children_;
    bool closing_ = false;
    bool hiddenMaximised_ = false;  // maximised when setHostVisible hid it
    bool ending_ = false;
    bool ended_ = false;
    bool closeWaiting_ = false;  // a close waits for the readers to stop
    QTimer* maximisedWatch_ = nullptr;  // asks again until the window manager maximises it
    int maximiseAsksLeft_ = 0;          // before the watch gives up until the next state change
    QRect maximiseAskedAt_;             // where the window was at the last request
    MaximiseProbe maximiseProbe_;
};

}  // namespace tw
