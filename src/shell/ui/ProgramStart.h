#pragma once
// The program's start, shared by main() and the start-up benchmark.
#include <QLockFile>
#include <memory>

namespace tw {

class MainWindow;

// Names the application so settings and data land in their folders.
void NameApplication();

// The single-copy lock in the runtime folder; null when another copy runs.
std::unique_ptr<QLockFile> AcquireSingleCopyLock();

// Offers every window of the program to the main window's registry.
void InstallScreens(MainWindow& window);

// Shows the main window maximised, placed by its frame over the screen also
// where no window manager maximises it (FrameFit).
void ShowMainWindowMaximised(MainWindow& window);

// Wires every screen to the main window (InstallScreens), shows it maximised
// and runs the start-up load (which shows the connection screen).
void StartMainWindow(MainWindow& window);

// SIGTERM, SIGHUP and SIGINT end the program through the main window's
// EndProgram; once it has finished (MainWindow::ended) the event loop ends
// (every running loop returns), even where File > Exit would refuse. Lasts
// as long as the window; after it, to the exit, they are ignored. Takes the
// handlers CatchQuitSignals installed; a signal that came before (while the
// application and the window were being built) runs EndProgram at once.
void InstallQuitSignals(MainWindow& window);

// The program in `window` from its start to its end: the quit signals taken
// first (one that came before the window existed ends the program with
// nothing shown; one while a start-up box is open ends it in order), then
// StartMainWindow and the event loop until the window has closed or the
// program has ended. The exit status.
int RunMainWindow(MainWindow& window);

}  // namespace tw
