#include "logs/ui/LogWindows.h"

#include <QPointer>
#include <memory>

#include "common/ui/ScreenHost.h"
#include "common/ui/WindowRegistry.h"
#include "link/ModuleSession.h"
#include "logs/LogRecorder.h"
#include "logs/ui/LogPlayWindow.h"
#include "logs/ui/RecorderWindow.h"

namespace tw {

namespace {

// What the recorder's factory, its STOP and its close step share.
struct RecorderHub {
    std::unique_ptr<LogRecorder> recorder;  // made with the first recorder window
    // Set while a shutdown runs STOP: the window's STOP must not start the
    // no-data watchdog again (it has just expired, or the screen is going).
    bool stopping = false;
};

// A top-level controller window has no parent (the main window it disables
// would disable it too); it goes when the main window goes.
void DeleteWithHost(ScreenHost& host, QWidget* window) {
    QPointer<QWidget> guard(window);
    QObject::connect(host.hostWidget(), &QObject::destroyed, window, [guard] { delete guard.data(); });
}

// The STOP of a shutdown: through the window when it is open (STOP, then
// close), the recorder alone otherwise.
void StopRecorder(RecorderHub& hub, QWidget* open) {
    hub.stopping = true;
    if (auto* w = qobject_cast<RecorderWindow*>(open)) w->stopAndClose();
    else if (hub.recorder && hub.recorder->recording()) hub.recorder->stop();
    hub.stopping = false;
}

// The data screen of the current ECU kind, when open.
QWidget* CurrentDataScreen(OpenContext& c) {
    WindowKind kind;
    if (!WindowRegistry::dataScreenOf(c.state.CurrentModule, &kind)) return nullptr;
    return c.host.windows().find(kind);
}

}  // namespace

void RegisterLogWindows(WindowRegistry& registry) {
    auto hub = std::make_shared<RecorderHub>();

    registry.add(WindowKind::Recorder, [hub](OpenContext& c) -> QWidget* {
        const auto family = LogFamilyOf(c.state.CurrentModule);
        if (!family) return nullptr;
        if (!hub->recorder) hub->recorder = std::make_unique<LogRecorder>(c.state);
        LogRecorder& rec = *hub->recorder;
        QPointer<ModuleSession> session = c.session;
        if (session) {
            // The session hands over each frame's text while a recording runs.
            QObject::connect(session, &ModuleSession::sequenceLogFrame, &rec, &LogRecorder::recordFrameHex,
                             Qt::UniqueConnection);
            QObject::connect(session, &ModuleSession::randomLogFrame, &rec, &LogRecorder::recordFrameHex,
                             Qt::UniqueConnection);
        }
        RecorderHub* raw = hub.get();
        auto watchdog = [session, raw](bool on) {
            if (!session || raw->stopping) return;
            if (on) session->StartWatchdog();
            else session->SuspendWatchdog();
        };
        QWidget* screen = c.from ? c.from : CurrentDataScreen(c);
        auto* w = new RecorderWindow(c.state, c.host.prompter(), rec, *family, screen, c.host.hostWidget(),
                                     watchdog);
        w->setLinkCheck([session] {
            return session && session->NissanComAuto.PortOpen() && !session->NissanComAuto.Broken();
        });
        // The recorder lives at least as long as its window.
        QObject::connect(w, &QObject::destroyed, [hub] {});
        DeleteWithHost(c.host, w);
        return w;
    });
    // The no-data watchdog's STOP, window open or not.
    registry.setStopAction(WindowKind::Recorder, [hub](QWidget* open) { StopRecorder(*hub, open); });
    // The final close of the engine or A/T screen ends a recording of its
    // stream.
    for (WindowKind screen : {WindowKind::EngineData, WindowKind::TransData}) {
        registry.setCloseStep(screen, WindowKind::Recorder, [hub, &registry](AppState&) {
            StopRecorder(*hub, registry.find(WindowKind::Recorder));
        });
    }

    registry.add(WindowKind::LogPlayer, [](OpenContext& c) -> QWidget* {
        const auto family = LogFamilyOf(c.state.CurrentModule);
        if (!family) return nullptr;
        WindowRegistry* windows = &c.host.windows();
        auto closeDataScreens = [windows] {
            windows->close(WindowKind::EngineData);
            windows->close(WindowKind::TransData);
        };
        auto* w = new LogPlayWindow(c.state, c.host.prompter(), *family, CurrentDataScreen(c), c.host.hostWidget(),
                                    closeDataScreens);
        // The View menu's log items reach a screen whose stream may be
        // running: it stops while a log plays.
        QPointer<ModuleSession> session = c.session;
        w->setStreamHold([session](bool hold) {
            if (!session) return;
            if (hold) session->HoldStream();
            else session->ResumeStream();
        });
        DeleteWithHost(c.host, w);
        return w;
    });
}

}  // namespace tw
