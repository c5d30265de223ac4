// The main road, end to end, with the program's own objects: start-up, the
// connection screen's AUTO SCAN against the simulated engine on a pty,
// CONNECT, DATA PARAMETERS, live values on the engine screen, the monitor
// alarm on a live field, and the close that sends exactly one stop byte.
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include "ConsultSim.h"
#include "TestSupport.h"
#include "link/ModuleSession.h"
#include "link/ui/ConnectionScreen.h"
#include "link/ui/ModuleMenu.h"
#include "params/ui/EngineScreen.h"
#include "params/ui/Lamps.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"
#include "common/ui/Prompter.h"

using namespace tw;

namespace {

void Screenshot(QWidget* w, const QString& name) {
    const QString dir = qEnvironmentVariable("TW_SCREENSHOT_DIR");
    if (dir.isEmpty()) return;
    QDir().mkpath(dir);
    w->grab().save(QDir(dir).filePath(name + QStringLiteral(".png")));
}

}  // namespace

class TestE2eEngine : public QObject {
    Q_OBJECT
private slots:
    void mainRoad_data() {
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("coolant");
        QTest::addColumn<QString>("vehicleSpeed");
        QTest::newRow("C KPH") << "C" << "KPH" << "90" << "100";
        QTest::newRow("F MPH") << "F" << "MPH" << "194" << "62";
    }
    void mainRoad() {
        QFETCH(QString, temp);
        QFETCH(QString, speed);
        QFETCH(QString, coolant);
        QFETCH(QString, vehicleSpeed);

        consultsim::ConsultSim sim;
        sim.setFastMode(true);
        sim.setUnsupportedRegisterReply(0x00);  // a quick "INVALID" instead of a one-second wait
        QVERIFY(sim.start());
        using consultsim::EcuKind;
        sim.setRegisterValue(EcuKind::Engine, 0x00, 0x00);
        sim.setRegisterValue(EcuKind::Engine, 0x01, 80);   // w = 80 -> 1000 RPM
        sim.setRegisterValue(EcuKind::Engine, 0x0C, 150);  // 12.00 V
        sim.setRegisterValue(EcuKind::Engine, 0x08, 140);  // 90 C
        sim.setRegisterValue(EcuKind::Engine, 0x0B, 50);   // 100 km/h
        sim.setRegisterValue(EcuKind::Engine, 0x13, 0x11); // A/C switch and closed throttle

        // The settings a user left, and COM1 on the simulator's pty.
        twtest::Sandbox box;
        SettingsStore& store = box.state->settings();
        const QString s = QStringLiteral("Settings");
        store.WriteSetting(s, QStringLiteral("Temp"), temp);
        store.WriteSetting(s, QStringLiteral("Speed"), speed);
        store.WriteSetting(s, QStringLiteral("ComPort"), QStringLiteral("1"));
        store.WriteSetting(s, QStringLiteral("Display Warning"), QStringLiteral("False"));
        store.WriteSetting(s, QStringLiteral("Connecting Log"), QStringLiteral("False"));
        const QString d = QStringLiteral("Delay Settings");
        // D3 is all the ECU gets to answer the wake-up: ample, for a busy machine
        for (const char* k : {"D1", "D2"}) store.WriteSetting(d, QString::fromLatin1(k), QStringLiteral("20"));
        store.WriteSetting(d, QStringLiteral("D3"), QStringLiteral("300"));
        for (const char* k : {"D4", "D5"}) store.WriteSetting(d, QString::fromLatin1(k), QStringLiteral("5"));
        store.WriteSetting(d, QStringLiteral("BYTE DELAY"), QStringLiteral("1"));
        store.WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.portPath());

        // Built as main.cpp builds the program.
        AppState& state = *box.state;
        RecordingPrompter prompter;
        auto window = std::make_unique<MainWindow>(state, prompter);
        InstallScreens(*window);
        window->resize(1024, 768);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get(), 1000)) qWarning("no window manager: the window is not active");
        window->startUp();
        QVERIFY2(prompter.messages.isEmpty(), prompter.messages.isEmpty() ? "" : qPrintable(prompter.messages[0].text));

        // AUTO SCAN of the engine, then CONNECT.
        ConnectionScreen* cs = window->connectionScreen();
        QVERIFY(cs);
        cs->findChild<QRadioButton*>(QStringLiteral("optEngine"))->click();
        auto* connect = cs->findChild<QPushButton*>(QStringLiteral("cmdConnect"));
        QVERIFY(!connect->isEnabled());
        cs->findChild<QPushButton*>(QStringLiteral("cmdScan"))->click();
        QTRY_VERIFY_WITH_TIMEOUT(connect->isEnabled(), twtest::kPatientMs);
        QVERIFY(!state.ConnectBusy);
        for (int r : {0x00, 0x01, 0x08, 0x0B, 0x0C, 0x13, 0x23}) QVERIFY2(state.Registers.RegisterValid[r], qPrintable(QString::number(r)));
        for (int r : {0x0E, 0x10, 0x18, 0x19, 0x20}) QVERIFY(!state.Registers.RegisterValid[r]);
        connect->click();

        QPointer<ModuleMenu> menu = FindModuleMenu(*window);
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(window->panelText(1), QStringLiteral("CONNECTED"));
        QCOMPARE(window->panelText(3), QStringLiteral("COM PORT:  1"));

        // DATA PARAMETERS: live values (within milliseconds on an idle
        // machine; a busy one is given time).
        sim.clearReceived();
        menu->cmdEngine->click();
        QPointer<EngineScreen> screen = qobject_cast<EngineScreen*>(menu->dataScreen());
        QVERIFY(screen);
        auto text = [&](const char* name) {
            return screen ? screen->findChild<QLabel*>(QString::fromLatin1(name))->text() : QStringLiteral("<closed>");
        };
        QTRY_COMPARE_WITH_TIMEOUT(text("lblRPMpos"), QStringLiteral("1000"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(text("lblVBatt"), QStringLiteral("12.00"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(text("lblCoolant"), coolant, twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(text("lblSpeed"), vehicleSpeed, twtest::kPatientMs);
        auto lamp = [&](int i) {
            return screen->findChild<LampLabel*>(QStringLiteral("Image3_%1").arg(i))->picture();
        };
        QTRY_COMPARE_WITH_TIMEOUT(lamp(0), int(PicOn), twtest::kPatientMs);  // 0x10 A/C ON SWITCH
        QCOMPARE(lamp(1), int(PicOff));
        QCOMPARE(lamp(2), int(PicOff));
        QCOMPARE(lamp(3), int(PicOff));
        QCOMPARE(lamp(4), int(PicOn));  // 0x01 CLOSED / THROTTLE POSITION
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("lblDegree_4"))->text(),
                 temp == QLatin1String("F") ? QStringLiteral("Deg {F}") : QStringLiteral("Deg {C}"));
        QCOMPARE(screen->findChild<QLabel*>(QStringLiteral("lblKph_7"))->text(), speed);
        QCOMPARE(screen->findChild<LampLabel*>(QStringLiteral("Image1_0"))->picture(), int(PicStreamed));
        QVERIFY(screen->findChild<QLabel*>(QStringLiteral("lblRPMpos"))->isEnabled());
        Screenshot(window.get(), QStringLiteral("e2e-engine-") + temp);

        // The monitoring centre's choice: coolant at or above 80 alarms.
        state.Monitor.MonitorOn = true;
        state.Monitor.Channels[MonCoolant] = {true, 1, QStringLiteral("80"), false};
        window->setPanelText(5, QStringLiteral("MONITORING ON"));
        menu->playAlarmSound = [](const QString&) {};
        menu->session().TimerMonitor.start();
        auto* coolantField = screen->findChild<ValueField*>(QStringLiteral("lblCoolant"));
        QTRY_COMPARE_WITH_TIMEOUT(coolantField->background(), kColourRed, twtest::kPatientMs);
        QCOMPARE(screen->findChild<ValueField*>(QStringLiteral("lblVBatt"))->background(), kColourWhite);
        QTRY_COMPARE_WITH_TIMEOUT(window->panelText(5), QStringLiteral("COOLANT TEMP"), twtest::kPatientMs);
        Screenshot(window.get(), QStringLiteral("e2e-alarm-") + temp);

        // Closing the screen: one stop byte, the menu back after a second.
        QCOMPARE(int(sim.received().count(char(0x30))), 0);
        QTest::keyClick(screen, Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(window->panelText(5), QStringLiteral("MONITORING OFF"));
        QTRY_COMPARE_WITH_TIMEOUT(int(sim.received().count(char(0x30))), 1, twtest::kPatientMs);
        QTest::qWait(100);
        QCOMPARE(int(sim.received().count(char(0x30))), 1);

        // EXIT ends it all.
        menu->cmdExit->click();
        QVERIFY(!state.LinkUp);
        window.reset();
        sim.stop();
    }
};

QTEST_MAIN(TestE2eEngine)
#include "tst_e2e_engine.moc"
