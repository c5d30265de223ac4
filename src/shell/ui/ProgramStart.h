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

// Wires every screen to the main window (InstallScreens), shows it maximised
// and runs the start-up load (which shows the connection screen).
void StartMainWindow(MainWindow& window);

}  // namespace tw
