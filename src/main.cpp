// The program: one running copy, the main window maximised, the start-up
// load, and the screens of every part wired to the main window.
#include <QApplication>

#include "common/AppState.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"
#include "common/ui/Prompter.h"

int main(int argc, char** argv) {
    // Log-out, shutdown and Ctrl+C end the program in order from its first
    // step to the exit: one that comes while the application and the main
    // window are being built waits for RunMainWindow, which ends the program
    // before it shows anything. A file-size limit fails a write instead of
    // ending the program, and Qt's dialogs keep no state files.
    tw::PrepareProgramStart();
    QApplication app(argc, argv);
    tw::NameApplication();

    // A second copy ends at once, without a window or a message.
    const auto lock = tw::AcquireSingleCopyLock();
    if (!lock) return 0;

    tw::AppState state;
    tw::WidgetPrompter prompter;
    tw::MainWindow window(state, prompter);
    return tw::RunMainWindow(window);
}
