// The program: one running copy, the main window maximised, the start-up
// load, and the screens of every part wired to the main window.
#include <QApplication>

#include "common/AppState.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"
#include "common/ui/Prompter.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tw::NameApplication();

    // A second copy ends at once, without a window or a message.
    const auto lock = tw::AcquireSingleCopyLock();
    if (!lock) return 0;

    tw::AppState state;
    tw::WidgetPrompter prompter;
    tw::MainWindow window(state, prompter);
    // Log-out, shutdown and Ctrl+C end the program in order from before the
    // first start-up box to the exit.
    return tw::RunMainWindow(window);
}
