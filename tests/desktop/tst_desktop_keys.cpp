// Keys through real X input on a desktop with a window manager: after View >
// Rom Log... (F2) at the module menu the ROM window covers the menu, and the
// menu's access keys (Alt+D, Alt+E, Alt+M) reach nothing: no data screen, no
// second ROM window, the connection stays up. Keys typed while AUTO SCAN
// runs act in order once it ends, each on the window current then. The
// module menu's Alt+E, which the View menu's title carries too, presses ECU
// ROM at the first press and opens no menu.
#include <QApplication>
#include <QComboBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include "DesktopRig.h"
#include "ModuleMenuRig.h"
#include "common/ui/WindowRegistry.h"
#include "diag/ui/ActiveTestWindow.h"
#include "displays/ui/ScopeWindow.h"
#include "link/ConnectionScan.h"
#include "link/ui/ConnectionScreen.h"
#include "memtools/ui/RomWindow.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
namespace desk = twtest::desk;

class TestDesktopKeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY2(desk::WaitForWindowManager(), "no window manager frames windows"); }
    void romLogAtModuleMenu_data();
    void romLogAtModuleMenu();
    void keysTypedDuringTheScan();
    void accessKeyOverMenuTitle();
    void shrunkActiveTestTakesNoKey_data();
    void shrunkActiveTestTakesNoKey();
    void scopeListsMoveAndChoose_data();
    void scopeListsMoveAndChoose();
};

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
        typed = QProcess::startDetached(QStringLiteral("xdotool"),
                                        {QStringLiteral("key"), QStringLiteral("alt+o"), QStringLiteral("sleep"),
                                         QStringLiteral("0.3"), QStringLiteral("key"), QStringLiteral("alt+d")});
    });
    const auto untype = qScopeGuard([typing] { QObject::disconnect(typing); });  // before `typed` ends
    // a window the keys should not have opened (ADVANCE is modal) is
    // closed again, so that the test goes on to fail rather than wait
    QStringList modals;
    QTimer closer;
    closer.setInterval(50);
    QObject::connect(&closer, &QTimer::timeout, [&modals] {
        if (QWidget* m = QApplication::activeModalWidget()) {
            modals << m->windowTitle();
            m->close();
        }
    });
    closer.start();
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

QTEST_MAIN(TestDesktopKeys)
#include "tst_desktop_keys.moc"
