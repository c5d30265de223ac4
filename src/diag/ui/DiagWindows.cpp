#include "diag/ui/DiagWindows.h"

#include <QCloseEvent>
#include <QEvent>
#include <QPointer>

#include "common/AppState.h"
#include "common/ui/ScreenHost.h"
#include "common/ui/StaysOnView.h"
#include "common/ui/WindowRegistry.h"
#include "diag/ui/ActiveTestACWindow.h"
#include "diag/ui/ActiveTestWindow.h"
#include "diag/ui/BalanceTestWindow.h"
#include "diag/ui/CodeEditor.h"
#include "diag/ui/CodesScreen.h"
#include "link/ModuleSession.h"

namespace tw {

namespace {

// The end of the connection closes the window; a window marked to stay on
// view (the A/C active test while the no-data watchdog's box waits) only
// runs its closing steps then, and goes when it is closed.
void EndWithConnection(QWidget* window) {
    if (!window) return;
    auto* test = qobject_cast<ActiveTestFrameWindow*>(window);
    if (test && StaysOnView(test)) test->runClosingStepsNow();
    else window->close();
}

// The windows below send on the ports of the connection's session, which
// ends with the module menu: each closes (sending what its close sends
// while the port is still there) as soon as the menu starts to close. For a
// window on the stream port the session knows by then that its stream ends.
class CloseWithModuleMenu : public QObject {
public:
    CloseWithModuleMenu(QWidget* window, QWidget* menu, ModuleSession* ending)
        : QObject(window), window_(window), session_(ending) {
        if (menu) menu->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Close && window_) {
            if (session_) session_->MarkStreamEnding();
            EndWithConnection(window_);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QWidget> window_;
    QPointer<ModuleSession> session_;
};

void CloseWithConnection(ScreenHost& host, ModuleSession& session, QWidget* window, bool streamPort = false) {
    new CloseWithModuleMenu(window, host.windows().find(WindowKind::ModuleMenu), streamPort ? &session : nullptr);
    // The adaptor went away: the window closes (what its close sends goes
    // out if the stream port still takes bytes).
    QObject::connect(&session, &ModuleSession::linkLost, window, [window] { EndWithConnection(window); });
}

// A window that commands the ECU on the stream port closes before that port
// does, whatever closes it (the data screen stopping its stream, the
// connection ending, the no-data watchdog, the program ending): its close
// undoes what it left in force and sends its closing message while the port
// still takes bytes. Once the stream is ending that message ends with the
// stop byte and asks for no stream (ModuleSession::streamEnding).
void CloseWithStreamPort(ScreenHost& host, ModuleSession& session, QWidget* window) {
    CloseWithConnection(host, session, window, true);
    QObject::connect(&session, &ModuleSession::streamPortClosing, window, [window] { EndWithConnection(window); });
}

StreamEndingFn StreamEndingOf(ModuleSession& session) {
    return [s = QPointer<ModuleSession>(&session)] { return !s || s->streamEnding(); };
}

// The editor ignores its close box (File > Exit ends it); a close the
// program asks for (the no-data sweep) is an Exit.
class SweptCodeEditor : public CodeEditor {
public:
    using CodeEditor::CodeEditor;

protected:
    void closeEvent(QCloseEvent* event) override {
        CodeEditor::closeEvent(event);
        if (event->isAccepted() || event->spontaneous()) return;
        exitEditor();
        event->accept();
    }
};

}  // namespace

void RegisterDiagWindows(WindowRegistry& registry) {
    // SELF DIAGNOSTIC of the module menu (which has hidden itself and opened
    // the self-diagnosis port).
    registry.add(WindowKind::Codes, [](OpenContext& c) -> QWidget* {
        if (!c.session) return nullptr;
        ScreenHost* host = &c.host;
        AppState* state = &c.state;
        auto* screen =
            new CodesScreen(c.state, c.session->NissanComCodes, c.state.CurrentModule, c.host.prompter(),
                            c.host.clientArea());
        screen->attachTo(*c.session);
        host->MainMenusOff();
        // The screen has sent 30 and closed its port; the windows that go
        // with it (the code-database editor) close too.
        QObject::connect(screen, &CodesScreen::closed, screen, [host, state] {
            host->windows().closeWith(WindowKind::Codes);
            host->MainMenusOn();
            if (state->LinkUp) host->showModuleMenuAgain();
        });
        CloseWithConnection(c.host, *c.session, screen);
        return screen;
    });

    // The settings dialog's "...". The editor is modal: no other window
    // takes input while it is open. It is shown, not run in exec(), so the
    // no-data sweep can end it without an event loop of its own running.
    registry.add(WindowKind::AddCode, [](OpenContext& c) -> QWidget* {
        auto* editor = new SweptCodeEditor(c.state, c.host.prompter(), c.host.hostWidget());
        editor->setAttribute(Qt::WA_DeleteOnClose);
        editor->setWindowModality(Qt::ApplicationModal);
        return editor;
    });

    // ACTIVE TEST of the engine screen.
    registry.add(WindowKind::Active, [](OpenContext& c) -> QWidget* {
        if (!c.session) return nullptr;
        QWidget* w = ActiveTestWindow::Create(c.state, c.session->NissanComAuto, c.host.hostWidget(),
                                             StreamEndingOf(*c.session));
        CloseWithStreamPort(c.host, *c.session, w);
        return w;
    });

    // ACTIVE TEST of the A/C screen.
    registry.add(WindowKind::ActiveAC, [](OpenContext& c) -> QWidget* {
        if (!c.session) return nullptr;
        QWidget* w = ActiveTestACWindow::Create(c.state, c.session->NissanComAuto, c.host.hostWidget(),
                                               StreamEndingOf(*c.session));
        CloseWithStreamPort(c.host, *c.session, w);
        return w;
    });

    // BALANCE TEST of the engine screen: the window keeps the engine screen
    // hidden while it is open and shows it again when it closes.
    registry.add(WindowKind::BalanceTest, [](OpenContext& c) -> QWidget* {
        if (!c.session) return nullptr;
        QWidget* w = BalanceTestWindow::Create(c.state, c.session->NissanComAuto, c.host.prompter(),
                                               c.host.hostWidget(), c.from, StreamEndingOf(*c.session));
        CloseWithStreamPort(c.host, *c.session, w);
        return w;
    });
}

}  // namespace tw
