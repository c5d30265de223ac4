// The keyboard in every window of the program: Enter on a focused button
// presses that button (the module menu, the connection screen, whose default
// CONNECT takes Enter only where the focus is not on another button), and
// Tab and Shift+Tab leave a grid for the next or the previous control.
#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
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

    Program() {
        InstallScreens(*rig.main);
        rig.main->windows().add(WindowKind::EcuFinder, [this](OpenContext&) -> QWidget* {
            ++finderOpens;
            return nullptr;
        });
    }
    MainWindow& main() { return *rig.main; }
};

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
    QTest::newRow("connection screen, ECU FINDER, not CONNECT")
        << At::ConnectionScreen << "Command2" << int(Qt::Key_Return) << Outcome::EcuFinder;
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

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
