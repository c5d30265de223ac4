#pragma once
// frmMain: the main window. Child screens (connection screen, module menu,
// data screens) live in its client area; the status bar carries the
// connection panels.
#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

#include "common/AppState.h"
#include "shell/ConnectionLog.h"
#include "shell/StartupSettings.h"

class QAction;
class QLabel;
class QMenu;
class QStackedWidget;
class QTimer;

namespace tw {

class ConnectionScreen;
class Prompter;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~MainWindow() override;

    AppState& state() { return state_; }
    Prompter& prompter() { return prompter_; }

    // Client area that child screens take (their width and height, centred).
    QWidget* clientArea() const;
    // Shows a child screen in the client area (reparents it); the screen
    // stays until it closes itself (deleteLater) or is hidden.
    void showChild(QWidget* screen);

    // Status bar panels 1..5 (1 "CONNECTED"/"DISCONNECTED", 2 picture index,
    // 3 "COM PORT:  n", 4 "REFRESH DELAY:  n", 5 monitoring text).
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    void setPanelPicture(int panel, int picture);
    int panelPicture(int panel) const;

    // Main menus (File, Help, Option, Vehicle, View) on/off; Tools follow
    // the connection screen.
    void MainMenusOff();
    void MainMenusOn();

    // --- start-up and close ---

    // The start-up load: settings with defaults and repairs, desktop check
    // (`desktop` gives the primary display size; empty = the real screen),
    // the messages of the load, the style check marks, then the connection
    // screen.
    void startUp(const DesktopSizeSource& desktop = {});
    // The connection log shared by the connection screen, detection, scan and
    // the close of this window.
    ConnectionLog& connectionLog() { return log_; }

    // --- screens of other parts ---

    // Screens that later parts provide. A menu command or button whose screen
    // has no factory stays disabled.
    enum class Screen {
        ModuleMenu,      // frmMenu, child screen
        EngineData,      // frmEngine, child screen
        TransData,       // frmTrans, child screen
        LogPlayer,       // frmLogPlay, separate window
        RomScreen,       // frmRom, child screen
        SettingsDialog,  // frmSetting, modal
        InitEditor,      // frmInitialize, modal
        EcuFinder,       // frmECUFinder2, modal
        RegisterFinder,  // frmRegFinder2, modal
        MemoryScan,      // frmMemoryScan, modal
        MemoryViewer,    // frmMemViewer, modal
        FileCompare,     // FileCompare, modal
    };
    using ScreenFactory = std::function<QWidget*(MainWindow&)>;
    void setScreenFactory(Screen screen, ScreenFactory factory);
    bool hasScreenFactory(Screen screen) const;
    void setModuleMenuFactory(ScreenFactory factory) { setScreenFactory(Screen::ModuleMenu, std::move(factory)); }
    // Creates the screen and shows it: child screens in the client area,
    // windows not modal, dialogs modal (returns after they close, then null).
    QWidget* openScreen(Screen screen);

    // The connection screen frmStartUp: created afresh when not open (its
    // load runs), then the ECU option of `module` is selected as a user's
    // choice would (ENGINE, TRANS, HICAS, AC, ENGINE2; the airbag kind or no
    // kind selects nothing).
    ConnectionScreen* showConnectionScreen(std::optional<EcuKind> module = std::nullopt);
    ConnectionScreen* connectionScreen() const;

    // The module menu of the connection (made by its factory).
    QWidget* showModuleMenu();
    QWidget* moduleMenu() const { return moduleMenu_; }
    // Set by the module menu while it exists: closes those of its ports that
    // are open (ROM, stream, self-diagnosis, in this order).
    void setModulePortsCloser(std::function<void()> closer) { closeModulePorts_ = std::move(closer); }
    void closeModulePorts();

    // Menu items by their names (mnuFile, mnuVehicleConnect, ...); a top
    // menu's name gives its menu action.
    QAction* action(const QString& name) const;

    // --- menu commands ---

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
    void HandOverToTool(Screen tool);
    // Help > About.
    QWidget* showAbout();

signals:
    // The window closed for good (the program ends).
    void closed();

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
    std::map<Screen, ScreenFactory> factories_;
    QPointer<QWidget> connectionScreen_;  // a ConnectionScreen
    QPointer<QWidget> moduleMenu_;
    std::function<void()> closeModulePorts_;
    QList<QPointer<QWidget>> children_;
    bool closing_ = false;
};

}  // namespace tw
