// frmEngine: its layout and names, the value model on screen, the reset,
// unit captions, playback mode, the launch-button rules and the two-phase
// close over the simulator.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "ModuleMenuRig.h"
#include "common/ui/InputHold.h"
#include "link/ModuleSession.h"
#include "params/UnitCaptions.h"
#include "params/ui/CustomDataScreen.h"
#include "params/ui/EngineScreen.h"
#include "params/ui/ParamsScreens.h"
#include "params/ui/Lamps.h"

using namespace tw;

namespace {

// Opens an engine screen the way the data button does, without a stream.
EngineScreen* OpenScreen(twtest::MenuRig& rig, ModuleMenu* menu) {
    auto* screen = new EngineScreen(*rig.main, menu ? &menu->session() : nullptr);
    if (menu) menu->hide();
    screen->load();
    QCoreApplication::processEvents();
    return screen;
}

QLabel* Label(QWidget* screen, const QString& name) { return screen->findChild<QLabel*>(name); }

int LampPicture(QWidget* screen, const QString& name) {
    auto* lamp = screen->findChild<LampLabel*>(name);
    return lamp ? lamp->picture() : -100;
}

// Offers a stand-in window for a launch button; counts its openings (by
// object name).
struct FakeWindows {
    QStringList opened;
    bool watchdogHeld = false;  // the no-data watchdog was stopped while the window opened
    bool fromHidden = false;    // the screen that asked was hidden while the window opened
    void add(twtest::MenuRig& rig, WindowKind kind) {
        rig.main->windows().add(kind, [this, kind](OpenContext& c) -> QWidget* {
            opened << WindowRegistry::objectName(kind);
            watchdogHeld = c.session && !c.session->TimeOutEngine.isActive();
            fromHidden = c.from && c.from->isHidden();
            return nullptr;
        });
    }
};

// How the custom data list's time ends (customDataListLivesWithItsScreen).
enum class ListEnd { SecondCustomData, EscOnScreen, CloseBox, ConnectionEnds, ModuleMenuCloses };

}  // namespace

class TestEngineScreen : public QObject {
    Q_OBJECT
private slots:
    void layoutAndNames() {
        twtest::MenuRig rig;
        QPointer<EngineScreen> screen = OpenScreen(rig, nullptr);
        QCOMPARE(screen->objectName(), QStringLiteral("frmEngine"));
        QCOMPARE(screen->windowTitle(), QStringLiteral("ENGINE"));
        // Takes the whole client area.
        QCOMPARE(screen->geometry(), rig.main->clientArea()->rect());
        QVERIFY(screen->findChild<QFrame*>(QStringLiteral("frameTab1")));
        for (const char* p : {"Picture1", "Picture2", "Picture3", "Picture4"})
            QVERIFY2(screen->findChild<QWidget*>(QString::fromLatin1(p)), p);

        // 23 value fields named as the model's fields.
        for (int f = 0; f < Eng::FieldCount; ++f) {
            const QString name = rig.st().Engine.fieldName(f);
            QVERIFY2(screen->findChild<ValueField*>(name), qPrintable(name));
        }
        // Caption, status picture and unit of some rows.
        QCOMPARE(Label(screen, QStringLiteral("Label1_36"))->text(), QStringLiteral("CAS POSITION (RPM)"));
        QCOMPARE(Label(screen, QStringLiteral("Label1_18"))->text(), QStringLiteral("INJECTION TIME - RH"));
        QCOMPARE(Label(screen, QStringLiteral("Label1_21"))->text(), QStringLiteral("BANK 1 - LH"));
        QCOMPARE(Label(screen, QStringLiteral("Label1_20"))->text(), QStringLiteral("BANK 1 - RH"));
        for (int reg : {0x00, 0x02, 0x04, 0x06, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0F, 0x11, 0x12, 0x14, 0x16, 0x17,
                        0x1A, 0x1B, 0x1C, 0x1D, 0x21, 0x22})
            QVERIFY2(screen->findChild<LampLabel*>(ControlArrayName(QStringLiteral("Image1"), reg)),
                     qPrintable(QString::number(reg)));
        for (int reg : {0x01, 0x13, 0x1E, 0x20})
            QVERIFY(!screen->findChild<LampLabel*>(ControlArrayName(QStringLiteral("Image1"), reg)));
        for (int i = 0; i < Eng::SwitchCount; ++i)
            QCOMPARE(LampPicture(screen, ControlArrayName(QStringLiteral("Image3"), i)), int(PicOff));
        QCOMPARE(Label(screen, QStringLiteral("lblKph_7"))->text(), QStringLiteral("KPH"));
        QCOMPARE(Label(screen, QStringLiteral("lblDegree_4"))->text(), QStringLiteral("Deg {C}"));

        // Frames and legend.
        QStringList titles;
        for (auto* g : screen->findChildren<QGroupBox*>()) titles << g->title();
        QCOMPARE(titles, (QStringList{"DATA PARAMETER", "INPUT / OUTPUT (REGISTER 13, 1E, 1F)",
                                      "M/R F/C MNT (LEAN / RICH)"}));
        QCOMPARE(LampPicture(screen, QStringLiteral("Image2")), int(PicNotUsed));
        QCOMPARE(LampPicture(screen, QStringLiteral("Image4")), int(PicSupported));
        QCOMPARE(LampPicture(screen, QStringLiteral("Image5")), int(PicStreamed));
        QCOMPARE(LampPicture(screen, QStringLiteral("Image6")), int(PicOn));
        QStringList legend;
        for (auto* l : screen->findChild<QWidget*>(QStringLiteral("legend"))->findChildren<QLabel*>())
            if (!qobject_cast<LampLabel*>(l)) legend << l->text();
        QCOMPARE(legend, (QStringList{"NOT USED/INACTIVE", "SUPPORTED - DISABLED", "SUPPORTED - ENABLED", "ACTIVE"}));

        // Launch buttons in column order; none of their windows exists here.
        QStringList captions;
        for (const auto& l : EngineScreen::Launches()) {
            QPushButton* b = screen->launchButton(QString::fromLatin1(l.button));
            QVERIFY(b);
            captions << b->text();
            QVERIFY2(!b->isEnabled(), l.button);
        }
        QCOMPARE(captions, (QStringList{"&ACTIVE TEST", "CU&STOM DATA", "&RECORDER", "&MIN/MAX", "&GAUGES 1",
                                        "GAUGES &2", "LARGE &DISPLAY", "&BAR DISPLAY", "DIGI&TAL DISPLAY",
                                        "S&PEED TRIAL", "MONITOR &CENTER", "S&KIN MODE", "SCO&PE", "BALANCE TEST"}));
        // Every caption fits its button and every field its text.
        for (const auto& l : EngineScreen::Launches()) {
            QPushButton* b = screen->launchButton(QString::fromLatin1(l.button));
            QString t = b->text();
            t.remove(QLatin1Char('&'));
            QVERIFY2(b->fontMetrics().horizontalAdvance(t) + 8 <= b->width(), l.button);
        }
        for (QLabel* l : screen->findChildren<QLabel*>()) {
            if (l->text().isEmpty() || qobject_cast<LampLabel*>(l) || !l->isVisibleTo(screen)) continue;
            QVERIFY2(l->fontMetrics().horizontalAdvance(l->text()) <= l->width() + 1, qPrintable(l->objectName()));
            QVERIFY2(l->fontMetrics().height() <= l->height(), qPrintable(l->objectName()));
        }
    }

    void modelOnScreen() {
        twtest::MenuRig rig;
        QPointer<EngineScreen> screen = OpenScreen(rig, nullptr);
        EngineValues& e = rig.st().Engine;
        // The load reset the fields: "N/A", greyed, captions greyed.
        auto* rpm = screen->findChild<ValueField*>(QStringLiteral("lblRPMpos"));
        QCOMPARE(rpm->text(), QStringLiteral("N/A"));
        QVERIFY(!rpm->isEnabled());
        QVERIFY(!Label(screen, QStringLiteral("Label1_36"))->isEnabled());

        {
            ValueSet::Batch batch(e);
            e.setText(Eng::RPMpos, QStringLiteral("1000"));
            e.setEnabled(Eng::RPMpos, true);
            e.setCaptionEnabled(36, true);
            e.setColour(Eng::RPMpos, kColourRed);
            e.setPicture(0x00, PicStreamed);
            e.setPicture(0x21, PicSupported);
            e.setSwitch(0, true);
            e.setSwitch(4, true);
        }
        // Repainted once the current event is over.
        QTRY_COMPARE(rpm->text(), QStringLiteral("1000"));
        QVERIFY(rpm->isEnabled());
        QVERIFY(Label(screen, QStringLiteral("Label1_36"))->isEnabled());
        QCOMPARE(rpm->background(), kColourRed);
        QCOMPARE(LampPicture(screen, QStringLiteral("Image1_0")), int(PicStreamed));
        QCOMPARE(LampPicture(screen, QStringLiteral("Image1_33")), int(PicSupported));
        QCOMPARE(LampPicture(screen, QStringLiteral("Image3_0")), int(PicOn));
        QCOMPARE(LampPicture(screen, QStringLiteral("Image3_1")), int(PicOff));
        QCOMPARE(LampPicture(screen, QStringLiteral("Image3_4")), int(PicOn));

        // A later reset (custom data, playback) keeps pictures and colours.
        e.ResetEngineScreen();
        QTRY_COMPARE(rpm->text(), QStringLiteral("N/A"));
        QVERIFY(!rpm->isEnabled());
        QCOMPARE(LampPicture(screen, QStringLiteral("Image3_0")), int(PicOff));
        QCOMPARE(LampPicture(screen, QStringLiteral("Image1_0")), int(PicStreamed));
        QCOMPARE(rpm->background(), kColourRed);
        screen->unloadImmediately();

        // A screen that loads anew starts with white fields and every
        // register status picture "not used": a register of an earlier scan
        // no longer shows as streamed.
        QPointer<EngineScreen> again = OpenScreen(rig, nullptr);
        QCOMPARE(again->findChild<ValueField*>(QStringLiteral("lblRPMpos"))->background(), kColourWhite);
        QCOMPARE(e.colour(Eng::RPMpos), kColourWhite);
        QCOMPARE(LampPicture(again, QStringLiteral("Image1_0")), int(PicNotUsed));
        QCOMPARE(LampPicture(again, QStringLiteral("Image1_33")), int(PicNotUsed));
        for (int i = 0; i < e.pictureCount(); ++i) QCOMPARE(e.picture(i), int(PicNotUsed));
    }

    void unitCaptionPlan_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("temp");
        QTest::addColumn<QString>("speed");
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QStringList>("captions");  // objectName=text
        QTest::newRow("engine F MPH") << "ENGINE" << "F" << "MPH" << "frmEngine"
                                      << QStringList{"lblDegree_4=Deg {F}", "lblDegree_3=Deg {F}",
                                                     "lblDegree_2=Deg {F}", "lblKph_7=MPH"};
        QTest::newRow("engine C KPH") << "ENGINE" << "C" << "KPH" << "frmEngine"
                                      << QStringList{"lblDegree_4=Deg {C}", "lblDegree_3=Deg {C}",
                                                     "lblDegree_2=Deg {C}", "lblKph_7=KPH"};
        QTest::newRow("engine lower case") << "ENGINE" << "f" << "mph" << "frmEngine" << QStringList{};
        QTest::newRow("trans F MPH: speed only") << "TRANS" << "F" << "MPH" << "frmTrans"
                                                 << QStringList{"lblMilesS_13=MPH", "lblMilesS_12=MPH",
                                                                "lblMilesS_6=MPH"};
        QTest::newRow("hicas") << "HICAS" << "C" << "MPH" << "frmHicas" << QStringList{"lblMilesS_13=MPH"};
        QStringList ac;
        for (int i = 0; i <= 12; ++i) ac << QStringLiteral("lblTemp_%1=Deg {F}").arg(i);
        QTest::newRow("ac: thirteen temperatures") << "AC" << "F" << "MPH" << "frmAC" << ac;
        QTest::newRow("engine2") << "ENGINE2" << "F" << "MPH" << "" << QStringList{};
        QTest::newRow("airbag") << "AIRBAG" << "F" << "MPH" << "" << QStringList{};
    }
    void unitCaptionPlan() {
        QFETCH(QString, module);
        QFETCH(QString, temp);
        QFETCH(QString, speed);
        QFETCH(QString, screen);
        QFETCH(QStringList, captions);
        const UnitCaptionPlan plan = PlanUnitCaptions(*twtest::Kind(module), temp, speed);
        QCOMPARE(plan.screen, screen);
        QStringList got;
        for (const auto& c : plan.captions) got << c.objectName + QLatin1Char('=') + c.text;
        QCOMPARE(got, captions);
    }

    void unitCaptionsOnScreen() {
        twtest::MenuRig rig;
        rig.st().Settings.TempUnit = QStringLiteral("F");
        rig.st().Settings.SpeedUnit = QStringLiteral("MPH");
        QPointer<EngineScreen> screen = OpenScreen(rig, nullptr);
        for (const char* n : {"lblDegree_4", "lblDegree_3", "lblDegree_2"})
            QCOMPARE(Label(screen, QString::fromLatin1(n))->text(), QStringLiteral("Deg {F}"));
        QCOMPARE(Label(screen, QStringLiteral("lblKph_7"))->text(), QStringLiteral("MPH"));
        // A unit change reaches the captions through a later call only.
        rig.st().Settings.TempUnit = QStringLiteral("c");  // not exactly "C": nothing changes
        rig.st().Settings.SpeedUnit = QStringLiteral("KPH");
        SetUnitCaptions(*rig.main);
        QCOMPARE(Label(screen, QStringLiteral("lblDegree_4"))->text(), QStringLiteral("Deg {F}"));
        QCOMPARE(Label(screen, QStringLiteral("lblKph_7"))->text(), QStringLiteral("KPH"));
        // Fixed captions stay.
        QCOMPARE(Label(screen, QStringLiteral("lblUnit_0"))->text(), QStringLiteral("RPM"));
    }

    // Live: the watchdog runs from the load with TimeOutMs; playback: no
    // buttons, no watchdog.
    void loadRules() {
        twtest::MenuRig rig;
        // not the rig's own setting, and longer than a busy machine takes to
        // get through the test (no ECU answers)
        constexpr int kTimeOut = twtest::kQuietTimeOutMs - 1000;
        rig.st().Settings.TimeOutMs = kTimeOut;
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        QPointer<EngineScreen> screen = OpenScreen(rig, menu);
        QVERIFY(menu->session().TimeOutEngine.isActive());
        QCOMPARE(menu->session().TimeOutEngine.interval(), kTimeOut);
        QVERIFY(!rig.main->action(QStringLiteral("mnuFile"))->isEnabled());
        for (const auto& l : EngineScreen::Launches()) QVERIFY(!screen->launchButton(l.button)->isHidden());
        screen->unloadImmediately();
        QVERIFY(rig.main->action(QStringLiteral("mnuFile"))->isEnabled());
        QVERIFY(!menu->session().TimeOutEngine.isActive());

        rig.st().Log.LogPlaybackMode = true;
        QPointer<EngineScreen> playback = OpenScreen(rig, menu);
        QVERIFY(!menu->session().TimeOutEngine.isActive());
        for (const auto& l : EngineScreen::Launches()) QVERIFY(playback->launchButton(l.button)->isHidden());
        // Closing ends playback mode.
        playback->close();
        QVERIFY(!rig.st().Log.LogPlaybackMode);
    }

    // Which buttons hold the watchdog while their window opens (it runs again
    // afterwards) and which hide the screen, at the call.
    void launchRules_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("window");
        QTest::addColumn<bool>("watchdogStops");
        QTest::addColumn<bool>("screenHides");
        for (const auto& l : EngineScreen::Launches()) {
            if (QLatin1String(l.button) == QLatin1String("cmdSkins")) continue;  // hides the main window
            const WindowTraits& t = WindowRegistry::traits(l.window);
            QTest::newRow(l.button) << QString::fromLatin1(l.button) << int(l.window) << t.stopsWatchdog
                                    << t.hidesOpener;
        }
    }
    void launchRules() {
        QFETCH(QString, button);
        QFETCH(int, window);
        QFETCH(bool, watchdogStops);
        QFETCH(bool, screenHides);
        FakeWindows fakes;
        twtest::MenuRig rig;
        fakes.add(rig, WindowKind(window));
        ModuleMenu* menu = rig.connect();
        QPointer<EngineScreen> screen = OpenScreen(rig, menu);
        QPushButton* b = screen->launchButton(button);
        QVERIFY(b->isEnabled());
        QVERIFY(menu->session().TimeOutEngine.isActive());
        b->click();
        QCOMPARE(fakes.opened, QStringList{WindowRegistry::objectName(WindowKind(window))});
        QCOMPARE(fakes.watchdogHeld, watchdogStops);
        QVERIFY(menu->session().TimeOutEngine.isActive());
        QCOMPARE(fakes.fromHidden, screenHides);
        // the fake makes no window: the screen is on view again
        QVERIFY(!screen->isHidden());
    }

    void namedRulesOfTheTable() {
        // The rules the issue names, stated once more by name.
        auto find = [](const char* b) {
            for (const auto& l : EngineScreen::Launches())
                if (QLatin1String(l.button) == QLatin1String(b)) return WindowRegistry::traits(l.window);
            return WindowTraits{};
        };
        QVERIFY(find("cmdMultGuage").stopsWatchdog);
        QVERIFY(find("cmdMultGuage2").stopsWatchdog);
        QVERIFY(find("cmdBarDisplay").stopsWatchdog);
        QVERIFY(find("cmdDigitalGauge").stopsWatchdog);
        QVERIFY(find("cmdScope").stopsWatchdog);
        QVERIFY(find("cmdSkins").stopsWatchdog);
        QVERIFY(!find("cmdLargeDisplay").stopsWatchdog);
        QVERIFY(!find("cmdMinMax").stopsWatchdog);
    }

    void barDisplayFollowsTheSetting() {
        FakeWindows fakes;
        twtest::MenuRig rig;
        fakes.add(rig, WindowKind::CustomBar);
        rig.st().Settings.BarCustomShow = false;
        QPointer<EngineScreen> plain = OpenScreen(rig, nullptr);
        QVERIFY(!plain->launchButton(QStringLiteral("cmdBarDisplay"))->isEnabled());
        plain->unloadImmediately();
        rig.st().Settings.BarCustomShow = true;
        QPointer<EngineScreen> custom = OpenScreen(rig, nullptr);
        custom->launchButton(QStringLiteral("cmdBarDisplay"))->click();
        QCOMPARE(fakes.opened, QStringList{"frmCustomBar"});
    }

    // Closing while connected: one stop byte, monitoring off, buttons
    // disabled, 1000 ms on view, then the module menu again.
    void twoPhaseCloseConnected() {
        FakeWindows fakes;
        twtest::MenuRig rig;
        fakes.add(rig, WindowKind::MultGuage);
        QVERIFY(rig.startSim());
        rig.sim.setRegisterValue(consultsim::EcuKind::Engine, 0x00, 0x00);
        rig.sim.setRegisterValue(consultsim::EcuKind::Engine, 0x01, 80);
        ModuleMenu* menu = rig.connect();
        menu->cmdEngine->click();
        QPointer<EngineScreen> screen = twtest::MenuRig::dataScreenOf<EngineScreen>(menu);
        QVERIFY(screen);
        QVERIFY(menu->isHidden());
        auto* rpm = screen->findChild<ValueField*>(QStringLiteral("lblRPMpos"));
        QTRY_COMPARE_WITH_TIMEOUT(rpm->text(), QStringLiteral("1000"), twtest::kPatientMs);

        // Monitoring runs until the screen closes.
        rig.st().Monitor.MonitorOn = true;
        rig.st().Monitor.Channels[MonRpm] = {true, 1, QStringLiteral("10"), false};
        menu->session().TimerMonitor.start();
        rig.main->setPanelText(5, QStringLiteral("MONITORING ON"));

        QCOMPARE(rig.stopBytes(), 0);
        QElapsedTimer t;  // from the first Esc
        t.start();
        QTest::keyClick(screen, Qt::Key_Escape);
        QVERIFY(screen);
        QVERIFY(screen->isVisible());
        QVERIFY(!menu->session().NissanComAuto.PortOpen());
        QVERIFY(!menu->session().TimeOutEngine.isActive());
        QVERIFY(!menu->session().TimerMonitor.isActive());
        QVERIFY(!menu->session().TimeMonitorMessage.isActive());
        QVERIFY(!rig.st().Monitor.MonitorOn);
        QCOMPARE(rig.st().Monitor.Channels[MonRpm].Threshold, QStringLiteral("0"));
        QCOMPARE(rig.main->panelText(5), QStringLiteral("MONITORING OFF"));
        for (const auto& l : EngineScreen::Launches()) QVERIFY(!screen->launchButton(l.button)->isEnabled());
        QVERIFY(!rig.main->action(QStringLiteral("mnuFile"))->isEnabled());

        // Esc again inside the second: nothing more is sent.
        QTest::qWait(int(std::max<qint64>(0, 300 - t.elapsed())));
        QTest::keyClick(screen, Qt::Key_Escape);
        QVERIFY(screen && screen->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(rig.stopBytes(), 1, twtest::kPatientMs);

        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        // a coarse 1000 ms timer may fire up to 5 % early
        QVERIFY2(t.elapsed() >= 950, "the screen stays about a second");
        QVERIFY(menu->isVisible());
        QVERIFY(rig.st().LinkUp);
        QVERIFY(rig.main->action(QStringLiteral("mnuFile"))->isEnabled());
        QTest::qWait(100);
        QCOMPARE(rig.stopBytes(), 1);
        QCOMPARE(rig.sim.stopBytesSeen(), 1);
    }

    // The link dropped while the screen was open: the final phase closes
    // the module menu instead of showing it.
    void twoPhaseCloseLinkDown() {
        twtest::MenuRig rig;
        QPointer<ModuleMenu> menu = rig.connect();
        QPointer<EngineScreen> screen = OpenScreen(rig, menu);
        QVERIFY(screen->close() == false);  // first phase refuses
        rig.st().LinkUp = false;
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QTRY_VERIFY_WITH_TIMEOUT(!menu, twtest::kPatientMs);
        QCOMPARE(rig.main->panelText(1), QStringLiteral("DISCONNECTED"));
    }

    // The caption strip's close box is a close request like Esc: first
    // phase (buttons disabled, still on view), then the menu comes back.
    void closeBoxClosesInTwoPhases() {
        FakeWindows fakes;
        twtest::MenuRig rig;
        fakes.add(rig, WindowKind::MultGuage);
        QPointer<ModuleMenu> menu = rig.connect();
        QPointer<EngineScreen> screen = OpenScreen(rig, menu);
        QVERIFY(screen->launchButton(QStringLiteral("cmdMultGuage"))->isEnabled());
        auto* box = screen->findChild<QToolButton*>(QStringLiteral("captionClose"));
        QVERIFY(box && box->isVisible());
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(screen && screen->isVisible());
        QVERIFY(!screen->launchButton(QStringLiteral("cmdMultGuage"))->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QVERIFY(menu && menu->isVisible());
    }

    // One custom data list per engine screen, living no longer than its
    // screen. After a refused OK the screen is usable with the list open;
    // then a second CUSTOM DATA brings that list to the front with its
    // ticks, and each way the screen (or its connection) ends takes the list
    // with it as CANCEL does: nothing stored, the next DATA PARAMETERS sends
    // the request of before.
    void customDataListLivesWithItsScreen_data() {
        QTest::addColumn<int>("end");
        QTest::newRow("second CUSTOM DATA, then CANCEL") << int(ListEnd::SecondCustomData);
        QTest::newRow("Esc on the engine screen") << int(ListEnd::EscOnScreen);
        QTest::newRow("the screen's close box") << int(ListEnd::CloseBox);
        QTest::newRow("the connection ends (no-data watchdog)") << int(ListEnd::ConnectionEnds);
        QTest::newRow("the module menu closes") << int(ListEnd::ModuleMenuCloses);
    }
    void customDataListLivesWithItsScreen() {
        QFETCH(int, end);
        const int unloadDelay = DataScreen::unloadDelay();
        DataScreen::setUnloadDelay(50);
        const auto restoreDelay = qScopeGuard([unloadDelay] { DataScreen::setUnloadDelay(unloadDelay); });
        twtest::MenuRig rig;
        RegisterParamsScreens(rig.main->windows());
        QVERIFY(rig.startSim());
        QPointer<ModuleMenu> menu = rig.connect();
        // DATA PARAMETERS: the request on the wire, up to its F0
        auto request = [&rig]() -> QByteArray {
            const QByteArray got = rig.sim.received();
            const qsizetype f0 = got.indexOf(char(0xF0));
            return f0 < 0 ? QByteArray() : got.left(f0 + 1);
        };
        menu->cmdEngine->click();
        QPointer<EngineScreen> screen = twtest::MenuRig::dataScreenOf<EngineScreen>(menu);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!request().isEmpty(), twtest::kPatientMs);
        const QByteArray firstRequest = request();
        const auto selected = rig.st().Registers.RegisterSelected;

        screen->launchButton(QStringLiteral("cmdCustomData"))->click();
        QPointer<CustomDataScreen> list = rig.main->windows().find<CustomDataScreen>(WindowKind::CustomData);
        QVERIFY(list && list->isVisible());
        QVERIFY(!TakesInput(screen));
        // SELECT ALL: more than 19 registers, OK refused; the screen is usable
        list->findChild<QCheckBox*>(QStringLiteral("Check2"))->click();
        const int ticked = list->list().TickedCount();
        QVERIFY(ticked > 19);
        list->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
        QCOMPARE(rig.prompter.messages.size(), 1);
        QVERIFY(list && list->isVisible());
        QVERIFY(TakesInput(screen));
        rig.sim.clearReceived();

        switch (ListEnd(end)) {
            case ListEnd::SecondCustomData: {
                screen->launchButton(QStringLiteral("cmdCustomData"))->click();
                QCOMPARE(rig.main->windows().find<CustomDataScreen>(WindowKind::CustomData), list.data());
                int open = 0;
                for (auto* l : rig.main->clientArea()->findChildren<CustomDataScreen*>())
                    if (!l->isClosed()) ++open;
                QCOMPARE(open, 1);
                // in front, its ticks kept
                QWidget* top = rig.main->clientArea()->childAt(list->geometry().center());
                QVERIFY(top == list || list->isAncestorOf(top));
                QCOMPARE(list->list().TickedCount(), ticked);
                list->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
                QTRY_VERIFY_WITH_TIMEOUT(!list, twtest::kPatientMs);
                QVERIFY(TakesInput(screen));
                screen->close();
                break;
            }
            case ListEnd::EscOnScreen:
                screen->setFocus(Qt::OtherFocusReason);
                QTRY_VERIFY(QApplication::focusWidget() == screen || screen->isAncestorOf(QApplication::focusWidget()));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case ListEnd::CloseBox:
                QTest::mouseClick(screen->findChild<QToolButton*>(QStringLiteral("captionClose")), Qt::LeftButton);
                break;
            case ListEnd::ConnectionEnds:
                RunNoDataWatchdog(*rig.main);
                break;
            case ListEnd::ModuleMenuCloses:
                rig.main->closeModuleMenu();
                break;
        }
        QTRY_VERIFY_WITH_TIMEOUT(!list, twtest::kPatientMs);
        QCOMPARE(rig.prompter.messages.size(), ListEnd(end) == ListEnd::ConnectionEnds ? 2 : 1);
        QCOMPARE(rig.st().Registers.RegisterSelected, selected);
        // the screen goes its own way; nothing was requested meanwhile
        if (screen) screen->close();
        QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
        QVERIFY(!rig.sim.received().contains(char(0xF0)));
        // where the connection is still up, DATA PARAMETERS asks as before
        if (menu && menu->isVisible()) {
            rig.sim.clearReceived();
            menu->cmdEngine->click();
            QTRY_VERIFY_WITH_TIMEOUT(!request().isEmpty(), twtest::kPatientMs);
            QCOMPARE(request(), firstRequest);
        } else {
            QVERIFY(ListEnd(end) == ListEnd::ConnectionEnds || ListEnd(end) == ListEnd::ModuleMenuCloses);
        }
    }

    void screenshotWithLiveValues() {
        twtest::MenuRig rig;
        QVERIFY(rig.startSim());
        ModuleMenu* menu = rig.connect();
        menu->cmdEngine->click();
        QPointer<EngineScreen> screen = twtest::MenuRig::dataScreenOf<EngineScreen>(menu);
        QVERIFY(screen);
        QTRY_VERIFY_WITH_TIMEOUT(!screen || screen->findChild<ValueField*>(QStringLiteral("lblVBatt"))->text() != "N/A",
                                 twtest::kPatientMs);
        QTest::qWait(200);
        QVERIFY(screen);
        rig.screenshot(QStringLiteral("engine-live"));
        // Nothing of the frame is cut off by the 1024 x 768 window.
        auto* frame = screen->contentFrame();
        const QRect inClient(frame->mapTo(rig.main->clientArea(), QPoint(0, 0)), frame->size());
        QVERIFY(rig.main->clientArea()->rect().contains(inClient));
    }
};

QTEST_MAIN(TestEngineScreen)
#include "tst_enginescreen.moc"
