// frmMenu: layout per ECU kind, the data button with its port (and a port
// that cannot open), SELF DIAGNOSTIC, ECU ROM, VIEW LOG, MAIN MENU, EXIT,
// Esc and closing the menu.
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include "ModuleMenuRig.h"
#include "common/ui/InputHold.h"
#include "link/ModuleSession.h"
#include "link/ui/ConnectionScreen.h"
#include "params/ui/EngineScreen.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

namespace {

// Stand-ins for the screens of other parts, offered to the main window's
// registry.
struct Fakes {
    QStringList calls;
    QList<QPointer<QWidget>> made;

    void dataScreens(WindowRegistry& windows, const QStringList& kinds) {
        for (const QString& k : kinds) {
            WindowKind kind;
            QVERIFY(WindowRegistry::dataScreenOf(*twtest::Kind(k), &kind));
            windows.add(kind, [this, k, kind](OpenContext& c) -> QWidget* {
                calls << QStringLiteral("screen ") + k;
                auto* s = new DataScreen(c.host, c.session, kind, k, QSize(300, 200));
                s->load();
                made << s;
                return s;
            });
        }
    }
    void codesScreen(WindowRegistry& windows) {
        windows.add(WindowKind::Codes, [this](OpenContext& ctx) -> QWidget* {
            calls << QStringLiteral("frmCodes");
            [&] {
                QVERIFY(ctx.session);
                QVERIFY(ctx.session->NissanComCodes.PortOpen());
                QVERIFY(ctx.from && ctx.from->isHidden());
            }();
            auto* w = new QWidget;
            made << w;
            return w;
        });
    }
    void mainScreens(WindowRegistry& windows) {
        windows.add(WindowKind::Rom, [this](OpenContext&) -> QWidget* {
            calls << QStringLiteral("frmRom");
            auto* w = new QWidget;
            made << w;
            return w;
        });
        windows.add(WindowKind::LogPlayer, [this](OpenContext&) -> QWidget* {
            calls << QStringLiteral("frmLogPlay");
            auto* w = new QWidget;
            w->setAttribute(Qt::WA_DeleteOnClose);
            made << w;
            return w;
        });
    }
    ~Fakes() {
        for (const auto& w : made)
            if (w && !w->parent()) delete w.data();
    }
};

// The keyboard on `w`, shown as a user sees it: Qt's styles draw the focus
// frame of the control with the keyboard only once its window has seen the
// keyboard move there.
bool KeyboardShownOn(const QWidget* w) {
    return w && w->isVisible() && w->window()->focusWidget() == w &&
           w->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

// How a button of the menu is pressed.
enum class Press { AccessKey, Click };

}  // namespace

Q_DECLARE_METATYPE(Press)
Q_DECLARE_METATYPE(tw::WindowKind)

class TestModuleMenu : public QObject {
    Q_OBJECT
private slots:
    // The data screens' second close phase follows at once here (the
    // program waits 1000 ms; tst_enginescreen checks that wait).
    void initTestCase() { DataScreen::setUnloadDelay(20); }

    void layoutTable_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("dataCaption");
        QTest::addColumn<bool>("data");
        QTest::addColumn<bool>("viewLog");
        QTest::addColumn<bool>("rom");
        QTest::addColumn<bool>("codes");
        QTest::newRow("engine") << "ENGINE" << "MENU - ENGINE" << "&DATA PARAMETERS - ACTIVE TESTS" << true << true
                                << true << true;
        QTest::newRow("trans") << "TRANS" << "MENU - TRANSMISSION" << "&DATA PARAMETERS" << true << true << false
                               << false;
        QTest::newRow("hicas") << "HICAS" << "MENU - HICAS" << "&DATA PARAMETERS" << true << false << false << false;
        QTest::newRow("ac") << "AC" << "MENU - A/C" << "&DATA PARAMETERS" << true << false << false << false;
        QTest::newRow("engine2") << "ENGINE2" << "MENU - ENGINE EXTENDED" << "&DATA PARAMETERS RAW" << true << false
                                 << true << true;
        QTest::newRow("airbag") << "AIRBAG" << "MENU - AIRBAG" << "&DATA PARAMETERS" << false << false << false
                                << true;
        QTest::newRow("other") << "ABS" << "MENU - N/A" << "&DATA PARAMETERS" << false << false << false << false;
    }
    void layoutTable() {
        QFETCH(QString, module);
        QFETCH(QString, caption);
        QFETCH(QString, dataCaption);
        QFETCH(bool, data);
        QFETCH(bool, viewLog);
        QFETCH(bool, rom);
        QFETCH(bool, codes);

        // The pure table.
        const ModuleMenuLayout l = MenuLayoutFor(twtest::Kind(module));
        QCOMPARE(l.caption, caption);
        QCOMPARE(l.dataCaption, dataCaption);
        QCOMPARE(l.data, data);
        QCOMPARE(l.viewLog, viewLog);
        QCOMPARE(l.rom, rom);
        QCOMPARE(l.codes, codes);
        // A text that names no kind never becomes the connection's kind.
        if (!twtest::Kind(module)) return;

        // On the menu, with every screen it leads to present.
        Fakes fakes;
        twtest::MenuRig rig(module);
        fakes.dataScreens(rig.main->windows(), {"TRANS", "HICAS", "AC", "ENGINE2"});
        fakes.codesScreen(rig.main->windows());
        fakes.mainScreens(rig.main->windows());
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        QCOMPARE(menu->windowTitle(), caption);
        QCOMPARE(menu->findChild<QLabel*>(QStringLiteral("captionBar"))->text(), caption);
        QCOMPARE(menu->cmdEngine->text(), dataCaption);
        QCOMPARE(menu->cmdEngine->isEnabled(), data);
        QCOMPARE(menu->cmdLogView->isEnabled(), viewLog);
        QCOMPARE(menu->cmdRom->isEnabled(), rom);
        QCOMPARE(menu->cmdCodes->isEnabled(), codes);
        QVERIFY(menu->cmdMainMenu->isEnabled());
        QVERIFY(menu->cmdExit->isEnabled());
        // Captions and order of the six buttons.
        QCOMPARE(menu->cmdRom->text(), QStringLiteral("&ECU ROM"));
        QCOMPARE(menu->cmdCodes->text(), QStringLiteral("&SELF DIAGNOSTIC"));
        QCOMPARE(menu->cmdLogView->text(), QStringLiteral("&VIEW LOG"));
        QCOMPARE(menu->cmdMainMenu->text(), QStringLiteral("&MAIN MENU"));
        QCOMPARE(menu->cmdExit->text(), QStringLiteral("E&XIT"));
        QVERIFY(menu->cmdEngine->y() == menu->cmdRom->y() && menu->cmdEngine->x() < menu->cmdRom->x());
        QVERIFY(menu->cmdCodes->y() > menu->cmdEngine->y() && menu->cmdMainMenu->y() > menu->cmdCodes->y());
        // Centred in the client area.
        const QRect client = rig.main->clientArea()->rect();
        QVERIFY(qAbs(menu->geometry().center().x() - client.center().x()) <= 1);
        QVERIFY(qAbs(menu->geometry().center().y() - client.center().y()) <= 1);
        // Every caption fits on its button.
        for (QPushButton* b : {menu->cmdEngine, menu->cmdRom, menu->cmdCodes, menu->cmdLogView, menu->cmdMainMenu,
                               menu->cmdExit}) {
            QString t = b->text();
            t.remove(QLatin1Char('&'));
            const QRect need = b->fontMetrics().boundingRect(b->rect().adjusted(8, 4, -8, -4),
                                                             Qt::AlignCenter | Qt::TextWordWrap, t);
            QVERIFY2(b->rect().adjusted(4, 2, -4, -2).contains(need), qPrintable(b->objectName()));
        }
        rig.screenshot(QStringLiteral("menu-") + module);
    }

    // Every window of the module menu, opened by the button's access key or
    // a click and closed by Esc: the menu is back with the keyboard on that
    // button, its focus frame shown, and Space opens the window again.
    void keyboardBackOnTheButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<Press>("press");
        QTest::addColumn<WindowKind>("kind");  // the window Esc closes
        const struct {
            const char* name;
            const char* button;
            Qt::Key key;
            WindowKind kind;
        } rows[] = {
            {"DATA PARAMETERS", "cmdEngine", Qt::Key_D, WindowKind::EngineData},
            {"SELF DIAGNOSTIC", "cmdCodes", Qt::Key_S, WindowKind::Codes},
            {"ECU ROM", "cmdRom", Qt::Key_E, WindowKind::Rom},
            {"VIEW LOG", "cmdLogView", Qt::Key_V, WindowKind::LogPlayer},
        };
        for (const auto& r : rows) {
            QTest::addRow("%s, access key", r.name) << r.button << Press::AccessKey << r.kind;
            QTest::addRow("%s, click", r.name) << r.button << Press::Click << r.kind;
        }
    }
    void keyboardBackOnTheButton() {
        QFETCH(QString, button);
        QFETCH(Press, press);
        QFETCH(WindowKind, kind);
        twtest::MenuRig rig;
        QPointer<ModuleMenu> menu = rig.connectWithScreens();
        QVERIFY(menu);
        auto* target = menu->findChild<QPushButton*>(button);
        QVERIFY(target && target->isEnabled());
        MainWindow* main = rig.main.get();
        WindowRegistry& windows = main->windows();
        for (int round = 0; round < 2; ++round) {
            main->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(main));
            if (round == 1) {
                QTest::keyClick(target, Qt::Key_Space);  // where the keyboard came back to
            } else if (press == Press::Click) {
                QTest::mouseClick(target, Qt::LeftButton);
            } else {
                QWidget* to = main->focusWidget() ? main->focusWidget() : main;
                QTest::keyClick(to, QKeySequence::mnemonic(target->text())[0].key(), Qt::AltModifier);
            }
            QTRY_VERIFY2_WITH_TIMEOUT(windows.isOpen(kind), qPrintable(QStringLiteral("round %1").arg(round)),
                                      twtest::kPatientMs);
            QPointer<QWidget> window = windows.find(kind);
            QTRY_VERIFY(window && window->isVisible());
            // Esc where the keyboard is in that window (the playback
            // controller is closed as its close box would)
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window->window()));
            QWidget* in = window->window()->focusWidget() ? window->window()->focusWidget() : window.data();
            if (kind == WindowKind::LogPlayer) window->close();
            else QTest::keyClick(in, Qt::Key_Escape);
            QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
            QTRY_VERIFY_WITH_TIMEOUT(menu && menu->isVisible(), twtest::kPatientMs);
            QVERIFY(rig.st().LinkUp);
            QTRY_VERIFY2_WITH_TIMEOUT(KeyboardShownOn(target),
                                      qPrintable(main->focusWidget() ? main->focusWidget()->objectName()
                                                                     : QStringLiteral("no focus")),
                                      twtest::kPatientMs);
        }
    }

    // A window the menu hides itself for that does not open after all (its
    // screen made nothing): the menu is back, the keyboard on the button
    // pressed, shown, and Space presses it again.
    void nothingOpensKeyboardStaysOnTheButton_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<WindowKind>("kind");
        QTest::addRow("DATA PARAMETERS") << QStringLiteral("cmdEngine") << WindowKind::EngineData;
        QTest::addRow("SELF DIAGNOSTIC") << QStringLiteral("cmdCodes") << WindowKind::Codes;
        QTest::addRow("ECU ROM") << QStringLiteral("cmdRom") << WindowKind::Rom;
    }
    void nothingOpensKeyboardStaysOnTheButton() {
        QFETCH(QString, button);
        QFETCH(WindowKind, kind);
        twtest::MenuRig rig;
        QPointer<ModuleMenu> menu = rig.connectWithScreens();
        QVERIFY(menu);
        MainWindow* main = rig.main.get();
        int asked = 0;
        main->windows().add(kind, [&asked](OpenContext&) -> QWidget* {
            ++asked;
            return nullptr;
        });
        auto* target = menu->findChild<QPushButton*>(button);
        QVERIFY(target && target->isEnabled());
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        for (int round = 1; round <= 2; ++round) {
            if (round == 1) {
                QWidget* to = main->focusWidget() ? main->focusWidget() : main;
                QTest::keyClick(to, QKeySequence::mnemonic(target->text())[0].key(), Qt::AltModifier);
            } else {
                QTest::keyClick(target, Qt::Key_Space);  // where the keyboard stayed
            }
            QTRY_COMPARE(asked, round);
            QVERIFY(menu && menu->isVisible());
            QVERIFY2(KeyboardShownOn(target), qPrintable(main->focusWidget() ? main->focusWidget()->objectName()
                                                                             : QStringLiteral("no focus")));
        }
    }

    // The engine screen hides for MIN/MAX, SPEED TRIAL and BALANCE TEST; a
    // window that cannot be made leaves it on view again, the keyboard on
    // the button that asked (BALANCE TEST makes none without a session).
    void dataScreenWindowMakesNothing_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<WindowKind>("kind");
        QTest::addRow("MIN/MAX") << QStringLiteral("cmdMinMax") << WindowKind::MinMax;
        QTest::addRow("SPEED TRIAL") << QStringLiteral("cmdSpeedTrial") << WindowKind::SpeedTrial;
        QTest::addRow("BALANCE TEST") << QStringLiteral("cmdBalanceTest") << WindowKind::BalanceTest;
    }
    void dataScreenWindowMakesNothing() {
        QFETCH(QString, button);
        QFETCH(WindowKind, kind);
        twtest::MenuRig rig;
        QVERIFY(rig.startSim());
        QPointer<ModuleMenu> menu = rig.connectWithScreens();
        QVERIFY(menu);
        MainWindow* main = rig.main.get();
        menu->cmdEngine->click();
        QPointer<DataScreen> screen = twtest::MenuRig::dataScreenOf(menu);
        QVERIFY(qobject_cast<EngineScreen*>(screen.data()));
        int asked = 0;
        main->windows().add(kind, [&asked](OpenContext&) -> QWidget* {
            ++asked;
            return nullptr;
        });
        auto* target = screen->findChild<QPushButton*>(button);
        QTRY_VERIFY(target && target->isEnabled() && target->isVisible());
        main->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(main));
        for (int round = 1; round <= 2; ++round) {
            ShowKeyboardOn(target);
            QTest::keyClick(target, Qt::Key_Space);
            QTRY_COMPARE(asked, round);
            QVERIFY(screen && screen->isVisible());
            QVERIFY(main->isVisible());
            QVERIFY2(KeyboardShownOn(target), qPrintable(main->focusWidget() ? main->focusWidget()->objectName()
                                                                             : QStringLiteral("no focus")));
        }
    }

    // Right after CONNECT the keyboard is on the menu's first button, shown;
    // Tab goes on from there.
    void keyboardOnTheFirstButtonAfterConnect() {
        twtest::MenuRig rig;
        InstallScreens(*rig.main);
        QPointer<ModuleMenu> menu = rig.connect();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QVERIFY(KeyboardShownOn(menu->cmdEngine));
        QTest::keyClick(menu->cmdEngine, Qt::Key_Tab);
        QCOMPARE(rig.main->focusWidget(), menu->cmdRom);
    }

    // A button whose screen does not exist in this build stays disabled.
    void missingScreensDisabled() {
        twtest::MenuRig rig(QStringLiteral("ENGINE"));
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu->cmdEngine->isEnabled());  // the engine screen is built in
        QVERIFY(!menu->cmdLogView->isEnabled());
        QVERIFY(!menu->cmdRom->isEnabled());
        QVERIFY(!menu->cmdCodes->isEnabled());
        twtest::MenuRig trans(QStringLiteral("TRANS"));
        QVERIFY(!trans.connect()->cmdEngine->isEnabled());
    }

    void escMeansMainMenu_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<bool>("onButton");
        QTest::addColumn<QString>("selected");
        QTest::newRow("engine, on the menu") << "ENGINE" << false << "ENGINE";
        QTest::newRow("trans, on a button") << "TRANS" << true << "TRANS";
        QTest::newRow("engine2, on a button") << "ENGINE2" << true << "ENGINE2";
    }
    void escMeansMainMenu() {
        QFETCH(QString, module);
        QFETCH(bool, onButton);
        QFETCH(QString, selected);
        twtest::MenuRig rig(module);
        QPointer<ModuleMenu> menu = rig.connect();
        QVERIFY(rig.st().LinkUp);
        menu->activateWindow();
        QWidget* target = onButton ? static_cast<QWidget*>(menu->cmdExit) : menu.data();
        target->setFocus();
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(!menu);
        QVERIFY(!rig.st().LinkUp);
        QCOMPARE(rig.main->panelText(1), QStringLiteral("DISCONNECTED"));
        ConnectionScreen* cs = rig.main->connectionScreen();
        QVERIFY(cs);
        QVERIFY(cs->isVisible());
        QCOMPARE(cs->selectedModule(), twtest::Kind(selected));
    }

    void mainMenuWithAirbagSelectsNothing() {
        twtest::MenuRig rig(QStringLiteral("AIRBAG"));
        QPointer<ModuleMenu> menu = rig.connect();
        menu->cmdMainMenu->click();
        QTRY_VERIFY(!menu);
        ConnectionScreen* cs = rig.main->connectionScreen();
        QVERIFY(cs);
        QVERIFY(cs->selectedModule() != EcuKind::Airbag);
        // The airbag notice belongs to choosing the option; the menu chose nothing.
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    // Closing the menu ends the connection; the connection screen stays away.
    // Closed by its caption strip's close box or by close(): the connection
    // ends as with Vehicle > Disconnect; the connection screen is not shown.
    void closingTheMenuDisconnects_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("close") << false;
        QTest::newRow("close box") << true;
    }
    void closingTheMenuDisconnects() {
        QFETCH(bool, closeBox);
        twtest::MenuRig rig;
        QVERIFY(rig.startSim());
        QPointer<ModuleMenu> menu = rig.connect();
        menu->session().OpenCodesPort();
        QVERIFY(menu->session().NissanComCodes.PortOpen());
        if (closeBox) {
            auto* box = menu->findChild<QToolButton*>(QStringLiteral("captionClose"));
            QVERIFY(box && box->isVisible());
            QTest::mouseClick(box, Qt::LeftButton);
        } else {
            menu->close();
        }
        QTRY_VERIFY(!menu);
        QVERIFY(!rig.st().LinkUp);
        QCOMPARE(rig.main->panelText(1), QStringLiteral("DISCONNECTED"));
        QCOMPARE(rig.main->panelText(5), QStringLiteral("MONITORING OFF"));
        QVERIFY(!rig.main->connectionScreen());
        QVERIFY(rig.main->action(QStringLiteral("mnuVehicleConnect"))->isEnabled());
    }

    // The stream port cannot be opened: a critical box names the port and its
    // error over the menu, and no data screen opens behind it.
    void streamPortFails() {
        twtest::MenuRig rig;
        rig.st().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM4"),
                                         rig.box.dir.filePath(QStringLiteral("no-such-device")));
        rig.st().Settings.ComPortText = QStringLiteral("4");
        QPointer<ModuleMenu> menu = rig.connect();
        menu->cmdEngine->click();
        QCOMPARE(rig.prompter.messages.size(), 1);
        const auto& m = rig.prompter.messages.first();
        QCOMPARE(m.title, QStringLiteral("Communication Error"));
        QCOMPARE(m.icon, Prompter::Icon::Critical);
        QVERIFY2(m.text.startsWith(QStringLiteral("Unable To Open COM Port 4.  ")), qPrintable(m.text));
        QVERIFY(m.text.size() > 30);  // the port's own error follows
        QVERIFY(!twtest::MenuRig::dataScreenOf(menu));
        QVERIFY(!rig.main->windows().isOpen(WindowKind::EngineData));
        QVERIFY(menu && menu->isVisible());
        QVERIFY(rig.st().LinkUp);
        QVERIFY(rig.main->action(QStringLiteral("mnuFile"))->isEnabled());
    }

    // Pressed again after the screen closed: the port opens again, the frame
    // state is cleared and the request goes out again.
    void dataButtonTwice() {
        twtest::MenuRig rig;
        QVERIFY(rig.startSim());
        rig.sim.setRegisterValue(consultsim::EcuKind::Engine, 0x0C, 150);
        QPointer<ModuleMenu> menu = rig.connect();
        for (int round = 1; round <= 2; ++round) {
            rig.st().Rx.Frame = QByteArray::fromHex("ABCD");  // left over from before
            menu->cmdEngine->click();
            QVERIFY(rig.st().LinkUp);
            QVERIFY(menu->isHidden());
            QPointer<DataScreen> screen = twtest::MenuRig::dataScreenOf(menu);
            QVERIFY(qobject_cast<EngineScreen*>(screen.data()));
            QVERIFY(menu->session().NissanComAuto.PortOpen());
            QCOMPARE(menu->session().NissanComAuto.CommPort(), 1);
            QCOMPARE(menu->session().NissanComAuto.InputLen(), 0);
            auto* battery = screen->findChild<QLabel*>(QStringLiteral("lblVBatt"));
            QTRY_COMPARE_WITH_TIMEOUT(battery->text(), QStringLiteral("12.00"), twtest::kPatientMs);
            QCOMPARE(rig.sim.received().count(char(0xF0)), round);
            screen->close();
            QTRY_VERIFY_WITH_TIMEOUT(!screen, twtest::kPatientMs);
            QVERIFY(menu->isVisible());
            QCOMPARE(rig.stopBytes(), round);
        }
    }

    void selfDiagnosticAndRom() {
        Fakes fakes;
        twtest::MenuRig rig;
        QVERIFY(rig.startSim());
        fakes.codesScreen(rig.main->windows());
        fakes.mainScreens(rig.main->windows());
        QPointer<ModuleMenu> menu = rig.connect();
        rig.st().LinkUp = false;  // the buttons set it again
        menu->cmdCodes->click();
        QCOMPARE(fakes.calls, QStringList{"frmCodes"});
        QVERIFY(rig.st().LinkUp);
        QVERIFY(menu->isHidden());
        QCOMPARE(menu->session().NissanComCodes.CommPort(), 1);

        // The self-diagnosis screen gives its port back when it closes.
        menu->session().NissanComCodes.close();
        menu->show();
        menu->cmdRom->click();
        QCOMPARE(fakes.calls, (QStringList{"frmCodes", "frmRom"}));
        QVERIFY(menu->isHidden());
        QVERIFY(menu->session().NissanMscommROM.PortOpen());
        QVERIFY(!menu->session().NissanComAuto.PortOpen());
        // Disconnect closes every port of the menu.
        EnterDisconnectedState(rig.st(), *rig.main);
        QTRY_VERIFY(!menu);
    }

    void selfDiagnosticIgnoresAPortThatFails() {
        Fakes fakes;
        twtest::MenuRig rig;
        rig.st().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"),
                                         rig.box.dir.filePath(QStringLiteral("no-such-device")));
        // A self-diagnosis stand-in that does not check the port.
        rig.main->windows().add(WindowKind::Codes, [&fakes](OpenContext&) -> QWidget* {
            fakes.calls << "frmCodes";
            return nullptr;
        });
        ModuleMenu* menu = rig.connect();
        menu->cmdCodes->click();
        QCOMPARE(fakes.calls, QStringList{"frmCodes"});
        QVERIFY(rig.prompter.messages.isEmpty());
    }

    // VIEW LOG: the engine screen in playback mode in front of the still
    // visible menu; LinkUp unchanged, no port opened.
    void viewLog() {
        Fakes fakes;
        twtest::MenuRig rig;
        fakes.mainScreens(rig.main->windows());
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu->cmdLogView->isEnabled());
        menu->cmdLogView->click();
        QCOMPARE(fakes.calls, QStringList{"frmLogPlay"});
        auto* screen = twtest::MenuRig::dataScreenOf<EngineScreen>(menu);
        QVERIFY(screen);
        QVERIFY(rig.st().Log.LogPlaybackMode);
        QVERIFY(menu->isVisible());
        QVERIFY(rig.st().LinkUp);
        QVERIFY(!menu->session().NissanComAuto.PortOpen());
        QVERIFY(!menu->session().TimeOutEngine.isActive());
        QVERIFY(screen->launchButton(QStringLiteral("cmdRecorder"))->isHidden());
    }

    void exitEndsTheProgram() {
        twtest::MenuRig rig;
        QPointer<ModuleMenu> menu = rig.connect();
        QSignalSpy closed(rig.main.get(), &MainWindow::closed);
        menu->cmdExit->click();
        QVERIFY(!rig.st().LinkUp);
        QTRY_COMPARE(closed.count(), 1);
        QTRY_VERIFY(!menu);
    }

    // The alarm plays the tone the program wrote into "Sound".
    void alarmSound() {
        twtest::MenuRig rig;
        ModuleMenu* menu = rig.connect();
        QStringList played;
        menu->playAlarmSound = [&played](const QString& path) { played << path; };
        rig.st().Engine.setText(Eng::VBatt, QStringLiteral("11.50"));
        rig.st().Monitor.Channels[MonBattery] = {true, 2, QStringLiteral("12"), false};
        menu->session().TimerMonitor.start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.main->panelText(5), QStringLiteral("BATTERY VOLTS"), twtest::kPatientMs);
        QCOMPARE(played.size(), 1);
        QCOMPARE(played.first(), rig.st().dataFolder() + QStringLiteral("/Sound/MonitorAlert.wav"));
        QVERIFY(QFile::exists(played.first()));
    }

    // The program's own player: whatever the machine's audio, the alarm
    // goes on rotating.
    void alarmWithTheDefaultPlayer() {
        twtest::MenuRig rig;
        ModuleMenu* menu = rig.connect();
        rig.st().Engine.setText(Eng::TPS, QStringLiteral("4.50"));
        rig.st().Engine.setText(Eng::Speed, QStringLiteral("130"));
        rig.st().Monitor.Channels[MonTps] = {true, 1, QStringLiteral("4"), false};
        rig.st().Monitor.Channels[MonSpeed] = {true, 1, QStringLiteral("120"), false};
        menu->session().TimerMonitor.start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.main->panelText(5), QStringLiteral("TPS VOLTS"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.main->panelText(5), QStringLiteral("VEHICLE SPEED"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.main->panelText(5), QStringLiteral("TPS VOLTS"), twtest::kPatientMs);
        QVERIFY(QFile::exists(AlertSoundPath(rig.st())));
    }

    // Without a sound file only the sound is missing: a file where the
    // folder should be (the tone cannot be written), or a pipe, folder or
    // device where the tone should be. No player is given such a path (a
    // player would wait on the pipe for ever), nothing is written in its
    // place, and the names rotate.
    void alarmWithoutSoundStillRotates_data() {
        QTest::addColumn<QString>("at");  // below the data folder
        QTest::addColumn<twtest::BadFile>("kind");
        QTest::addColumn<bool>("ownPlayer");  // the program's player, else a recording one
        using twtest::BadFile;
        const QString tone = QStringLiteral("Sound/MonitorAlert.wav");
        QTest::newRow("a file for the folder") << QStringLiteral("Sound") << BadFile::Bytes << false;
        QTest::newRow("a pipe") << tone << BadFile::Pipe << false;
        QTest::newRow("a pipe, own player") << tone << BadFile::Pipe << true;
        QTest::newRow("a link to a pipe") << tone << BadFile::LinkToPipe << false;
        QTest::newRow("a folder") << tone << BadFile::Directory << false;
        QTest::newRow("a device") << tone << BadFile::Device << false;
    }
    void alarmWithoutSoundStillRotates() {
        QFETCH(QString, at);
        QFETCH(twtest::BadFile, kind);
        QFETCH(bool, ownPlayer);
        twtest::MenuRig rig;
        ModuleMenu* menu = rig.connect();
        const QString path = QDir(rig.st().dataFolder()).filePath(at);
        QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
        QVERIFY(twtest::MakeBadFile(path, kind));
        const twtest::PipeGuard guard(path);
        QStringList played;
        if (ownPlayer) menu->playAlarmSound = nullptr;
        else menu->playAlarmSound = [&played](const QString& p) { played << p; };
        rig.st().Engine.setText(Eng::Coolant, QStringLiteral("120"));
        rig.st().Engine.setText(Eng::RPMpos, QStringLiteral("7000"));
        rig.st().Monitor.Channels[MonCoolant] = {true, 1, QStringLiteral("100"), false};
        rig.st().Monitor.Channels[MonRpm] = {true, 1, QStringLiteral("6500"), false};
        menu->session().TimerMonitor.start();
        QTRY_COMPARE_WITH_TIMEOUT(rig.main->panelText(5), QStringLiteral("COOLANT TEMP"), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(rig.main->panelText(5), QStringLiteral("RPM"), twtest::kPatientMs);
        QCOMPARE(played, QStringList());
        QVERIFY(!QFileInfo(AlertSoundPath(rig.st())).isFile());
    }
};

QTEST_MAIN(TestModuleMenu)
#include "tst_modulemenu.moc"
