// A cylinder cut never outlives the test that made it: every way the power
// balance test or the engine active test can end while a cylinder is cut
// (STOP, Esc, the close box, EXIT, the data screen or the module menu
// closing, Disconnect, the no-data watchdog, another port of the connection
// going away, and SIGTERM, SIGHUP or SIGINT to the running program) leaves
// the simulated engine with all cylinders on, and the all-on command 88 00
// is on the line before the stream port closes. When the stream or the
// connection ends with the test (everything but the window's own controls),
// the stop byte follows the restore as the last byte and no stream request
// comes after it, so the ECU does not stream into a connection the program
// has given up; the A/C active test likewise after its last command. A
// signal also stops a recording and closes its log whole.
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstdio>

#include "common/ui/InputHold.h"
#include "ModuleMenuRig.h"
#include "diag/ui/ActiveTestACWindow.h"
#include "diag/ui/ActiveTestWindow.h"
#include "diag/ui/BalanceTestWindow.h"
#include "diag/ui/DiagWindows.h"
#include "logs/LogFiles.h"
#include "logs/ui/CsvCancelWindow.h"
#include "logs/ui/RecorderWindow.h"
#include "memtools/ui/FileCompareDialog.h"
#include "memtools/ui/RomWindow.h"
#include "memtools/ui/ScanWindows.h"
#include "params/ui/ParamsScreens.h"
#include "shell/QuitSignals.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

namespace {

const QString kBalanceSection = QStringLiteral("Power Balance Setting");

// The value bytes of every cylinder-cut command (0A 88 v) in `line`, in order.
QByteArray CutValues(const QByteArray& line) {
    QByteArray values;
    const QByteArray head = QByteArray::fromHex("0A88");
    for (qsizetype at = line.indexOf(head); at >= 0 && at + 2 < line.size(); at = line.indexOf(head, at + 2))
        values.append(line.at(at + 2));
    return values;
}

// What the program wrote on its stream port up to the moment that port
// closed: taken from the simulator (everything waiting on the line included)
// as the port's device closes.
struct CloseTap {
    QByteArray wire;
    bool closed = false;

    void attach(SerialLink& port, consultsim::ConsultSim& sim) {
        auto* device = port.findChild<QSerialPort*>();
        QVERIFY(device);
        QObject::connect(device, &QIODevice::aboutToClose, device, [this, &sim] {
            if (closed) return;
            closed = true;
            wire = sim.receivedNow();
        });
    }
};

// A cut went out, and the last cut before the port closed was 88 00.
void CheckUndoneBeforeClose(const CloseTap& tap) {
    QVERIFY(tap.closed);
    const QByteArray cuts = CutValues(tap.wire);
    const QString seen = QStringLiteral("cuts before the close: ") + QString::fromLatin1(cuts.toHex(' '));
    QVERIFY2(cuts.count('\0') < cuts.size(), qPrintable(seen));  // a cylinder was cut
    QVERIFY2(cuts.endsWith('\0'), qPrintable(seen));              // and all were on again
}

// The stream ends with the window: after the last `command` on `line`
// come, when `ownRequest`, the command's own stream request (up to its F0),
// then one stop byte or more and nothing else.
void CheckStopByteLast(const QByteArray& line, const QByteArray& command, bool ownRequest) {
    const QString seen = QStringLiteral("the line's end: ") + QString::fromLatin1(line.right(48).toHex(' '));
    const qsizetype at = line.lastIndexOf(command);
    QVERIFY2(at >= 0, qPrintable(seen));
    QByteArray tail = line.mid(at + command.size());
    if (ownRequest) {
        const qsizetype end = tail.indexOf(char(0xF0));
        QVERIFY2(tail.startsWith(char(0x5A)) && end > 0, qPrintable(seen));
        tail = tail.mid(end + 1);
    }
    QVERIFY2(!tail.isEmpty(), qPrintable(seen));
    QVERIFY2(tail.count(char(0x30)) == tail.size(), qPrintable(seen));
}

enum class Test { Balance, Active, AC };
// What the program is busy with when the signal comes: a reader, or a
// modal dialog with its own loop.
enum class Work {
    RomRead, MemoryScan, EcuFinder, RegisterFinder, CsvConversion,
    PrompterBox, FileDialog, RomCompare, SettingsDialog,
    EngineScreen, TransScreen, ACActiveTest,  // a data screen streaming (the A/C test's command sent)
    StartupBox                                // the start-up routine's first box open
};
enum class End { Stop, Esc, CloseBox, Exit, DataScreen, ModuleMenu, Disconnect, Watchdog, OtherPortLost };

}  // namespace

Q_DECLARE_METATYPE(Test)
Q_DECLARE_METATYPE(End)
Q_DECLARE_METATYPE(Work)

class TestLinkEnd : public QObject {
    Q_OBJECT
private slots:
    void endMidCut_data();
    void endMidCut();
    void signalEndsInOrder_data();
    void signalEndsInOrder();
    void signalDuringWork_data();
    void signalDuringWork();
    void signalAtStart_data();
    void signalAtStart();
};

void TestLinkEnd::endMidCut_data() {
    QTest::addColumn<Test>("test");
    QTest::addColumn<End>("end");
    QTest::newRow("balance: STOP") << Test::Balance << End::Stop;
    QTest::newRow("balance: Esc") << Test::Balance << End::Esc;
    QTest::newRow("balance: close box") << Test::Balance << End::CloseBox;
    QTest::newRow("balance: data screen closed") << Test::Balance << End::DataScreen;
    QTest::newRow("balance: module menu closed") << Test::Balance << End::ModuleMenu;
    QTest::newRow("balance: Disconnect") << Test::Balance << End::Disconnect;
    QTest::newRow("balance: watchdog, stream silent") << Test::Balance << End::Watchdog;
    QTest::newRow("balance: another port lost") << Test::Balance << End::OtherPortLost;
    QTest::newRow("active: EXIT") << Test::Active << End::Exit;
    QTest::newRow("active: close box") << Test::Active << End::CloseBox;
    QTest::newRow("active: data screen closed") << Test::Active << End::DataScreen;
    QTest::newRow("active: module menu closed") << Test::Active << End::ModuleMenu;
    QTest::newRow("active: Disconnect") << Test::Active << End::Disconnect;
    QTest::newRow("active: watchdog, stream silent") << Test::Active << End::Watchdog;
    QTest::newRow("active: another port lost") << Test::Active << End::OtherPortLost;
    QTest::newRow("a/c: EXIT") << Test::AC << End::Exit;
    QTest::newRow("a/c: close box") << Test::AC << End::CloseBox;
    QTest::newRow("a/c: data screen closed") << Test::AC << End::DataScreen;
    QTest::newRow("a/c: module menu closed") << Test::AC << End::ModuleMenu;
    QTest::newRow("a/c: Disconnect") << Test::AC << End::Disconnect;
    QTest::newRow("a/c: watchdog, stream silent") << Test::AC << End::Watchdog;
    QTest::newRow("a/c: another port lost") << Test::AC << End::OtherPortLost;
}

void TestLinkEnd::endMidCut() {
    QFETCH(Test, test);
    QFETCH(End, end);
    const bool ac = test == Test::AC;
    twtest::MenuRig rig(ac ? QStringLiteral("AC") : QStringLiteral("ENGINE"));
    if (ac) RegisterParamsScreens(rig.main->windows());
    QVERIFY(rig.startSim(ac ? consultsim::EcuKind::AC : consultsim::EcuKind::Engine));
    // the A/C frames are long: a slower stream, so a sanitizer build keeps up
    // with it and the watchdog row sees the silence
    rig.sim.setFrameGapMs(ac ? 20 : 3);
    AppState& s = rig.st();
    // no pause between frames reaches it; the watchdog row shortens it once
    // the stream is silent
    s.Settings.TimeOutMs = twtest::kQuietTimeOutMs;
    // a cut phase of 9 "seconds" of 400 ms, after one stabilising "second"
    s.settings().WriteSetting(kBalanceSection, QStringLiteral("CylOff"), QStringLiteral("9"));
    s.settings().WriteSetting(kBalanceSection, QStringLiteral("Stable"), QStringLiteral("1"));
    RegisterDiagWindows(rig.main->windows());

    ModuleMenu* menu = rig.connect();
    QVERIFY(menu);
    ModuleSession& session = menu->session();
    CloseTap tap;
    tap.attach(session.NissanComAuto, rig.sim);
    // frames the program took, not only frames the simulator sent: the
    // click below holds the event loop and its stream request empties the
    // input, and the A/C screen's watchdog counts from its first frame
    int decoded = 0;
    QObject::connect(&session, &ModuleSession::frameDecoded, &session, [&decoded] { ++decoded; });
    menu->cmdEngine_Click();
    QPointer<QWidget> screen = menu->dataScreen();
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(decoded > 3, twtest::kPatientMs);
    QVERIFY(session.TimeOutEngine.isActive());

    QPointer<QWidget> window;
    const ActiveTestCommand acCommand = ACButtonCommand(ACButton::ClutchOn);
    if (ac) {
        auto* w = qobject_cast<ActiveTestACWindow*>(rig.main->windows().open(WindowKind::ActiveAC, screen, &session));
        QVERIFY(w);
        window = w;
        w->button(ACButton::ClutchOn)->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.activeTests().size(), 1, twtest::kPatientMs);
    } else if (test == Test::Balance) {
        auto* w = qobject_cast<BalanceTestWindow*>(rig.main->windows().open(WindowKind::BalanceTest, screen, &session));
        QVERIFY(w);
        window = w;
        w->test().setMsPerSecond(400);
        w->startButton()->click();
        QTRY_COMPARE_WITH_TIMEOUT(w->test().status(), QStringLiteral("Shutting Off Cyl # 1"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.cylinderCut(), quint8(0x01), twtest::kPatientMs);
    } else {
        auto* w = qobject_cast<ActiveTestWindow*>(rig.main->windows().open(WindowKind::Active, screen, &session));
        QVERIFY(w);
        window = w;
        w->cylinderButton(3)->click();
        QTRY_COMPARE_WITH_TIMEOUT(rig.sim.cylinderCut(), quint8(0x04), twtest::kPatientMs);
    }

    switch (end) {
    case End::Stop:
        qobject_cast<BalanceTestWindow*>(window)->stopButton()->click();
        break;
    case End::Esc:
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.data()));
        QTest::keyClick(window.data(), Qt::Key_Escape);
        break;
    case End::CloseBox:
        window->close();
        break;
    case End::Exit:
        if (ac) qobject_cast<ActiveTestACWindow*>(window)->exitButton()->click();
        else qobject_cast<ActiveTestWindow*>(window)->exitButton()->click();
        break;
    case End::DataScreen:
        screen->close();
        break;
    case End::ModuleMenu:
        menu->close();
        break;
    case End::Disconnect:
        rig.main->enterDisconnectedState();
        break;
    case End::Watchdog: {
        // the stream falls silent; the engine still takes commands
        consultsim::Faults f = rig.sim.faults();
        f.noFrames = true;
        rig.sim.setFaults(f);
        // the A/C test stays on view until the box is answered (the others
        // are gone before it); the port has closed behind it by then
        bool onViewAtMessage = !ac, portClosedAtMessage = false;
        rig.prompter.onMessage = [&](const Prompter::Message&) {
            onViewAtMessage = window && window->isVisible();
            portClosedAtMessage = tap.closed;
        };
        session.TimeOutEngine.setInterval(500);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.prompter.messages.isEmpty(), twtest::kPatientMs);
        rig.prompter.onMessage = {};
        QCOMPARE(rig.prompter.messages.last().title, QStringLiteral("Communication Not Found"));
        QCOMPARE(onViewAtMessage, ac);
        QVERIFY(portClosedAtMessage);
        break;
    }
    case End::OtherPortLost:
        emit session.linkLost(QStringLiteral("No such device"));
        break;
    }

    QTRY_COMPARE_WITH_TIMEOUT(rig.sim.cylinderCut(), quint8(0x00), twtest::kPatientMs);
    if (end != End::Stop) QTRY_VERIFY(window.isNull() || !window->isVisible());
    const bool ownControl = end == End::Stop || end == End::Esc || end == End::CloseBox || end == End::Exit;
    // the window's own controls leave the stream running
    if (ownControl) QTRY_VERIFY_WITH_TIMEOUT(rig.sim.streaming(), twtest::kPatientMs);
    // a port still open closes with the connection; the restore was before it
    if (!tap.closed) rig.main->enterDisconnectedState();
    QTRY_VERIFY(tap.closed);
    if (!ac) CheckUndoneBeforeClose(tap);
    if (!ownControl) {
        // the stream ended with the window: the restore (or for the A/C test
        // the last command and its stream request), then only the stop byte
        if (ac) {
            const QByteArray sent = QByteArray(1, char(0x0A)) + char(acCommand.id) + acCommand.value;
            CheckStopByteLast(tap.wire, sent, true);
        } else {
            CheckStopByteLast(tap.wire, QByteArray::fromHex("0A8800"), false);
        }
        if (QTest::currentTestFailed()) return;
    }
    if (end == End::Watchdog) {
        // the ECU that comes back to life has nothing to stream
        rig.sim.receivedNow();
        consultsim::Faults f = rig.sim.faults();
        f.noFrames = false;
        rig.sim.setFaults(f);
        QVERIFY(!rig.sim.streaming());
    }
    QCOMPARE(rig.sim.cylinderCut(), quint8(0x00));
    QVERIFY(TakesInput(rig.main.get()));
}

// ---- the program ending on a signal ---------------------------------------------------

namespace {

// Connected, and the module menu's data button pressed: the data screen of
// the current module (null when none opened) and the connection's session.
QWidget* OpenDataScreen(AppState& state, MainWindow& window, ModuleSession*& session) {
    EnterConnectedState(state, window);
    ModuleMenu* menu = FindModuleMenu(window);
    if (!menu) return nullptr;
    session = &menu->session();
    menu->cmdEngine_Click();
    return menu->dataScreen();
}

// The child: the program's main window and screens over the simulator,
// connected, the engine screen streaming into a sequence log, a power
// balance test in its first cut phase (or, with TW_LINK_END_ACTIVE set, the
// engine active test with cylinder 3 cut). Says READY then, and on its way
// out how many frames the recording took and whether it still records.
int RunSignalChild(int argc, char** argv, const QString& dir) {
    const bool activeTest = qEnvironmentVariableIsSet("TW_LINK_END_ACTIVE");
    QApplication app(argc, argv);
    AppState state(dir + QStringLiteral("/settings.ini"), dir + QStringLiteral("/data"));
    state.CurrentModule = EcuKind::Engine;
    twtest::UseSimLinkSettings(state, 1);
    twtest::SelectRegisters(state, {0x00, 0x01});
    RecordingPrompter prompter;
    prompter.fileAnswers << dir + QStringLiteral("/end.log");
    MainWindow window(state, prompter);
    InstallScreens(window);
    window.show();
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    InstallQuitSignals(window);

    ModuleSession* link = nullptr;
    QWidget* screen = OpenDataScreen(state, window, link);
    if (!screen) return 4;
    ModuleSession& session = *link;
    qint64 frames = 0;
    QObject::connect(&session, &ModuleSession::sequenceLogFrame, [&frames] { ++frames; });
    auto* recorder =
        qobject_cast<RecorderWindow*>(window.windows().open(WindowKind::Recorder, screen, &session));
    if (!recorder) return 5;
    recorder->cmdRecordLog_Click();
    QPointer<BalanceTestWindow> balance;
    QPointer<ActiveTestWindow> active;
    if (activeTest) {
        active = qobject_cast<ActiveTestWindow*>(window.windows().open(WindowKind::Active, screen, &session));
        if (!active) return 6;
        active->cylinderButton(3)->click();
    } else {
        balance = qobject_cast<BalanceTestWindow*>(window.windows().open(WindowKind::BalanceTest, screen, &session));
        if (!balance) return 6;
        balance->test().setMsPerSecond(1000);
        balance->startButton()->click();
    }

    QTimer ready;
    ready.setInterval(20);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (frames < 5) return;
        if (active && !active->tests().cutInForce()) return;
        if (balance && !balance->test().status().startsWith(QLatin1String("Shutting Off Cyl # 1"))) return;
        ready.stop();
        std::printf("READY\n");
        std::fflush(stdout);
    });
    ready.start();
    const int rc = app.exec();
    std::printf("FRAMES %lld RECORDING %d LINK %d\n", frames, int(state.Log.SequenceRecording), int(state.LinkUp));
    std::fflush(stdout);
    return rc;
}

// The program's windows in a child process over the simulator (its settings
// in `dir`, the ECU woken), told by `env` what to do; it says READY once it
// is busy with it.
struct ChildProgram {
    QTemporaryDir dir;
    consultsim::ConsultSim sim;
    QProcess child;
    QByteArray said;

    // `settings`: section, key and value of each setting beyond the port;
    // the simulator answers as `kind`.
    void start(const QList<QStringList>& settings, const QList<QPair<QString, QString>>& env,
               consultsim::EcuKind kind = consultsim::EcuKind::Engine) {
        sim.setFastMode(true);
        sim.setEcuKind(kind);
        sim.setFrameGapMs(3);
        QVERIFY(sim.start());
        {
            AppState s(dir.filePath(QStringLiteral("settings.ini")), dir.filePath(QStringLiteral("data")));
            s.settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.portPath());
            SerialLink wake([this](int) { return sim.portPath(); });
            QVERIFY(wake.open());
            QVERIFY(twtest::WakeEcu(wake, kind == consultsim::EcuKind::Trans ? 0xEA
                                          : kind == consultsim::EcuKind::AC  ? 0xDF
                                                                             : 0xEF));
        }
        sim.clearReceived();
        launch(settings, env);
        QTRY_VERIFY2_WITH_TIMEOUT(said.contains("READY") || child.state() == QProcess::NotRunning,
                                  qPrintable(QStringLiteral("the child said: ") + QString::fromLatin1(said) +
                                             QStringLiteral(" | sent to the ECU: ") +
                                             QString::fromLatin1(sim.received().right(64).toHex(' '))),
                                  60000);
        QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
    }

    // Writes `settings` (as start() takes them) and starts the child with
    // `env`. `held`: SIGTERM, SIGHUP and SIGINT blocked in the child from
    // before its exec, as a launcher may leave them, so one sent while the
    // loader still maps the libraries waits for the program. `ignored`: the
    // signals the child starts with ignored (as nohup leaves SIGHUP); the
    // others start with their default action, whatever this test inherited.
    void launch(const QList<QStringList>& settings, const QList<QPair<QString, QString>>& env, bool held = false,
                int ignored = 0) {
        {
            AppState s(dir.filePath(QStringLiteral("settings.ini")), dir.filePath(QStringLiteral("data")));
            for (const QStringList& setting : settings) s.settings().WriteSetting(setting[0], setting[1], setting[2]);
        }
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("TW_LINK_END_CHILD"), dir.path());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        for (const auto& [name, value] : env) environment.insert(name, value);
        child.setProcessEnvironment(environment);
        child.setChildProcessModifier([held, ignored] {
            for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::signal(signal, signal == ignored ? SIG_IGN : SIG_DFL);
            if (!held) return;
            sigset_t quit;
            sigemptyset(&quit);
            for (int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&quit, signal);
            sigprocmask(SIG_BLOCK, &quit, nullptr);
        });
        QObject::connect(&child, &QProcess::readyReadStandardOutput, [this] { said += child.readAllStandardOutput(); });
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
    }

    // `signal` ends it: a normal exit with status 0, and no sanitizer report.
    // With `againEveryMs`, the same signal again that long after the first
    // and so on until the program has gone, so one of them comes while it
    // ends and one during its teardown.
    void end(int signal, int againEveryMs = -1) {
        const pid_t pid = pid_t(child.processId());
        QCOMPARE(::kill(pid, signal), 0);
        if (againEveryMs >= 0) {
            QDeadlineTimer deadline(60000);
            while (!child.waitForFinished(againEveryMs) && child.state() != QProcess::NotRunning &&
                   !deadline.hasExpired())
                ::kill(pid, signal);
        }
        QVERIFY(child.state() == QProcess::NotRunning || child.waitForFinished(60000));
        said += child.readAllStandardOutput();
        const QByteArray errors = child.readAllStandardError();
        QVERIFY2(!errors.contains("Sanitizer") && !errors.contains("runtime error"), errors.constData());
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

}  // namespace

void TestLinkEnd::signalEndsInOrder_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("active");  // the engine active test, not the balance test
    QTest::newRow("SIGTERM (shutdown)") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP (log-out)") << int(SIGHUP) << false;
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT) << false;
    QTest::newRow("SIGTERM, active test") << int(SIGTERM) << true;
}

void TestLinkEnd::signalEndsInOrder() {
    QFETCH(int, signal);
    QFETCH(bool, active);
    ChildProgram p;
    QList<QPair<QString, QString>> env;
    if (active) env.append({QStringLiteral("TW_LINK_END_ACTIVE"), QStringLiteral("1")});
    p.start({{kBalanceSection, QStringLiteral("CylOff"), QStringLiteral("9")},
             {kBalanceSection, QStringLiteral("Stable"), QStringLiteral("1")}},
            env);
    if (QTest::currentTestFailed()) return;
    consultsim::ConsultSim& sim = p.sim;
    QTRY_COMPARE_WITH_TIMEOUT(sim.cylinderCut(), quint8(active ? 0x04 : 0x01), twtest::kPatientMs);

    p.end(signal);
    if (QTest::currentTestFailed()) return;
    const QByteArray& said = p.said;
    const QTemporaryDir& dir = p.dir;

    // all cylinders on; 88 00 after the cut, then only the stop byte: no
    // stream request for a program that has ended
    QTRY_COMPARE_WITH_TIMEOUT(sim.cylinderCut(), quint8(0x00), twtest::kPatientMs);
    const QByteArray line = sim.receivedNow();
    const QByteArray undo = QByteArray::fromHex("300A8800");
    const qsizetype at = line.lastIndexOf(undo);
    QVERIFY(at >= 0);
    QVERIFY(CutValues(line).endsWith(QByteArray::fromHex(active ? "0400" : "0100")));
    CheckStopByteLast(line, undo, false);
    if (QTest::currentTestFailed()) return;
    QVERIFY(!sim.streaming());

    // the recording stopped, and its log reads back every frame it took
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("FRAMES (\\d+) RECORDING (\\d) LINK (\\d)")).match(QString::fromLatin1(said));
    QVERIFY2(m.hasMatch(), said.constData());
    const qint64 frames = m.captured(1).toLongLong();
    QVERIFY(frames >= 5);
    QCOMPARE(m.captured(2), QStringLiteral("0"));
    QCOMPARE(m.captured(3), QStringLiteral("0"));
    SequenceLogReader log;
    QVERIFY(log.open(dir.filePath(QStringLiteral("end.log")), nullptr));
    QCOMPARE(log.readValue().value_or(QString()), LogHeader(LogFamily::Engine));
    for (int i = 0; i < LogRegisterCount(LogFamily::Engine); ++i) QVERIFY(log.readValue());
    qint64 read = 0;
    while (const auto v = log.readValue()) {
        QCOMPARE(v->size(), 4);  // registers 00 and 01
        ++read;
    }
    QCOMPARE(read, frames);
}

// ---- the program ending on a signal while it is busy ------------------------------------

namespace {

// Says BOX whenever a message box is shown.
class BoxSpy : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched)) {
            std::printf("BOX\n");
            std::fflush(stdout);
        }
        return QObject::eventFilter(watched, event);
    }
};

// The child: the program as main() runs it, its settings in `dir`; says
// BEGUN once it has taken its first step (the quit signals caught), BOX for
// each message box it shows, READY once the start-up routine's first box is
// open, and from then on SIGNAL and the number of each quit signal the
// program takes.
int RunStartupChild(int argc, char** argv, const QString& dir) {
    CatchQuitSignals();
    std::printf("BEGUN\n");
    std::fflush(stdout);
    QApplication app(argc, argv);
    BoxSpy boxes;
    app.installEventFilter(&boxes);
    AppState state(dir + QStringLiteral("/settings.ini"), dir + QStringLiteral("/data"));
    WidgetPrompter prompter;
    MainWindow window(state, prompter);
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&poll, &window] {
        if (!qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) return;
        poll.stop();
        if (auto* watcher = window.findChild<QuitSignals*>()) {
            QObject::connect(watcher, &QuitSignals::received, [](int signal) {
                std::printf("SIGNAL %d\n", signal);
                std::fflush(stdout);
            });
        }
        std::printf("READY\n");
        std::fflush(stdout);
    });
    poll.start();
    return RunMainWindow(window);
}

// The child: the program's main window and screens over the simulator, busy
// with `work` (a reader on the port, a data screen streaming, or a modal
// dialog open over the ROM screen or the main window). Says READY then.
int RunWorkChild(int argc, char** argv, const QString& dir, Work work) {
    if (work == Work::StartupBox) return RunStartupChild(argc, argv, dir);
    QApplication app(argc, argv);
    AppState state(dir + QStringLiteral("/settings.ini"), dir + QStringLiteral("/data"));
    state.CurrentModule = work == Work::TransScreen    ? EcuKind::Trans
                          : work == Work::ACActiveTest ? EcuKind::AC
                                                       : EcuKind::Engine;
    twtest::UseSimLinkSettings(state, 1);
    if (work == Work::ACActiveTest) twtest::SelectRegisters(state, {0x20, 0x21});
    if (work == Work::EngineScreen || work == Work::TransScreen) twtest::SelectRegisters(state, {0x00, 0x01});
    // the dialogs are real ones, each in its own loop
    const bool realBoxes =
        work == Work::PrompterBox || work == Work::FileDialog || work == Work::RomCompare || work == Work::SettingsDialog;
    RecordingPrompter recording;
    recording.fileAnswers << dir + QStringLiteral("/work.twm");
    WidgetPrompter widgets;
    Prompter& prompter = realBoxes ? static_cast<Prompter&>(widgets) : recording;
    MainWindow window(state, prompter);
    InstallScreens(window);
    window.show();
    QObject::connect(&window, &MainWindow::closed, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    InstallQuitSignals(window);

    // the ROM screen from the module menu's ECU ROM (the ROM port open)
    auto openRom = [&]() -> RomWindow* {
        EnterConnectedState(state, window);
        ModuleMenu* menu = FindModuleMenu(window);
        if (!menu) return nullptr;
        menu->cmdRom_Click();
        return window.windows().find<RomWindow>(WindowKind::Rom);
    };
    std::function<bool()> ready;
    int cells = 0;
    auto modalIs = [](const char* className) {
        QWidget* modal = QApplication::activeModalWidget();
        return modal && modal->inherits(className);
    };
    qint64 frames = 0;
    switch (work) {
    case Work::StartupBox: return 3;
    case Work::EngineScreen:
    case Work::TransScreen:
    case Work::ACActiveTest: {
        ModuleSession* link = nullptr;
        QWidget* screen = OpenDataScreen(state, window, link);
        if (!screen) return 4;
        ModuleSession& session = *link;
        QObject::connect(&session, &ModuleSession::frameDecoded, [&frames] { ++frames; });
        if (work == Work::ACActiveTest) {
            auto* ac =
                qobject_cast<ActiveTestACWindow*>(window.windows().open(WindowKind::ActiveAC, screen, &session));
            if (!ac) return 5;
            ac->button(ACButton::ClutchOn)->click();
        }
        // the stream runs (again, after the A/C command and its request)
        frames = 0;
        ready = [&frames] { return frames >= 5; };
        break;
    }
    case Work::RomRead: {
        RomWindow* rom = openRom();
        if (!rom) return 3;
        QObject::connect(&rom->reader(), &RomReader::cellRead, [&cells] { ++cells; });
        // what a read that never gets going did, for the parent's failure
        QObject::connect(&rom->reader(), &RomReader::shortReply, [](int address) {
            std::printf("SHORT REPLY %04X\n", address);
            std::fflush(stdout);
        });
        QObject::connect(&rom->reader(), &RomReader::stopped, [&cells] {
            std::printf("ROM READ STOPPED AFTER %d\n", cells);
            std::fflush(stdout);
        });
        rom->txtRom1->setText(QStringLiteral("8000"));
        rom->txtRom2->setText(QStringLiteral("FFFF"));
        // the simulator shares a busy machine: it is given the time a slow
        // adaptor is given, so no reply is taken before it is whole (a
        // short reply halts the read, and the watchdog then ends it)
        rom->Text1->setText(QStringLiteral("250"));
        rom->cmdStartRom->click();
        ready = [&cells] { return cells >= 5; };
        break;
    }
    case Work::PrompterBox:
    case Work::FileDialog:
    case Work::RomCompare: {
        // a button of the ROM screen that opens a dialog, and the dialog
        RomWindow* rom = openRom();
        if (!rom) return 3;
        QPushButton* button = rom->cmdCompare;
        const char* dialog = "tw::FileCompareDialog";
        if (work == Work::PrompterBox) {
            rom->txtRom1->setText(QStringLiteral("800"));  // "Must Have 4 Numbers In Hex Format"
            button = rom->cmdStartRom;
            dialog = "QMessageBox";
        } else if (work == Work::FileDialog) {
            button = rom->cmdOpen;
            dialog = "QFileDialog";
        }
        QTimer::singleShot(0, rom, [button] { button->click(); });
        ready = [modalIs, dialog] { return modalIs(dialog); };
        break;
    }
    case Work::SettingsDialog:
        QTimer::singleShot(0, &window, [&window] { window.windows().open(WindowKind::Settings); });
        ready = [] {
            QWidget* modal = QApplication::activeModalWidget();
            return modal && modal->objectName() == QLatin1String("frmSetting");
        };
        break;
    case Work::MemoryScan:
    case Work::EcuFinder:
    case Work::RegisterFinder: {
        const WindowKind kind = work == Work::MemoryScan ? WindowKind::MemoryScan
                                : work == Work::EcuFinder ? WindowKind::EcuFinder
                                                          : WindowKind::RegisterFinder;
        // the tool runs modally; it is started from inside its loop
        QTimer::singleShot(0, &window, [&window, kind] { window.HandOverToTool(kind); });
        ready = [work] {
            auto* tool = qobject_cast<ScanToolDialog*>(QApplication::activeModalWidget());
            if (!tool) return false;
            if (!tool->runner().busy()) {
                if (auto* w = qobject_cast<MemoryScanWindow*>(tool)) w->start();
                if (auto* w = qobject_cast<EcuFinderWindow*>(tool)) w->start();
                if (auto* w = qobject_cast<RegisterFinderWindow*>(tool)) w->start();
                return false;
            }
            // past the initialisation, a few exchanges made
            const int lines = int(tool->runner().transcript().size());
            if (work == Work::MemoryScan)
                return tool->runner().running() &&
                       static_cast<MemoryScanWindow*>(tool)->ProgressBar1->value() >= 3;
            return tool->runner().running() && lines >= 20;
        };
        break;
    }
    case Work::CsvConversion: {
        const QString log = dir + QStringLiteral("/long.log");
        {
            QFile f(log);
            if (!f.open(QIODevice::WriteOnly)) return 3;
            QByteArray body = SequenceLine(LogHeader(LogFamily::Engine));
            for (int r = 0; r < LogRegisterCount(LogFamily::Engine); ++r)
                body += SequenceLine(r == 0 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            const QByteArray frame = SequenceLine(QStringLiteral("AF"));
            for (int i = 0; i < 2000000; ++i) body += frame;
            f.write(body);
        }
        recording.fileAnswers = {log};
        auto* csv = qobject_cast<CsvCancelWindow*>(window.windows().open(WindowKind::CsvCancel));
        if (!csv) return 3;
        ready = [csv = QPointer<CsvCancelWindow>(csv)] {
            return csv && csv->exporter().rowsWritten() > 0 && csv->result() == CsvExporter::Result::More;
        };
        break;
    }
    }

    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!ready()) return;
        poll.stop();
        std::printf("READY\n");
        std::fflush(stdout);
    });
    poll.start();
    return app.exec();
}

}  // namespace

void TestLinkEnd::signalDuringWork_data() {
    QTest::addColumn<Work>("work");
    QTest::addColumn<int>("signal");
    // what the wire ends with once the program has gone (empty: not checked)
    QTest::addColumn<QByteArray>("tail");
    // the signal again this long after the first, and again, until the
    // program has gone (-1: once only)
    QTest::addColumn<int>("againEveryMs");
    // the ROM read ends after a whole exchange (C9 H L F0 30), then STOP's 30
    QTest::newRow("ROM read, SIGTERM") << Work::RomRead << int(SIGTERM) << QByteArray("C9....F03030") << -1;
    QTest::newRow("ROM read, SIGHUP") << Work::RomRead << int(SIGHUP) << QByteArray("C9....F03030") << -1;
    QTest::newRow("ROM read, SIGINT") << Work::RomRead << int(SIGINT) << QByteArray("C9....F03030") << -1;
    // the scan ends at its next pass, after the 30 of its exchange
    QTest::newRow("memory scan") << Work::MemoryScan << int(SIGTERM) << QByteArray("C9....F030") << -1;
    // the finder ends at its next run, after the whole FF FF candidate
    QTest::newRow("ECU finder") << Work::EcuFinder << int(SIGTERM) << QByteArray("FFFF..") << -1;
    // the register finder ends at its next register, after its 30
    QTest::newRow("register finder") << Work::RegisterFinder << int(SIGTERM) << QByteArray("30") << -1;
    QTest::newRow("CSV conversion") << Work::CsvConversion << int(SIGTERM) << QByteArray() << -1;
    QTest::newRow("message box over the ROM screen") << Work::PrompterBox << int(SIGTERM) << QByteArray() << -1;
    QTest::newRow("file dialog over the ROM screen") << Work::FileDialog << int(SIGHUP) << QByteArray() << -1;
    QTest::newRow("ROM screen's FILE COMPARE") << Work::RomCompare << int(SIGTERM) << QByteArray() << -1;
    QTest::newRow("Settings (registry modal)") << Work::SettingsDialog << int(SIGINT) << QByteArray() << -1;
    // further signals while the program is ending and during its teardown
    // end nothing early: the stream's stop byte last, status 0
    QTest::newRow("engine screen, SIGTERMs") << Work::EngineScreen << int(SIGTERM) << QByteArray("30") << 20;
    QTest::newRow("A/T screen, SIGTERMs") << Work::TransScreen << int(SIGTERM) << QByteArray("30") << 20;
    QTest::newRow("ROM read, SIGTERMs") << Work::RomRead << int(SIGTERM) << QByteArray("C9....F03030") << 20;
    QTest::newRow("A/C active test, SIGINTs") << Work::ACActiveTest << int(SIGINT) << QByteArray("30") << 15;
    QTest::newRow("A/C active test, SIGTERMs") << Work::ACActiveTest << int(SIGTERM) << QByteArray("30") << 25;
    // the start-up routine's box ("Initialization Configuration Error")
    QTest::newRow("start-up box") << Work::StartupBox << int(SIGTERM) << QByteArray() << -1;
    QTest::newRow("start-up box, SIGHUPs") << Work::StartupBox << int(SIGHUP) << QByteArray() << 20;
}

void TestLinkEnd::signalDuringWork() {
    QFETCH(Work, work);
    QFETCH(int, signal);
    QFETCH(QByteArray, tail);
    QFETCH(int, againEveryMs);
    ChildProgram p;
    QList<QStringList> settings;
    // a bad set of initialisation bytes: the start-up routine's box
    if (work == Work::StartupBox) settings << QStringList{"Settings", "EngineInit", "FFF"};
    p.start(settings, {{QStringLiteral("TW_LINK_END_WORK"), QString::number(int(work))}},
            work == Work::TransScreen    ? consultsim::EcuKind::Trans
            : work == Work::ACActiveTest ? consultsim::EcuKind::AC
                                         : consultsim::EcuKind::Engine);
    if (QTest::currentTestFailed()) return;
    p.end(signal, againEveryMs);
    if (QTest::currentTestFailed()) return;
    consultsim::ConsultSim& sim = p.sim;

    if (!tail.isEmpty()) {
        // the bytes the program sent, as hex; `tail` a pattern of them
        const QString wire = QString::fromLatin1(sim.receivedNow().toHex().toUpper());
        const QRegularExpression end(QString::fromLatin1(tail) + QStringLiteral("$"));
        QVERIFY2(end.match(wire).hasMatch(), qPrintable(wire.right(40)));
    }
}

// A signal while the program is still starting (the application and the
// main window being built, before any box) ends it in order as a later one
// does: status 0, a normal exit. The moment is a race, so each row starts
// the program several times. A hang-up or an interrupt the program starts
// with ignored (nohup) never ends it; SIGTERM still does.
void TestLinkEnd::signalAtStart_data() {
    QTest::addColumn<int>("signal");
    // how long after the program's first step the signal comes; -1: sent the
    // moment the process has started, held back (blocked) from before its
    // exec until the program lets it through
    QTest::addColumn<int>("afterMs");
    // the signal again this long after the first until the program has gone
    // (-1: once only)
    QTest::addColumn<int>("againEveryMs");
    // a signal the program starts with ignored (0: none); when it is not
    // `signal`, it comes first (with the start, and again once the start-up
    // box is open) and must not end the program
    QTest::addColumn<int>("ignored");
    QTest::newRow("SIGTERM as it starts, held") << int(SIGTERM) << -1 << -1 << 0;
    QTest::newRow("SIGINT as it starts, held") << int(SIGINT) << -1 << -1 << 0;
    QTest::newRow("SIGTERM at its first step") << int(SIGTERM) << 0 << -1 << 0;
    QTest::newRow("SIGHUP 2 ms in") << int(SIGHUP) << 2 << -1 << 0;
    QTest::newRow("SIGINT 5 ms in") << int(SIGINT) << 5 << -1 << 0;
    QTest::newRow("SIGTERM 12 ms in") << int(SIGTERM) << 12 << -1 << 0;
    QTest::newRow("SIGTERM 25 ms in") << int(SIGTERM) << 25 << -1 << 0;
    QTest::newRow("SIGTERM 50 ms in") << int(SIGTERM) << 50 << -1 << 0;
    QTest::newRow("SIGHUPs every 4 ms from its first step") << int(SIGHUP) << 0 << 4 << 0;
    QTest::newRow("SIGHUP ignored at start (nohup), SIGTERM ends it") << int(SIGTERM) << 0 << -1 << int(SIGHUP);
    QTest::newRow("SIGHUP ignored and held at start, SIGTERM ends it") << int(SIGTERM) << -1 << -1 << int(SIGHUP);
    QTest::newRow("SIGINT ignored at start, SIGTERM ends it") << int(SIGTERM) << 0 << -1 << int(SIGINT);
    QTest::newRow("SIGTERM ignored at start ends it all the same") << int(SIGTERM) << 0 << -1 << int(SIGTERM);
}

void TestLinkEnd::signalAtStart() {
    QFETCH(int, signal);
    QFETCH(int, afterMs);
    QFETCH(int, againEveryMs);
    QFETCH(int, ignored);
    const bool held = afterMs < 0;
    const bool ignoredFirst = ignored != 0 && ignored != signal;
    // the moment is a race, so several starts; an ignored signal is dropped
    // whenever it comes, so one start each
    const int runs = ignored != 0 ? 1 : 4;
    for (int run = 0; run < runs; ++run) {
        ChildProgram p;
        // a bad set of initialisation bytes: a start-up box, were the start
        // to get that far
        p.launch({{"Settings", "EngineInit", "FFF"}},
                 {{QStringLiteral("TW_LINK_END_WORK"), QString::number(int(Work::StartupBox))}}, held, ignored);
        if (QTest::currentTestFailed()) return;
        const pid_t pid = pid_t(p.child.processId());
        auto waitFor = [&p](const char* word) {
            while (!p.said.contains(word) && p.child.waitForReadyRead(60000)) {}
            return p.said.contains(word);
        };
        if (!held) {
            QVERIFY2(waitFor("BEGUN"), p.child.readAllStandardError().constData());
            if (afterMs > 0) QThread::msleep(ulong(afterMs));
        }
        if (ignoredFirst) {
            // while it starts and once it is up: neither ends it, and the
            // program never hears of them
            QCOMPARE(::kill(pid, ignored), 0);
            QVERIFY2(waitFor("READY"), (p.said + p.child.readAllStandardError()).constData());
            QCOMPARE(::kill(pid, ignored), 0);
        }
        p.end(signal, againEveryMs);
        if (QTest::currentTestFailed()) return;
        if (ignoredFirst) {
            QVERIFY2(p.said.contains(QByteArray("SIGNAL ") + QByteArray::number(signal) + '\n'), p.said.constData());
            QVERIFY2(!p.said.contains(QByteArray("SIGNAL ") + QByteArray::number(ignored) + '\n'), p.said.constData());
        }
        // taken before the main window existed: nothing shown
        if (held && !ignoredFirst) QVERIFY2(!p.said.contains("BOX"), p.said.constData());
    }
}

int main(int argc, char** argv) {
    const QString child = qEnvironmentVariable("TW_LINK_END_CHILD");
    if (!child.isEmpty() && qEnvironmentVariableIsSet("TW_LINK_END_WORK"))
        return RunWorkChild(argc, argv, child, Work(qEnvironmentVariableIntValue("TW_LINK_END_WORK")));
    if (!child.isEmpty()) return RunSignalChild(argc, argv, child);
    QApplication app(argc, argv);
    TestLinkEnd t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_link_end.moc"
