#pragma once
// What a screen may ask of the main window. Screens include this interface,
// never the main window itself; the main window implements it.
#include <QString>
#include <functional>
#include <optional>

#include "common/EcuKind.h"

class QWidget;

namespace tw {

class AppState;
class ConnectionLog;
class Prompter;
class WindowRegistry;
enum class WindowKind : int;

class ScreenHost {
public:
    virtual ~ScreenHost() = default;

    virtual AppState& state() = 0;
    virtual Prompter& prompter() = 0;
    // The one registry of window kinds and open windows.
    virtual WindowRegistry& windows() = 0;
    // The main window as a widget: parent of message boxes and dialogs.
    virtual QWidget* hostWidget() = 0;
    // The client area that child screens take.
    virtual QWidget* clientArea() const = 0;
    // Shows a child screen in the client area, centred.
    virtual void showChild(QWidget* screen) = 0;
    // The connection log shared by the connection screen and the main window.
    virtual ConnectionLog& connectionLog() = 0;

    // Status bar panels 1, 3, 4, 5 (texts) and 2 (picture index).
    virtual void setPanelText(int panel, const QString& text) = 0;
    virtual void setPanelPicture(int panel, int picture) = 0;
    // File, Help, Option, Vehicle and View off / on.
    virtual void MainMenusOff() = 0;
    virtual void MainMenusOn() = 0;
    // The Tools menu (only while the connection screen is open).
    virtual void setToolsMenuEnabled(bool on) = 0;

    // The connection states: connected (after CONNECT) and every way out of a
    // connection (closes the module menu), threshold monitoring off.
    virtual void enterConnectedState() = 0;
    virtual void enterDisconnectedState() = 0;
    virtual void stopMonitoring() = 0;
    // The connection screen, loaded afresh when not open, with the ECU option
    // of `module` selected as a user's click would.
    virtual void returnToConnectionScreen(std::optional<EcuKind> module) = 0;
    // The module menu shown again (a screen it hid closed while the link is
    // up) or closed (the link went down).
    virtual void showModuleMenuAgain() = 0;
    virtual void closeModuleMenu() = 0;
    // Set by the module menu while it exists: closes its open ports.
    virtual void setModulePortsCloser(std::function<void()> closer) = 0;

    // A tool of the connection screen: its port handed over while the tool
    // is open (window kinds with a port hand-over).
    virtual void handOverToTool(WindowKind tool) = 0;
    // The main window itself: closed (the program ends unless refused),
    // hidden (skin mode) or shown again.
    virtual void closeHost() = 0;
    virtual void setHostVisible(bool visible) = 0;
};

}  // namespace tw
