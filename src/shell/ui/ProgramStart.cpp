#include "shell/ui/ProgramStart.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "common/ui/ScreenPlacement.h"
#include "displays/ui/DisplayWindows.h"
#include "diag/ui/DiagWindows.h"
#include "link/ui/ModuleMenu.h"
#include "logs/ui/CsvWindows.h"
#include "params/ui/ParamsScreens.h"
#include "settings/ui/SettingsWindows.h"
#include "shell/QuitSignals.h"
#include "common/UserFiles.h"
#include "shell/ui/MainWindow.h"
#include "memtools/ui/MemtoolWindows.h"
#include "logs/ui/LogWindows.h"

namespace tw {

void NameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("tarnwell-consult"));
}

std::unique_ptr<QLockFile> AcquireSingleCopyLock() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QString path = runtime + QStringLiteral("/tarnwell-consult.lock");
    auto lock = std::make_unique<QLockFile>(path);
    // The lock reads a lock file it finds to see whether its owner still
    // runs, by a blocking open: a named pipe there would hold the start for
    // good. Whether another copy runs cannot be told from such a file; the
    // program runs unlocked.
    if (QFileInfo(path).exists() && !IsRegularUserFile(path, nullptr)) return lock;
    lock->setStaleLockTime(0);
    if (!lock->tryLock(0)) return nullptr;
    return lock;
}

void InstallScreens(MainWindow& window) {
    InstallModuleMenu(window);
    RegisterParamsScreens(window.windows());
    RegisterSettingsWindows(window.windows(), [&window] { window.setPriorityItemsVisible(true); });
    RegisterMemtoolWindows(window.windows());
    RegisterLogWindows(window.windows());
    RegisterDisplayWindows(window.windows());
    RegisterDiagWindows(window.windows());
    RegisterCsvWindows(window.windows());
}

void InstallQuitSignals(MainWindow& window) {
    auto* watcher = new QuitSignals(&window);
    QObject::connect(watcher, &QuitSignals::received, &window, [&window](int) { window.EndProgram(); });
    // Once the end has run its course (the readers stopped, the windows and
    // then the connection closed), from the event loop: exit() ends nested
    // loops too, and is not refused by a window that would not close.
    QObject::connect(
        &window, &MainWindow::ended, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    // Signals from before the window existed end it now, before it shows
    // anything (there is nothing to undo yet).
    watcher->takeWaiting();
}

void ShowMainWindowMaximised(MainWindow& window) {
    FrameFit::install(&window, false);
    window.showMaximized();
}

void StartMainWindow(MainWindow& window) {
    InstallScreens(window);
    QApplication::setQuitOnLastWindowClosed(false);
    ShowMainWindowMaximised(window);
    window.startUp();
}

int RunMainWindow(MainWindow& window) {
    QObject::connect(&window, &MainWindow::closed, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    InstallQuitSignals(window);
    // Ended by a signal from before the window existed: nothing shown.
    if (window.hasEnded()) return 0;
    StartMainWindow(window);
    // Ended during a start-up box: the box's loop took the exit, and an
    // event loop started now would never end.
    if (window.hasEnded()) return 0;
    return QCoreApplication::exec();
}

}  // namespace tw
