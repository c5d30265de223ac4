/*
 * Moves the main window between its connected and disconnected states through AppState's LinkUp,
 * the Vehicle and Tools menu actions and the numbered status bar panels (1 link text, 2 picture, 3
 * port, 4 refresh delay, 5 monitoring). Disconnecting also closes the module ports and the module
 * menu, and clears every threshold monitoring channel. The two menu functions only forward to
 * MainWindow.
 */
#include "shell/ui/ConnectionStates.h"

#include <QAction>
#include <QThread>

#include "common/AppState.h"
#include "link/ui/ConnectionScreen.h"
#include "params/ValueSet.h"
#include "shell/ui/MainWindow.h"

namespace tw {

namespace {
// The action is looked up by object name; a name with no action is skipped.
void SetActionEnabled(MainWindow& w, const char* name, bool on) {
    if (QAction* a = w.action(QString::fromLatin1(name))) a->setEnabled(on);
}
}  // namespace

void EnterConnectedState(AppState& state, MainWindow& window) {
    window.setToolsMenuEnabled(false);
    SetActionEnabled(window, "mnuVehicleConnect", false);
    SetActionEnabled(window, "mnuVehicleDisconnect", true);
    window.setPanelText(1, QStringLiteral("CONNECTED"));
    window.setPanelPicture(2, PicStreamed);
    window.setPanelText(3, QStringLiteral("COM PORT:  ") + state.Settings.ComPortText);
    window.setPanelText(4, QStringLiteral("REFRESH DELAY:  ") + QString::number(state.Settings.RefreshDelayMs));
    state.LinkUp = true;
    if (ConnectionScreen* screen = window.connectionScreen()) {
        screen->closePort();
        screen->close();
    }
    QThread::msleep(30);
    window.showModuleMenu();
}

void EnterDisconnectedState(AppState& state, MainWindow& window) {
    // LinkUp is cleared before the ports and the module menu close, so anything those closes run
    // already sees the link down.
    state.LinkUp = false;
    window.setToolsMenuEnabled(false);
    window.setPanelText(1, QStringLiteral("DISCONNECTED"));
    window.setPanelPicture(2, PicNotUsed);
    SetActionEnabled(window, "mnuVehicleDisconnect", false);
    SetActionEnabled(window, "mnuVehicleConnect", true);
    window.closeModulePorts();
    StopMonitoring(state, window);
    if (QWidget* menu = window.moduleMenu()) menu->close();
}

void StopMonitoring(AppState& state, MainWindow& window) {
    state.Monitor.MonitorOn = false;
    window.setPanelText(5, QStringLiteral("MONITORING OFF"));
    // Each channel ends with Selected false, Mode 0, Threshold "0" and Alarm false, whatever it
    // held before.
    for (MonitorChannel& c : state.Monitor.Channels) {
        c.Selected = false;
        c.Mode = 0;
    }
    for (MonitorChannel& c : state.Monitor.Channels) c.Threshold = QStringLiteral("0");
    for (MonitorChannel& c : state.Monitor.Channels) c.Alarm = false;
}

void MainMenusOff(MainWindow& window) { window.MainMenusOff(); }
void MainMenusOn(MainWindow& window) { window.MainMenusOn(); }

}  // namespace tw
