// The program: one running copy, the main window maximised, the start-up
// load, and the screens of every part wired to the main window.
#include <QApplication>
#include <QDir>
#include <QLockFile>
#include <QScreen>
#include <QStandardPaths>

#include "common/AppState.h"
#include "link/ui/ModuleMenu.h"
#include "params/ui/ParamsScreens.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Prompter.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarnwell-consult"));
    QGuiApplication::setApplicationDisplayName(QStringLiteral("OBD TARN WELL (NISSAN)"));

    // A second copy ends at once, without a window or a message.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    QLockFile lock(runtime + QStringLiteral("/tarnwell-consult.lock"));
    lock.setStaleLockTime(0);
    if (!lock.tryLock(0)) return 0;

    tw::AppState state;
    tw::WidgetPrompter prompter;
    tw::MainWindow window(state, prompter);
    tw::InstallModuleMenu(window);
    tw::RegisterParamsScreens();
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&window, &tw::MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);

    if (const QScreen* screen = QGuiApplication::primaryScreen()) window.setGeometry(screen->availableGeometry());
    window.showMaximized();
    window.startUp();
    return app.exec();
}
