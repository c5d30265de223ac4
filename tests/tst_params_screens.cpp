// The A/T, HICAS, A/C and engine part 2 screens and the custom data list over
// the simulated vehicle: the module menu's data button opens the screen and
// starts the stream, the frames' decoded values reach the screen's widgets,
// the screen's commands reach the wire. With TW_SCREENSHOT_DIR set, each
// screen is also saved as a picture there.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <memory>

#include "ConsultSim.h"
#include "SimWait.h"
#include "TestSupport.h"
#include "link/ModuleSession.h"
#include "link/SerialLink.h"
#include "link/ui/ModuleMenu.h"
#include "params/ui/ArrowLamps.h"
#include "params/ui/CustomDataScreen.h"
#include "params/ui/DataScreen.h"
#include "params/ui/HicasScreen.h"
#include "params/ui/ParamsScreens.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/Prompter.h"

using namespace tw;
using SimKind = consultsim::EcuKind;

namespace {

QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

struct Rig {
    consultsim::ConsultSim sim;
    twtest::Sandbox box;
    RecordingPrompter prompter;
    std::unique_ptr<MainWindow> main;
    QPointer<ModuleMenu> menu;

    AppState& state() { return *box.state; }

    // A connected session of `module` whose ECU (woken with `initByte`)
    // answered the scan for `valid` registers, all of them selected.
    bool start(const QString& module, quint8 initByte, const QList<int>& valid) {
        sim.setFastMode(true);
        if (!sim.start()) return false;
        AppState& s = state();
        s.settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.slavePath());
        s.Settings.ComPortText = QStringLiteral("1");
        s.Settings.TempUnit = QStringLiteral("C");
        s.Settings.SpeedUnit = QStringLiteral("KPH");
        s.Settings.TimeOutMs = 5000;
        s.Settings.RefreshDelayMs = 0;
        s.ByteDelay = 0;
        s.CurrentModule = *twtest::Kind(module);
        for (int r : valid) {
            s.Registers.RegisterValid[std::size_t(r)] = true;
            s.Registers.RegisterSelected[std::size_t(r)] = true;
        }
        // The scan woke the ECU on the connection screen's port.
        {
            SerialLink wake([this](int) { return sim.slavePath(); });
            if (!wake.open() || !twtest::WakeEcu(wake, initByte)) return false;
            wake.close();
        }
        sim.clearReceived();
        s.LinkUp = true;
        RegisterParamsScreens();
        main = std::make_unique<MainWindow>(s, prompter);
        InstallModuleMenu(*main);
        main->show();
        menu = qobject_cast<ModuleMenu*>(main->showModuleMenu());
        return menu != nullptr;
    }

    // DATA PARAMETERS: the data screen loads, then the stream starts.
    DataScreen* openData() {
        menu->cmdEngine_Click();
        return menu->dataScreen();
    }

    ~Rig() {
        if (menu && menu->dataScreen()) menu->dataScreen()->unloadImmediately();
        main.reset();
        sim.stop();
    }
};

template <typename T = QLabel>
T* Child(QWidget* w, const QString& name) {
    return w ? w->findChild<T*>(name) : nullptr;
}

QString Text(QWidget* w, const QString& name) {
    auto* l = Child(w, name);
    return l ? l->text() : QStringLiteral("<missing %1>").arg(name);
}

int PictureOf(QWidget* w, const QString& name) {
    auto* l = Child<LampLabel>(w, name);
    return l ? l->picture() : -1;
}

bool Lit(QWidget* w, const QString& name) {
    auto* a = Child<ArrowLamp>(w, name);
    return a && a->lit();
}

void Screenshot(QWidget* main, const QString& name) {
    const QString dir = qEnvironmentVariable("TW_SCREENSHOT_DIR");
    if (dir.isEmpty() || !main) return;
    QCoreApplication::processEvents();
    main->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

}  // namespace

class TestParamsScreens : public QObject {
    Q_OBJECT
private slots:
    void transScreen() {
        Rig rig;
        QList<int> all;
        for (int r = 0x00; r <= 0x11; ++r) all << r;
        QVERIFY(rig.start(QStringLiteral("TRANS"), 0xEA, all));
        rig.state().Settings.SpeedUnit = QStringLiteral("MPH");
        for (auto [reg, value] : std::initializer_list<std::pair<int, int>>{
                 {0x00, 100}, {0x01, 161}, {0x02, 25}, {0x03, 255}, {0x04, 150}, {0x06, 25}, {0x08, 0xA5},
                 {0x09, 0xF2}, {0x0A, 0xC0}, {0x0C, 3}, {0x0D, 135}, {0x0E, 255}, {0x0F, 128}, {0x10, 255},
                 {0x11, 77}})
            rig.sim.setRegisterValue(SimKind::Trans, reg, quint8(value));
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QString("frmTrans"));

        // The probe's length and the restart of the stream went out.
        QVERIFY(rig.sim.waitForReceived(5, twtest::kPatientMs));
        QCOMPARE(rig.sim.received().left(5), Bytes("9FF0309FF0"));
        QCOMPARE(rig.state().Rx.ExpectedFrameLength, 18);

        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblVehicleAT"), QString("62"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblTcc"), QString("77"), twtest::kPatientMs);
        QCOMPARE(Text(screen, "lblVehicleMT"), QString("100"));
        QCOMPARE(Text(screen, "lblTpsVolts"), QString("0.50"));
        QCOMPARE(Text(screen, "lblFluidTemp"), QString("5.10"));
        QCOMPARE(Text(screen, "lblBattery"), QString("12.00"));
        QCOMPARE(Text(screen, "lblRPM"), QString("800"));
        QCOMPARE(Text(screen, "lblGear"), QString("4"));
        QCOMPARE(Text(screen, "lblSpeed"), QString("158"));
        QCOMPARE(Text(screen, "lblTps"), QString("50"));
        QCOMPARE(Text(screen, "lblLinePress"), QString("163"));
        // Unit captions follow the speed unit.
        QCOMPARE(Text(screen, "lblMilesS_13"), QString("MPH"));
        QCOMPARE(Text(screen, "lblMilesS_6"), QString("MPH"));
        QCOMPARE(Text(screen, "lblTpsS_2"), QString("Volts"));
        // Requested registers: green icons, captions and fields enabled.
        QCOMPARE(PictureOf(screen, "Image1_0"), int(PicStreamed));
        QCOMPARE(PictureOf(screen, "Image1_17"), int(PicStreamed));
        QVERIFY(Child(screen, "Label1_36")->isEnabled());
        QVERIFY(Child(screen, "lblVehicleAT")->isEnabled());
        // Switches of 08 = A5 and 09 = F2.
        QString sw;
        for (int i = 0; i < 12; ++i) sw += PictureOf(screen, QStringLiteral("Image3_%1").arg(i)) == PicOn ? '1' : '0';
        QCOMPARE(sw, QString("101001010100"));
        // 0D = 135: R only; 0A = C0: P and N only.
        QString lamps;
        for (const char* n : {"imgPark", "imgReverse", "imgNeutral", "imgDrive", "img2nd", "img1st", "imgPark1",
                              "imgReverse1", "imgNeutral1", "imgDrive1", "img2nd1", "img1st1"})
            lamps += Lit(screen, n) ? '1' : '0';
        QCOMPARE(lamps, QString("010000101000"));
        // Windows not in this build: their buttons are disabled.
        QVERIFY(!Child<QPushButton>(screen, "cmdRecorder")->isEnabled());
        QVERIFY(!Child<QPushButton>(screen, "cmdMinMax")->isEnabled());
        Screenshot(rig.main.get(), "frmTrans");

        // Esc: one stop byte, the screen stays for a second, then the menu is back.
        rig.sim.clearReceived();
        QPointer<DataScreen> alive(screen);
        QTest::keyClick(screen, Qt::Key_Escape);
        QVERIFY(screen->isVisible());
        QTest::keyClick(screen, Qt::Key_Escape);
        QVERIFY(!screen->isUnloaded());
        QTRY_VERIFY_WITH_TIMEOUT(!alive || alive->isUnloaded(), twtest::kPatientMs);
        QCOMPARE(rig.sim.received(), Bytes("30"));
        QVERIFY(rig.menu->isVisible());
    }

    void transProbeWithoutReply() {
        // No ECU answers: length 0, the restart 9F F0 still goes out and the
        // screen keeps "N/A".
        Rig rig;
        QVERIFY(rig.start(QStringLiteral("TRANS"), 0xEA, {0x00, 0x0C}));
        rig.sim.setSilent(true);
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        QVERIFY(rig.sim.waitForReceived(5, twtest::kPatientMs));
        QCOMPARE(rig.sim.received(), Bytes("9FF0309FF0"));
        QCOMPARE(rig.state().Rx.ExpectedFrameLength, 0);
        QTest::qWait(100);
        QCOMPARE(Text(screen, "lblGear"), QString("N/A"));
        QCOMPARE(Text(screen, "lblVehicleAT"), QString("N/A"));
    }

    void launchButtons() {
        // Windows of later parts, once registered, open from the screen's
        // buttons with the screen as their context; MIN/MAX hides the screen.
        QStringList opened;
        QWidget* from = nullptr;
        for (const char* name : {"frmRecorder", "frmMinMax"})
            RegisterWindowOpener(QString::fromLatin1(name), [&opened, &from, name](LaunchContext& ctx) {
                opened << QString::fromLatin1(name);
                from = ctx.from;
                QVERIFY(ctx.session);
            });
        const auto forgetOpeners = qScopeGuard([] {  // also when a check fails
            for (const char* name : {"frmRecorder", "frmMinMax"}) RegisterWindowOpener(QString::fromLatin1(name), {});
        });
        Rig rig;
        QVERIFY(rig.start(QStringLiteral("TRANS"), 0xEA, {0x00}));
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        auto* recorder = Child<QPushButton>(screen, "cmdRecorder");
        auto* minMax = Child<QPushButton>(screen, "cmdMinMax");
        QVERIFY(recorder->isEnabled() && minMax->isEnabled());
        recorder->click();
        QCOMPARE(opened, QStringList{"frmRecorder"});
        QCOMPARE(from, screen);
        QVERIFY(screen->isVisible());
        minMax->click();
        QCOMPARE(opened, (QStringList{"frmRecorder", "frmMinMax"}));
        QVERIFY(!screen->isVisible());
    }

    void hicasScreen() {
        Rig rig;
        QVERIFY(rig.start(QStringLiteral("HICAS"), 0xE4, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}));
        for (auto [reg, value] : std::initializer_list<std::pair<int, int>>{
                 {0x01, 100}, {0x02, 0x01}, {0x03, 0x2C}, {0x04, 0x21}, {0x05, 125}, {0x06, 255}})
            rig.sim.setRegisterValue(SimKind::Hicas, reg, quint8(value));
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QString("frmHicas"));
        // Register 02 takes the byte that follows it (03's) as its low byte.
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblSteerAng1"), QString("150"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblPS"), QString("4.08"), twtest::kPatientMs);
        QCOMPARE(Text(screen, "lblSteerAng2"), QString("22"));
        QCOMPARE(Text(screen, "lblSpeed"), QString("100"));
        QCOMPARE(Text(screen, "lblHicasSolenoid"), QString("2.00"));
        QCOMPARE(Text(screen, "lblMilesS_13"), QString("KPH"));
        QCOMPARE(Text(screen, "lblMilesS_12"), QString("Degree"));
        QVERIFY(Lit(screen, "imgRightSteer"));
        QVERIFY(!Lit(screen, "imgLeftSteer"));
        QCOMPARE(PictureOf(screen, "Image3_4"), int(PicOn));
        QCOMPARE(PictureOf(screen, "Image3_5"), int(PicOff));
        QCOMPARE(PictureOf(screen, "Image1_2"), int(PicStreamed));
        Screenshot(rig.main.get(), "frmHicas");

        // SIMULATED DRIVE: stop, the test 0A 01 01, then the probe again.
        // The probe empties the input 10 ms after the test's last byte, so
        // the ECU's answers to the stop and the test must be in by then: a
        // byte delay gives a busy machine's simulator that time.
        rig.state().ByteDelay = 100;
        rig.sim.clearReceived();
        static_cast<HicasScreen*>(screen.data())->SimulatedDrive();
        QVERIFY(rig.sim.waitForReceived(9, twtest::kPatientMs));
        QCOMPARE(rig.sim.received().left(9), Bytes("300A01019FF0309FF0"));
        const auto tests = rig.sim.activeTests();
        QVERIFY(!tests.isEmpty());
        QCOMPARE(int(tests.last().id), 0x01);
        QCOMPARE(tests.last().value, Bytes("01"));
        rig.sim.setRegisterValue(SimKind::Hicas, 0x04, 0x00);
        QTRY_VERIFY_WITH_TIMEOUT(Lit(screen, "imgLeftSteer"), twtest::kPatientMs);
        QVERIFY(!Lit(screen, "imgRightSteer"));
    }

    void acScreen() {
        Rig rig;
        QVERIFY(rig.start(QStringLiteral("AC"), 0xDF, {0x20, 0x26, 0x2F, 0x41, 0x42, 0x47}));
        rig.state().Settings.TempUnit = QStringLiteral("F");
        rig.sim.setRegisterBytes(SimKind::AC, 0x20, Bytes("0174"));  // 372
        rig.sim.setRegisterBytes(SimKind::AC, 0x26, Bytes("50FF"));
        rig.sim.setRegisterBytes(SimKind::AC, 0x2F, Bytes("0174"));
        rig.sim.setRegisterBytes(SimKind::AC, 0x42, Bytes("0028"));  // 40
        rig.sim.setRegisterValue(SimKind::AC, 0x41, 0x01);
        rig.sim.setRegisterValue(SimKind::AC, 0x47, 0x03);
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QString("frmAC"));
        QVERIFY(rig.sim.waitForReceived(13, twtest::kPatientMs));
        QCOMPARE(rig.sim.received().left(13), Bytes("5A205A265A2F5A415A425A47F0"));
        QCOMPARE(rig.state().Rx.ExpectedFrameLength, 10);
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblAmbient"), QString("74"), twtest::kPatientMs);
        QCOMPARE(Text(screen, "lblUserSet"), QString("37"));
        QCOMPARE(Text(screen, "lblSunload"), QString("1"));
        // Blower motor volts stay volts in "F".
        QCOMPARE(Text(screen, "lblBlowerMotor"), QString("23.25"));
        QCOMPARE(Text(screen, "lblCompressor"), QString("ON"));
        QCOMPARE(PictureOf(screen, "Image3_1"), int(PicOn));
        QCOMPARE(PictureOf(screen, "Image3_0"), int(PicOn));
        QCOMPARE(Text(screen, "lblTemp_0"), QString("Deg {F}"));
        QCOMPARE(Text(screen, "lblTemp_12"), QString("Deg {F}"));
        QCOMPARE(Text(screen, "lblVolts_0"), QString("Volts"));
        // Registers not requested keep "N/A", greyed.
        QCOMPARE(Text(screen, "lblICH"), QString("N/A"));
        QVERIFY(!Child(screen, "lblICH")->isEnabled());
        QVERIFY(!Child<QPushButton>(screen, "cmdActive")->isEnabled());
        Screenshot(rig.main.get(), "frmAC");
    }

    void engine2Screen() {
        Rig rig;
        QList<int> all;
        for (int r = 0x25; r <= 0x39; ++r) all << r;
        QVERIFY(rig.start(QStringLiteral("ENGINE2"), 0xEF, all));
        rig.sim.setRegisterValue(SimKind::Engine, 0x30, 0x0A);
        rig.sim.setRegisterValue(SimKind::Engine, 0x37, 0x00);
        rig.sim.setRegisterValue(SimKind::Engine, 0x39, 0xFF);
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QString("frmEngineExtended"));
        QCOMPARE(rig.state().RawDisplayBase, QString("DECIMAL"));
        QVERIFY(rig.sim.waitForReceived(37, twtest::kPatientMs));
        QCOMPARE(rig.state().Rx.ExpectedFrameLength, 18);
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblO2FR1"), QString("10"), twtest::kPatientMs);
        QCOMPARE(Text(screen, "lblTPS"), QString("0"));
        QCOMPARE(Text(screen, "lblEvapPress"), QString("255"));
        QCOMPARE(Text(screen, "lblRaw_0"), QString("Raw"));
        Screenshot(rig.main.get(), "frmEngineExtended");

        Child<QRadioButton>(screen, "optHex")->click();
        QCOMPARE(rig.state().RawDisplayBase, QString("HEX"));
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblO2FR1"), QString("0A"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblTPS"), QString("00"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblEvapPress"), QString("FF"), twtest::kPatientMs);
        Screenshot(rig.main.get(), "frmEngineExtended_hex");

        // Another window of the program takes the focus; coming back chooses
        // DECIMAL again, and the next frame is shown in decimal.
        rig.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.main.get()));
        QWidget other;
        other.setWindowTitle(QStringLiteral("other"));
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QCOMPARE(rig.state().RawDisplayBase, QString("HEX"));
        other.close();
        rig.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.main.get()));
        QTRY_COMPARE_WITH_TIMEOUT(rig.state().RawDisplayBase, QString("DECIMAL"), twtest::kPatientMs);
        QVERIFY(Child<QRadioButton>(screen, "optDecimal")->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblO2FR1"), QString("10"), twtest::kPatientMs);
    }

    void customDataList() {
        Rig rig;
        QList<int> valid;
        for (int r = 0x00; r <= 0x23; ++r)
            if (r != 0x0E && r != 0x10 && r != 0x18 && r != 0x19 && r != 0x20) valid << r;
        QVERIFY(rig.start(QStringLiteral("ENGINE"), 0xEF, valid));
        QPointer<DataScreen> engine = rig.openData();
        QVERIFY(engine);
        QVERIFY(rig.sim.waitForReceived(39, twtest::kPatientMs));
        QTRY_VERIFY_WITH_TIMEOUT(rig.sim.streaming(), twtest::kPatientMs);

        // The engine screen's CUSTOM DATA opens the list over it.
        auto* customData = Child<QPushButton>(engine, "cmdCustomData");
        QVERIFY(customData && customData->isEnabled());
        customData->click();
        auto* list = rig.main->findChild<CustomDataScreen*>("frmCustomData");
        QVERIFY(list && list->isVisible());
        QVERIFY(!engine->isEnabled());
        auto box = [list](int i) { return list->findChild<QCheckBox*>(QStringLiteral("Check1_%1").arg(i)); };
        // The request trimmed the selection to 19 (14/15 and after deselected).
        QCOMPARE(list->list().TickedCount(), 19);
        QCOMPARE(box(0)->text(), QString("ENABLED"));
        QCOMPARE(box(0x14)->text(), QString("DISABLED"));
        QVERIFY(!box(0x0E)->isEnabled());
        QCOMPARE(box(0x0E)->text(), QString("N/A"));
        Screenshot(rig.main.get(), "frmCustomData");

        // INJECTION TIME (LH) adds its pair: 21 registers, refused.
        box(0x14)->click();
        QCOMPARE(list->list().TickedCount(), 21);
        rig.sim.clearReceived();
        list->findChild<QPushButton*>("cmdOk")->click();
        QCOMPARE(rig.prompter.messages.size(), 1);
        QCOMPARE(rig.prompter.messages[0].title, QString("CUSTOM DATA LIST"));
        QCOMPARE(rig.prompter.messages[0].text,
                 QString("Maximum PIDS Allowed Is 19 \nSome PIDS Requires 2 Registers Such As RPM, MAF, And "
                         "Injection Time."));
        QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Exclamation);
        QVERIFY(list->isVisible());
        QVERIFY(engine->isEnabled());  // OK enables the engine screen first
        QTest::qWait(50);
        QVERIFY(!rig.sim.received().contains(char(0x30)));

        // Drop BATTERY: 20. Drop TPS too: 19, accepted.
        box(0x0C)->click();
        QCOMPARE(list->list().TickedCount(), 20);
        list->findChild<QPushButton*>("cmdOk")->click();
        QCOMPARE(rig.prompter.messages.size(), 2);
        box(0x0D)->click();
        QCOMPARE(list->list().TickedCount(), 19);
        rig.sim.clearReceived();
        QPointer<CustomDataScreen> alive(list);
        list->findChild<QPushButton*>("cmdOk")->click();
        QCOMPARE(rig.prompter.messages.size(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(!alive, twtest::kPatientMs);
        QVERIFY(engine->isEnabled());

        // On the wire: the stop byte, then the new request of the 19 registers.
        QByteArray expected("\x30", 1);
        for (int r = 0x00; r <= 0x16; ++r) {
            if (r == 0x0C || r == 0x0D || r == 0x0E || r == 0x10) continue;
            expected.append(char(0x5A));
            expected.append(char(r));
        }
        expected.append(char(0xF0));
        QVERIFY(rig.sim.waitForReceived(expected.size(), twtest::kPatientMs));
        QCOMPARE(rig.sim.received().left(expected.size()), expected);
        QVERIFY(!rig.state().Registers.RegisterSelected[0x0C]);
        QVERIFY(rig.state().Registers.RegisterSelected[0x15]);
        QCOMPARE(rig.state().Engine.picture(0x0C), int(PicSupported));
    }

    void customDataCancelAndEsc() {
        Rig rig;
        QVERIFY(rig.start(QStringLiteral("ENGINE"), 0xEF, {0x00, 0x01, 0x08}));
        QPointer<DataScreen> engine = rig.openData();
        QVERIFY(engine);
        const auto before = rig.state().Registers.RegisterSelected;
        CustomDataScreen* list = OpenCustomDataList(*rig.main, rig.state(), engine, &rig.menu->session());
        list->findChild<QCheckBox*>("Check2")->click();  // SELECT ALL
        list->findChild<QCheckBox*>("Check2")->click();  // DESELECT ALL
        QCOMPARE(list->list().TickedCount(), 0);
        QPointer<CustomDataScreen> alive(list);
        rig.sim.clearReceived();
        list->findChild<QPushButton*>("cmdCancel")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!alive, twtest::kPatientMs);
        QCOMPARE(rig.state().Registers.RegisterSelected, before);
        QVERIFY(engine->isEnabled());
        QTest::qWait(50);
        QVERIFY(!rig.sim.received().contains(char(0x30)));

        for (const char* control : {"Check1_8", "cmdOk", "Check2"}) {
            list = OpenCustomDataList(*rig.main, rig.state(), engine, &rig.menu->session());
            alive = list;
            QVERIFY(!engine->isEnabled());
            QTest::keyClick(list->findChild<QWidget*>(control), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!alive, twtest::kPatientMs);
            QVERIFY(engine->isEnabled());
        }
        QCOMPARE(rig.state().Registers.RegisterSelected, before);
    }
};

QTEST_MAIN(TestParamsScreens)
#include "tst_params_screens.moc"
