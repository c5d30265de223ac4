// The A/T, HICAS, A/C and engine part 2 screens and the custom data list over
// the simulated vehicle: the module menu's data button opens the screen and
// starts the stream, the frames' decoded values reach the screen's widgets,
// the screen's commands reach the wire, the value boxes lie apart with their
// numbers in the middle. With TW_SCREENSHOT_DIR set, each
// screen is also saved as a picture there.
#include <QtTest>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <memory>

#include "common/ui/InputHold.h"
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
#include "common/ui/Prompter.h"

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
        s.settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), sim.portPath());
        s.Settings.ComPortText = QStringLiteral("1");
        s.Settings.TempUnit = QStringLiteral("C");
        s.Settings.SpeedUnit = QStringLiteral("KPH");
        s.Settings.TimeOutMs = twtest::kQuietTimeOutMs;
        s.Settings.RefreshDelayMs = 0;
        s.ByteDelay = 0;
        s.CurrentModule = *twtest::Kind(module);
        twtest::SelectRegisters(s, valid);
        // The scan woke the ECU on the connection screen's port.
        {
            SerialLink wake([this](int) { return sim.portPath(); });
            if (!wake.open() || !twtest::WakeEcu(wake, initByte)) return false;
            wake.close();
        }
        sim.clearReceived();
        s.LinkUp = true;
        main = std::make_unique<MainWindow>(s, prompter);
        RegisterParamsScreens(main->windows());
        InstallModuleMenu(*main);
        main->show();
        menu = qobject_cast<ModuleMenu*>(main->showModuleMenu());
        return menu != nullptr;
    }

    // DATA PARAMETERS: the data screen loads, then the stream starts.
    DataScreen* openData() {
        menu->cmdEngine_Click();
        return qobject_cast<DataScreen*>(menu->dataScreen());
    }

    ~Rig() {
        if (auto* screen = menu ? qobject_cast<DataScreen*>(menu->dataScreen()) : nullptr) screen->unloadImmediately();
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

// The value boxes of a screen as the user sees them: no box lies over
// another (each border shows whole), and each box's number sits in the
// middle of it, as many pixel rows above its ink as below. Problems in
// words, none when all is well.
QStringList ValueBoxProblems(QWidget* screen) {
    QStringList out;
    QList<ValueField*> boxes;
    for (ValueField* f : screen->findChildren<ValueField*>())
        if (f->isVisibleTo(screen)) boxes << f;
    if (boxes.isEmpty()) return {QStringLiteral("no value boxes")};
    auto onScreen = [screen](QWidget* w) { return QRect(w->mapTo(screen, QPoint(0, 0)), w->size()); };
    for (int i = 0; i < boxes.size(); ++i)
        for (int j = i + 1; j < boxes.size(); ++j)
            if (onScreen(boxes[i]).intersects(onScreen(boxes[j])))
                out << QStringLiteral("%1 overlaps %2").arg(boxes[i]->objectName(), boxes[j]->objectName());
    QCoreApplication::processEvents();
    const QImage shot = screen->grab().toImage();
    for (ValueField* f : boxes) {
        // The box's inside, its border left out; ink: pixels well darker
        // than the box's ground (a greyed box's text too).
        const QRect inside = onScreen(f).marginsRemoved(QMargins(1, 1, 1, 1));
        const int ground = qGray(f->palette().color(QPalette::Window).rgb());
        int first = -1, last = -1;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                if (qGray(shot.pixel(x, y)) < ground - 40) {
                    if (first < 0) first = y;
                    last = y;
                    break;
                }
        if (first < 0) {
            out << f->objectName() + QStringLiteral(" shows no text");
            continue;
        }
        const int above = first - inside.top(), below = inside.bottom() - last;
        if (qAbs(above - below) > 2)
            out << QStringLiteral("%1: %2 rows above its text, %3 below").arg(f->objectName()).arg(above).arg(below);
    }
    return out;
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
    // The screens' second close phase follows at once here (the program
    // waits 1000 ms).
    void initTestCase() { DataScreen::setUnloadDelay(20); }

    // Each kind's screen over the simulated ECU: the request on the wire,
    // the decoded values in the fields, the unit captions, the register and
    // switch pictures, the lamps, the launch buttons of windows not in this
    // build disabled, and the fields of registers not requested greyed.
    void dataScreen_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<int>("initByte");
        QTest::addColumn<QList<int>>("valid");
        QTest::addColumn<QStringList>("registers");  // "register=bytes" in hex
        QTest::addColumn<QString>("tempUnit");
        QTest::addColumn<QString>("speedUnit");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("request");     // first bytes on the wire
        QTest::addColumn<int>("frameLength");
        QTest::addColumn<QStringList>("texts");      // "object=text"
        QTest::addColumn<QStringList>("pictures");   // "object=picture"
        QTest::addColumn<QStringList>("lit");        // arrow lamps lit ("!" first: unlit)
        QTest::addColumn<QStringList>("disabled");   // widgets disabled

        QList<int> trans;
        for (int r = 0x00; r <= 0x11; ++r) trans << r;
        const QString on = QString::number(PicOn), off = QString::number(PicOff);
        QStringList transPictures{"Image1_0=" + QString::number(PicStreamed), "Image1_17=" + QString::number(PicStreamed)};
        // Switches of 08 = A5 and 09 = F2.
        const QString sw = QStringLiteral("101001010100");
        for (int i = 0; i < sw.size(); ++i)
            transPictures << QStringLiteral("Image3_%1=%2").arg(i).arg(sw[i] == QLatin1Char('1') ? on : off);
        QTest::newRow("trans")
            << "TRANS" << 0xEA << trans
            << QStringList{"00=64", "01=A1", "02=19", "03=FF", "04=96", "06=19", "08=A5", "09=F2", "0A=C0",
                           "0C=03", "0D=87", "0E=FF", "0F=80", "10=FF", "11=4D"}
            << "C" << "MPH" << "frmTrans" << QByteArray::fromHex("9FF0309FF0") << 18
            << QStringList{"lblVehicleAT=62", "lblTcc=77", "lblVehicleMT=100", "lblTpsVolts=0.50",
                           "lblFluidTemp=5.10", "lblBattery=12.00", "lblRPM=800", "lblGear=4", "lblSpeed=158",
                           "lblTps=50", "lblLinePress=163",
                           // unit captions follow the speed unit
                           "lblMilesS_13=MPH", "lblMilesS_6=MPH", "lblTpsS_2=Volts"}
            << transPictures
            // 0D = 135: R only; 0A = C0: P and N only.
            << QStringList{"!imgPark", "imgReverse", "!imgNeutral", "!imgDrive", "!img2nd", "!img1st", "imgPark1",
                           "!imgReverse1", "imgNeutral1", "!imgDrive1", "!img2nd1", "!img1st1"}
            << QStringList{"cmdRecorder", "cmdMinMax"};

        QTest::newRow("hicas")
            << "HICAS" << 0xE4 << QList<int>{0x01, 0x02, 0x03, 0x04, 0x05, 0x06}
            << QStringList{"01=64", "02=01", "03=2C", "04=21", "05=7D", "06=FF"} << "C" << "KPH" << "frmHicas"
            << QByteArray() << -1
            // register 02 takes the byte that follows it (03's) as its low byte
            << QStringList{"lblSteerAng1=150", "lblPS=4.08", "lblSteerAng2=22", "lblSpeed=100",
                           "lblHicasSolenoid=2.00", "lblMilesS_13=KPH", "lblMilesS_12=Degree"}
            << QStringList{"Image3_4=" + on, "Image3_5=" + off, "Image1_2=" + QString::number(PicStreamed)}
            << QStringList{"imgRightSteer", "!imgLeftSteer"} << QStringList{};

        QTest::newRow("ac")
            << "AC" << 0xDF << QList<int>{0x20, 0x26, 0x2F, 0x41, 0x42, 0x47}
            << QStringList{"20=0174", "26=50FF", "2F=0174", "42=0028", "41=01", "47=03"} << "F" << "KPH" << "frmAC"
            << QByteArray::fromHex("5A205A265A2F5A415A425A47F0") << 10
            << QStringList{"lblAmbient=74", "lblUserSet=37", "lblSunload=1",
                           // blower motor volts stay volts in "F"
                           "lblBlowerMotor=23.25", "lblCompressor=ON", "lblTemp_0=Deg {F}", "lblTemp_12=Deg {F}",
                           "lblVolts_0=Volts",
                           // registers not requested keep "N/A"
                           "lblICH=N/A"}
            << QStringList{"Image3_1=" + on, "Image3_0=" + on} << QStringList{}
            << QStringList{"lblICH", "cmdActive"};

        QList<int> engine2;
        for (int r = 0x25; r <= 0x39; ++r) engine2 << r;
        QTest::newRow("engine2")
            << "ENGINE2" << 0xEF << engine2 << QStringList{"30=0A", "37=00", "39=FF"} << "C" << "KPH"
            << "frmEngineExtended" << QByteArray() << 18
            << QStringList{"lblO2FR1=10", "lblTPS=0", "lblEvapPress=255", "lblRaw_0=Raw"} << QStringList{}
            << QStringList{} << QStringList{};
    }
    void dataScreen() {
        QFETCH(QString, module);
        QFETCH(int, initByte);
        QFETCH(QList<int>, valid);
        QFETCH(QStringList, registers);
        QFETCH(QString, tempUnit);
        QFETCH(QString, speedUnit);
        QFETCH(QString, name);
        QFETCH(QByteArray, request);
        QFETCH(int, frameLength);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, pictures);
        QFETCH(QStringList, lit);
        QFETCH(QStringList, disabled);
        Rig rig;
        QVERIFY(rig.start(module, quint8(initByte), valid));
        rig.state().Settings.TempUnit = tempUnit;
        rig.state().Settings.SpeedUnit = speedUnit;
        const SimKind sim = module == QLatin1String("TRANS")   ? SimKind::Trans
                            : module == QLatin1String("HICAS") ? SimKind::Hicas
                            : module == QLatin1String("AC")    ? SimKind::AC
                                                               : SimKind::Engine;
        for (const QString& r : registers) {
            const QByteArray bytes = QByteArray::fromHex(r.section(QLatin1Char('='), 1).toLatin1());
            const int reg = r.section(QLatin1Char('='), 0, 0).toInt(nullptr, 16);
            if (bytes.size() == 1) rig.sim.setRegisterValue(sim, reg, quint8(bytes[0]));
            else rig.sim.setRegisterBytes(sim, reg, bytes);
        }
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), name);
        if (!request.isEmpty()) {
            QVERIFY(rig.sim.waitForReceived(int(request.size()), twtest::kPatientMs));
            QCOMPARE(rig.sim.received().left(request.size()), request);
        }
        if (frameLength >= 0) QTRY_COMPARE_WITH_TIMEOUT(rig.state().Rx.ExpectedFrameLength, frameLength, twtest::kPatientMs);
        // The first field of the table is the last to arrive in a frame walk:
        // wait for every field, then for the pictures.
        for (const QString& t : texts)
            QTRY_COMPARE_WITH_TIMEOUT(Text(screen, t.section(QLatin1Char('='), 0, 0)), t.section(QLatin1Char('='), 1),
                                      twtest::kPatientMs);
        for (const QString& p : pictures)
            QTRY_COMPARE_WITH_TIMEOUT(PictureOf(screen, p.section(QLatin1Char('='), 0, 0)),
                                      p.section(QLatin1Char('='), 1).toInt(), twtest::kPatientMs);
        for (const QString& l : lit) {
            const bool wantLit = !l.startsWith(QLatin1Char('!'));
            QVERIFY2(Lit(screen, wantLit ? l : l.mid(1)) == wantLit, qPrintable(l));
        }
        for (const QString& d : disabled) {
            auto* w = Child<QWidget>(screen, d);
            QVERIFY2(w && !w->isEnabled(), qPrintable(d));
        }
        if (module == QLatin1String("TRANS")) {
            // requested registers: captions and fields enabled
            QVERIFY(Child(screen, "Label1_36")->isEnabled());
            QVERIFY(Child(screen, "lblVehicleAT")->isEnabled());
        }
        if (module == QLatin1String("ENGINE2")) QCOMPARE(rig.state().RawDisplayBase, QString("DECIMAL"));
        const QStringList boxProblems = ValueBoxProblems(screen);
        QVERIFY2(boxProblems.isEmpty(), qPrintable(boxProblems.join(QStringLiteral("; "))));
        Screenshot(rig.main.get(), name);
    }

    // Esc: one stop byte, the screen stays until its unload timer fires,
    // then the menu is back.
    void escapeStopsTheStream() {
        Rig rig;
        QVERIFY(rig.start(QStringLiteral("TRANS"), 0xEA, {0x00, 0x0C}));
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(Text(screen, "lblGear") != QLatin1String("N/A"), twtest::kPatientMs);
        QVERIFY(QTest::qWaitForWindowActive(rig.main.get()));
        rig.sim.clearReceived();
        screen->TimerUnload.setInterval(1000);  // the program's own wait, to press Esc twice inside it
        QPointer<DataScreen> alive(screen);
        QTest::keyClick(screen, Qt::Key_Escape);
        QVERIFY(screen->isVisible());
        QVERIFY(screen->TimerUnload.isActive());  // first phase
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
        bool withSession = true;
        bool fromHidden = false;
        Rig rig;
        QVERIFY(rig.start(QStringLiteral("TRANS"), 0xEA, {0x00}));
        for (WindowKind kind : {WindowKind::Recorder, WindowKind::MinMax})
            rig.main->windows().add(kind, [&, kind](OpenContext& ctx) -> QWidget* {
                opened << WindowRegistry::objectName(kind);
                from = ctx.from;
                fromHidden = ctx.from && ctx.from->isHidden();
                withSession = withSession && ctx.session;
                return nullptr;
            });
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
        QVERIFY(fromHidden);             // hidden while MIN/MAX opened
        QVERIFY(screen->isVisible());    // and on view again, as the fake makes none
        QVERIFY(withSession);
    }

    // SIMULATED DRIVE: stop, the test 0A 01 01, then the probe again.
    void hicasSimulatedDrive() {
        Rig rig;
        QVERIFY(rig.start(QStringLiteral("HICAS"), 0xE4, {0x01, 0x02, 0x03, 0x04, 0x05, 0x06}));
        rig.sim.setRegisterValue(SimKind::Hicas, 0x04, 0x21);
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(Lit(screen, "imgRightSteer"), twtest::kPatientMs);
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

    // HEX shows the raw bytes in hexadecimal; another window of the program
    // taking the focus chooses DECIMAL again when the main window comes back.
    // DECIMAL has the keyboard from the opening, so the arrow keys choose.
    void engine2RawBase() {
        Rig rig;
        QList<int> all;
        for (int r = 0x25; r <= 0x39; ++r) all << r;
        QVERIFY(rig.start(QStringLiteral("ENGINE2"), 0xEF, all));
        rig.sim.setRegisterValue(SimKind::Engine, 0x30, 0x0A);
        rig.sim.setRegisterValue(SimKind::Engine, 0x37, 0x00);
        rig.sim.setRegisterValue(SimKind::Engine, 0x39, 0xFF);
        QPointer<DataScreen> screen = rig.openData();
        QVERIFY(screen);
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblO2FR1"), QString("10"), twtest::kPatientMs);
        auto* decimal = Child<QRadioButton>(screen, "optDecimal");
        rig.main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(rig.main.get()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(decimal));
        QTest::keyClick(decimal, Qt::Key_Right);
        QCOMPARE(rig.state().RawDisplayBase, QString("HEX"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QCOMPARE(rig.state().RawDisplayBase, QString("DECIMAL"));

        Child<QRadioButton>(screen, "optHex")->click();
        QCOMPARE(rig.state().RawDisplayBase, QString("HEX"));
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblO2FR1"), QString("0A"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblTPS"), QString("00"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(Text(screen, "lblEvapPress"), QString("FF"), twtest::kPatientMs);
        Screenshot(rig.main.get(), "frmEngineExtended_hex");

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
        QVERIFY(decimal->isChecked());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(decimal));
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
        auto* list = rig.main->windows().find<CustomDataScreen>(WindowKind::CustomData);
        QVERIFY(list && list->isVisible());
        QVERIFY(!TakesInput(engine));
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
        QVERIFY(TakesInput(engine));  // OK enables the engine screen first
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
        QVERIFY(TakesInput(engine));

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
        QVERIFY(TakesInput(engine));
        QTest::qWait(50);
        QVERIFY(!rig.sim.received().contains(char(0x30)));

        for (const char* control : {"Check1_8", "cmdOk", "Check2"}) {
            list = OpenCustomDataList(*rig.main, rig.state(), engine, &rig.menu->session());
            alive = list;
            QVERIFY(!TakesInput(engine));
            QTest::keyClick(list->findChild<QWidget*>(control), Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!alive, twtest::kPatientMs);
            QVERIFY(TakesInput(engine));
        }
        QCOMPARE(rig.state().Registers.RegisterSelected, before);
    }
};

QTEST_MAIN(TestParamsScreens)
#include "tst_params_screens.moc"
