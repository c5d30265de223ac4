// A cylinder cut never outlives the test that made it: every way the power
// balance test or the engine active test can end while a cylinder is cut
// (STOP, Esc, the close box, EXIT, the data screen or the module menu
// closing, Disconnect, the no-data watchdog, another port of the connection
// going away, and SIGTERM, SIGHUP or SIGINT to the running program) leaves
// the simulated engine with all cylinders on, and the all-on command 88 00
// is on the line before the stream port closes. A signal also stops a
// recording and closes its log whole.
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <cstdio>

#include "ModuleMenuRig.h"
#include "diag/ui/ActiveTestWindow.h"
#include "diag/ui/BalanceTestWindow.h"
#include "diag/ui/DiagWindows.h"
#include "logs/LogFiles.h"
#include "logs/ui/RecorderWindow.h"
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

enum class Test { Balance, Active };
enum class End { Stop, Esc, CloseBox, Exit, DataScreen, ModuleMenu, Disconnect, Watchdog, OtherPortLost };

}  // namespace

Q_DECLARE_METATYPE(Test)
Q_DECLARE_METATYPE(End)

class TestLinkEnd : public QObject {
    Q_OBJECT
private slots:
    void endMidCut_data();
    void endMidCut();
    void signalEndsInOrder_data();
    void signalEndsInOrder();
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
}

void TestLinkEnd::endMidCut() {
    QFETCH(Test, test);
    QFETCH(End, end);
    twtest::MenuRig rig;
    QVERIFY(rig.startSim());
    rig.sim.setFrameGapMs(3);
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
    menu->cmdEngine_Click();
    QPointer<QWidget> screen = menu->dataScreen();
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(rig.sim.framesSent() > 3, twtest::kPatientMs);

    QPointer<QWidget> window;
    if (test == Test::Balance) {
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
        qobject_cast<ActiveTestWindow*>(window)->exitButton()->click();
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
        session.TimeOutEngine.setInterval(500);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.prompter.messages.isEmpty(), twtest::kPatientMs);
        QCOMPARE(rig.prompter.messages.last().title, QStringLiteral("Communication Not Found"));
        break;
    }
    case End::OtherPortLost:
        emit session.linkLost(QStringLiteral("No such device"));
        break;
    }

    QTRY_COMPARE_WITH_TIMEOUT(rig.sim.cylinderCut(), quint8(0x00), twtest::kPatientMs);
    if (end != End::Stop) QTRY_VERIFY(window.isNull() || !window->isVisible());
    // a port still open closes with the connection; the restore was before it
    if (!tap.closed) rig.main->enterDisconnectedState();
    QTRY_VERIFY(tap.closed);
    CheckUndoneBeforeClose(tap);
    QCOMPARE(rig.sim.cylinderCut(), quint8(0x00));
    QVERIFY(rig.main->isEnabled());
}

// ---- the program ending on a signal ---------------------------------------------------

namespace {

// The child: the program's main window and screens over the simulator,
// connected, the engine screen streaming into a sequence log, a power
// balance test in its first cut phase. Says READY then, and on its way out
// how many frames the recording took and whether it still records.
int RunSignalChild(int argc, char** argv, const QString& dir) {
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

    EnterConnectedState(state, window);
    ModuleMenu* menu = FindModuleMenu(window);
    if (!menu) return 3;
    ModuleSession& session = menu->session();
    menu->cmdEngine_Click();
    QWidget* screen = menu->dataScreen();
    if (!screen) return 4;
    qint64 frames = 0;
    QObject::connect(&session, &ModuleSession::sequenceLogFrame, [&frames] { ++frames; });
    auto* recorder =
        qobject_cast<RecorderWindow*>(window.windows().open(WindowKind::Recorder, screen, &session));
    if (!recorder) return 5;
    recorder->cmdRecordLog_Click();
    auto* balance = qobject_cast<BalanceTestWindow*>(window.windows().open(WindowKind::BalanceTest, screen, &session));
    if (!balance) return 6;
    balance->test().setMsPerSecond(1000);
    balance->startButton()->click();

    QTimer ready;
    ready.setInterval(20);
    QObject::connect(&ready, &QTimer::timeout, [&] {
        if (frames < 5 || !balance->test().status().startsWith(QLatin1String("Shutting Off Cyl # 1"))) return;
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

}  // namespace

void TestLinkEnd::signalEndsInOrder_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM (shutdown)") << int(SIGTERM);
    QTest::newRow("SIGHUP (log-out)") << int(SIGHUP);
    QTest::newRow("SIGINT (Ctrl+C)") << int(SIGINT);
}

void TestLinkEnd::signalEndsInOrder() {
    QFETCH(int, signal);
    QTemporaryDir dir;
    consultsim::ConsultSim sim;
    sim.setFastMode(true);
    sim.setFrameGapMs(3);
    QVERIFY(sim.start());
    {
        AppState s(dir.filePath(QStringLiteral("settings.ini")), dir.filePath(QStringLiteral("data")));
        s.settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.slavePath());
        s.settings().WriteSetting(kBalanceSection, QStringLiteral("CylOff"), QStringLiteral("9"));
        s.settings().WriteSetting(kBalanceSection, QStringLiteral("Stable"), QStringLiteral("1"));
        SerialLink wake([&sim](int) { return sim.slavePath(); });
        QVERIFY(wake.open());
        QVERIFY(twtest::WakeEcu(wake, 0xEF));
    }
    sim.clearReceived();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TW_LINK_END_CHILD"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(env);
    QByteArray said;
    QObject::connect(&child, &QProcess::readyReadStandardOutput, [&] { said += child.readAllStandardOutput(); });
    child.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(child.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(said.contains("READY") || child.state() == QProcess::NotRunning, 30000);
    QVERIFY2(child.state() == QProcess::Running, child.readAllStandardError().constData());
    QTRY_COMPARE_WITH_TIMEOUT(sim.cylinderCut(), quint8(0x01), twtest::kPatientMs);

    QCOMPARE(::kill(pid_t(child.processId()), signal), 0);
    QVERIFY(child.waitForFinished(30000));
    said += child.readAllStandardOutput();
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    // all cylinders on; 88 00 after the cut, then the stop byte
    QTRY_COMPARE_WITH_TIMEOUT(sim.cylinderCut(), quint8(0x00), twtest::kPatientMs);
    const QByteArray line = sim.receivedNow();
    const QByteArray undo = QByteArray::fromHex("300A8800");
    const qsizetype at = line.lastIndexOf(undo);
    QVERIFY(at >= 0);
    QVERIFY(CutValues(line).endsWith(QByteArray::fromHex("0100")));
    QVERIFY2(line.indexOf(char(0x30), at + undo.size()) > 0, line.right(40).toHex(' ').constData());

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

int main(int argc, char** argv) {
    const QString child = qEnvironmentVariable("TW_LINK_END_CHILD");
    if (!child.isEmpty()) return RunSignalChild(argc, argv, child);
    QApplication app(argc, argv);
    TestLinkEnd t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_link_end.moc"
