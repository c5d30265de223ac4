// Keys through real X input on a desktop with a window manager: after View >
// Rom Log... (F2) at the module menu the ROM window covers the menu, and the
// menu's access keys (Alt+D, Alt+E, Alt+M) reach nothing: no data screen, no
// second ROM window, the connection stays up. Keys typed while AUTO SCAN
// runs act in order once it ends, each on the window current then. The
// module menu's Alt+E, which the View menu's title carries too, presses ECU
// ROM at the first press and opens no menu.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QCheckBox>
#include <QKeyEvent>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "DesktopRig.h"
#include "ModuleMenuRig.h"
#include "common/FileLock.h"
#include "common/ui/InputHold.h"
#include "common/ui/WindowRegistry.h"
#include "common/ui/WmHints.h"
#include "diag/CodeDatabase.h"
#include "diag/ui/ActiveTestWindow.h"
#include "diag/ui/CodeEditor.h"
#include "displays/ui/ScopeWindow.h"
#include "link/ModuleSession.h"
#include "link/ConnectionScan.h"
#include "link/ui/ConnectionScreen.h"
#include "memtools/ui/RomWindow.h"
#include "settings/ui/SettingsDialog.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
namespace desk = twtest::desk;

class TestDesktopKeys : public QObject {
    Q_OBJECT
private slots:
    // every window shown stated its position
    void cleanup() { QCOMPARE(desk::TakeUnplaced(), QString()); }
    void initTestCase() { QVERIFY2(desk::WaitForWindowManager(), "no window manager frames windows"); }
    void romLogAtModuleMenu_data();
    void romLogAtModuleMenu();
    void keysTypedDuringTheScan();
    void accessKeyOverMenuTitle();
    void shrunkActiveTestTakesNoKey_data();
    void shrunkActiveTestTakesNoKey();
    void scopeListsMoveAndChoose_data();
    void scopeListsMoveAndChoose();
    void coveredCustomDataList_data();
    void coveredCustomDataList();
    void accessKeyOfTheListInFront();
    void keyboardBackWhenTheHolderCloses_data();
    void keyboardBackWhenTheHolderCloses();
    void keyTypedWhileTheMainWindowWasBusy_data();
    void keyTypedWhileTheMainWindowWasBusy();
    void keyboardBackAfterAKeyClosesTheWindow_data();
    void keyboardBackAfterAKeyClosesTheWindow();
    void accessKeyGivesTheButtonTheKeyboard_data();
    void accessKeyGivesTheButtonTheKeyboard();
    void moduleMenuGetsTheKeyboardBack_data();
    void moduleMenuGetsTheKeyboardBack();
    void lateUnloadLeavesTheKeyboard();
    void keyboardBackAfterTheCodeEditorExits();
    void menuKeyAfterTheEditorsCancel_data();
    void menuKeyAfterTheEditorsCancel();
    void advanceKeysAfterALockWait();
    void keyboardBackAfterAbout();
};

namespace {
// Closes a modal window that comes meanwhile (one the keys should not have
// opened), noting its title, so that a test goes on to fail rather than
// wait on it; closed once the window manager has it.
struct ModalCloser {
    QStringList titles;
    QTimer timer;
    bool looking = false;  // the window manager is asked with the event loop running
    ModalCloser() {
        timer.setInterval(50);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (looking) return;
            looking = true;
            const QPointer<QWidget> m = QApplication::activeModalWidget();
            if (m && desk::Managed(m) && m == QApplication::activeModalWidget()) {
                titles << m->windowTitle();
                m->close();
            }
            looking = false;
        });
        timer.start();
    }
};
}  // namespace

void TestDesktopKeys::romLogAtModuleMenu_data() {
    QTest::addColumn<QString>("keys");  // as xdotool names them
    QTest::newRow("Alt+D") << "alt+d";
    QTest::newRow("Alt+E") << "alt+e";
    QTest::newRow("Alt+M") << "alt+m";
}

void TestDesktopKeys::romLogAtModuleMenu() {
    QFETCH(QString, keys);
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QPointer<ModuleMenu> menu = rig.connect();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(desk::ActiveWindow(), desk::Xid(rig.main.get()), twtest::kPatientMs);

    QVERIFY(desk::Key(QStringLiteral("F2")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.main->windows().isOpen(WindowKind::Rom), twtest::kPatientMs);
    QPointer<RomWindow> rom = rig.main->windows().find<RomWindow>(WindowKind::Rom);
    QTRY_VERIFY(rom && rom->isVisible());
    QVERIFY(!menu->isVisible());

    // the access key, then Esc: X delivers them in order, so once Esc has
    // closed the ROM window the access key has been taken
    QVERIFY(desk::Key(keys));
    QVERIFY(desk::Key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!rom, twtest::kPatientMs);
    QCOMPARE(rig.main->findChildren<RomWindow*>().size(), 0);  // no second one
    QVERIFY(!rig.main->windows().isOpen(WindowKind::EngineData));
    QVERIFY(!rig.main->connectionScreen());
    QVERIFY(rig.st().LinkUp);
    QCOMPARE(rig.main->panelText(1), QStringLiteral("CONNECTED"));
    QTRY_VERIFY(menu && !menu->isClosed() && menu->isVisible());
}

// Alt+O (CONNECT) then Alt+D, 0.3 s apart, typed while the scan runs at the
// wire's own pace: CONNECT once the scan has ended, then the module menu's
// DATA PARAMETERS, not the connection screen's ADVANCE.
void TestDesktopKeys::keysTypedDuringTheScan() {
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    rig.sim.setFastMode(false);
    QString error;
    QVERIFY2(rig.sim.start(&error), qPrintable(error));
    rig.st().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), rig.sim.portPath());
    rig.main->startUp();
    QPointer<ConnectionScreen> screen = rig.main->connectionScreen();
    QVERIFY(screen);
    QTRY_VERIFY(screen->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(desk::ActiveWindow(), desk::Xid(rig.main.get()), twtest::kPatientMs);
    screen->findChild<QRadioButton*>(QStringLiteral("optEngine"))->click();

    // typed as soon as the scan has begun
    bool typed = false;
    const auto typing = QObject::connect(&screen->activity(), &ConnectionActivity::textChanged, screen, [&] {
        if (typed || !rig.st().ConnectBusy) return;
        typed = desk::KeyWithoutLoop({QStringLiteral("alt+o"), QStringLiteral("sleep"), QStringLiteral("0.3"),
                                      QStringLiteral("key"), QStringLiteral("alt+d")},
                                     rig.main.get());
    });
    const auto untype = qScopeGuard([typing] { QObject::disconnect(typing); });  // before `typed` ends
    // a window the keys should not have opened (ADVANCE is modal) is
    // closed again, so that the test goes on to fail rather than wait
    ModalCloser closer;
    const QStringList& modals = closer.titles;
    QPushButton* scan = screen->findChild<QPushButton*>(QStringLiteral("cmdScan"));
    QVERIFY(scan && scan->isEnabled());
    QVERIFY(desk::Click(scan));
    QTRY_VERIFY_WITH_TIMEOUT(typed, twtest::kPatientMs);

    QTRY_VERIFY_WITH_TIMEOUT(rig.main->windows().isOpen(WindowKind::EngineData), twtest::kPatientMs);
    QVERIFY(rig.st().LinkUp);
    // Alt+D has been taken: it opened the engine screen, and nothing else
    QVERIFY2(modals.isEmpty(), qPrintable(modals.join(QLatin1Char(','))));
    QVERIFY(!rig.main->windows().isOpen(WindowKind::InitEditor));
}

// Alt+E at the module menu, with the main menus on: ECU ROM, not Vi&ew.
void TestDesktopKeys::accessKeyOverMenuTitle() {
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QPointer<ModuleMenu> menu = rig.connect();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(rig.main->action(QStringLiteral("mnuView"))->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(desk::ActiveWindow(), desk::Xid(rig.main.get()), twtest::kPatientMs);

    QVERIFY(desk::Key(QStringLiteral("alt+e")));
    QTRY_VERIFY_WITH_TIMEOUT(rig.main->windows().isOpen(WindowKind::Rom), twtest::kPatientMs);
    QPointer<RomWindow> rom = rig.main->windows().find<RomWindow>(WindowKind::Rom);
    QTRY_VERIFY(rom && rom->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!menu->isVisible());
    QVERIFY(desk::Key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!rom, twtest::kPatientMs);
    QTRY_VERIFY(menu && menu->isVisible());
    QVERIFY(!QApplication::activePopupWidget());
}

namespace {
// The program over the simulated engine or A/C unit, its data screen
// streaming, the windows offered as the program offers them.
struct StreamingProgram {
    twtest::MenuRig rig;
    QPointer<ModuleMenu> menu;
    QPointer<QWidget> screen;

    explicit StreamingProgram(bool ac) : rig(ac ? QStringLiteral("A/C") : QStringLiteral("ENGINE")) {
        InstallScreens(*rig.main);
    }
    bool connect(bool ac) {
        if (!rig.startSim(ac ? consultsim::EcuKind::AC : consultsim::EcuKind::Engine)) return false;
        rig.st().CurrentModule = ac ? EcuKind::AC : EcuKind::Engine;
        menu = rig.connect();
        if (!menu) return false;
        menu->cmdEngine->click();
        screen = menu->dataScreen();
        return screen != nullptr;
    }
    QWidget* open(WindowKind kind) { return rig.main->windows().open(kind, screen, &menu->session()); }
};

// The pointer resting on the main window's client area, near its top-left
// corner, away from the windows centred over it (twm gives the keyboard to
// the window under the pointer).
bool RestPointerOn(const QWidget* main) {
    return desk::PointerTo(main->mapToGlobal(QPoint(8, main->height() / 4)), main);
}

// ... and the main window the active one, for Qt and for the window manager.
bool RestPointerOnActiveMain(const QWidget* main) {
    return RestPointerOn(main) && QTest::qWaitFor(
                                      [main] {
                                          return QApplication::activeWindow() == main &&
                                                 desk::ActiveWindow() == desk::Xid(main);
                                      },
                                      twtest::kPatientMs);
}

bool Keys(const QString& keys) {
    for (const QString& k : keys.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!desk::Key(k)) return false;
    return true;
}
}  // namespace

// An active test shrunk to its top row by MINIMIZE (Alt+M): the keys that
// follow reach nothing below the row (no test button pressed, no command
// sent, EXIT not pressed); then MAXIMIZE (Alt+Z) gives them back, and EXIT
// (Alt+X) ends the test with its closing message alone.
void TestDesktopKeys::shrunkActiveTestTakesNoKey_data() {
    QTest::addColumn<bool>("ac");
    QTest::addColumn<QString>("keys");  // as xdotool names them, one after the other
    for (const bool ac : {false, true}) {
        const char* w = ac ? "a/c" : "engine";
        QTest::addRow("%s: Tab Tab Space", w) << ac << "Tab Tab space";
        QTest::addRow("%s: Shift+Tab Space", w) << ac << "shift+Tab space";
        QTest::addRow("%s: Alt+X", w) << ac << "alt+x";
    }
}

void TestDesktopKeys::shrunkActiveTestTakesNoKey() {
    QFETCH(bool, ac);
    QFETCH(QString, keys);
    StreamingProgram p(ac);
    QVERIFY(p.connect(ac));
    QPointer<ActiveTestFrameWindow> w =
        qobject_cast<ActiveTestFrameWindow*>(p.open(ac ? WindowKind::ActiveAC : WindowKind::Active));
    QVERIFY(w);
    QTRY_VERIFY_WITH_TIMEOUT(w && desk::ActiveWindow() == desk::Xid(w) && QApplication::activeWindow() == w,
                             twtest::kPatientMs);
    const int fullHeight = w->height();
    QVERIFY(desk::Key(QStringLiteral("alt+m")));
    QTRY_VERIFY_WITH_TIMEOUT(w && w->maximizeButton()->isEnabled() && w->height() < fullHeight, twtest::kPatientMs);
    const qsizetype mark = p.rig.sim.received().size();

    // MAXIMIZE last: once the window is whole again every key before has acted
    QVERIFY(Keys(keys + QStringLiteral(" alt+z")));
    QTRY_VERIFY_WITH_TIMEOUT(!w || w->height() == fullHeight, twtest::kPatientMs);
    QVERIFY2(w, "a key out of view closed the window");
    QVERIFY(desk::Key(QStringLiteral("alt+x")));
    QTRY_VERIFY_WITH_TIMEOUT(!w, twtest::kPatientMs);
    // the closing message ends with the stream request's F0
    QTRY_VERIFY_WITH_TIMEOUT(p.rig.sim.received().mid(mark).contains(char(0xF0)), twtest::kPatientMs);
    const QByteArray sent = p.rig.sim.received().mid(mark);
    QVERIFY2(!sent.contains(QByteArray::fromHex("300A")), sent.toHex(' ').constData());
}

// The scope's selector lists take no typed character, but Tab and Shift+Tab
// move on and the arrow keys choose: the keyboard starts on channel 1's list.
void TestDesktopKeys::scopeListsMoveAndChoose_data() {
    QTest::addColumn<QString>("keys");  // as xdotool names them, one after the other
    QTest::addColumn<QString>("to");    // the control with the keyboard then
    QTest::addColumn<int>("channel");   // whose list has
    QTest::addColumn<int>("entry");     // this entry chosen
    QTest::newRow("Tab") << "Tab" << "cmbSelect1_1" << 0 << 0;
    QTest::newRow("Tab Tab Down") << "Tab Tab Down" << "cmbSelect1_2" << 2 << 1;
    QTest::newRow("Shift+Tab") << "shift+Tab" << "HScroll1" << 0 << 0;
    QTest::newRow("t Space Down") << "t space Down" << "cmbSelect1_0" << 0 << 1;
}

void TestDesktopKeys::scopeListsMoveAndChoose() {
    QFETCH(QString, keys);
    QFETCH(QString, to);
    QFETCH(int, channel);
    QFETCH(int, entry);
    StreamingProgram p(false);
    QVERIFY(p.connect(false));
    QPointer<ScopeWindow> scope = qobject_cast<ScopeWindow*>(p.open(WindowKind::Scope));
    QVERIFY(scope);
    QTRY_VERIFY(scope->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(desk::ActiveWindow(), desk::Xid(p.rig.main.get()), twtest::kPatientMs);
    scope->list(0)->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(scope->list(0)->hasFocus());

    QVERIFY(Keys(keys));
    const auto focusName = [] { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); };
    QTRY_COMPARE_WITH_TIMEOUT(focusName(), to, twtest::kPatientMs);
    QTRY_COMPARE_WITH_TIMEOUT(scope->list(channel)->currentIndex(), entry, twtest::kPatientMs);
    QCOMPARE(scope->sampler().selected(channel), entry);
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(desk::Key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!scope || !scope->isVisible(), twtest::kPatientMs);
}

namespace {
// The engine screen streaming from the simulated ECU, the main window active.
QPointer<QWidget> StreamingEngineScreen(twtest::MenuRig& rig) {
    if (!rig.startSim(consultsim::EcuKind::Engine)) return nullptr;
    rig.st().CurrentModule = EcuKind::Engine;
    ModuleMenu* menu = rig.connect();
    if (!menu) return nullptr;
    menu->cmdEngine->click();
    QPointer<QWidget> screen = menu->dataScreen();
    if (!screen || !QTest::qWaitFor([&] { return screen && screen->isVisible(); }, twtest::kPatientMs)) return nullptr;
    if (!QTest::qWaitFor([&] { return desk::ActiveWindow() == desk::Xid(rig.main.get()); }, twtest::kPatientMs))
        return nullptr;
    return screen;
}

QPushButton* Button(QWidget* in, const char* name) {
    return in ? in->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

// The engine screen's custom data list left open by a refused OK (SELECT
// ALL: more than 19 registers), the keyboard on its OK.
QPointer<QWidget> RefusedCustomDataList(twtest::MenuRig& rig, QWidget* screen) {
    Button(screen, "cmdCustomData")->click();
    QPointer<QWidget> list = rig.main->windows().find(WindowKind::CustomData);
    if (!list) return nullptr;
    list->findChild<QCheckBox*>(QStringLiteral("Check2"))->click();
    Button(list, "cmdOk")->click();
    if (rig.prompter.messages.size() != 1 || !list->isVisible()) return nullptr;
    Button(list, "cmdOk")->setFocus();
    return list;
}

QList<bool> Ticks(QWidget* list) {
    QList<bool> ticks;
    for (QCheckBox* b : list->findChildren<QCheckBox*>()) ticks << b->isChecked();
    return ticks;
}

}  // namespace

// After a refused OK the list stays open; LARGE DISPLAY (Alt+D) or MONITOR
// CENTER covers it and takes the keyboard: Tab and Alt+O reach
// nothing of the hidden list, Esc or OFF closes the window in front, and the
// keyboard is back where it was when the window opened.
void TestDesktopKeys::coveredCustomDataList_data() {
    QTest::addColumn<QString>("open");  // keys that open the window, or empty: a click on its button
    QTest::addColumn<WindowKind>("over");
    QTest::addColumn<QString>("keys");  // typed with the window in front; the last closes it
    QTest::addColumn<QString>("back");  // where the keyboard is once it has closed
    // Alt+D gave LARGE DISPLAY the keyboard, as a click would
    QTest::newRow("large display, Alt+D")
        << "alt+d" << WindowKind::LargeDisplay << "Tab Tab Tab alt+o Escape" << "cmdLargeDisplay";
    // Alt+O is the monitor centre's own &OFF, which closes it; the click
    // had put the keyboard on MONITOR CENTER
    QTest::newRow("monitor centre, clicked")
        << "" << WindowKind::MonitorCenter << "Tab Tab Tab alt+o" << "cmdMonitor";
}

void TestDesktopKeys::coveredCustomDataList() {
    QFETCH(QString, open);
    QFETCH(WindowKind, over);
    QFETCH(QString, keys);
    QFETCH(QString, back);
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QPointer<QWidget> screen = StreamingEngineScreen(rig);
    QVERIFY(screen);
    QPointer<QWidget> list = RefusedCustomDataList(rig, screen);
    QVERIFY(list);
    QPushButton* ok = Button(list, "cmdOk");
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), ok, twtest::kPatientMs);
    QSignalSpy okClicked(ok, &QPushButton::clicked);
    const QList<bool> ticks = Ticks(list);

    if (open.isEmpty()) QVERIFY(desk::Click(Button(screen, "cmdMonitor")));
    else QVERIFY(desk::Key(open));
    QTRY_VERIFY_WITH_TIMEOUT(rig.main->windows().isOpen(over), twtest::kPatientMs);
    QPointer<QWidget> window = rig.main->windows().find(over);
    QTRY_VERIFY(window && window->isVisible());
    QVERIFY(IsInputHeld(list));

    for (const QString& k : keys.split(QLatin1Char(' '))) QVERIFY(desk::Key(k));
    QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
    QCOMPARE(okClicked.count(), 0);
    QCOMPARE(rig.prompter.messages.size(), 1);
    QVERIFY(list && list->isVisible());
    QCOMPARE(Ticks(list), ticks);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), rig.main->findChild<QPushButton*>(back), twtest::kPatientMs);
    list->close();
}

// After a refused OK, Alt+C: the list's CANCEL at the first press, not the
// engine screen's MONITOR CENTER behind it.
void TestDesktopKeys::accessKeyOfTheListInFront() {
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QPointer<QWidget> screen = StreamingEngineScreen(rig);
    QVERIFY(screen);
    QPointer<QWidget> list = RefusedCustomDataList(rig, screen);
    QVERIFY(list);
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), Button(list, "cmdOk"), twtest::kPatientMs);
    QSignalSpy cancelled(Button(list, "cmdCancel"), &QPushButton::clicked);

    QVERIFY(desk::Key(QStringLiteral("alt+c")));
    QTRY_VERIFY_WITH_TIMEOUT(!list || !list->isVisible(), twtest::kPatientMs);
    QCOMPARE(cancelled.count(), 1);
    QVERIFY(!rig.main->windows().isOpen(WindowKind::MonitorCenter));
}

// A window opened by Space on its engine screen button, closed again: the
// keyboard is back on that button, and Space opens the window again.
void TestDesktopKeys::keyboardBackWhenTheHolderCloses_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<WindowKind>("kind");
    QTest::addColumn<bool>("byEsc");  // Esc closes it, or the program does
    QTest::newRow("recorder") << "cmdRecorder" << WindowKind::Recorder << false;
    QTest::newRow("engine active test") << "cmdActive" << WindowKind::Active << false;
    QTest::newRow("large display") << "cmdLargeDisplay" << WindowKind::LargeDisplay << true;
    QTest::newRow("monitor centre") << "cmdMonitor" << WindowKind::MonitorCenter << true;
    QTest::newRow("custom data list") << "cmdCustomData" << WindowKind::CustomData << true;
}

void TestDesktopKeys::keyboardBackWhenTheHolderCloses() {
    QFETCH(QString, opener);
    QFETCH(WindowKind, kind);
    QFETCH(bool, byEsc);
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QPointer<QWidget> screen = StreamingEngineScreen(rig);
    QVERIFY(screen);
    QPushButton* button = Button(screen, qPrintable(opener));
    QVERIFY(button && button->isEnabled());
    button->setFocus();
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), button, twtest::kPatientMs);

    for (int round = 0; round < 2; ++round) {
        QVERIFY(desk::Key(QStringLiteral("space")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.main->windows().isOpen(kind), twtest::kPatientMs);
        QPointer<QWidget> window = rig.main->windows().find(kind);
        QTRY_VERIFY_WITH_TIMEOUT(window && window->isVisible() && desk::Managed(window), twtest::kPatientMs);
        if (round == 1) {
            window->close();
            break;
        }
        if (byEsc) {
            QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() && window &&
                                         (window == QApplication::focusWidget() ||
                                          window->isAncestorOf(QApplication::focusWidget())),
                                     twtest::kPatientMs);
            QVERIFY(desk::Key(QStringLiteral("Escape")));
        } else {
            window->close();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), button, twtest::kPatientMs);
        // the next key goes where the window manager has put the keyboard
        QTRY_COMPARE_WITH_TIMEOUT(desk::ActiveWindow(), desk::Xid(rig.main.get()), twtest::kPatientMs);
    }
}

// A window holds the main window and keeps the program busy for a moment
// (the last save of a conversion); a key typed then waits in the queue and
// is read once the hold has ended: it acts on nothing.
void TestDesktopKeys::keyTypedWhileTheMainWindowWasBusy_data() {
    QTest::addColumn<QString>("key");
    QTest::newRow("Ctrl+S: Settings...") << "ctrl+s";
    QTest::newRow("F1: Engine Log...") << "F1";
}

void TestDesktopKeys::keyTypedWhileTheMainWindowWasBusy() {
    QFETCH(QString, key);
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    // the bare main window, its menus on, as during a conversion
    QTRY_COMPARE_WITH_TIMEOUT(desk::ActiveWindow(), desk::Xid(rig.main.get()), twtest::kPatientMs);
    QVERIFY(rig.main->action(QStringLiteral("mnuOptionSettings"))->isEnabled());
    int triggered = 0;
    for (QAction* a : rig.main->findChildren<QAction*>())
        QObject::connect(a, &QAction::triggered, rig.main.get(), [&triggered] { ++triggered; });
    // a key the program has read: the keys' clock is known. It is read
    // late, as on a busy machine: a clock read off it runs behind the
    // window system's by that delay
    bool shiftSeen = false;
    struct ShiftWatch : QObject {
        bool* seen;
        explicit ShiftWatch(bool* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::KeyRelease && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Shift) *seen = true;
            return false;
        }
    } watch(&shiftSeen);
    qApp->installEventFilter(&watch);
    const auto unwatch = qScopeGuard([&watch] { qApp->removeEventFilter(&watch); });
    QVERIFY(desk::ReadyForRequest(rig.main.get(), "key"));
    QVERIFY(desk::KeyWithoutLoop({QStringLiteral("shift")}, rig.main.get(), false));
    QTest::qSleep(300);
    QTRY_VERIFY_WITH_TIMEOUT(shiftSeen, twtest::kPatientMs);

    ModalCloser closer;
    const QStringList& modals = closer.titles;
    {
        QObject holder;
        HoldInput(rig.main.get(), true, &holder);
        // typed while the program reads nothing (no event loop runs)
        QVERIFY(desk::KeyWithoutLoop({key}, rig.main.get(), false));
        QTest::qSleep(200);       // still busy a moment
        HoldInput(rig.main.get(), false, &holder);
    }
    // a key typed after the hold: once the program has read it, it has read
    // the one before, which opened nothing
    shiftSeen = false;
    QVERIFY(desk::Key(QStringLiteral("shift")));
    QTRY_VERIFY_WITH_TIMEOUT(shiftSeen, twtest::kPatientMs);
    QCOMPARE(triggered, 0);
    QVERIFY2(modals.isEmpty() && !QApplication::activeModalWidget(), qPrintable(modals.join(QLatin1Char(','))));
    // a key typed now acts
    QVERIFY(desk::Key(QStringLiteral("ctrl+s")));
    QTRY_VERIFY_WITH_TIMEOUT(triggered > 0, twtest::kPatientMs);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() == nullptr, twtest::kPatientMs);
    QCOMPARE(triggered, 1);
    QCOMPARE(modals.size(), 1);  // the SETTINGS of the later Ctrl+S
}

// A window of its own over the main window (the recorder, an active test),
// opened and closed by keys with the pointer resting on the main window:
// the main window is the active one again and takes the next key (twm gives
// the keyboard to the window under the pointer, and that window does not
// change when the window over it goes).
void TestDesktopKeys::keyboardBackAfterAKeyClosesTheWindow_data() {
    QTest::addColumn<bool>("ac");
    QTest::addColumn<QString>("open");   // as xdotool names the keys
    QTest::addColumn<QString>("close");
    QTest::addColumn<WindowKind>("kind");
    QTest::newRow("recorder: Alt+R, Esc") << false << "alt+r" << "Escape" << WindowKind::Recorder;
    QTest::newRow("engine active test: Alt+A, Alt+X") << false << "alt+a" << "alt+x" << WindowKind::Active;
    QTest::newRow("a/c active test: Alt+A, Alt+X") << true << "alt+a" << "alt+x" << WindowKind::ActiveAC;
}

void TestDesktopKeys::keyboardBackAfterAKeyClosesTheWindow() {
    QFETCH(bool, ac);
    QFETCH(QString, open);
    QFETCH(QString, close);
    QFETCH(WindowKind, kind);
    StreamingProgram p(ac);
    QVERIFY(p.connect(ac));
    QTRY_VERIFY_WITH_TIMEOUT(p.screen && p.screen->isVisible(), twtest::kPatientMs);
    QWidget* main = p.rig.main.get();
    QVERIFY(RestPointerOn(main));
    QTRY_VERIFY_WITH_TIMEOUT(desk::ActiveWindow() == desk::Xid(main) && QApplication::activeWindow() == main,
                             twtest::kPatientMs);

    for (int round = 0; round < 2; ++round) {
        QVERIFY(desk::Key(open));
        QTRY_VERIFY_WITH_TIMEOUT(p.rig.main->windows().isOpen(kind), twtest::kPatientMs);
        QPointer<QWidget> window = p.rig.main->windows().find(kind);
        QTRY_VERIFY_WITH_TIMEOUT(window && window->isVisible() && QApplication::activeWindow() == window &&
                                     desk::ActiveWindow() == desk::Xid(window),
                                 twtest::kPatientMs);
        if (round == 1) {  // the keys of the round before reached the main window
            window->close();
            QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
            break;
        }
        QVERIFY(desk::Key(close));
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
        QTRY_VERIFY_WITH_TIMEOUT(desk::ActiveWindow() == desk::Xid(main) && QApplication::activeWindow() == main,
                                 twtest::kPatientMs);
    }
}

// A data screen's access key opens its window and gives its button the
// keyboard; once Esc has closed the window, Space opens the same window
// again (not the window of the button the keyboard was on before). The
// keyboard starts on SPEED TRIAL (or MIN/MAX): Alt+P, Space, Esc.
void TestDesktopKeys::accessKeyGivesTheButtonTheKeyboard_data() {
    QTest::addColumn<bool>("ac");
    QTest::addColumn<QString>("trans");    // an A/T screen, the keyboard first on this button
    QTest::addColumn<QString>("key");      // as xdotool names it
    QTest::addColumn<QString>("button");   // the button it presses
    QTest::addColumn<WindowKind>("kind");  // the window that opens
    QTest::newRow("engine, Alt+B: bar display") << false << "" << "alt+b" << "cmdBarDisplay" << WindowKind::BarDisplay;
    QTest::newRow("engine, Alt+M: min/max") << false << "" << "alt+m" << "cmdMinMax" << WindowKind::MinMax;
    QTest::newRow("engine, Alt+D: large display") << false << "" << "alt+d" << "cmdLargeDisplay" << WindowKind::LargeDisplay;
    QTest::newRow("engine, Alt+R: recorder") << false << "" << "alt+r" << "cmdRecorder" << WindowKind::Recorder;
    QTest::newRow("engine, Alt+A: active test") << false << "" << "alt+a" << "cmdActive" << WindowKind::Active;
    QTest::newRow("engine, Alt+S: custom data list") << false << "" << "alt+s" << "cmdCustomData" << WindowKind::CustomData;
    QTest::newRow("a/t, Alt+R: recorder") << false << "cmdMinMax" << "alt+r" << "cmdRecorder" << WindowKind::Recorder;
    QTest::newRow("a/t, Alt+M: min/max") << false << "cmdRecorder" << "alt+m" << "cmdMinMax" << WindowKind::MinMax;
    QTest::newRow("a/c, Alt+A: active test") << true << "" << "alt+a" << "cmdActive" << WindowKind::ActiveAC;
}

void TestDesktopKeys::accessKeyGivesTheButtonTheKeyboard() {
    QFETCH(bool, ac);
    QFETCH(QString, trans);
    QFETCH(QString, key);
    QFETCH(QString, button);
    QFETCH(WindowKind, kind);
    twtest::MenuRig rig(ac ? QStringLiteral("A/C") : QStringLiteral("ENGINE"));
    InstallScreens(*rig.main);
    const consultsim::EcuKind module = ac ? consultsim::EcuKind::AC
                                     : trans.isEmpty() ? consultsim::EcuKind::Engine
                                                       : consultsim::EcuKind::Trans;
    QVERIFY(rig.startSim(module));
    rig.st().CurrentModule = ac ? EcuKind::AC : trans.isEmpty() ? EcuKind::Engine : EcuKind::Trans;
    QPointer<ModuleMenu> menu = rig.connect();
    QVERIFY(menu);
    menu->cmdEngine->click();
    QPointer<QWidget> screen = menu->dataScreen();
    QVERIFY(screen);
    QTRY_VERIFY_WITH_TIMEOUT(screen && screen->isVisible(), twtest::kPatientMs);
    QWidget* main = rig.main.get();
    QVERIFY(RestPointerOn(main));
    QTRY_VERIFY_WITH_TIMEOUT(desk::ActiveWindow() == desk::Xid(main) && QApplication::activeWindow() == main,
                             twtest::kPatientMs);
    QPushButton* target = Button(screen, qPrintable(button));
    QVERIFY(target);
    WindowRegistry& windows = rig.main->windows();
    // Esc once the window has the keyboard (a window of its own is the active one)
    const auto closeByEsc = [&windows](WindowKind k) {
        QPointer<QWidget> w = windows.find(k);
        const auto inside = [&w] {
            QWidget* f = QApplication::focusWidget();
            return w && f && (w == f || w->isAncestorOf(f));
        };
        return w && QTest::qWaitFor(inside, twtest::kPatientMs) && desk::Key(QStringLiteral("Escape")) &&
               QTest::qWaitFor([&w] { return !w || !w->isVisible(); }, twtest::kPatientMs);
    };

    // the keyboard on another button first: on the engine screen the one of
    // Alt+P (SPEED TRIAL and SCOPE take it in turn) that Space pressed
    if (!trans.isEmpty()) {
        QPushButton* first = Button(screen, qPrintable(trans));
        QVERIFY(first);
        first->setFocus();
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), first, twtest::kPatientMs);
    } else if (!ac) {
        QPushButton* speed = Button(screen, "cmdSpeedTrial");
        QPushButton* scope = Button(screen, "cmdScope");
        QVERIFY(desk::Key(QStringLiteral("alt+p")));
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == speed || QApplication::focusWidget() == scope,
                                 twtest::kPatientMs);
        const WindowKind first = QApplication::focusWidget() == scope ? WindowKind::Scope : WindowKind::SpeedTrial;
        QVERIFY(desk::Key(QStringLiteral("space")));
        QTRY_VERIFY_WITH_TIMEOUT(windows.isOpen(first), twtest::kPatientMs);
        QVERIFY(closeByEsc(first));
        QTRY_VERIFY_WITH_TIMEOUT(screen->isVisible() && QApplication::activeWindow() == main, twtest::kPatientMs);
    }

    for (const QString& opens : {key, QStringLiteral("space")}) {
        QVERIFY(desk::Key(opens));
        QTRY_VERIFY2_WITH_TIMEOUT(windows.isOpen(kind), qPrintable(opens), twtest::kPatientMs);
        for (WindowKind other : {WindowKind::SpeedTrial, WindowKind::Scope, WindowKind::MinMax, WindowKind::Recorder})
            if (other != kind) QVERIFY2(!windows.isOpen(other), qPrintable(WindowRegistry::objectName(other)));
        QPointer<QWidget> window = windows.find(kind);
        QVERIFY(window);
        if (kind == WindowKind::Recorder || kind == WindowKind::Active || kind == WindowKind::ActiveAC) {
            // Esc or EXIT is theirs: shown elsewhere. Closed once the window
            // manager has it: a window destroyed before then leaves twm asking
            // the user to place it, holding the X server until a click
            QTRY_VERIFY_WITH_TIMEOUT(window && desk::Managed(window), twtest::kPatientMs);
            window->close();
            QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
        } else {
            QVERIFY(closeByEsc(kind));
        }
        QTRY_VERIFY_WITH_TIMEOUT(screen->isVisible(), twtest::kPatientMs);
        QTRY_VERIFY_WITH_TIMEOUT(desk::ActiveWindow() == desk::Xid(main) && QApplication::activeWindow() == main,
                                 twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), target, twtest::kPatientMs);
    }
}

// The module menu's windows, opened by the button's access key or a click
// and closed by Esc, the pointer resting on the main window: the menu is
// back, the keyboard on the button that opened the window with its focus
// frame shown, the main window active, and Space opens the window again.
void TestDesktopKeys::moduleMenuGetsTheKeyboardBack_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("key");      // as xdotool names it; empty: a click
    QTest::addColumn<WindowKind>("kind");  // the window Esc closes
    QTest::newRow("Alt+S: self diagnostic") << "cmdCodes" << "alt+s" << WindowKind::Codes;
    QTest::newRow("Alt+D: data parameters") << "cmdEngine" << "alt+d" << WindowKind::EngineData;
    QTest::newRow("Alt+E: ECU ROM") << "cmdRom" << "alt+e" << WindowKind::Rom;
    QTest::newRow("Alt+V: view log") << "cmdLogView" << "alt+v" << WindowKind::LogPlayer;
    QTest::newRow("click: self diagnostic") << "cmdCodes" << "" << WindowKind::Codes;
    QTest::newRow("click: ECU ROM") << "cmdRom" << "" << WindowKind::Rom;
}

void TestDesktopKeys::moduleMenuGetsTheKeyboardBack() {
    QFETCH(QString, button);
    QFETCH(QString, key);
    QFETCH(WindowKind, kind);
    twtest::MenuRig rig;
    QPointer<ModuleMenu> menu = rig.connectWithScreens();
    QVERIFY(menu);
    QWidget* main = rig.main.get();
    QPushButton* target = Button(menu, qPrintable(button));
    QVERIFY(target && target->isEnabled());
    QVERIFY(RestPointerOnActiveMain(main));
    WindowRegistry& windows = rig.main->windows();
    for (int round = 0; round < 2; ++round) {
        if (round == 1) QVERIFY(desk::Key(QStringLiteral("space")));
        else if (key.isEmpty()) QVERIFY(desk::Click(target));
        else QVERIFY(desk::Key(key));
        QTRY_VERIFY2_WITH_TIMEOUT(windows.isOpen(kind), qPrintable(QStringLiteral("round %1").arg(round)),
                                  twtest::kPatientMs);
        QPointer<QWidget> window = windows.find(kind);
        // Esc once the window has the keyboard, and the window manager has it
        QTRY_VERIFY_WITH_TIMEOUT(window && QApplication::activeWindow() == window->window() && desk::Managed(window) &&
                                     desk::ActiveWindow() == desk::Xid(window),
                                 twtest::kPatientMs);
        QVERIFY(desk::Key(QStringLiteral("Escape")));
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
        QTRY_VERIFY_WITH_TIMEOUT(menu && menu->isVisible(), twtest::kPatientMs);
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main),
                                 twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), target, twtest::kPatientMs);
        QVERIFY(main->testAttribute(Qt::WA_KeyboardFocusChange));  // the focus frame shows
    }
    QVERIFY(rig.st().LinkUp);
}

// VIEW LOG's data screen unloads a moment after its player closed (Esc),
// and hands back to the module menu then; the player opened again meanwhile
// (Space on VIEW LOG, as soon as the keyboard is back there) keeps the
// keyboard as the old screen's unload ends: the module menu coming back
// asks for none, and the next Esc closes the player (not lost on the held
// main window). The old screen's unload is let end once the new player has
// the keyboard.
void TestDesktopKeys::lateUnloadLeavesTheKeyboard() {
    twtest::MenuRig rig;
    QPointer<ModuleMenu> menu = rig.connectWithScreens();
    QVERIFY(menu);
    QWidget* main = rig.main.get();
    QPushButton* target = Button(menu, "cmdLogView");
    QVERIFY(target && target->isEnabled());
    QVERIFY(RestPointerOnActiveMain(main));
    WindowRegistry& windows = rig.main->windows();
    const auto playerHasTheKeyboard = [&windows](QPointer<QWidget>& player) {
        player = windows.find(WindowKind::LogPlayer);
        return player && QApplication::activeWindow() == player->window() && desk::Managed(player) &&
               desk::ActiveWindow() == desk::Xid(player);
    };

    QVERIFY(desk::Key(QStringLiteral("alt+v")));
    QPointer<QWidget> player;
    QTRY_VERIFY_WITH_TIMEOUT(playerHasTheKeyboard(player), twtest::kPatientMs);
    QPointer<DataScreen> old = qobject_cast<DataScreen*>(windows.find(WindowKind::EngineData));
    QVERIFY(old);
    old->TimerUnload.setInterval(24 * 60 * 60 * 1000);  // ends when the test lets it
    QVERIFY(desk::Key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!player || !player->isVisible(), twtest::kPatientMs);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main) &&
                                 QApplication::focusWidget() == target,
                             twtest::kPatientMs);
    QVERIFY2(old && old->TimerUnload.isActive(), "the old data screen is still unloading");

    QVERIFY(desk::Key(QStringLiteral("space")));
    QTRY_VERIFY_WITH_TIMEOUT(playerHasTheKeyboard(player) && player != nullptr, twtest::kPatientMs);
    QStringList tookIt;  // the windows that took the keyboard from the player
    const auto watch = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, qApp, [&tookIt, player](QWindow* w) {
        if (player && w != player->windowHandle()) tookIt << (w ? w->title() : QStringLiteral("none"));
    });
    const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
    QVERIFY(old);
    old->TimerUnload.start(0);
    QTRY_VERIFY_WITH_TIMEOUT(!old || !old->TimerUnload.isActive(), twtest::kPatientMs);
    // the server has taken every request the program made as the unload ended
    quint32 now = 0;
    QVERIFY(WmServerTime(&now));
    QTRY_VERIFY_WITH_TIMEOUT(desk::ActiveWindow() == desk::Xid(player), twtest::kPatientMs);
    QVERIFY2(tookIt.isEmpty(), qPrintable(tookIt.join(QLatin1Char(','))));
    QVERIFY(desk::Key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!player || !player->isVisible(), twtest::kPatientMs);
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == main && QApplication::focusWidget() == target,
                             twtest::kPatientMs);
}

namespace {
// SETTINGS by its key, its CODES page's "...": SETTINGS closes and the
// code-database editor opens. The editor once it is on view with the
// keyboard, or null.
QPointer<QWidget> CodeEditorFromSettings(twtest::MenuRig& rig) {
    // SETTINGS runs a loop of its own: the "..." is pressed from a timer
    // once the window manager has the dialog and it has the keyboard
    QTimer press;
    press.setInterval(50);
    bool looking = false;
    QObject::connect(&press, &QTimer::timeout, [&] {
        if (looking) return;
        looking = true;
        auto* settings = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
        if (settings && settings->isActiveWindow() && desk::Managed(settings) && settings == QApplication::activeModalWidget()) {
            press.stop();
            Button(settings, "Command1")->click();
        }
        looking = false;
    });
    press.start();
    if (!desk::Key(QStringLiteral("ctrl+s"))) return nullptr;
    if (!QTest::qWaitFor([&rig] { return rig.main->windows().isOpen(WindowKind::AddCode); }, twtest::kPatientMs))
        return nullptr;
    QPointer<QWidget> editor = rig.main->windows().find(WindowKind::AddCode);
    if (!QTest::qWaitFor(
            [&editor] {
                return editor && editor->isVisible() && QApplication::activeWindow() == editor && desk::Managed(editor) &&
                       desk::ActiveWindow() == desk::Xid(editor);
            },
            twtest::kPatientMs))
        return nullptr;
    return editor;
}
}  // namespace

// SETTINGS, its CODES page's "...": SETTINGS closes and the code-database
// editor opens; File > Exit by its key (Ctrl+X) with the pointer resting on
// the main window: the main window, left in front, has the keyboard.
void TestDesktopKeys::keyboardBackAfterTheCodeEditorExits() {
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QWidget* main = rig.main.get();
    QVERIFY(RestPointerOnActiveMain(main));
    QPointer<QWidget> editor = CodeEditorFromSettings(rig);
    QVERIFY(editor);
    QVERIFY(!qobject_cast<SettingsDialog*>(QApplication::activeModalWidget()));

    QVERIFY(desk::Key(QStringLiteral("ctrl+x")));
    QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), twtest::kPatientMs);
    QTRY_VERIFY2_WITH_TIMEOUT(QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main),
                              qPrintable(QStringLiteral("active in the program: %1, in X: %2 (main %3)")
                                             .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName()
                                                                               : QStringLiteral("none"))
                                             .arg(desk::ActiveWindow())
                                             .arg(desk::Xid(main))),
                              twtest::kPatientMs);
}

// In the code-database editor, with a database open: ADD CODE (or a code
// picked and EDIT), then CANCEL by a click; CANCEL is disabled by its own
// press and the keyboard moves on to the list. The editor keeps the
// keyboard: Alt+F opens its File menu.
void TestDesktopKeys::menuKeyAfterTheEditorsCancel_data() {
    QTest::addColumn<int>("codes");  // codes in the database
    QTest::addColumn<bool>("edit");  // EDIT of the first code, else ADD CODE
    QTest::newRow("empty database, ADD CODE") << 0 << false;
    QTest::newRow("two codes, ADD CODE") << 2 << false;
    QTest::newRow("two codes, EDIT") << 2 << true;
}

void TestDesktopKeys::menuKeyAfterTheEditorsCancel() {
    QFETCH(int, codes);
    QFETCH(bool, edit);
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QWidget* main = rig.main.get();
    QVERIFY(RestPointerOnActiveMain(main));
    const QString database = rig.box.dir.filePath(QStringLiteral("codes.sqlite"));
    QVERIFY(CodeDatabase::Create(database));
    {
        CodeDatabase db;
        QVERIFY(db.open(database, CodeDatabase::Mode::ReadWrite));
        for (int i = 0; i < codes; ++i) QVERIFY(db.add(QString::number(11 + i), QStringLiteral("CODE %1").arg(i)));
    }
    rig.prompter.fileAnswers << database;
    QPointer<QWidget> editor = CodeEditorFromSettings(rig);
    QVERIFY(editor);
    auto* codeEditor = qobject_cast<CodeEditor*>(editor.data());
    QVERIFY(codeEditor);
    codeEditor->openDatabase();
    QVERIFY(codeEditor->model().database().isOpen());
    QPushButton* add = Button(editor, "cmdAdd");
    QPushButton* cancel = Button(editor, "cmdcancel");
    QVERIFY(add && add->isEnabled() && cancel && !cancel->isEnabled());

    if (edit) {
        auto* list = editor->findChild<QListWidget*>(QStringLiteral("lstCode"));
        QVERIFY(list && list->count() == codes);
        QVERIFY(desk::Click(list->viewport(), list->visualItemRect(list->item(0)).center()));
        QPushButton* editButton = Button(editor, "cmdEdit");
        QTRY_VERIFY_WITH_TIMEOUT(editButton->isEnabled(), twtest::kPatientMs);
        QVERIFY(desk::Click(editButton));
    } else {
        QVERIFY(desk::Click(add));
    }
    QTRY_VERIFY_WITH_TIMEOUT(cancel->isEnabled(), twtest::kPatientMs);
    QVERIFY(desk::Click(cancel));
    QTRY_VERIFY_WITH_TIMEOUT(!cancel->isEnabled() && add->isEnabled(), twtest::kPatientMs);
    QVERIFY(desk::Key(QStringLiteral("alt+f")));
    auto* fileMenu = editor->findChild<QMenu*>(QStringLiteral("mnuFile"));
    QVERIFY(fileMenu);
    QTRY_VERIFY2_WITH_TIMEOUT(
        fileMenu->isVisible(),
        qPrintable(QStringLiteral("active %1, focus %2")
                       .arg(QApplication::activeWindow() ? QApplication::activeWindow()->objectName() : QStringLiteral("none"),
                            QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QStringLiteral("none"))),
        twtest::kPatientMs);
    QVERIFY(desk::Key(QStringLiteral("Escape")));
    QTRY_VERIFY_WITH_TIMEOUT(!fileMenu->isVisible(), twtest::kPatientMs);
    QVERIFY(desk::Key(QStringLiteral("ctrl+x")));
    QTRY_VERIFY_WITH_TIMEOUT(!editor || !editor->isVisible(), twtest::kPatientMs);
}

// ADVANCE by its key, a byte typed, APPLY by its key while another program
// holds the settings file's lock (the save waits for it, then gives up), the
// lock let go: CLOSE by its key closes INITIALIZATION SETTINGS, and no key
// reaches the connection screen under it (AUTO SCAN shares APPLY's key).
void TestDesktopKeys::advanceKeysAfterALockWait() {
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    rig.main->startUp();
    QPointer<ConnectionScreen> screen = rig.main->connectionScreen();
    QVERIFY(screen);
    QTRY_VERIFY(screen->isVisible());
    QWidget* main = rig.main.get();
    QVERIFY(RestPointerOnActiveMain(main));
    auto* scan = screen->findChild<QPushButton*>(QStringLiteral("cmdScan"));
    QVERIFY(scan);
    QSignalSpy scans(scan, &QPushButton::clicked);
    const QString lockPath = rig.box.settingsPath() + QStringLiteral(".lock");
    FileLock holder;

    // The dialog runs a loop of its own: each step runs from a timer, sends
    // its keys without a loop of its own and waits for what they did.
    enum Step { Typing, Applying, Closing, Done };
    Step step = Typing;
    bool again = false;
    bool failed = false;  // a step could not be taken, or CLOSE closed nothing
    QStringList trace;
    QElapsedTimer since;
    QTimer script;
    script.setInterval(50);
    bool looking = false;
    const auto where = [] {
        const QWidget* active = QApplication::activeWindow();
        const QWidget* focus = QApplication::focusWidget();
        return QStringLiteral("active %1, focus %2, modal %3")
            .arg(active ? active->objectName() : QStringLiteral("none"),
                 focus ? focus->objectName() : QStringLiteral("none"),
                 QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName()
                                                   : QStringLiteral("none"));
    };
    QObject::connect(&script, &QTimer::timeout, [&] {
        if (looking) return;
        looking = true;
        const auto done = qScopeGuard([&looking] { looking = false; });
        auto* d = qobject_cast<InitBytesDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        auto* apply = d->findChild<QPushButton*>(QStringLiteral("cmdApplyUnits"));
        switch (step) {
            case Typing:
                // the first box has the keyboard, its text selected
                if (!d->isActiveWindow() || QApplication::focusWidget() != d->box(0) || !d->box(0)->hasSelectedText() ||
                    !desk::ReadyForRequest(d, "key", false))
                    return;
                if (!desk::KeyWithoutLoop({QStringLiteral("a"), QStringLiteral("b")}, d, false)) return;
                step = Applying;
                since.start();
                break;
            case Applying:
                if (d->box(0)->text() != QLatin1String("AB")) return;
                if (holder.tryLock(lockPath, nullptr) != FileLock::Outcome::Held) {
                    trace << QStringLiteral("the lock could not be taken");
                    failed = true;
                    step = Done;
                    d->close();
                    return;
                }
                if (!desk::KeyWithoutLoop({QStringLiteral("alt+a")}, d, false)) return;
                trace << QStringLiteral("Alt+A sent: ") + where();
                step = Closing;
                since.start();
                break;
            case Closing:
                // APPLY has run: its save waited for the lock and gave up
                if (apply->isEnabled()) return;
                holder.release();
                trace << QStringLiteral("APPLY done: ") + where();
                if (!desk::KeyWithoutLoop({QStringLiteral("alt+c")}, d, false)) return;
                trace << QStringLiteral("Alt+C sent: ") + where();
                step = Done;
                since.start();
                break;
            case Done:
                // CLOSE has not closed it: APPLY's key once more, as a user
                // tries, then noted, and closed by the test
                if (!again && since.elapsed() > 3000) {
                    again = desk::KeyWithoutLoop({QStringLiteral("alt+a")}, d, false);
                    trace << QStringLiteral("still open, Alt+A sent again: ") + where();
                }
                if (since.elapsed() < twtest::kPatientMs) return;
                trace << QStringLiteral("still open: ") + where();
                failed = true;
                d->close();
                break;
        }
    });
    script.start();
    QVERIFY(desk::Key(QStringLiteral("alt+d")));  // returns once the dialog has closed
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() && step == Done, twtest::kPatientMs);
    script.stop();
    holder.release();
    QVERIFY2(!failed, qPrintable(trace.join(QLatin1Char('\n'))));
    // APPLY took the bytes typed for this run, whatever became of its save
    QCOMPARE(rig.st().Init.EngineInitBytes.value(0), QStringLiteral("AB"));
    // a key meant for the dialog reached nothing under it: no scan
    QCOMPARE(scans.count(), 0);
    QVERIFY(!rig.st().ConnectBusy);
    // once it has closed the connection screen takes the keys again
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == main, twtest::kPatientMs);
}

// Help > About with the pointer resting on the main window, closed by
// Escape: the keyboard is back on the control of the main window that had
// it (twm gives it to no window as About closes over a resting pointer, and
// keys would go nowhere until the pointer moved).
void TestDesktopKeys::keyboardBackAfterAbout() {
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    auto* main = rig.main.get();
    // at the module menu, the keyboard on its button
    QVERIFY(rig.startSim());
    QPointer<ModuleMenu> menu = rig.connect();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(RestPointerOnActiveMain(main));
    QTRY_VERIFY_WITH_TIMEOUT(main->focusWidget() && menu->isAncestorOf(main->focusWidget()), twtest::kPatientMs);
    const QPointer<QWidget> before = main->focusWidget();
    // the Help menu by a click on its title; the pointer back to rest on
    // the main window while the menu is open, and About by its key
    auto* help = main->findChild<QMenu*>(QStringLiteral("mnuHelp"));
    QVERIFY(help);
    QVERIFY(desk::Click(main->menuBar(), main->menuBar()->actionGeometry(help->menuAction()).center()));
    QTRY_VERIFY_WITH_TIMEOUT(help->isVisible(), twtest::kPatientMs);
    QVERIFY(RestPointerOn(main));
    QVERIFY(desk::Key(QStringLiteral("a")));
    QTRY_VERIFY_WITH_TIMEOUT(main->windows().isOpen(WindowKind::About), twtest::kPatientMs);
    QPointer<QWidget> about = main->windows().find(WindowKind::About);
    QVERIFY(about);
    QTRY_VERIFY_WITH_TIMEOUT(about && QApplication::activeWindow() == about && desk::ActiveWindow() == desk::Xid(about),
                             twtest::kPatientMs);
    QVERIFY(desk::Key(QStringLiteral("Escape"), about));
    QTRY_VERIFY_WITH_TIMEOUT(!about || !about->isVisible(), twtest::kPatientMs);
    QVERIFY2(desk::TryWait(
                 [&] {
                     return QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main) &&
                            QApplication::focusWidget() == before;
                 },
                 twtest::kPatientMs, "the keyboard back on the main window's control"),
             qPrintable(QStringLiteral("X focus on %1, Qt's focus on %2")
                            .arg(desk::Hex(desk::ActiveWindow()),
                                 QApplication::focusWidget() ? QApplication::focusWidget()->objectName()
                                                             : QStringLiteral("none"))));
}

QTEST_MAIN(TestDesktopKeys)
#include "tst_desktop_keys.moc"
