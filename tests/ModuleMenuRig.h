#pragma once
// A connected program without the connection screen: a main window, the
// module menu of EnterConnectedState and, when asked, the ECU simulator on a
// pty in fast mode mapped to COM1. Boxes are answered by a recording
// prompter, or shown for real (each in its own event loop) when asked.
#include <QDir>
#include <QImage>
#include <QTest>
#include <memory>

#include "ConsultSim.h"
#include "Screenshot.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "link/ui/ModuleMenu.h"
#include "params/ui/DataScreen.h"
#include "params/ui/EngineScreen.h"
#include "shell/ui/ConnectionStates.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"
#include "common/ui/Prompter.h"

namespace twtest {

struct MenuRig {
    Sandbox box;
    tw::RecordingPrompter prompter;
    tw::WidgetPrompter realPrompter;
    consultsim::ConsultSim sim;
    std::unique_ptr<tw::MainWindow> main;

    tw::AppState& st() { return *box.state; }

    enum class Boxes { Recorded, Real };

    explicit MenuRig(const QString& module = QStringLiteral("ENGINE"), Boxes boxes = Boxes::Recorded) {
        tw::AppState& s = st();
        if (const auto kind = Kind(module)) s.CurrentModule = *kind;
        UseSimLinkSettings(s, 1);
        if (boxes == Boxes::Real) main = std::make_unique<tw::MainWindow>(s, realPrompter);
        else main = std::make_unique<tw::MainWindow>(s, prompter);
        main->resize(1024, 768);
        main->move(0, 0);  // a stated position: no window manager asks the user where it goes
        main->show();
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main.get())) qWarning("main window not active");
        tw::InstallModuleMenu(*main);
        // The engine screen, as the program offers it.
        main->windows().add(tw::WindowKind::EngineData, [](tw::OpenContext& c) -> QWidget* {
            auto* screen = new tw::EngineScreen(c.host, c.session);
            screen->load();
            return screen;
        });
    }

    ~MenuRig() {
        // Screens close with the window; the simulator stops after them.
        main.reset();
        sim.stop();
    }

    // The simulator on COM1 (fast mode), with the registers of `kind` valid
    // and selected as a scan would leave them, and that ECU awake.
    bool startSim(consultsim::EcuKind kind = consultsim::EcuKind::Engine) {
        sim.setFastMode(true);
        QString error;
        if (!sim.start(&error)) {
            qWarning("simulator: %s", qPrintable(error));
            return false;
        }
        st().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.portPath());
        for (int r = 0; r < tw::kRegisterCount; ++r) {
            st().Registers.RegisterValid[std::size_t(r)] = false;
            st().Registers.RegisterSelected[std::size_t(r)] = false;
        }
        for (int r : sim.supportedRegisters(kind)) {
            if (r < 0 || r >= tw::kRegisterCount) continue;
            st().Registers.RegisterValid[std::size_t(r)] = true;
            st().Registers.RegisterSelected[std::size_t(r)] = true;
        }
        return wake(kind);
    }

    // A wake that found no answer (the port said it broke, on a busy
    // machine) is tried once more on a port opened anew, with a warning.
    bool wake(consultsim::EcuKind kind) {
        const quint8 third = kind == consultsim::EcuKind::Engine ? 0xEF
                           : kind == consultsim::EcuKind::Trans  ? 0xEA
                           : kind == consultsim::EcuKind::Hicas  ? 0xE4
                           : kind == consultsim::EcuKind::AC     ? 0xDF
                                                                 : 0xDC;
        bool ok = false;
        for (int attempt = 1; attempt <= 2 && !ok; ++attempt) {
            tw::SerialLink port([this](int n) { return st().devicePathForPort(n); });
            port.setCommPort(1);
            if (!port.open()) {
                qWarning("wake %d: the port did not open", attempt);
                continue;
            }
            ok = WakeEcu(port, third);
            if (!ok)
                qWarning("wake %d: no answer (port open %d, broken %d, the simulator took %s)", attempt,
                         int(port.PortOpen()), int(port.Broken()), sim.received().toHex(' ').constData());
            port.close();
        }
        sim.clearReceived();
        return ok;
    }

    // CONNECT's hand-over: connected state and the module menu shown. The
    // menu's alarm plays no sound (a test that listens sets its own).
    tw::ModuleMenu* connect() {
        tw::EnterConnectedState(st(), *main);
        tw::ModuleMenu* menu = tw::FindModuleMenu(*main);
        if (menu) menu->playAlarmSound = [](const QString&) {};
        return menu;
    }

    // The program's screens, the simulator started, CONNECT's hand-over, and
    // the module menu on view: the menu, or null when one of them failed.
    tw::ModuleMenu* connectWithScreens() {
        tw::InstallScreens(*main);
        if (!startSim()) return nullptr;
        tw::ModuleMenu* menu = connect();
        if (!menu || !QTest::qWaitFor([menu] { return menu->isVisible(); }, kPatientMs)) return nullptr;
        return menu;
    }

    // The data screen the module menu opened (null when none).
    template <class T = tw::DataScreen>
    static T* dataScreenOf(tw::ModuleMenu* menu) {
        return menu ? qobject_cast<T*>(menu->dataScreen()) : nullptr;
    }

    int stopBytes() const { return int(sim.received().count(char(0x30))); }

    // Silences the simulator and waits until the program has taken every
    // frame still on the line (a moment passes without one), so no late
    // frame restarts the no-data watchdog after this.
    bool silenceAndDrain(tw::ModuleSession& session) {
        sim.setSilent(true);
        if (!sim.waitForQuiet(kPatientMs)) return false;
        int frames = 0;
        const auto counting =
            QObject::connect(&session, &tw::ModuleSession::frameDecoded, &session, [&frames] { ++frames; });
        for (int last = -1; last != frames;) {
            last = frames;
            QTest::qWait(100);
        }
        QObject::disconnect(counting);
        return true;
    }

    // The ECU falls silent and the no-data watchdog is to end the
    // connection: until now the quiet time-out kept it from firing however
    // long a pause between frames took on a busy machine; from here it
    // counts `ms` (restarted, or when held, once it runs again).
    void silenceForWatchdog(tw::ModuleSession& session, int ms = 500) {
        sim.setSilent(true);
        session.TimeOutEngine.setInterval(ms);
    }

    // Saves a picture of the main window when TW_SCREENSHOT_DIR names a folder.
    void screenshot(const QString& name) { Shot(main.get(), name); }
};

}  // namespace twtest
