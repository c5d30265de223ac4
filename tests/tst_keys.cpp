// The keyboard in every window of the program: Enter on a focused button
// presses that button (the module menu; the connection screen keeps Enter
// for its default CONNECT wherever the keyboard is), an access key that a
// screen's button shares with a title of the menu bar presses the button at
// once, and Tab and Shift+Tab leave a grid for the next or the previous
// control.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "ModuleMenuRig.h"
#include "common/ui/WindowRegistry.h"
#include "diag/ui/CodesScreen.h"
#include "link/ModuleSession.h"
#include "link/ui/ConnectionScreen.h"
#include "memtools/ui/RomWindow.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

namespace {

// Where the key is pressed.
enum class At { ModuleMenu, ConnectionScreen };
// What the key did.
enum class Outcome { RomWindow, ConnectionScreen, EcuFinder, Connected };

struct Program {
    twtest::MenuRig rig;
    int finderOpens = 0;
    QList<WindowKind> opened;  // by the stand-ins of stubWindows

    explicit Program(const QString& module = QStringLiteral("ENGINE")) : rig(module) {
        InstallScreens(*rig.main);
        rig.main->windows().add(WindowKind::EcuFinder, [this](OpenContext&) -> QWidget* {
            ++finderOpens;
            return nullptr;
        });
    }
    MainWindow& main() { return *rig.main; }

    // Every window a button could open is a stand-in that opens nothing and
    // is counted: the screen in front stays in front.
    void stubWindows() {
        for (int k = 0; k < kWindowKindCount; ++k) {
            const auto kind = WindowKind(k);
            if (kind == WindowKind::ModuleMenu || kind == WindowKind::ConnectionScreen) continue;
            if (!main().windows().has(kind)) continue;
            main().windows().add(kind, [this, kind](OpenContext&) -> QWidget* {
                opened << kind;
                return nullptr;
            });
        }
    }

    // The screen in front of the main window, the menus as it leaves them:
    // the connection screen (no module) or the module menu.
    QWidget* openFront(const QString& module) {
        if (module.isEmpty()) {
            main().startUp();
            return main().connectionScreen();
        }
        return rig.connect();
    }
};

// A button of the screen in front whose access key a title of the main
// window's menu bar, open now, also carries.
struct Clash {
    QKeySequence key;
    QString button;  // object name
    bool operator==(const Clash&) const = default;
};

QList<Clash> MenuTitleClashes(MainWindow& main) {
    QList<Clash> clashes;
    for (const QAction* title : main.menuBar()->actions()) {
        if (!title->isVisible() || !title->isEnabled()) continue;
        const QKeySequence key = QKeySequence::mnemonic(title->text());
        if (key.isEmpty()) continue;
        for (const QAbstractButton* b : main.findChildren<QAbstractButton*>()) {
            if (b->window() == &main && b->isVisible() && b->isEnabled() && b->shortcut() == key)
                clashes << Clash{key, b->objectName()};
        }
    }
    return clashes;
}

// The screens that can be in front of the main window with titles of the
// menu bar open: the connection screen and each kind's module menu.
const QStringList kFronts = {QString(), QStringLiteral("ENGINE"), QStringLiteral("TRANS"), QStringLiteral("HICAS"),
                             QStringLiteral("AC"), QStringLiteral("ENGINE2"), QStringLiteral("AIRBAG")};

// The key on `w` with the focus on it, its window active.
bool KeyOn(QWidget* w, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    w->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(w->window())) return false;
    w->setFocus(Qt::TabFocusReason);
    if (QApplication::focusWidget() != w) return false;
    QTest::keyClick(w, key, modifiers);
    return true;
}

}  // namespace

Q_DECLARE_METATYPE(At)
Q_DECLARE_METATYPE(Outcome)

class TestKeys : public QObject {
    Q_OBJECT
private slots:
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void tabLeavesAGrid_data();
    void tabLeavesAGrid();
    void accessKeyOverMenuTitle_data();
    void accessKeyOverMenuTitle();
};

void TestKeys::enterPressesTheFocusedButton_data() {
    QTest::addColumn<At>("at");
    QTest::addColumn<QString>("focus");  // object name of the focused control
    QTest::addColumn<int>("key");
    QTest::addColumn<Outcome>("outcome");
    QTest::newRow("module menu, ECU ROM") << At::ModuleMenu << "cmdRom" << int(Qt::Key_Return) << Outcome::RomWindow;
    QTest::newRow("module menu, ECU ROM, keypad Enter")
        << At::ModuleMenu << "cmdRom" << int(Qt::Key_Enter) << Outcome::RomWindow;
    QTest::newRow("module menu, MAIN MENU")
        << At::ModuleMenu << "cmdMainMenu" << int(Qt::Key_Return) << Outcome::ConnectionScreen;
    // the connection screen keeps Enter for its default CONNECT
    QTest::newRow("connection screen, ECU FINDER: the default CONNECT")
        << At::ConnectionScreen << "Command2" << int(Qt::Key_Return) << Outcome::Connected;
    QTest::newRow("connection screen, CONNECT")
        << At::ConnectionScreen << "cmdConnect" << int(Qt::Key_Return) << Outcome::Connected;
    QTest::newRow("connection screen, a delay box: the default CONNECT")
        << At::ConnectionScreen << "txtDelay1" << int(Qt::Key_Return) << Outcome::Connected;
}

void TestKeys::enterPressesTheFocusedButton() {
    QFETCH(At, at);
    QFETCH(QString, focus);
    QFETCH(int, key);
    QFETCH(Outcome, outcome);
    Program p;
    QWidget* screen = nullptr;
    if (at == At::ModuleMenu) {
        screen = p.rig.connect();
    } else {
        p.main().startUp();
        screen = p.main().connectionScreen();
        // as after a successful scan
        if (screen) screen->findChild<QPushButton*>(QStringLiteral("cmdConnect"))->setEnabled(true);
    }
    QVERIFY(screen);
    QTRY_VERIFY(screen->isVisible());
    auto* target = screen->findChild<QWidget*>(focus);
    QVERIFY(target && target->isEnabled());
    QVERIFY(KeyOn(target, Qt::Key(key)));

    WindowRegistry& windows = p.main().windows();
    switch (outcome) {
        case Outcome::RomWindow:
            QVERIFY(windows.isOpen(WindowKind::Rom));
            QVERIFY(!screen->isVisible());
            break;
        case Outcome::ConnectionScreen:
            QVERIFY(p.main().connectionScreen());
            QVERIFY(!p.rig.st().LinkUp);
            break;
        case Outcome::EcuFinder:
            QCOMPARE(p.finderOpens, 1);
            QVERIFY(!p.rig.st().LinkUp);
            QVERIFY(!FindModuleMenu(p.main()));
            break;
        case Outcome::Connected:
            QCOMPARE(p.finderOpens, 0);
            QVERIFY(p.rig.st().LinkUp);
            QVERIFY(FindModuleMenu(p.main()));
            break;
    }
}

void TestKeys::tabLeavesAGrid_data() {
    QTest::addColumn<QString>("grid");
    QTest::addColumn<bool>("back");  // Shift+Tab
    QTest::newRow("GridECURom, Tab") << "GridECURom" << false;
    QTest::newRow("GridECURom, Shift+Tab") << "GridECURom" << true;
    QTest::newRow("gridTroubleCode, Tab") << "gridTroubleCode" << false;
    QTest::newRow("gridTroubleCode, Shift+Tab") << "gridTroubleCode" << true;
}

void TestKeys::tabLeavesAGrid() {
    QFETCH(QString, grid);
    QFETCH(bool, back);
    Program p;
    QWidget* window = nullptr;
    std::unique_ptr<ModuleSession> session;
    if (grid == QLatin1String("gridTroubleCode")) {
        // no ECU: requests go out into nothing
        session = std::make_unique<ModuleSession>(p.rig.st());
        auto* codes = new CodesScreen(p.rig.st(), session->NissanComCodes, DiagModule::Engine, p.rig.prompter);
        codes->attachTo(*session);
        codes->resize(1000, 760);
        codes->show();
        window = codes;
    } else {
        p.main().openRomLog();  // View > Rom Log...
        window = p.main().windows().find(WindowKind::Rom);
    }
    QVERIFY(window);
    QTRY_VERIFY(window->isVisible());
    auto* view = window->findChild<QAbstractItemView*>(grid);
    QVERIFY(view);
    QVERIFY(KeyOn(view, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier));
    QWidget* now = QApplication::focusWidget();
    QVERIFY2(now && now != view && window->isAncestorOf(now),
             qPrintable(now ? now->objectName() : QStringLiteral("no focus")));
    if (QPointer<QWidget> codes = grid == QLatin1String("gridTroubleCode") ? window : nullptr) {
        codes->close();
        QTRY_VERIFY(!codes);
    }
}

// An access key that a button of the screen in front shares with a title of
// the main window's menu bar presses the button at the first press, and no
// menu opens (Qt alone would only move the focus, and open the menu at the
// next press). The rows: the clashes known, and every other one a walk over
// the screens' buttons and the open titles finds, so that a new one is held
// to the same rule.
void TestKeys::accessKeyOverMenuTitle_data() {
    QTest::addColumn<QString>("module");  // the module menu's kind; none: the connection screen
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<QString>("button");
    QList<std::pair<QString, Clash>> rows = {
        {QStringLiteral("ENGINE"), {QKeySequence(Qt::ALT | Qt::Key_V), QStringLiteral("cmdLogView")}},  // &Vehicle
        {QStringLiteral("ENGINE"), {QKeySequence(Qt::ALT | Qt::Key_E), QStringLiteral("cmdRom")}},      // Vi&ew
        {QStringLiteral("TRANS"), {QKeySequence(Qt::ALT | Qt::Key_V), QStringLiteral("cmdLogView")}},
    };
    for (const QString& module : kFronts) {
        Program p(module);
        p.stubWindows();
        QWidget* front = p.openFront(module);
        if (!front || !QTest::qWaitFor([front] { return front->isVisible(); })) {
            qWarning("%s: the screen did not show", qPrintable(module));
            continue;
        }
        for (const Clash& clash : MenuTitleClashes(p.main()))
            if (!rows.contains(std::pair{module, clash})) rows.append({module, clash});
    }
    for (const auto& [module, clash] : rows) {
        const QString name = QStringLiteral("%1, %2 %3")
                                 .arg(module.isEmpty() ? QStringLiteral("connection screen") : module + " module menu",
                                      clash.key.toString(), clash.button);
        QTest::newRow(qPrintable(name)) << module << clash.key << clash.button;
    }
}

void TestKeys::accessKeyOverMenuTitle() {
    QFETCH(QString, module);
    QFETCH(QKeySequence, key);
    QFETCH(QString, button);
    Program p(module);
    p.stubWindows();
    QWidget* front = p.openFront(module);
    QVERIFY(front);
    QTRY_VERIFY(front->isVisible());
    auto* target = front->findChild<QAbstractButton*>(button);
    QVERIFY(target);
    // the clash is there: the screen's button and an open title share the key
    QVERIFY(MenuTitleClashes(p.main()).contains(Clash{key, button}));

    QSignalSpy pressed(target, &QAbstractButton::clicked);
    p.main().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.main()));
    QWidget* focus = QApplication::focusWidget();
    const QKeyCombination combination = key[0];
    QTest::keyClick(focus ? focus : &p.main(), combination.key(), combination.keyboardModifiers());

    QCOMPARE(pressed.count(), 1);  // at once, once
    QVERIFY(!QApplication::activePopupWidget());
    for (const QMenu* menu : p.main().menuBar()->findChildren<QMenu*>()) QVERIFY(!menu->isVisible());
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
