#pragma once
// The program's start, shared by main() and the start-up benchmark.
#include <memory>

#include "common/FileLock.h"

namespace tw {

class MainWindow;

// The first step of main(), before the application object exists: the quit
// signals are caught (CatchQuitSignals); a write past the file-size limit
// fails with "File too large" and is said as any failed write, where the
// signal the system sends for it would end the program (SIGXFSZ ignored);
// and Qt's own state files of the file and colour dialogs are never opened
// (KeepDialogStateOffDisk).
void PrepareProgramStart();

// The per-user and system state files of Qt's dialogs ("QtProject.conf" and
// its lock in the config folders, read and written by name, blocking) are
// never opened: the folder of every settings file Qt names by its default
// paths is set to one that cannot exist. So a file dialog starts from its
// defaults (its view, size and history) every time, not from what an
// earlier dialog of the session learnt, and the colour dialog's custom
// colours are not saved. Any other user of Qt's default settings paths
// would find and keep nothing as well (the program has none: its settings
// store opens its own file).
// Before the first dialog.
void KeepDialogStateOffDisk();

// Names the application so settings and data land in their folders.
void NameApplication();

// The single-copy lock ("tarnwell-consult.lock" in the runtime folder, a
// FileLock: a lock file left by a copy that has gone is taken); null when
// another copy holds it. A lock file that cannot be used (no regular file,
// a link to nothing, one that cannot be made) gives a lock not held: the
// program runs without the check, and says why on its error output.
std::unique_ptr<FileLock> AcquireSingleCopyLock();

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
