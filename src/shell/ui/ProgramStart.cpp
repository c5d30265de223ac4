#include "shell/ui/ProgramStart.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <csignal>

#include "common/ui/ScreenPlacement.h"
#include "displays/ui/DisplayWindows.h"
#include "diag/ui/DiagWindows.h"
#include "link/ui/ModuleMenu.h"
#include "logs/ui/CsvWindows.h"
#include "params/ui/ParamsScreens.h"
#include "settings/ui/SettingsWindows.h"
#include "shell/QuitSignals.h"
#include "shell/ui/MainWindow.h"
#include "memtools/ui/MemtoolWindows.h"
#include "logs/ui/LogWindows.h"

namespace tw {

void KeepDialogStateOffDisk() {
    // Below a device node no name can ever be made or opened: every read
    // finds nothing and every write fails at once, without a lock taken.
    const QString nowhere = QStringLiteral("/dev/null/qt-state");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope})
            QSettings::setPath(format, scope, nowhere);
}

void PrepareProgramStart() {
    CatchQuitSignals();
    // A write that passes the file-size limit (ulimit -f) then fails with
    // EFBIG, as one on a full disk fails with ENOSPC, and each writer says
    // so; the signal's default would end the program with the file half
    // written and the rest of the session lost.
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGXFSZ, &ignore, nullptr);
    KeepDialogStateOffDisk();
}

void NameApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("tarnwell-consult"));
}

std::unique_ptr<FileLock> AcquireSingleCopyLock() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QString path = runtime + QStringLiteral("/tarnwell-consult.lock");
    auto lock = std::make_unique<FileLock>();
    QString why;
    switch (lock->tryLock(path, &why)) {
    case FileLock::Outcome::Held: return lock;
    case FileLock::Outcome::Busy: return nullptr;  // another copy holds it
    case FileLock::Outcome::Failed: break;
    }
    // Whether another copy runs cannot be told: the program runs unlocked.
    qWarning("The single-copy lock %s cannot be used: %s. The program runs without the single-copy check.",
             qPrintable(QDir::toNativeSeparators(path)), qPrintable(why));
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
