#pragma once
// A main window over a sandboxed store as on a machine with no adaptor: the
// display warning is off and every COM port maps to a path that does not
// exist. Nothing is installed or shown; each suite does what it needs.
#include <memory>

#include "TestSupport.h"
#include "common/ui/Prompter.h"
#include "shell/ui/MainWindow.h"

namespace twtest {

struct MainWindowRig {
    Sandbox sb;
    tw::RecordingPrompter prompter;
    std::unique_ptr<tw::MainWindow> win;

    MainWindowRig() {
        sb.state->settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("Display Warning"),
                                          QStringLiteral("False"));
        for (int n = 1; n <= 6; ++n)
            sb.state->settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM%1").arg(n),
                                              sb.dir.filePath(QStringLiteral("none%1").arg(n)));
        win = std::make_unique<tw::MainWindow>(*sb.state, prompter);
    }
    tw::AppState& state() { return *sb.state; }
};

}  // namespace twtest
