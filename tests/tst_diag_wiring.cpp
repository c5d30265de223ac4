// The self-diagnosis screen, the active-test windows, the power-balance test
// and the code-database editor as the program opens them: from the module
// menu and the engine screen over the simulated ECU on a pty, and closed by
// the no-data watchdog when the ECU falls silent.
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "ModuleMenuRig.h"
#include "diag/ui/ActiveTestACWindow.h"
#include "diag/ui/ActiveTestWindow.h"
#include "diag/ui/BalanceTestWindow.h"
#include "diag/ui/CodeEditor.h"
#include "diag/ui/CodesScreen.h"
#include "diag/ui/DiagWindows.h"
#include "diag/ui/Wheel.h"
#include "link/ModuleSession.h"
#include "params/ui/ParamsScreens.h"

using namespace tw;
using SimKind = consultsim::EcuKind;

namespace {

QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

struct Rig : twtest::MenuRig {
    ModuleMenu* menu = nullptr;

    explicit Rig(const QString& module = QStringLiteral("ENGINE")) : MenuRig(module) {
        RegisterDiagWindows(main->windows());
    }

    bool menusOn() { return main->action(QStringLiteral("mnuFile"))->isEnabled(); }

    // The module menu of a connection to the simulated engine.
    bool connectEngine() {
        if (!startSim(SimKind::Engine)) return false;
        menu = connect();
        return menu != nullptr;
    }

    // SELF DIAGNOSTIC: the screen it opened (null when none).
    CodesScreen* openCodes() {
        menu->cmdCodes->click();
        return main->windows().find<CodesScreen>(WindowKind::Codes);
    }

    // DATA PARAMETERS with values arriving.
    EngineScreen* openEngineScreen() {
        menu->cmdEngine->click();
        auto* screen = dataScreenOf<EngineScreen>(menu);
        if (!screen) return nullptr;
        auto* rpm = screen->findChild<QLabel*>(QStringLiteral("lblRPMpos"));
        if (!rpm || !QTest::qWaitFor([rpm] { return rpm->text() != QLatin1String("N/A"); }, twtest::kPatientMs))
            return nullptr;
        return screen;
    }

    // Frames arrive again after `what`.
    bool streamResumes(const std::function<void()>& what) {
        QSignalSpy frames(&menu->session(), &ModuleSession::frameDecoded);
        what();
        frames.clear();
        return QTest::qWaitFor([&frames] { return frames.count() >= 2; }, twtest::kPatientMs);
    }

    // Clicks the engine screen's `button`: the window of `kind` it opened,
    // shown (null when the button is off or nothing showed).
    template <class W>
    W* launch(EngineScreen* screen, const char* button, WindowKind kind) {
        QPushButton* b = screen->launchButton(QString::fromLatin1(button));
        if (!b || !b->isEnabled()) return nullptr;
        b->click();
        W* w = main->windows().find<W>(kind);
        return w && w->isVisible() ? w : nullptr;
    }

    // Closes the self-diagnosis screen once the last request has arrived
    // whole (every request ends with 30): the close sends one 30, no more.
    void closeSendsOneStop(CodesScreen* screen) {
        QVERIFY(sim.waitForQuiet(twtest::kPatientMs));
        QTRY_VERIFY_WITH_TIMEOUT(sim.received().endsWith(char(0x30)), twtest::kPatientMs);
        sim.clearReceived();
        screen->close();
        QVERIFY(sim.waitForReceived(1, twtest::kPatientMs));
        QTest::qWait(50);
        QCOMPARE(sim.received(), Bytes("30"));
    }

    // The ECU falls silent: the no-data message, then `w`, the data screen
    // and the module menu close and the main window is usable again.
    void silenceClosesAll(const QPointer<QWidget>& w, const QPointer<QWidget>& screen) {
        QPointer<ModuleMenu> m = menu;
        QVERIFY(m);
        silenceForWatchdog(m->session());
        QTRY_COMPARE_WITH_TIMEOUT(prompter.messages.size(), 1, twtest::kPatientMs);
        QCOMPARE(prompter.messages.first().title, QStringLiteral("Communication Not Found"));
        QTRY_VERIFY_WITH_TIMEOUT(!w, twtest::kPatientMs);
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QTRY_VERIFY(!m);
        QVERIFY(TakesInput(main.get()));
    }
};

}  // namespace

class TestDiagWiring : public QObject {
    Q_OBJECT
private slots:
    void buttonsFollowTheRegistry() {
        twtest::MenuRig bare;
        for (WindowKind k : {WindowKind::Codes, WindowKind::AddCode, WindowKind::Active, WindowKind::ActiveAC,
                             WindowKind::BalanceTest})
            QVERIFY(!bare.main->windows().has(k));
        RegisterDiagWindows(bare.main->windows());
        for (WindowKind k : {WindowKind::Codes, WindowKind::AddCode, WindowKind::Active, WindowKind::ActiveAC,
                             WindowKind::BalanceTest})
            QVERIFY(bare.main->windows().has(k));
        ModuleMenu* menu = bare.connect();
        QVERIFY(menu);
        QVERIFY(menu->cmdCodes->isEnabled());
    }

    // SELF DIAGNOSTIC: the screen in the client area with the stored codes,
    // STORED CODES again, and the close that sends one stop byte and brings
    // the module menu back.
    void selfDiagnostic() {
        Rig rig;
        QVERIFY(rig.connectEngine());
        rig.sim.setStoredCodes(SimKind::Engine, Bytes("21053401"));
        rig.menu->cmdCodes->click();
        QPointer<CodesScreen> screen = rig.main->windows().find<CodesScreen>(WindowKind::Codes);
        QVERIFY(screen);
        QCOMPARE(screen->parentWidget(), rig.main->clientArea());
        QCOMPARE(screen->module(), EcuKind::Engine);
        QVERIFY(!rig.menu->isVisible());
        QVERIFY(!rig.menusOn());

        // the first showing asks for the stored codes
        QTRY_COMPARE_WITH_TIMEOUT(screen->cellText(1, 0), QStringLiteral("21"), twtest::kPatientMs);
        QCOMPARE(screen->cellText(2, 0) + "|" + screen->cellText(2, 1), QStringLiteral("34|01"));

        // STORED CODES
        rig.sim.setStoredCodes(SimKind::Engine, Bytes("1203"));
        screen->findChild<QPushButton*>(QStringLiteral("cmdRequestCodes"))->click();
        QTRY_COMPARE_WITH_TIMEOUT(screen->cellText(1, 0), QStringLiteral("12"), twtest::kPatientMs);
        QCOMPARE(screen->cellText(1, 1), QStringLiteral("03"));
        QCOMPARE(screen->cellText(2, 0), QString());

        // the close: 30 once, the port closed, the menu and main menus back
        rig.closeSendsOneStop(screen);
        if (QTest::currentTestFailed()) return;
        QVERIFY(!rig.menu->session().NissanComCodes.PortOpen());
        QTRY_VERIFY(!screen);
        QVERIFY(rig.menu->isVisible());
        QVERIFY(rig.menusOn());
        QVERIFY(rig.st().LinkUp);
    }

    // The other kinds with SELF DIAGNOSTIC: the screen of the connection's
    // kind, the stop byte at its close, the menu back.
    void selfDiagnosticKinds_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("simKind");
        QTest::addColumn<int>("kind");
        QTest::newRow("engine2") << "ENGINE2" << int(SimKind::Engine) << int(EcuKind::Engine2);
        QTest::newRow("airbag") << "AIRBAG" << int(SimKind::Airbag) << int(EcuKind::Airbag);
    }
    void selfDiagnosticKinds() {
        QFETCH(QString, module);
        QFETCH(int, simKind);
        QFETCH(int, kind);
        Rig rig(module);
        QVERIFY(rig.startSim(SimKind(simKind)));
        rig.menu = rig.connect();
        QVERIFY(rig.menu);
        QVERIFY(rig.menu->cmdCodes->isEnabled());
        rig.menu->cmdCodes->click();
        QPointer<CodesScreen> screen = rig.main->windows().find<CodesScreen>(WindowKind::Codes);
        QVERIFY(screen);
        QCOMPARE(int(screen->module()), kind);
        QVERIFY(!rig.menusOn());
        // the first showing asks for the stored codes
        QTRY_VERIFY_WITH_TIMEOUT(screen->pendingCommand() != 0, twtest::kPatientMs);
        rig.closeSendsOneStop(screen);
        if (QTest::currentTestFailed()) return;
        QTRY_VERIFY(!screen);
        QVERIFY(rig.menu->isVisible());
        QVERIFY(rig.menusOn());
    }

    // The connection ends while the screen is open: the screen goes first,
    // the module menu does not come back.
    void selfDiagnosticClosesWithTheConnection() {
        Rig rig;
        QVERIFY(rig.connectEngine());
        rig.menu->cmdCodes->click();
        QPointer<CodesScreen> screen = rig.main->windows().find<CodesScreen>(WindowKind::Codes);
        QVERIFY(screen);
        QPointer<ModuleMenu> menu = rig.menu;
        rig.main->enterDisconnectedState();
        QTRY_VERIFY(!screen);
        QTRY_VERIFY(!menu);
        QVERIFY(rig.menusOn());
    }

    // The adaptor goes while the screen is open: the user is told as a data
    // screen tells (the no-data watchdog's message), the connection ends and
    // the status bar says so; no module menu comes back to a dead adaptor.
    void selfDiagnosticAdaptorPulled() {
        Rig rig;
        QVERIFY(rig.connectEngine());
        QPointer<CodesScreen> screen = rig.openCodes();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(screen->pendingCommand() != 0, twtest::kPatientMs);
        QPointer<ModuleMenu> menu = rig.menu;
        QCOMPARE(rig.main->panelText(1), QStringLiteral("CONNECTED"));
        bool screenGoneAtMessage = false;
        rig.prompter.onMessage = [&](const Prompter::Message&) { screenGoneAtMessage = !screen || !screen->isVisible(); };
        rig.sim.vanish();
        // a request finds the port gone, if its hang-up was not seen before
        if (screen && screen->isVisible()) {
            QPushButton* stored = screen->findChild<QPushButton*>(QStringLiteral("cmdRequestCodes"));
            if (stored->isEnabled()) stored->click();
        }
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.messages.size(), 1, twtest::kPatientMs);
        QCOMPARE(rig.prompter.messages[0].title, QStringLiteral("Communication Not Found"));
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Critical);
        QVERIFY(screenGoneAtMessage);
        QTRY_VERIFY(!screen);
        QTRY_VERIFY(!menu);
        QVERIFY(!rig.st().LinkUp);
        QCOMPARE(rig.main->panelText(1), QStringLiteral("DISCONNECTED"));
        QVERIFY(rig.menusOn());
        QCOMPARE(rig.prompter.messages.size(), 1);
    }

    // Opened with the adaptor already gone (its port cannot be opened): the
    // screen shows, as SELF DIAGNOSTIC always shows it, but offers none of
    // its five requests.
    void selfDiagnosticWithoutAdaptor() {
        Rig rig;
        QVERIFY(rig.connectEngine());
        rig.sim.vanish();
        QPointer<CodesScreen> screen = rig.openCodes();
        QVERIFY(screen);
        QVERIFY(!rig.menu->session().NissanComCodes.PortOpen());
        // looked at before the event loop runs: once the hang-up of a port
        // the connection still holds is noticed (late on a busy machine),
        // the connection ends and the screen with it, as tested above
        QVERIFY(screen->isVisible());
        for (const char* n : {"cmdRequestCodes", "cmdCurrentCodes", "cmdClearCodes", "cmdSelfLearn", "cmdEcuNum"}) {
            QPushButton* b = screen->findChild<QPushButton*>(QString::fromLatin1(n));
            QVERIFY2(b && !b->isEnabled(), n);
        }
        screen->close();
        QTRY_VERIFY(!screen);
    }

    // The screen is activated again when the main window takes the focus
    // back from another window of the program: the stored codes are asked
    // for again. A modal box coming and going is no activation.
    void selfDiagnosticActivatedAgain() {
        Rig rig;
        QVERIFY(rig.connectEngine());
        rig.sim.setStoredCodes(SimKind::Engine, Bytes("2105"));
        QPointer<CodesScreen> screen = rig.openCodes();
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(screen->cellText(1, 0), QStringLiteral("21"), twtest::kPatientMs);
        screen->findChild<QPushButton*>(QStringLiteral("cmdCurrentCodes"))->click();
        QCOMPARE(screen->pendingCommand(), quint8(0x51));

        auto mainActiveAgain = [&rig] {
            rig.main->activateWindow();
            return QTest::qWaitForWindowActive(rig.main.get());
        };
        {
            QDialog box(rig.main.get());
            box.setModal(true);
            box.show();
            QVERIFY(QTest::qWaitForWindowActive(&box));
            box.hide();
        }
        QVERIFY(mainActiveAgain());
        QCOMPARE(screen->pendingCommand(), quint8(0x51));

        rig.sim.setStoredCodes(SimKind::Engine, Bytes("1203"));
        QWidget other;
        other.resize(200, 100);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(mainActiveAgain());
        QCOMPARE(screen->pendingCommand(), quint8(0xD1));
        QTRY_COMPARE_WITH_TIMEOUT(screen->cellText(1, 0), QStringLiteral("12"), twtest::kPatientMs);
        QCOMPARE(screen->cellText(1, 1), QStringLiteral("03"));
    }

    // The code-database editor is modal: the main window's menus (Vehicle >
    // Connect...) cannot be opened behind it; after File > Exit they can.
    void codeEditorIsModal() {
        Rig rig;
        QPointer<CodeEditor> editor = qobject_cast<CodeEditor*>(rig.main->windows().open(WindowKind::AddCode));
        QVERIFY(editor && editor->isVisible());
        auto vehicleMenuOpens = [&rig] {
            QMenuBar* bar = rig.main->menuBar();
            const QRect title = bar->actionGeometry(rig.main->action(QStringLiteral("mnuVehicle")));
            QTest::mouseClick(rig.main->windowHandle(), Qt::LeftButton, {},
                              bar->mapTo(rig.main.get(), title.center()));
            QWidget* popup = QApplication::activePopupWidget();
            if (popup) popup->close();
            return popup != nullptr;
        };
        QVERIFY(!vehicleMenuOpens());
        QCOMPARE(QApplication::activeModalWidget(), editor.data());
        editor->exitEditor();
        QTRY_VERIFY(!editor);
        QVERIFY(vehicleMenuOpens());
    }

    // The editor closes with the self-diagnosis screen, as File > Exit does.
    void codeEditorClosesWithTheSelfDiagnostic() {
        Rig rig;
        QVERIFY(rig.connectEngine());
        QPointer<CodesScreen> screen = rig.openCodes();
        QVERIFY(screen);
        QPointer<QWidget> editor = rig.main->windows().open(WindowKind::AddCode);
        QVERIFY(editor && editor->isVisible());
        screen->close();
        QTRY_VERIFY(!screen);
        QTRY_VERIFY(!editor);
        QVERIFY(rig.menu->isVisible());
        QVERIFY(rig.menusOn());
    }

    // ACTIVE TEST on the engine screen: the window, the main window disabled,
    // a command the ECU takes, the stream after it, and the close.
    void engineActiveTest() {
        Rig rig;
        QVERIFY(rig.connectEngine());
        QPointer<EngineScreen> screen = rig.openEngineScreen();
        QVERIFY(screen);
        QPointer<ActiveTestWindow> w = rig.launch<ActiveTestWindow>(screen, "cmdActive", WindowKind::Active);
        QVERIFY(w);
        QVERIFY(!TakesInput(rig.main.get()));

        QVERIFY(w->wheel(EngineAdjust::Coolant)->setValue(90));
        QVERIFY(rig.streamResumes([&] { w->startButton(EngineAdjust::Coolant)->click(); }));
        const QList<consultsim::ActiveTest> tests = rig.sim.activeTests();
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests.first().kind, SimKind::Engine);
        QCOMPARE(int(tests.first().id), 0x80);
        QCOMPARE(tests.first().value, QByteArray(1, char(90)));

        // the close: 30 and the engine stream request; values keep coming
        QVERIFY(rig.streamResumes([&] { w->close(); }));
        QTRY_VERIFY(!w);
        QVERIFY(TakesInput(rig.main.get()));
        QVERIFY(screen && screen->isVisible());
        QCOMPARE(rig.sim.activeTests().size(), 1);
    }

    // The power-balance button: the window over a hidden engine screen,
    // shown again when the window closes.
    void powerBalance() {
        Rig rig;
        QVERIFY(rig.connectEngine());
        QPointer<EngineScreen> screen = rig.openEngineScreen();
        QVERIFY(screen);
        QPointer<BalanceTestWindow> w =
            rig.launch<BalanceTestWindow>(screen, "cmdBalanceTest", WindowKind::BalanceTest);
        QVERIFY(w);
        QVERIFY(!screen->isVisible());
        QVERIFY(!TakesInput(rig.main.get()));
        w->close();
        QTRY_VERIFY(!w);
        QVERIFY(screen && screen->isVisible());
        QVERIFY(TakesInput(rig.main.get()));
    }

    // ACTIVE TEST on the A/C screen: a command the A/C ECU takes, the A/C
    // stream after it; the watchdog closes the window before the screen.
    void acActiveTest() {
        Rig rig(QStringLiteral("AC"));
        RegisterParamsScreens(rig.main->windows());
        QVERIFY(rig.startSim(SimKind::AC));
        rig.menu = rig.connect();
        QVERIFY(rig.menu);
        QSignalSpy frames(&rig.menu->session(), &ModuleSession::frameDecoded);
        rig.menu->cmdEngine->click();
        QPointer<DataScreen> screen = twtest::MenuRig::dataScreenOf(rig.menu);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(frames.count() >= 2, twtest::kPatientMs);
        auto* cmdActive = screen->findChild<QPushButton*>(QStringLiteral("cmdActive"));
        QVERIFY(cmdActive && cmdActive->isEnabled());
        cmdActive->click();
        QPointer<ActiveTestACWindow> w = rig.main->windows().find<ActiveTestACWindow>(WindowKind::ActiveAC);
        QVERIFY(w);
        QVERIFY(!TakesInput(rig.main.get()));

        QVERIFY(rig.streamResumes([&] { w->button(ACButton::ClutchOff)->click(); }));
        const QList<consultsim::ActiveTest> tests = rig.sim.activeTests();
        QCOMPARE(tests.size(), 1);
        QCOMPARE(tests.first().kind, SimKind::AC);
        QCOMPARE(int(tests.first().id), 0x41);
        QCOMPARE(tests.first().value, QByteArray(1, char(0)));

        rig.silenceClosesAll(w.data(), screen.data());
    }

    // The ECU falls silent: the no-data watchdog closes the window, the
    // engine screen and the module menu, without a crash.
    void watchdogCloses_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("active test") << int(WindowKind::Active);
        QTest::newRow("power balance") << int(WindowKind::BalanceTest);
        QTest::newRow("code editor") << int(WindowKind::AddCode);
    }
    void watchdogCloses() {
        QFETCH(int, kind);
        Rig rig;
        QVERIFY(rig.connectEngine());
        QPointer<EngineScreen> screen = rig.openEngineScreen();
        QVERIFY(screen);
        QPointer<QWidget> w = rig.main->windows().open(WindowKind(kind), screen, &rig.menu->session());
        QVERIFY(w);
        QVERIFY(w->isVisible());
        rig.silenceClosesAll(w, screen.data());
        if (QTest::currentTestFailed()) return;
        QVERIFY(!rig.st().LinkUp);
    }
};

QTEST_MAIN(TestDiagWiring)
#include "tst_diag_wiring.moc"
