// The main window: menus and their start states, the connection states,
// monitoring off, the close rules, the style switch, the status bar toggle,
// log viewing, priority, the tool hand-over, About, and one running copy.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>
#include <map>
#include <memory>

#include "ConsultSim.h"
#include "MainWindowRig.h"
#include "link/ui/ConnectionScreen.h"
#include "shell/Priority.h"
#include "shell/StartupSettings.h"
#include "shell/ui/ConnectionStates.h"
#include "shell/ui/MainWindow.h"
#include "shell/ui/ProgramStart.h"
#include "common/ui/Prompter.h"

using namespace tw;

namespace {

// A screen that records its closing.
class FakeScreen : public QWidget {
public:
    // Each screen is deleted once it closes (WA_DeleteOnClose), so a QPointer to it becomes null
    // after the close. The 300x200 size gives the centring checks a known width and height. A null
    // counter is allowed and means closes are not counted.
    FakeScreen(const QString& name, int* closes) : closes_(closes) {
        setObjectName(name);
        resize(300, 200);
        setAttribute(Qt::WA_DeleteOnClose);
    }

protected:
    // Counts the close before handing the event to QWidget, which accepts it. A screen that is
    // closed once therefore adds exactly one to the counter.
    void closeEvent(QCloseEvent* e) override {
        if (closes_) ++*closes_;
        QWidget::closeEvent(e);
    }

private:
    // Not owned: it points at a counter in the test function, and that counter must outlive the
    // screen; null skips the counting.
    int* closes_;
};

// Adds two shorthands to the shared rig. a() finds a menu action by its object name. titles()
// lists the titles of the message boxes the prompter recorded, in order, so a test can check both
// which boxes came up and in what sequence.
struct Rig : twtest::MainWindowRig {
    QAction* a(const char* name) { return win->action(QString::fromLatin1(name)); }
    QStringList titles() const {
        QStringList t;
        for (const auto& m : prompter.messages) t << m.title;
        return t;
    }
};

}  // namespace

// What undoes the main window's maximised state.
enum class Undo { Restore, Minimise, RestoreWhileHidden };

// Each slot builds its own Rig, so no window, setting or file carries over from one test to the
// next. A slot ending in _data supplies the rows for the slot of the same name.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // Before startUp the status bar already reads as disconnected: panel 1 shows the text, panel 2
    // shows picture 0, and panel 5 shows that monitoring is off.
    void captionAndClientArea() {
        Rig rig;
        QCOMPARE(rig.win->windowTitle(), QStringLiteral("OBD TARN WELL (NISSAN) VERSION 1.32 - "));
        QCOMPARE(rig.win->objectName(), QStringLiteral("frmMain"));
        QVERIFY(rig.win->clientArea());
        QCOMPARE(rig.win->panelText(1), QStringLiteral("DISCONNECTED"));
        QCOMPARE(rig.win->panelPicture(2), 0);
        QCOMPARE(rig.win->panelText(5), QStringLiteral("MONITORING OFF"));
    }

    // One row per menu action, looked up by its object name. The shortcut column holds
    // QKeySequence::toString text, with "" meaning no key.
    void menuItems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<bool>("enabled");  // at start, with no later part installed
        QTest::addColumn<bool>("visible");
        QTest::newRow("File") << "mnuFile" << "&File" << "" << true << true;
        QTest::newRow("Exit") << "mnuFileExit" << "E&xit" << "" << true << true;
        QTest::newRow("Vehicle") << "mnuVehicle" << "&Vehicle" << "" << true << true;
        QTest::newRow("Connect") << "mnuVehicleConnect" << "Connect..." << "F8" << true << true;
        QTest::newRow("Disconnect") << "mnuVehicleDisconnect" << "Disconnect" << "Ctrl+D" << false << true;
        QTest::newRow("View") << "mnuView" << "Vi&ew" << "" << true << true;
        QTest::newRow("Engine Log") << "mnuViewLog" << "Engine Log..." << "F1" << false << true;
        QTest::newRow("Transmission Log") << "mnuViewTransLog" << "Transmission Log..." << "F9" << false << true;
        QTest::newRow("Rom Log") << "mnuViewRom" << "Rom Log..." << "F2" << false << true;
        QTest::newRow("Convert") << "mnuViewCvs" << "Convert Log To CSV..." << "" << false << true;
        QTest::newRow("XP User") << "mnuViewXPUser" << "Windows XP User" << "" << true << true;
        QTest::newRow("Classic") << "mnuXpClassic" << "Classic Style View" << "" << true << true;
        QTest::newRow("XP Style") << "mnuXPView" << "XP Style View" << "" << true << true;
        QTest::newRow("Status Bar") << "mnuViewStatus" << "Status Bar" << "" << true << true;
        QTest::newRow("Option") << "mnuOption" << "&Option" << "" << true << true;
        QTest::newRow("Settings") << "mnuOptionSettings" << "&Settings..." << "Ctrl+S" << false << true;
        // hidden items cannot be used until they are shown
        QTest::newRow("sep3") << "sep3" << "" << "" << false << false;
        // The priority items and their separator are hidden and disabled until
        // setPriorityItemsVisible(true) shows them (see priorityItems).
        QTest::newRow("Priority High") << "mnuOptionHigh" << "Set Priority High" << "" << false << false;
        QTest::newRow("Priority Normal") << "mnuOptionNormal" << "Set Priority Normal" << "" << false << false;
        // a disabled menu shows its caption without its access key
        QTest::newRow("Tools") << "mnuTools" << "Tools" << "" << false << true;
        QTest::newRow("ECU Finder") << "mnuECUFind2" << "ECU Finder..." << "F3" << false << true;
        QTest::newRow("Register Finder") << "mnuRegFind2" << "Register Finder..." << "F4" << false << true;
        QTest::newRow("Scan Memory") << "mnuMemoryScan" << "Scan Memory..." << "F5" << false << true;
        QTest::newRow("Memory Viewer") << "mnuMemViewer" << "Memory Viewer..." << "F6" << false << true;
        QTest::newRow("Compare") << "mnuCompare" << "Compare File..." << "F7" << false << true;
        QTest::newRow("Help") << "mnuHelp" << "&Help" << "" << true << true;
        QTest::newRow("About") << "mnuAbout" << "&About..." << "" << true << true;
    }
    // A fresh window for each row, so the start state is checked and nothing left by an earlier
    // row. QVERIFY(item) fails the row early when no action has that name.
    void menuItems() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QString, shortcut);
        QFETCH(bool, enabled);
        QFETCH(bool, visible);
        Rig rig;
        QAction* item = rig.win->action(name);
        QVERIFY(item);
        QCOMPARE(item->text(), caption);
        QCOMPARE(item->shortcut().toString(), shortcut);
        QCOMPARE(item->isEnabled(), enabled);
        QCOMPARE(item->isVisible(), visible);
    }

    // Collects the top-level captions in menu-bar order. Tools appears without its '&' because it
    // starts disabled. Status Bar starts checked; neither style item is checked before startUp has
    // looked at the manifest files.
    void menuBarOrder() {
        Rig rig;
        QStringList top;
        for (QAction* a : rig.win->menuBar()->actions()) top << a->text();
        QCOMPARE(top, QStringList({"&File", "&Vehicle", "Vi&ew", "&Option", "Tools", "&Help"}));  // Tools off
        QCOMPARE(rig.a("mnuViewStatus")->isChecked(), true);
        QCOMPARE(rig.a("mnuXPView")->isChecked(), false);
        QCOMPARE(rig.a("mnuXpClassic")->isChecked(), false);
    }

    // Items of later parts come alive with their screens.
    void itemsFollowTheirScreens() {
        // The factory returns nothing: only whether a window kind is registered matters here.
        // Engine Log needs both EngineData and LogPlayer, so it stays off after the first add and
        // turns on after the second. Transmission Log stays off without TransData. Removing a kind
        // turns its item off again.
        Rig rig;
        auto factory = [](OpenContext&) -> QWidget* { return nullptr; };
        rig.win->windows().add(WindowKind::EngineData, factory);
        QVERIFY(!rig.a("mnuViewLog")->isEnabled());
        rig.win->windows().add(WindowKind::LogPlayer, factory);
        QVERIFY(rig.a("mnuViewLog")->isEnabled());
        QVERIFY(!rig.a("mnuViewTransLog")->isEnabled());
        rig.win->windows().add(WindowKind::EcuFinder, factory);
        QVERIFY(rig.a("mnuECUFind2")->isEnabled());
        rig.win->windows().remove(WindowKind::EcuFinder);
        QVERIFY(!rig.a("mnuECUFind2")->isEnabled());
        QVERIFY(!rig.a("mnuViewCvs")->isEnabled());
        rig.win->windows().add(WindowKind::CsvCancel, factory);
        QVERIFY(rig.a("mnuViewCvs")->isEnabled());
    }

    // A menu has its access key only while it is enabled, so a disabled
    // menu never shares a letter with the open screen's access keys.
    void mainMenusLeaveTools() {
        // Expected captions while each menu is enabled; disabled menus are expected without the
        // '&'.
        Rig rig;
        const std::map<QString, QString> captions = {
            {"mnuFile", "&File"}, {"mnuHelp", "&Help"},   {"mnuOption", "&Option"},
            {"mnuVehicle", "&Vehicle"}, {"mnuView", "Vi&ew"}, {"mnuTools", "&Tools"}};
        // Strips the access key from the expected caption when the menu is disabled. For example,
        // a disabled View must read "View" rather than "Vi&ew".
        auto captionShown = [&rig, &captions](const QString& m) {
            QString want = captions.at(m);
            QAction* menu = rig.win->action(m);
            if (!menu->isEnabled()) want.remove(QLatin1Char('&'));
            return menu->text() == want;
        };
        // Runs once with Tools off and once with Tools on. This shows that MainMenusOff and
        // MainMenusOn switch only the five main menus and leave Tools' enabled state and caption
        // as they were.
        for (bool tools : {false, true}) {
            rig.a("mnuTools")->setEnabled(tools);
            MainMenusOff(*rig.win);
            for (const char* m : {"mnuFile", "mnuHelp", "mnuOption", "mnuVehicle", "mnuView"})
                QVERIFY2(!rig.a(m)->isEnabled(), m);
            QCOMPARE(rig.a("mnuTools")->isEnabled(), tools);
            for (const auto& [m, caption] : captions) QVERIFY2(captionShown(m), qPrintable(m));
            // View is checked directly because its access key sits mid-word, the case where
            // stripping is easiest to get wrong.
            QCOMPARE(rig.a("mnuView")->text(), QStringLiteral("View"));
            MainMenusOn(*rig.win);
            for (const char* m : {"mnuFile", "mnuHelp", "mnuOption", "mnuVehicle", "mnuView"})
                QVERIFY2(rig.a(m)->isEnabled(), m);
            QCOMPARE(rig.a("mnuTools")->isEnabled(), tools);
            for (const auto& [m, caption] : captions) QVERIFY2(captionShown(m), qPrintable(m));
            QCOMPARE(rig.a("mnuView")->text(), QStringLiteral("Vi&ew"));
        }
    }

    // The main menus are off while a screen that talks to the ECU is open
    // (a data screen, SELF DIAGNOSTIC, the ROM window, the connection
    // screen), and their items' keys go with them: Ctrl+S opens no SETTINGS
    // over a stream, a code read or a ROM read, so no settings dialog lies
    // under a box that the watchdog, a lost link or a failed read brings.
    // Each key works again once the menus are on.
    void mainMenuKeysOffWithTheirMenus_data() {
        // Each row pairs a menu item with the key that runs it, so the check covers the key and
        // not only the item.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Option > Settings... (Ctrl+S)") << "mnuOptionSettings" << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("View > Engine Log... (F1)") << "mnuViewLog" << QKeySequence(Qt::Key_F1);
        QTest::newRow("View > Rom Log... (F2)") << "mnuViewRom" << QKeySequence(Qt::Key_F2);
        QTest::newRow("View > Transmission Log... (F9)") << "mnuViewTransLog" << QKeySequence(Qt::Key_F9);
    }
    void mainMenuKeysOffWithTheirMenus() {
        QFETCH(QString, item);
        QFETCH(QKeySequence, key);
        Rig rig;
        // every window these items open, as nothing: only the item's own run is counted
        auto factory = [](OpenContext&) -> QWidget* { return nullptr; };
        // Registering these kinds enables Settings and the three log items, so the item is usable
        // before the menus go off.
        for (WindowKind k : {WindowKind::Settings, WindowKind::EngineData, WindowKind::TransData,
                             WindowKind::LogPlayer, WindowKind::Rom})
            rig.win->windows().add(k, factory);
        QAction* action = rig.win->action(item);
        // The item must be enabled here, so a key that does nothing later can only be due to the
        // main menus being off.
        QVERIFY(action && action->isEnabled());
        int runs = 0;
        // Counts every run of the item. Using the window as the context object ends the connection
        // along with the window.
        QObject::connect(action, &QAction::triggered, rig.win.get(), [&runs] { ++runs; });
        // The window must be shown and active, or the key events would reach no shortcut at all
        // and the count would stay 0 for the wrong reason.
        rig.win->show();
        QVERIFY(QTest::qWaitForWindowActive(rig.win.get()));

        // With the menus off, the key must not reach the item. With them back on, exactly one
        // press gives exactly one run.
        MainMenusOff(*rig.win);
        QTest::keySequence(rig.win.get(), key);
        QCOMPARE(runs, 0);
        MainMenusOn(*rig.win);
        QTest::keySequence(rig.win.get(), key);
        QCOMPARE(runs, 1);
    }

    // A window that disables the main window while it is open and enables
    // it again leaves every top menu as the program last set it, also where
    // the program set it while the main window was disabled.
    void menusOutlastADisabledMainWindow_data() {
        // mainMenus sets the five main menus together; tools sets Tools alone.
        QTest::addColumn<bool>("mainMenus");  // File, Help, Option, Vehicle, View
        QTest::addColumn<bool>("tools");
        QTest::addColumn<bool>("setWhileDisabled");
        QTest::newRow("all off (a data screen)") << false << false << false;
        QTest::newRow("Tools alone on (the connection screen)") << false << true << false;
        QTest::newRow("Tools alone off (no screen)") << true << false << false;
        QTest::newRow("all off, set while disabled") << false << false << true;
        QTest::newRow("Tools alone off, set while disabled") << true << false << true;
    }
    void menusOutlastADisabledMainWindow() {
        QFETCH(bool, mainMenus);
        QFETCH(bool, tools);
        QFETCH(bool, setWhileDisabled);
        Rig rig;
        // Applies both settings: the five main menus through MainMenusOn or MainMenusOff, and
        // Tools through setToolsMenuEnabled.
        auto set = [&rig](bool five, bool t) {
            if (five) MainMenusOn(*rig.win);
            else MainMenusOff(*rig.win);
            rig.win->setToolsMenuEnabled(t);
        };
        set(setWhileDisabled ? !mainMenus : mainMenus, setWhileDisabled ? !tools : tools);
        rig.win->setEnabled(false);
        if (setWhileDisabled) set(mainMenus, tools);
        rig.win->setEnabled(true);
        const std::map<QString, QString> captions = {
            {"mnuFile", "&File"}, {"mnuHelp", "&Help"},   {"mnuOption", "&Option"},
            {"mnuVehicle", "&Vehicle"}, {"mnuView", "Vi&ew"}, {"mnuTools", "&Tools"}};
        for (const auto& [m, caption] : captions) {
            // Tools follows its own column and the other five follow mainMenus.
            const bool want = m == QLatin1String("mnuTools") ? tools : mainMenus;
            QAction* menu = rig.win->action(m);
            QVERIFY2(menu->isEnabled() == want, qPrintable(m));
            // An enabled menu keeps its '&'. A disabled one must show the same caption without it,
            // for example "&Tools" becomes "Tools".
            QCOMPARE(menu->text(), want ? caption : QString(caption).remove(QLatin1Char('&')));
        }
    }

    // Runs the full start-up against prepared settings and an empty style-off manifest. The size
    // callback reports 800x600, below the 1024 X 768 minimum the About window names.
    void startUpShowsTheConnectionScreen() {
        Rig rig;
        rig.sb.state->settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("ATInit"),
                                              QStringLiteral("FFFF"));
        rig.sb.state->settings().WriteSetting(QStringLiteral("Settings"), QStringLiteral("Display Warning"),
                                              QStringLiteral("True"));
        QDir().mkpath(rig.state().dataFolder());
        // Opening for writing creates the empty manifest; its presence alone decides the style
        // marks checked below.
        QVERIFY(QFile(StyleOffManifestPath(rig.state())).open(QIODevice::WriteOnly));
        rig.win->startUp([] { return std::optional<QSize>(QSize(800, 600)); });
        // The prompter must have recorded exactly these two boxes, in this order.
        QCOMPARE(rig.titles(), QStringList({"DISPLAY SETTING ALERT", "Error"}));
        QVERIFY(rig.a("mnuXpClassic")->isChecked());
        QVERIFY(!rig.a("mnuXPView")->isChecked());
        ConnectionScreen* s = rig.win->connectionScreen();
        QVERIFY(s);
        // The connection screen sits in the client area. While it is open, Tools is on and Vehicle
        // is off, and panel 3 shows the port from the settings.
        QCOMPARE(s->parentWidget(), rig.win->clientArea());
        QVERIFY(rig.a("mnuTools")->isEnabled());
        QVERIFY(!rig.a("mnuVehicle")->isEnabled());
        QCOMPARE(rig.win->panelText(3), QStringLiteral("COM PORT:  1"));
    }

    // The main window stays maximised whatever the user does: restored or
    // minimised, it comes back maximised; a window it owns that was
    // minimised with it comes back too. Hidden (skin mode) and shown again,
    // it comes back maximised though the window manager dropped the state
    // of the withdrawn window meanwhile (metacity).
    void staysMaximised_data() {
        // Each row undoes the maximised state in a different way; the window must end maximised in
        // every case.
        QTest::addColumn<Undo>("undo");
        QTest::newRow("restored") << Undo::Restore;
        QTest::newRow("minimised with the window it owns") << Undo::Minimise;
        QTest::newRow("restored while hidden") << Undo::RestoreWhileHidden;
    }
    void staysMaximised() {
        QFETCH(Undo, undo);
        Rig rig;
        rig.win->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(rig.win.get()));
        if (undo == Undo::Restore) {
            rig.win->showNormal();
            // Polled, because the window returns to maximised through later events and not inside
            // showNormal.
            QTRY_VERIFY(rig.win->windowState() & Qt::WindowMaximized);
            return;
        }
        if (undo == Undo::RestoreWhileHidden) {
            // Hides the window, clears its state while it is hidden, and lets that change be
            // processed. Showing it again must then maximise it from a state that no longer says
            // maximised.
            rig.win->setHostVisible(false);
            rig.win->setWindowState(Qt::WindowNoState);
            QCoreApplication::processEvents();
            rig.win->setHostVisible(true);
            QVERIFY(rig.win->isVisible());
            QTRY_VERIFY(rig.win->windowState() & Qt::WindowMaximized);
            return;
        }
        // About is a window the main window owns. It is held by QPointer because it may be deleted
        // while the test still looks at it.
        QPointer<QWidget> about = rig.win->showAbout();
        QVERIFY(QTest::qWaitForWindowExposed(about));
        about->setWindowState(about->windowState() | Qt::WindowMinimized);
        rig.win->setWindowState(rig.win->windowState() | Qt::WindowMinimized);
        // Masks out every state but minimised and maximised, so the window must end maximised and
        // not minimised. The About window must also come back from minimised.
        const Qt::WindowStates sizeStates = Qt::WindowMinimized | Qt::WindowMaximized;
        QTRY_COMPARE(rig.win->windowState() & sizeStates, Qt::WindowStates(Qt::WindowMaximized));
        QTRY_VERIFY(about && !(about->windowState() & Qt::WindowMinimized));
    }

    // Under a window manager that lists maximise but never grants it, the
    // main window asks again for a few seconds only, not for good; the next
    // change of its state starts the asking again. One that grants it ends
    // the asking at once.
    void maximiseAskedForAFewSecondsOnly_data() {
        // grantedAfter is the number of asks after which maximising is granted, or -1 for never.
        QTest::addColumn<int>("grantedAfter");  // asks; -1: never
        QTest::newRow("never granted") << -1;
        QTest::newRow("granted at the third request") << 3;
    }
    void maximiseAskedForAFewSecondsOnly() {
        QFETCH(int, grantedAfter);
        Rig rig;
        rig.win->showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(rig.win.get()));
        int asks = 0;
        // The second callable counts every call in asks. The first returns true while asks is
        // below grantedAfter, or always for -1. With 3, it turns false once the third call has
        // been counted.
        rig.win->setMaximiseProbe({[&](const QWindow*) { return grantedAfter < 0 || asks < grantedAfter; },
                                   [&](const QWindow*) { return ++asks > 0; }});
        // Two rounds when the state is never granted: the second showNormal must start the asking
        // again after the first round gave up.
        for (int round = 1; round <= 2; ++round) {
            const int before = asks;
            rig.win->showNormal();  // a change of state: the asking starts
            // The asking may already be over by the first poll when it is granted quickly, so some
            // asks having happened also counts as started.
            QTRY_VERIFY(rig.win->askingMaximised() || asks > before);
            // The asking must stop on its own within the given time, and the window must still
            // report maximised.
            QTRY_VERIFY_WITH_TIMEOUT(!rig.win->askingMaximised(), 4 * twtest::kPatientMs);
            QVERIFY(rig.win->windowState() & Qt::WindowMaximized);
            if (grantedAfter >= 0) {
                QCOMPARE(asks, grantedAfter);
                return;
            }
            // a few seconds' worth at a tenth of a second each
            QVERIFY2(asks - before >= 10 && asks - before <= 100, qPrintable(QString::number(asks - before)));
        }
    }

    // showChild must parent the screen to the client area and centre it with integer halving. For
    // example, a 300-wide screen in a 901-wide area sits at x = 300.
    void childScreensAreCentred() {
        Rig rig;
        rig.win->resize(1000, 800);
        rig.win->show();
        auto* w = new FakeScreen(QStringLiteral("frmEngine"), nullptr);
        rig.win->showChild(w);
        QCOMPARE(w->parentWidget(), rig.win->clientArea());
        const QWidget* c = rig.win->clientArea();
        QCOMPARE(w->x(), (c->width() - w->width()) / 2);
        QCOMPARE(w->y(), (c->height() - w->height()) / 2);
        rig.win->resize(1200, 900);
        // Polled, because re-centring follows the resize events rather than the resize call
        // itself.
        QTRY_COMPARE(w->x(), (rig.win->clientArea()->width() - w->width()) / 2);
    }

    // The ModuleMenu factory registers a ports closer with the host. Each call to that closer, and
    // each close of the menu screen, is counted.
    void connectedAndDisconnected() {
        Rig rig;
        int menuCloses = 0, portCloses = 0;
        rig.win->windows().add(WindowKind::ModuleMenu, [&](OpenContext& c) -> QWidget* {
            c.host.setModulePortsCloser([&] { ++portCloses; });
            return new FakeScreen(QStringLiteral("frmMenu"), &menuCloses);
        });
        rig.win->startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
        // Port and delay are set before EnterConnectedState so panels 3 and 4 show these values
        // rather than the start-up ones.
        rig.state().Settings.ComPortText = QStringLiteral("3");
        rig.state().Settings.RefreshDelayMs = 0;
        EnterConnectedState(rig.state(), *rig.win);
        QVERIFY(rig.state().LinkUp);
        QCOMPARE(rig.win->panelText(1), QStringLiteral("CONNECTED"));
        QCOMPARE(rig.win->panelPicture(2), 1);
        QCOMPARE(rig.win->panelText(3), QStringLiteral("COM PORT:  3"));
        QCOMPARE(rig.win->panelText(4), QStringLiteral("REFRESH DELAY:  0"));
        QVERIFY(rig.a("mnuVehicleDisconnect")->isEnabled());
        QVERIFY(!rig.a("mnuVehicleConnect")->isEnabled());
        QVERIFY(!rig.a("mnuTools")->isEnabled());
        // File is back on because closing the connection screen gave the main menus back.
        QVERIFY(rig.a("mnuFile")->isEnabled());  // the connection screen's close gave them back
        // Polled, because the connection screen is deleted after its close and not at once.
        QTRY_VERIFY(!rig.win->connectionScreen());
        QVERIFY(rig.win->moduleMenu());

        // monitoring on while connected, then Vehicle > Disconnect
        rig.state().Monitor.MonitorOn = true;
        // Every channel gets non-default values so the disconnect's reset is visible on each
        // field.
        for (auto& c : rig.state().Monitor.Channels) {
            c.Selected = true;
            c.Mode = 2;
            c.Threshold = QStringLiteral("95");
            c.Alarm = true;
        }
        // Panel 5 is changed so the disconnect visibly puts it back to MONITORING OFF.
        rig.win->setPanelText(5, QStringLiteral("COOLANT TEMP"));
        rig.a("mnuVehicleDisconnect")->trigger();
        QVERIFY(!rig.state().LinkUp);
        QCOMPARE(rig.win->panelText(1), QStringLiteral("DISCONNECTED"));
        QCOMPARE(rig.win->panelPicture(2), 0);
        QCOMPARE(rig.win->panelText(5), QStringLiteral("MONITORING OFF"));
        QVERIFY(!rig.state().Monitor.MonitorOn);
        for (const auto& c : rig.state().Monitor.Channels) {
            QVERIFY(!c.Selected);
            QCOMPARE(c.Mode, 0);
            QCOMPARE(c.Threshold, QStringLiteral("0"));
            QVERIFY(!c.Alarm);
        }
        // One disconnect must close the module ports once and the module menu once.
        QCOMPARE(portCloses, 1);
        QCOMPARE(menuCloses, 1);
        QVERIFY(!rig.a("mnuVehicleDisconnect")->isEnabled());
        QVERIFY(rig.a("mnuVehicleConnect")->isEnabled());
        QVERIFY(!rig.a("mnuTools")->isEnabled());
        // running it again changes nothing
        EnterDisconnectedState(rig.state(), *rig.win);
        QCOMPARE(rig.win->panelText(1), QStringLiteral("DISCONNECTED"));
        QTRY_VERIFY(!rig.win->moduleMenu());
    }

    // The connection screen opened by startUp disables Vehicle. Triggering Connect then must keep
    // the same screen rather than open a second one.
    void connectShortcutNeedsItsMenu() {
        Rig rig;
        rig.win->startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
        ConnectionScreen* first = rig.win->connectionScreen();
        // Vehicle is disabled while the connection screen is open: F8 does nothing
        rig.a("mnuVehicleConnect")->trigger();
        QCOMPARE(rig.win->connectionScreen(), first);
        // Once the screen is closed and deleted, Connect opens a new one.
        first->close();
        QTRY_VERIFY(!rig.win->connectionScreen());
        rig.a("mnuVehicleConnect")->trigger();
        QVERIFY(rig.win->connectionScreen());
    }

    // Each row gives one reason to refuse closing: a live link or a busy connect.
    void closeIsRefusedWhileConnectedOrBusy_data() {
        QTest::addColumn<bool>("linkUp");
        QTest::addColumn<bool>("busy");
        QTest::newRow("connected") << true << false;
        QTest::newRow("scanning") << false << true;
    }
    // Exit must leave the window visible and emit no closed signal. Once both flags are cleared,
    // close() succeeds and emits closed exactly once.
    void closeIsRefusedWhileConnectedOrBusy() {
        QFETCH(bool, linkUp);
        QFETCH(bool, busy);
        Rig rig;
        rig.win->show();
        QSignalSpy closed(rig.win.get(), &MainWindow::closed);
        rig.state().LinkUp = linkUp;
        rig.state().ConnectBusy = busy;
        rig.a("mnuFileExit")->trigger();
        QVERIFY(rig.win->isVisible());
        QCOMPARE(closed.count(), 0);
        rig.state().LinkUp = false;
        rig.state().ConnectBusy = false;
        QVERIFY(rig.win->close());
        QCOMPARE(closed.count(), 1);
    }

    void closeWritesTheLogAndClosesScreens() {
        Rig rig;
        // A fixed date source makes the log's contents the same on every run.
        rig.win->connectionLog().setDateSource([] { return QDate(2024, 1, 2); });
        rig.win->startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
        rig.win->show();
        int closes = 0;
        // Tracked under EngineData and shown, so closing the main window must close it, counted
        // once.
        auto* engine = new FakeScreen(QStringLiteral("frmEngine"), &closes);
        rig.win->windows().track(WindowKind::EngineData, engine);
        rig.win->showChild(engine);
        auto* about = rig.win->showAbout();
        QCOMPARE(about->objectName(), QStringLiteral("frmAbout"));
        // The guard turns null once the About window is deleted, which the test waits for below.
        QPointer<QWidget> aboutGuard(about);
        QVERIFY(rig.win->close());
        QCOMPARE(closes, 1);
        QVERIFY(!rig.win->connectionScreen() || !rig.win->connectionScreen()->isVisible());
        QTRY_VERIFY(!aboutGuard);
        QFile log(rig.state().dataFolder() + QStringLiteral("/TWsystem/log.dat"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        // The log must end with the version line and then a line of 62 asterisks, each quoted and
        // ended by CR LF.
        QVERIFY(log.readAll().endsWith("\"SOFTWARE VERSION:  1.32\"\r\n\"" + QByteArray(62, '*') + "\"\r\n"));
        QVERIFY(!rig.win->connectionLog().isOpen());
        // the delays were saved by the connection screen's own close
        QCOMPARE(rig.state().settings().ReadSetting(QStringLiteral("Delay Settings"), QStringLiteral("D4"), ""),
                 QStringLiteral("25"));
    }

    void styleSwitch_data() {
        // present names which manifest file exists before the click: on, off, or neither for "".
        // after names which one must exist once the click is done.
        QTest::addColumn<bool>("on");         // XP Style View (true) or Classic (false)
        QTest::addColumn<QString>("present");  // "on", "off", "" before the click
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("title");    // message title, "" for none
        QTest::newRow("classic from on") << false << "on" << "off" << "OBD TARNWELL NISSAN";
        QTest::newRow("classic when already off") << false << "off" << "off" << "";
        QTest::newRow("classic with neither") << false << "" << "" << "ERROR";
        QTest::newRow("xp from off") << true << "off" << "on" << "OBD TARNWELL NISSAN";
        QTest::newRow("xp when already on") << true << "on" << "on" << "";
        QTest::newRow("xp with neither") << true << "" << "" << "ERROR";
    }
    // Each row creates at most one manifest, starts up, and clicks one style item. It then checks
    // which files exist, which message came up, and how the style marks look.
    void styleSwitch() {
        QFETCH(bool, on);
        QFETCH(QString, present);
        QFETCH(QString, after);
        QFETCH(QString, title);
        Rig rig;
        QDir().mkpath(rig.state().dataFolder());
        const QString onPath = StyleOnManifestPath(rig.state());
        const QString offPath = StyleOffManifestPath(rig.state());
        if (present == QLatin1String("on")) QVERIFY(QFile(onPath).open(QIODevice::WriteOnly));
        if (present == QLatin1String("off")) QVERIFY(QFile(offPath).open(QIODevice::WriteOnly));
        rig.win->startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
        const bool xpBefore = rig.a("mnuXPView")->isChecked();
        const bool classicBefore = rig.a("mnuXpClassic")->isChecked();
        // startUp leaves View off behind the connection screen, so the main menus are turned back
        // on with Tools off to make View usable.
        rig.a("mnuTools")->setEnabled(false);
        rig.win->MainMenusOn();  // View must be usable
        rig.a(on ? "mnuXPView" : "mnuXpClassic")->trigger();
        // Exactly the file named by after exists, or neither for "". For example, "xp from off"
        // must end with the on file present and the off file gone.
        QCOMPARE(QFile::exists(onPath), after == QLatin1String("on"));
        QCOMPARE(QFile::exists(offPath), after == QLatin1String("off"));
        QCOMPARE(rig.titles(), title.isEmpty() ? QStringList() : QStringList({title}));
        // After a real switch the marks follow the chosen style. Where nothing is switched, or the
        // switch fails, the marks stay as startUp set them.
        if (title == QLatin1String("OBD TARNWELL NISSAN")) {
            QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("Application Must Be Restarted To View Result"));
            QCOMPARE(rig.a("mnuXPView")->isChecked(), on);
            QCOMPARE(rig.a("mnuXpClassic")->isChecked(), !on);
        } else {
            if (title == QLatin1String("ERROR"))
                QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("Unable To Perform Switch"));
            QCOMPARE(rig.a("mnuXPView")->isChecked(), xpBefore);
            QCOMPARE(rig.a("mnuXpClassic")->isChecked(), classicBefore);
        }
    }

    // The window is shown first, because a status bar in a hidden window never reports visible.
    void statusBarToggle() {
        Rig rig;
        rig.win->show();
        QAction* item = rig.a("mnuViewStatus");
        // Each trigger flips both the check mark and the bar's visibility together.
        item->trigger();
        QVERIFY(!item->isChecked());
        QVERIFY(!rig.win->statusBar()->isVisible());
        item->trigger();
        QVERIFY(item->isChecked());
        QVERIFY(rig.win->statusBar()->isVisible());
    }

    void viewLogRules_data() {
        QTest::addColumn<QString>("kind");
        // connected is the module with the link up, or "" for no link.
        QTest::addColumn<QString>("connected");  // CurrentModule with LinkUp, "" when not connected
        QTest::addColumn<bool>("allowed");
        QTest::newRow("engine log while A/T connected") << "ENGINE" << "TRANS" << false;
        QTest::newRow("engine log while engine connected") << "ENGINE" << "ENGINE" << true;
        QTest::newRow("engine log not connected") << "ENGINE" << "" << true;
        QTest::newRow("a/t log while engine connected") << "TRANS" << "ENGINE" << false;
        QTest::newRow("a/t log not connected") << "TRANS" << "" << true;
    }
    void viewLogRules() {
        QFETCH(QString, kind);
        QFETCH(QString, connected);
        QFETCH(bool, allowed);
        Rig rig;
        QStringList opened;
        // Builds a factory that records the screen's name in opened and returns a FakeScreen of
        // that name, so the order in which screens open can be checked.
        auto screen = [&](const char* name) {
            return [&opened, name](OpenContext&) -> QWidget* {
                opened << QString::fromLatin1(name);
                return new FakeScreen(QString::fromLatin1(name), nullptr);
            };
        };
        rig.win->windows().add(WindowKind::EngineData, screen("frmEngine"));
        rig.win->windows().add(WindowKind::TransData, screen("frmTrans"));
        rig.win->windows().add(WindowKind::LogPlayer, screen("frmLogPlay"));
        // Without a link, the current module is set to Hicas, so an allowed view must visibly
        // switch it to the kind being asked for.
        if (!connected.isEmpty()) {
            rig.state().CurrentModule = *twtest::Kind(connected);
            rig.state().LinkUp = true;
        } else {
            rig.state().CurrentModule = EcuKind::Hicas;
        }
        rig.win->ViewLog(*twtest::Kind(kind));
        if (allowed) {
            QVERIFY(rig.prompter.messages.isEmpty());
            QCOMPARE(std::optional(rig.state().CurrentModule), twtest::Kind(kind));
            QVERIFY(rig.state().Log.LogPlaybackMode);
            // An allowed view opens the data screen first and then the log player, and turns
            // playback mode on.
            QCOMPARE(opened, QStringList({kind == QLatin1String("ENGINE") ? "frmEngine" : "frmTrans", "frmLogPlay"}));
        } else {
            QCOMPARE(rig.titles(), QStringList({"LOG ERROR"}));
            QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("Log Cannot Be Viewed Here"));
            QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Exclamation);
            // A refused view keeps the current module unchanged, opens nothing, and shows one
            // warning box.
            QCOMPARE(std::optional(rig.state().CurrentModule), twtest::Kind(connected));
            QVERIFY(opened.isEmpty());
        }
        // Closes any log player left as a top-level window; having no parent, it would not go away
        // with this rig.
        const auto players = QApplication::topLevelWidgets();
        for (QWidget* w : players)
            if (w->objectName() == QLatin1String("frmLogPlay")) w->close();
    }

    void priorityItems() {
        Rig rig;
        // Shows the separator and both priority items, which must then also be enabled.
        rig.win->setPriorityItemsVisible(true);
        QVERIFY(rig.a("sep3")->isVisible());
        QVERIFY(rig.a("mnuOptionHigh")->isVisible());
        QVERIFY(rig.a("mnuOptionHigh")->isEnabled());
        // The checks below start from normal priority, so a run at a lowered priority is skipped.
        if (GetProcessPriority() != kPriorityNormal) QSKIP("the test runs at a lowered priority");
        rig.a("mnuOptionNormal")->trigger();
        QCOMPARE(rig.titles(), QStringList({"Performed Successfully"}));
        QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("Priority Set!\nCurrent Priority is Normal"));
        QVERIFY(rig.a("mnuOptionNormal")->isChecked());
        QVERIFY(!rig.a("mnuOptionHigh")->isChecked());
        rig.prompter.messages.clear();
        rig.a("mnuOptionHigh")->trigger();
        // Whether raising the priority works depends on what the process is allowed. On success
        // the marks follow and the priority is set back to normal for later tests. On failure a
        // critical error box comes up and the marks stay as they were.
        if (GetProcessPriority() == kPriorityHigh) {
            // allowed to raise it here: the marks follow, then back to normal
            QCOMPARE(rig.titles(), QStringList({"Performed Successfully"}));
            QVERIFY(rig.a("mnuOptionHigh")->isChecked());
            QVERIFY(SetProcessPriority(kPriorityNormal));
        } else {
            QCOMPARE(rig.titles(), QStringList({"Error"}));
            QCOMPARE(rig.prompter.messages[0].text, QStringLiteral("Unable to set Priority!\nCurrent Priority is Normal"));
            QCOMPARE(rig.prompter.messages[0].icon, Prompter::Icon::Critical);
            QVERIFY(rig.a("mnuOptionNormal")->isChecked());  // marks unchanged
            QVERIFY(!rig.a("mnuOptionHigh")->isChecked());
        }
    }

    void toolHandOver_data() {
        QTest::addColumn<int>("tool");
        QTest::addColumn<bool>("closesPort");
        QTest::addColumn<bool>("disablesConnect");
        // The finders and memory scan take the port and disable Connect. The memory viewer only
        // disables Connect. File compare does neither.
        QTest::newRow("ecu finder") << int(WindowKind::EcuFinder) << true << true;
        QTest::newRow("register finder") << int(WindowKind::RegisterFinder) << true << true;
        QTest::newRow("memory scan") << int(WindowKind::MemoryScan) << true << true;
        QTest::newRow("memory viewer") << int(WindowKind::MemoryViewer) << false << true;
        QTest::newRow("file compare") << int(WindowKind::FileCompare) << false << false;
    }
    // The tool kind travels through the data table as an int and is turned back with
    // WindowKind(tool).
    void toolHandOver() {
        QFETCH(int, tool);
        QFETCH(bool, closesPort);
        QFETCH(bool, disablesConnect);
        Rig rig;
        // COM1 on an adaptor the screen can open
        consultsim::ConsultSim sim;
        // A simulated adaptor is reached through a link in the rig's folder. COM1 points at that
        // link, so the connection screen opens it during startUp.
        QVERIFY(sim.start());
        sim.setFastMode(true);
        const QString link = rig.sb.dir.filePath(QStringLiteral("com1"));
        QVERIFY(sim.createLink(link));
        rig.state().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), link);
        rig.win->startUp([] { return std::optional<QSize>(QSize(1024, 768)); });
        ConnectionScreen* s = rig.win->connectionScreen();
        QVERIFY(s->port().PortOpen());
        // Both flags are set inside the factory. They record the port and the Connect button as
        // they stand at the moment the tool's screen is built during the hand-over.
        bool portOpenWhenShown = true, connectWhenShown = true;
        QPointer<QWidget> shown;
        rig.win->windows().add(WindowKind(tool), [&](OpenContext&) -> QWidget* {
            portOpenWhenShown = rig.win->connectionScreen()->port().PortOpen();
            connectWhenShown = rig.win->connectionScreen()->findChild<QPushButton*>("cmdConnect")->isEnabled();
            auto* w = new FakeScreen(QStringLiteral("tool"), nullptr);
            shown = w;
            return w;
        });
        // Connect is enabled first so that a hand-over which disables it is visible.
        s->setConnectEnabled(true);  // as after a scan
        rig.win->HandOverToTool(WindowKind(tool));
        QVERIFY(shown);
        QCOMPARE(shown->windowModality(), Qt::ApplicationModal);
        QCOMPARE(connectWhenShown, !disablesConnect);
        QCOMPARE(portOpenWhenShown, !closesPort);
        // Closing deletes the tool's screen, which nulls shown. The port is then open again, and
        // Connect stays as the hand-over left it.
        shown->close();
        // the screen has its port back once the tool is gone
        QTRY_VERIFY(!shown);
        QVERIFY(s->port().PortOpen());
        QCOMPARE(s->findChild<QPushButton*>("cmdConnect")->isEnabled(), !disablesConnect);
        // The window is destroyed here explicitly. Otherwise the simulator, declared after the
        // rig, would be destroyed first and the window would close its port with no adaptor behind
        // it.
        rig.win.reset();
    }

    // The program names itself without a display name: the platform then
    // shows every window and message-box title exactly as the program sets
    // it (with a display name it appends " — " and that name).
    void titlesAreTheCaptionsAlone() {
        // The application name is saved and restored so NameApplication's change does not reach
        // the other tests.
        const QString before = QCoreApplication::applicationName();
        NameApplication();
        // With no display name set, Qt returns the application name as the display name; equality
        // shows that none was set.
        QCOMPARE(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
        QCoreApplication::setApplicationName(before);
    }

    void aboutWindow() {
        Rig rig;
        QWidget* about = rig.win->showAbout();
        QCOMPARE(about->windowTitle(), QStringLiteral("ABOUT OBD TARN WELL (NISSAN)"));
        QStringList texts;
        // Label texts are compared in the order findChildren returns them.
        for (QLabel* l : about->findChildren<QLabel*>()) texts << l->text();
        QCOMPARE(texts, QStringList({"OBD TARN WELL (NISSAN)", "VERSION 1.32",
                                     "MINIMUM DISPLAY SETTING REQUIRED: 1024 X 768 PIXELS",
                                     "DISCLAIMER NOTICE: PLEASE DO NOT USE LAPTOP WHILE DRIVING"}));
        QCOMPARE(about->windowModality(), Qt::ApplicationModal);
        about->close();
    }

    // The program itself: a second copy ends at once without a window.
    void secondCopyEndsAtOnce() {
        // The built program is looked for beside the test's build folder; the test is skipped when
        // it is not there.
        const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/tarnwell-consult");
        if (!QFileInfo::exists(exe)) QSKIP("program not built");
        QTemporaryDir home;
        // Each copy runs offscreen, with HOME and the XDG folders in a temporary directory. The
        // lock file and settings then land somewhere thrown away.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
        QDir().mkpath(home.filePath(QStringLiteral("run")));
        // The runtime folder is made owner-only, as Qt expects of a runtime directory.
        QFile::setPermissions(home.filePath(QStringLiteral("run")),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(exe);
        QVERIFY(first.waitForStarted());
        // the first copy holds its lock once it runs
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath(QStringLiteral("run/tarnwell-consult.lock"))), 10000);
        QProcess second;
        second.setProcessEnvironment(env);
        second.start(exe);
        // The second copy must end with code 0 while the first keeps running. The first is then
        // killed and reaped.
        QVERIFY(second.waitForFinished(30000));  // ends at once; start-up may be slow under load
        QCOMPARE(second.exitCode(), 0);
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished();
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
