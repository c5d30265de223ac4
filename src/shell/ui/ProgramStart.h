#pragma once
// The program's start, shared by main() and the start-up benchmark.
#include <QLockFile>
#include <memory>

namespace tw {

class MainWindow;

// The first step of main(), before the application object exists: the quit
// signals are caught (CatchQuitSignals); a write past the file-size limit
// fails with "File too large" and is said as any failed write, where the
// signal the system sends for it would end the program (SIGXFSZ ignored);
// and Qt's own state of the file and colour dialogs is kept in memory, off
// the disk (KeepDialogStateOffDisk).
void PrepareProgramStart();

// The per-user and system state files of Qt's dialogs ("QtProject.conf" and
// its lock in the config folders, read and written by name, blocking) are
// never opened: their folder is set to one that cannot exist, so the
// dialogs start from their defaults and keep what they learn for the
// session. The program's own settings store names its file itself and is
// not touched. Before the first dialog.
void KeepDialogStateOffDisk();

// Names the application so settings and data land in their folders.
void NameApplication();

// The single-copy lock in the runtime folder; null when another copy runs.
// A lock file that cannot be used (no regular file, or one that cannot be
// made or written) gives a lock not held: the program runs without the
// check, and says so on its error output.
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
