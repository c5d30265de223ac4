// The no-data watchdog (sweep order, message, the connection dropped, the
// data screen closed after it, the arm rules) and the ROM watchdog.
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QScopeGuard>
#include <QThread>
#include <memory>
#include <time.h>
#include <QtTest>

#include "ModuleMenuRig.h"
#include "diag/ui/ActiveTestACWindow.h"
#include "diag/ui/ActiveTestWindow.h"
#include "link/ModuleSession.h"
#include "params/ui/EngineScreen.h"
#include "params/ui/HicasScreen.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

namespace {

// A window of another part that records when it is closed.
class Recorded : public QWidget {
public:
    Recorded(const QString& name, QStringList& log) : log_(log) {
        setObjectName(name);
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    void closeEvent(QCloseEvent* e) override {
        log_ << objectName();
        e->accept();
    }

private:
    QStringList& log_;
};


const QString kText = QStringLiteral("Unable To Establish Communication.  Please Check Your Connection Then Retry Again.");

// A data screen of another kind, which does not start the watchdog at load.
void AddFakeKind(MainWindow& main, const QString& module) {
    WindowKind kind;
    const auto ecu = twtest::Kind(module);
    if (!ecu || !WindowRegistry::dataScreenOf(*ecu, &kind)) return;
    main.windows().add(kind, [kind, module](OpenContext& c) -> QWidget* {
        auto* screen = new DataScreen(c.host, c.session, kind, module, QSize(300, 200));
        screen->load();
        return screen;
    });
}

// A window of another part, tracked as the registry tracks the windows it
// opens.
Recorded* OpenRecorded(MainWindow& main, WindowKind kind, QStringList& log) {
    auto* w = new Recorded(WindowRegistry::objectName(kind), log);
    main.windows().track(kind, w);
    w->show();
    return w;
}

// What holds the stream while it sends: each step one command (or request)
// and the stream request that follows it.
enum class Sender { ACTest, EngineTest, HicasDrive, CustomData };

}  // namespace

Q_DECLARE_METATYPE(Sender)

class TestWatchdog : public QObject {
    Q_OBJECT
private slots:
    // The data screens' second close phase follows at once here (the
    // program waits 1000 ms; tst_enginescreen checks that wait).
    void initTestCase() { DataScreen::setUnloadDelay(20); }

    // The ECU falls silent: after the time-out the recorder stops, every
    // stream window closes in order, the menus come back, the connection
    // drops, the message shows, and then the engine screen closes.
    void silenceEndsTheConnection() {
        twtest::MenuRig rig;
        // the setting's interval: longer than any pause between frames on a
        // busy machine, since frames must keep it from firing
        constexpr int kTimeOut = 5000;
        rig.st().Settings.TimeOutMs = kTimeOut;
        QVERIFY(rig.startSim());
        QStringList log;
        rig.main->windows().setStopAction(WindowKind::Recorder,
                                          [&log](QWidget*) { log << QStringLiteral("recorder STOP"); });
        QList<QPointer<QWidget>> windows;
        QStringList expected{QStringLiteral("recorder STOP")};
        for (WindowKind kind : WindowRegistry::linkLossOrder()) {
            windows << OpenRecorded(*rig.main, kind, log);
            expected << WindowRegistry::objectName(kind);
        }
        QCOMPARE(expected.mid(1), (QStringList{"frmRecorder", "frmActive", "frmCustomData", "frmMultGuage",
                                               "frmMultGuage2", "frmMinMax", "frmBarDisplay", "frmCustomBar",
                                               "frmDigitalGauge", "frmLargeDisplay1", "frmSpeedTrial",
                                               "frmEngineExtended", "frmMonitorCenter", "FrmTest", "FrmFrxGen",
                                               "frmAddCode", "frmScope"}));
        ModuleMenu* menu = rig.connect();
        QPointer<ModuleMenu> menuGuard = menu;
        QElapsedTimer sinceFrame;  // since the program last took a frame
        connect(&menu->session(), &ModuleSession::frameDecoded, menu, [&sinceFrame] { sinceFrame.start(); });
        menu->cmdEngine->click();
        QPointer<DataScreen> screen = twtest::MenuRig::dataScreenOf(menu);
        QVERIFY(screen);
        auto* rpm = screen->findChild<QLabel*>(QStringLiteral("lblRPMpos"));
        QTRY_VERIFY_WITH_TIMEOUT(!screen || rpm->text() != QLatin1String("N/A"), twtest::kPatientMs);
        QVERIFY(screen);

        // Frames keep restarting it: longer than the time-out, no message.
        QTest::qWait(kTimeOut * 3 / 2);
        QVERIFY(rig.prompter.messages.isEmpty());
        QVERIFY(menuGuard);
        QVERIFY(menu->session().TimeOutEngine.isActive());

        bool screenOpenAtMessage = false;
        QStringList closedAtMessage;
        bool linkUpAtMessage = true;
        QString panelAtMessage;
        bool menusOnAtMessage = false;
        qint64 silentAtMessage = -1;
        rig.prompter.onMessage = [&](const Prompter::Message&) {
            silentAtMessage = sinceFrame.elapsed();
            screenOpenAtMessage = screen && screen->isVisible();
            closedAtMessage = log;
            linkUpAtMessage = rig.st().LinkUp;
            panelAtMessage = rig.main->panelText(1);
            menusOnAtMessage = rig.main->action(QStringLiteral("mnuFile"))->isEnabled();
        };
        rig.sim.setSilent(true);
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.messages.size(), 1, twtest::kPatientMs);
        // about the time-out after the last frame the program took
        QVERIFY2(silentAtMessage >= kTimeOut * 9 / 10, qPrintable(QString::number(silentAtMessage)));
        const auto& m = rig.prompter.messages.first();
        QCOMPARE(m.text, kText);
        QCOMPARE(m.title, QStringLiteral("Communication Not Found"));
        QCOMPARE(m.icon, Prompter::Icon::Critical);

        QCOMPARE(closedAtMessage, expected);
        QVERIFY(!linkUpAtMessage);
        QCOMPARE(panelAtMessage, QStringLiteral("DISCONNECTED"));
        QVERIFY(menusOnAtMessage);
        QVERIFY(screenOpenAtMessage);
        QVERIFY(!menuGuard || !menuGuard->isVisible());
        for (const auto& w : windows) QVERIFY(!w || !w->isVisible());

        // Then the engine screen closes its two-phase way; the menu is gone.
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QTRY_VERIFY(!menuGuard);
        QCOMPARE(rig.main->panelText(1), QStringLiteral("DISCONNECTED"));
        QCOMPARE(rig.main->panelPicture(2), int(PicNotUsed));
        QVERIFY(rig.main->action(QStringLiteral("mnuFile"))->isEnabled());
        QVERIFY(rig.main->action(QStringLiteral("mnuVehicleConnect"))->isEnabled());
        // It fires once only.
        QTest::qWait(kTimeOut * 13 / 10);
        QCOMPARE(rig.prompter.messages.size(), 1);
    }

    // Kinds other than the engine start the watchdog with their first
    // frame only: an ECU that never sends one raises no message.
    void otherKindWithoutFrames_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("trans") << "TRANS";
        QTest::newRow("hicas") << "HICAS";
        QTest::newRow("ac") << "AC";
        QTest::newRow("engine2") << "ENGINE2";
    }
    void otherKindWithoutFrames() {
        QFETCH(QString, kind);
        twtest::MenuRig rig(kind);
        AddFakeKind(*rig.main, kind);
        rig.st().Settings.TimeOutMs = 300;  // short, to keep the wait short
        QVERIFY(rig.startSim());
        rig.sim.setSilent(true);
        ModuleMenu* menu = rig.connect();
        menu->cmdEngine->click();
        QVERIFY(menu->dataScreen());
        QCOMPARE(menu->session().TimeOutEngine.interval(), 300);
        QVERIFY(!menu->session().TimeOutEngine.isActive());
        QTest::qWait(800);
        QVERIFY(rig.prompter.messages.isEmpty());
        QVERIFY(rig.st().LinkUp);
    }

    // The watchdog measures the ECU's silence, not the program's own
    // sending: commands that hold the stream back to back, each answered,
    // for longer than the time-out in all (no frame decoded in between) keep
    // the connection; the time-out runs anew from each stream request.
    void ownSendingIsNoSilence_data() {
        QTest::addColumn<Sender>("sender");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("byteDelay");
        QTest::newRow("a/c active test: HEAT, IN, CLUTCH ON, EXIT") << Sender::ACTest << "AC" << 100;
        QTest::newRow("engine active test: cuts, all on, EXIT") << Sender::EngineTest << "ENGINE" << 40;
        QTest::newRow("hicas simulated drive") << Sender::HicasDrive << "HICAS" << 40;
        QTest::newRow("custom data OK") << Sender::CustomData << "ENGINE" << 40;
    }
    void ownSendingIsNoSilence() {
        QFETCH(Sender, sender);
        QFETCH(QString, kind);
        QFETCH(int, byteDelay);
        twtest::MenuRig rig(kind);
        InstallScreens(*rig.main);
        using S = consultsim::EcuKind;
        const S simKind = kind == QLatin1String("AC") ? S::AC : kind == QLatin1String("HICAS") ? S::Hicas : S::Engine;
        QVERIFY(rig.startSim(simKind));
        rig.st().Settings.TimeOutMs = twtest::kQuietTimeOutMs;
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        ModuleSession& session = menu->session();
        int decoded = 0;
        connect(&session, &ModuleSession::frameDecoded, menu, [&decoded] { ++decoded; });
        menu->cmdEngine->click();
        QPointer<QWidget> screen = menu->dataScreen();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(decoded > 2, twtest::kPatientMs);
        QVERIFY(session.TimeOutEngine.isActive());

        QPointer<ActiveTestACWindow> ac;
        QPointer<ActiveTestWindow> engine;
        if (sender == Sender::ACTest) {
            ac = qobject_cast<ActiveTestACWindow*>(rig.main->windows().open(WindowKind::ActiveAC, screen, &session));
            QVERIFY(ac);
        } else if (sender == Sender::EngineTest) {
            engine = qobject_cast<ActiveTestWindow*>(rig.main->windows().open(WindowKind::Active, screen, &session));
            QVERIFY(engine);
        }
        const auto send = [&](int step) {
            switch (sender) {
            case Sender::ACTest: {
                const ACButton buttons[] = {ACButton::ModeHeat, ACButton::IntakeIn, ACButton::ClutchOn};
                if (step < 3) ac->button(buttons[step])->click();
                else ac->exitButton()->click();
                break;
            }
            case Sender::EngineTest:
                if (step < 3) engine->cylinderButton(step == 2 ? 0 : step + 1)->click();
                else engine->exitButton()->click();
                break;
            case Sender::HicasDrive: static_cast<HicasScreen*>(screen.data())->SimulatedDrive(); break;
            case Sender::CustomData: session.StopAndRestream(); break;
            }
        };
        rig.st().ByteDelay = byteDelay;
        const int testsBefore = int(rig.sim.activeTests().size());
        QElapsedTimer one;
        one.start();
        send(0);
        // a time-out longer than one command with its request, shorter than
        // the three that follow it without a turn of the event loop
        const int timeOut = int(one.elapsed()) * 5 / 2;
        session.TimeOutEngine.setInterval(timeOut);  // counts from now
        for (int step = 1; step < 4; ++step) send(step);
        const QString counted = QStringLiteral("time-out %1 ms, left %2 ms")
                                    .arg(timeOut)
                                    .arg(session.TimeOutEngine.remainingTime());
        QVERIFY2(session.TimeOutEngine.remainingTime() > 0, qPrintable(counted));
        if (sender != Sender::CustomData) QVERIFY(rig.sim.activeTests().size() > testsBefore);

        // the stream goes on, the connection stays
        const int from = decoded;
        QTRY_VERIFY_WITH_TIMEOUT(decoded > from + 3, twtest::kPatientMs);
        QVERIFY2(rig.prompter.messages.isEmpty(), qPrintable(counted));
        QVERIFY(rig.st().LinkUp);
        QVERIFY(screen && screen->isVisible());
    }

    // The watchdog gives up on a silent stream with the stop byte as the
    // last byte on the stream port: the ECU that answers again streams
    // nothing into the abandoned link.
    void watchdogLeavesTheStreamStopped_data() {
        QTest::addColumn<bool>("silent");  // answers nothing; otherwise only the frames stop
        QTest::newRow("ecu silent") << true;
        QTest::newRow("frames stop") << false;
    }
    void watchdogLeavesTheStreamStopped() {
        QFETCH(bool, silent);
        twtest::MenuRig rig;
        rig.st().Settings.TimeOutMs = twtest::kQuietTimeOutMs;
        QVERIFY(rig.startSim());
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        ModuleSession& session = menu->session();
        menu->cmdEngine->click();
        QPointer<QWidget> screen = menu->dataScreen();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.framesSent() > 3, twtest::kPatientMs);
        const int stopsBefore = rig.sim.stopBytesSeen();
        consultsim::Faults f = rig.sim.faults();
        (silent ? f.silent : f.noFrames) = true;
        rig.sim.setFaults(f);
        session.TimeOutEngine.setInterval(500);
        session.TimeOutEngine.start();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.prompter.messages.isEmpty(), twtest::kPatientMs);
        QCOMPARE(rig.prompter.messages.first().title, QStringLiteral("Communication Not Found"));
        QVERIFY(!rig.st().LinkUp);
        // the port has closed: what the program sent is all on the line
        const QByteArray line = rig.sim.receivedNow();
        const QString seen = QStringLiteral("the line's end: ") + QString::fromLatin1(line.right(24).toHex(' '));
        QVERIFY2(line.endsWith(char(0x30)), qPrintable(seen));
        QVERIFY2(line.lastIndexOf(char(0x30)) > line.lastIndexOf(char(0xF0)), qPrintable(seen));
        QVERIFY(rig.sim.stopBytesSeen() > stopsBefore);
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        if (silent) return;  // (the simulator's silence takes no byte to heart)
        // the ECU answers again: it does not stream
        f.noFrames = false;
        rig.sim.setFaults(f);
        QVERIFY(!rig.sim.streaming());
    }

    // A display that loads slowly holds the watchdog while it opens (no false
    // alarm for the time it took); once it is open the watchdog counts a full
    // time-out anew. LARGE DISPLAY leaves it running. (tst_e2e_displays: an
    // ECU that falls silent as a display opens is still caught.)
    void displaysAndTheWatchdog() {
        twtest::MenuRig rig;
        // the setting's interval: longer than any pause between frames on a
        // busy machine, since frames must keep it from firing
        constexpr int kTimeOut = 5000;
        QPointer<ModuleMenu> menu;
        bool heldWhileOpening = false;
        std::unique_ptr<QWidget> gauge;  // a window of its own: nothing else deletes it
        rig.main->windows().add(WindowKind::MultGuage, [&](OpenContext&) -> QWidget* {
            heldWhileOpening = !menu->session().TimeOutEngine.isActive();
            QThread::msleep(kTimeOut * 3 / 2);  // a slow load: no events meanwhile
            gauge = std::make_unique<QWidget>();
            return gauge.get();
        });
        rig.main->windows().add(WindowKind::LargeDisplay, [](OpenContext&) -> QWidget* { return nullptr; });
        rig.st().Settings.TimeOutMs = kTimeOut;
        QVERIFY(rig.startSim());
        menu = rig.connect();
        menu->cmdEngine->click();
        QPointer<EngineScreen> screen = twtest::MenuRig::dataScreenOf<EngineScreen>(menu);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!screen || screen->findChild<QLabel*>(QStringLiteral("lblRPMpos"))->text() != "N/A",
                                 twtest::kPatientMs);
        QVERIFY(screen);

        QVERIFY(menu->session().TimeOutEngine.isActive());
        screen->launchButton(QStringLiteral("cmdMultGuage"))->click();
        QVERIFY(heldWhileOpening);
        QVERIFY(menu->session().TimeOutEngine.isActive());
        QVERIFY(menu->session().TimeOutEngine.remainingTime() > 0);  // counting anew, not overdue
        QTest::qWait(kTimeOut / 4);
        QVERIFY(rig.prompter.messages.isEmpty());

        QVERIFY(screen);
        screen->launchButton(QStringLiteral("cmdLargeDisplay"))->click();
        QVERIFY(menu->session().TimeOutEngine.isActive());
        rig.sim.setSilent(true);
        QTRY_COMPARE_WITH_TIMEOUT(rig.prompter.messages.size(), 1, twtest::kPatientMs);
    }

    // For "AC" the A/C active-test window closes after the message, before
    // the A/C screen; each kind closes its own data screen.
    void dataScreenOfTheKind_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("afterMessage");
        QTest::newRow("engine") << "ENGINE" << QStringList{"frmEngine"};
        QTest::newRow("trans") << "TRANS" << QStringList{"frmTrans"};
        QTest::newRow("hicas") << "HICAS" << QStringList{"frmHicas"};
        QTest::newRow("ac") << "AC" << QStringList{"frmActiveAC", "frmAC"};
        QTest::newRow("engine2: already in the sweep") << "ENGINE2" << QStringList{};
        QTest::newRow("airbag") << "AIRBAG" << QStringList{};
    }
    void dataScreenOfTheKind() {
        QFETCH(QString, kind);
        QFETCH(QStringList, afterMessage);
        twtest::MenuRig rig(kind);
        rig.connect();
        QStringList log;
        QList<QPointer<QWidget>> windows;
        for (WindowKind k : {WindowKind::EngineData, WindowKind::TransData, WindowKind::HicasData,
                             WindowKind::ActiveAC, WindowKind::ACData, WindowKind::Engine2Data})
            windows << OpenRecorded(*rig.main, k, log);
        int atMessage = -1;
        rig.prompter.onMessage = [&](const Prompter::Message&) { atMessage = int(log.size()); };
        RunNoDataWatchdog(*rig.main);
        QVERIFY(atMessage >= 0);
        QCOMPARE(log.mid(atMessage), afterMessage);
        // The sweep itself closed frmEngineExtended before the message.
        QVERIFY(log.mid(0, atMessage).contains(QStringLiteral("frmEngineExtended")));
        for (const auto& w : windows)
            if (w) delete w.data();
    }

    // The stream port cannot open (the adaptor pulled at the module menu):
    // one box for the one failure. While it waits in its own event loop no
    // data screen is open behind it and no no-data watchdog runs, so nothing
    // stacks a "Communication Not Found" on it or leaves a box behind; after
    // OK the menu is on view, connected, with the menus it had.
    void portErrorIsTheOnlyBox() {
        twtest::MenuRig rig;
        rig.st().Settings.TimeOutMs = 100;
        rig.st().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"),
                                         rig.box.dir.filePath(QStringLiteral("no-such-device")));
        QPointer<ModuleMenu> menu = rig.connect();
        QVERIFY(menu);
        const QStringList menus = {"mnuFile", "mnuHelp", "mnuOption", "mnuVehicle", "mnuView", "mnuTools"};
        QList<bool> menusBefore;
        for (const QString& name : menus) menusBefore << rig.main->action(name)->isEnabled();
        QStringList titles;
        bool screenBehind = true, watchdogRunning = true, menuOnView = false;
        rig.prompter.onMessage = [&](const Prompter::Message& m) {
            titles << m.title;
            if (m.title != QLatin1String("Communication Error")) return;
            screenBehind = rig.main->windows().isOpen(WindowKind::EngineData);
            watchdogRunning = menu && menu->session().TimeOutEngine.isActive();
            menuOnView = menu && menu->isVisible();
            // several time-outs pass while the box waits
            QTest::qWait(500);
        };
        menu->cmdEngine->click();
        QCOMPARE(titles, QStringList{"Communication Error"});
        QVERIFY(!screenBehind);
        QVERIFY(!watchdogRunning);
        QVERIFY(menuOnView);
        QVERIFY(menu && menu->isVisible());
        QVERIFY(rig.st().LinkUp);
        QCOMPARE(rig.main->panelText(1), QStringLiteral("CONNECTED"));
        QVERIFY(!rig.main->windows().isOpen(WindowKind::EngineData));
        QList<bool> menusAfter;
        for (const QString& name : menus) menusAfter << rig.main->action(name)->isEnabled();
        QCOMPARE(menusAfter, menusBefore);
        QTest::qWait(300);
        QCOMPARE(titles, QStringList{"Communication Error"});
    }

    void romWatchdog() {
        twtest::MenuRig rig;
        ModuleMenu* menu = rig.connect();
        ModuleSession& s = menu->session();
        QCOMPARE(s.WatchDogTimerRom.interval(), 4000);
        QVERIFY(!s.WatchDogTimerRom.isActive());
        // frmRom's STOP as the ROM watchdog runs it, on the open ROM screen.
        int stops = 0;
        QStringList log;
        QPointer<QWidget> rom = OpenRecorded(*rig.main, WindowKind::Rom, log);
        rig.main->windows().setStopAction(WindowKind::Rom, [&stops, &rom](QWidget* open) {
            QCOMPARE(open, rom.data());
            ++stops;
        });
        s.WatchDogTimerRom.setInterval(60);  // the test's own pace
        s.WatchDogTimerRom.start();
        QTRY_COMPARE(stops, 1);
        QVERIFY(!s.WatchDogTimerRom.isActive());
        QTest::qWait(200);
        QCOMPARE(stops, 1);
        delete rom.data();
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    // The watchdogs never expire before their time, at whatever moment of a
    // second they were started (a coarse timer moves its end to a round
    // fraction of a second, up to a twentieth of its interval early).
    void neverBeforeTheTimeOut_data() {
        QTest::addColumn<bool>("rom");
        QTest::addColumn<int>("timeOut");
        QTest::addColumn<int>("phaseMs");  // where in a second the count starts
        QTest::newRow("no data, 1000 ms, at .020") << false << 1000 << 20;
        QTest::newRow("no data, 1000 ms, at .150") << false << 1000 << 150;
        QTest::newRow("no data, 1000 ms, at .600") << false << 1000 << 600;
        QTest::newRow("no data, 2000 ms, at .150") << false << 2000 << 150;
        QTest::newRow("rom, at .150") << true << 4000 << 150;
    }
    void neverBeforeTheTimeOut() {
        QFETCH(bool, rom);
        QFETCH(int, timeOut);
        QFETCH(int, phaseMs);
        twtest::MenuRig rig;
        rig.st().Settings.TimeOutMs = timeOut;
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        ModuleSession& s = menu->session();
        QElapsedTimer since;
        qint64 expiredAfter = -1;
        if (rom) {
            QCOMPARE(s.WatchDogTimerRom.interval(), timeOut);
            rig.main->windows().setStopAction(WindowKind::Rom,
                                              [&](QWidget*) { expiredAfter = since.elapsed(); });
        } else {
            s.ApplyTimeOut();
            QCOMPARE(s.TimeOutEngine.interval(), timeOut);
            rig.prompter.onMessage = [&](const Prompter::Message&) {
                if (expiredAfter < 0) expiredAfter = since.elapsed();
            };
        }
        // the monotonic clock the timers run on, to the given point of a second
        const auto msInSecond = [] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            return int(now.tv_nsec / 1000000);
        };
        for (int ms = msInSecond(); ms < phaseMs || ms >= phaseMs + 10; ms = msInSecond()) {
        }
        since.start();
        if (rom) s.WatchDogTimerRom.start();
        else s.RestartWatchdog();
        QTRY_VERIFY_WITH_TIMEOUT(expiredAfter >= 0, timeOut + twtest::kPatientMs);
        QVERIFY2(expiredAfter >= timeOut, qPrintable(QString::number(expiredAfter)));
    }

    // The menu's timers end with it: a watchdog that was running never fires.
    void timersEndWithTheMenu() {
        twtest::MenuRig rig;
        QPointer<ModuleMenu> menu = rig.connect();
        menu->session().TimeOutEngine.setInterval(100);
        menu->session().TimeOutEngine.start();
        menu->session().TimerMonitor.start();
        EnterDisconnectedState(rig.st(), *rig.main);
        QTest::qWait(300);
        QTRY_VERIFY(!menu);
        QVERIFY(rig.prompter.messages.isEmpty());
    }
};

QTEST_MAIN(TestWatchdog)
#include "tst_watchdog.moc"
