#pragma once
// The connected and disconnected states of the main window: LinkUp, the
// status bar panels, the Vehicle and Tools menus, the module menu, and
// threshold monitoring off.
namespace tw {

class AppState;
class MainWindow;

// After CONNECT: panels "CONNECTED", port and refresh delay, LinkUp on; the
// connection screen's port closed and the screen closed; the module menu
// shown.
void EnterConnectedState(AppState& state, MainWindow& window);

// Every way out of a connection: LinkUp off, "DISCONNECTED", the module
// menu's ports closed, monitoring off, the module menu closed. Safe to run
// again from inside itself (the module menu's close runs it once more).
void EnterDisconnectedState(AppState& state, MainWindow& window);

// Threshold monitoring off: "MONITORING OFF", every channel cleared.
void StopMonitoring(AppState& state, MainWindow& window);

// File, Help, Option, Vehicle and View off / on (Tools untouched).
void MainMenusOff(MainWindow& window);
void MainMenusOn(MainWindow& window);

}  // namespace tw
