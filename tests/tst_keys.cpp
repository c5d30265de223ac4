// The keyboard in every window of the program: Enter on a focused button
// presses that button (the module menu; the connection screen keeps Enter
// for its default CONNECT wherever the keyboard is), an access key that a
// screen's button shares with a title of the menu bar presses the button at
// once, and Tab and Shift+Tab leave a grid for the next or the previous
// control.
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QtTest>

#include "ModuleMenuRig.h"
#include "params/ui/EngineScreen.h"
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
Q_DECLARE_METATYPE(tw::WindowKind)
Q_DECLARE_METATYPE(consultsim::EcuKind)

class TestKeys : public QObject {
    Q_OBJECT
private slots:
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void tabLeavesAGrid_data();
    void tabLeavesAGrid();
    void accessKeyOverMenuTitle_data();
    void accessKeyOverMenuTitle();
    void accessKeyGivesTheButtonTheKeyboard_data();
    void accessKeyGivesTheButtonTheKeyboard();
    void tabStopsOnControlsOnly_data();
    void tabStopsOnControlsOnly();
    void minMaxOverTheCustomDataList_data();
    void minMaxOverTheCustomDataList();
    void focusShownAfterADialogClosesByEsc();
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

namespace {
// The data screen of `module` streaming from the simulated ECU, the main
// window active.
QPointer<DataScreen> StreamingScreen(twtest::MenuRig& rig, consultsim::EcuKind module) {
    if (!rig.startSim(module)) return nullptr;
    rig.st().CurrentModule = module == consultsim::EcuKind::Trans ? EcuKind::Trans
                           : module == consultsim::EcuKind::Hicas ? EcuKind::Hicas
                           : module == consultsim::EcuKind::AC    ? EcuKind::AC
                                                                  : EcuKind::Engine;
    ModuleMenu* menu = rig.connect();
    if (!menu) return nullptr;
    menu->cmdEngine->click();
    QPointer<DataScreen> screen = twtest::MenuRig::dataScreenOf(menu);
    if (!screen || !QTest::qWaitFor([&] { return screen && screen->isVisible(); }, twtest::kPatientMs)) return nullptr;
    rig.main->activateWindow();
    if (!QTest::qWaitForWindowActive(rig.main.get())) return nullptr;
    return screen;
}
}  // namespace

// A button's access key gives the button the keyboard, as a click does: once
// the window it opened has closed, the keyboard is back on that button, and
// Space opens the window again (not the window of the button the keyboard
// was on before). Two buttons that share a key (S&PEED TRIAL and SCO&PE)
// take it in turn, as Qt has them: the first press moves the keyboard, Space
// presses.
void TestKeys::accessKeyGivesTheButtonTheKeyboard_data() {
    QTest::addColumn<consultsim::EcuKind>("module");
    QTest::addColumn<QString>("before");  // the button the keyboard is on first
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<QString>("button");
    QTest::addColumn<WindowKind>("kind");
    const auto alt = [](Qt::Key k) { return QList<QKeySequence>{QKeySequence(Qt::ALT | k)}; };
    const QString speed = QStringLiteral("cmdSpeedTrial");
    for (const EngineScreen::Launch& l : EngineScreen::Launches()) {
        const QKeySequence key = QKeySequence::mnemonic(QString::fromLatin1(l.caption));
        if (key.isEmpty() || key == QKeySequence(Qt::ALT | Qt::Key_P)) continue;
        const QString button = QString::fromLatin1(l.button);
        QTest::addRow("engine, %s", qPrintable(key.toString()))
            << consultsim::EcuKind::Engine << (button == speed ? QStringLiteral("cmdScope") : speed)
            << QList<QKeySequence>{key} << button << l.window;
    }
    // the first press moves the keyboard to one of the two, Space presses it
    QTest::newRow("engine, Alt+P Space") << consultsim::EcuKind::Engine << "cmdBarDisplay"
                                         << QList<QKeySequence>{QKeySequence(Qt::ALT | Qt::Key_P), QKeySequence(Qt::Key_Space)}
                                         << "" << WindowKind::SpeedTrial;
    QTest::newRow("a/t, Alt+R") << consultsim::EcuKind::Trans << "cmdMinMax" << alt(Qt::Key_R) << "cmdRecorder"
                                << WindowKind::Recorder;
    QTest::newRow("a/t, Alt+M") << consultsim::EcuKind::Trans << "cmdRecorder" << alt(Qt::Key_M) << "cmdMinMax"
                                << WindowKind::MinMax;
    QTest::newRow("a/c, Alt+A") << consultsim::EcuKind::AC << "" << alt(Qt::Key_A) << "cmdActive"
                                << WindowKind::ActiveAC;
}

void TestKeys::accessKeyGivesTheButtonTheKeyboard() {
    QFETCH(consultsim::EcuKind, module);
    QFETCH(QString, before);
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(QString, button);
    QFETCH(WindowKind, kind);
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QPointer<DataScreen> screen = StreamingScreen(rig, module);
    QVERIFY(screen);
    if (!before.isEmpty()) {
        auto* first = screen->findChild<QPushButton*>(before);
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QCOMPARE(rig.main->focusWidget(), first);
    }
    // typed at the main window, active (a window of its own that closed
    // leaves it so on a desktop)
    MainWindow* main = rig.main.get();
    const auto type = [main](const QKeySequence& key) {
        main->activateWindow();
        if (!QTest::qWaitForWindowActive(main)) return false;
        QWidget* to = main->focusWidget() ? main->focusWidget() : main;
        QTest::keyClick(to, key[0].key(), key[0].keyboardModifiers());
        return true;
    };
    WindowRegistry& windows = rig.main->windows();
    QPushButton* target = nullptr;
    for (int round = 0; round < 2; ++round) {
        if (round == 0) {
            for (qsizetype k = 0; k + 1 < keys.size(); ++k) QVERIFY(type(keys[k]));
            if (button.isEmpty()) {  // the one of the buttons sharing the key that the keyboard went to
                QVERIFY(main->focusWidget());
                button = main->focusWidget()->objectName();
                for (const EngineScreen::Launch& l : EngineScreen::Launches())
                    if (QLatin1String(l.button) == button) kind = l.window;
                QCOMPARE(qobject_cast<QPushButton*>(main->focusWidget())->shortcut(), keys.first());
            }
            target = screen->findChild<QPushButton*>(button);
            QVERIFY(target && target->isEnabled());
            QVERIFY(type(keys.last()));
        } else {
            QVERIFY(type(QKeySequence(Qt::Key_Space)));
        }
        QTRY_VERIFY2_WITH_TIMEOUT(windows.isOpen(kind), qPrintable(QStringLiteral("round %1").arg(round)),
                                  twtest::kPatientMs);
        QPointer<QWidget> window = windows.find(kind);
        QTRY_VERIFY(window && window->isVisible());
        for (int k = 0; k < kWindowKindCount; ++k)
            if (WindowKind(k) != kind && WindowKind(k) != WindowKind::EngineData && WindowKind(k) != WindowKind::TransData &&
                WindowKind(k) != WindowKind::ACData && WindowKind(k) != WindowKind::ModuleMenu)
                QVERIFY2(!windows.isOpen(WindowKind(k)), qPrintable(WindowRegistry::objectName(WindowKind(k))));
        window->close();
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->isVisible(), twtest::kPatientMs);
        QTRY_VERIFY_WITH_TIMEOUT(screen->isVisible(), twtest::kPatientMs);
        QTRY_COMPARE_WITH_TIMEOUT(main->focusWidget(), target, twtest::kPatientMs);
        // and the button shows the focus frame, also where the main window
        // was hidden meanwhile (skin mode): the keyboard took it there
        QTRY_VERIFY_WITH_TIMEOUT(main->testAttribute(Qt::WA_KeyboardFocusChange) && main->focusWidget() == target,
                                 twtest::kPatientMs);
    }
}

// Tab and Shift+Tab on a screen of the client area stop on its controls
// only: never on the scroll area that centres the screen's content frame,
// which draws nothing to show it has the keyboard. A round of Tabs as long
// as the main window has controls meets every stop.
void TestKeys::tabStopsOnControlsOnly_data() {
    QTest::addColumn<consultsim::EcuKind>("module");  // whose data screen; Airbag: self-diagnosis
    QTest::addColumn<bool>("back");                   // Shift+Tab
    const struct {
        const char* name;
        consultsim::EcuKind module;
    } screens[] = {{"engine", consultsim::EcuKind::Engine},
                   {"a/t", consultsim::EcuKind::Trans},
                   {"hicas", consultsim::EcuKind::Hicas},
                   {"a/c", consultsim::EcuKind::AC},
                   {"self-diagnosis", consultsim::EcuKind::Airbag}};
    for (const auto& screen : screens) {
        QTest::addRow("%s, Tab", screen.name) << screen.module << false;
        QTest::addRow("%s, Shift+Tab", screen.name) << screen.module << true;
    }
}

void TestKeys::tabStopsOnControlsOnly() {
    QFETCH(consultsim::EcuKind, module);
    QFETCH(bool, back);
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QPointer<QWidget> screen;
    if (module == consultsim::EcuKind::Airbag) {
        ModuleMenu* menu = rig.connect();
        QVERIFY(menu);
        screen = rig.main->windows().open(WindowKind::Codes, menu, &menu->session());
    } else {
        screen = StreamingScreen(rig, module);
    }
    QVERIFY(screen);
    QTRY_VERIFY(screen->isVisible());
    MainWindow* main = rig.main.get();
    main->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(main));
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("clientScroll"));
    QVERIFY(scroll);
    const qsizetype round = main->findChildren<QWidget*>().size();
    for (qsizetype i = 0; i < round; ++i) {
        QWidget* from = main->focusWidget() ? main->focusWidget() : main;
        QTest::keyClick(from, back ? Qt::Key_Backtab : Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget* now = main->focusWidget();
        QVERIFY2(now != scroll && (!now || !qobject_cast<QScrollArea*>(now)),
                 qPrintable(QStringLiteral("Tab %1 from %2").arg(i + 1).arg(from->objectName())));
    }
}

namespace {
// `key` typed at the main window, active, where its keyboard is.
bool TypeAt(MainWindow* main, const QKeySequence& key) {
    main->activateWindow();
    if (!QTest::qWaitForWindowActive(main)) return false;
    QWidget* to = main->focusWidget() ? main->focusWidget() : main;
    QTest::keyClick(to, key[0].key(), key[0].keyboardModifiers());
    return true;
}
}  // namespace

// The custom data list left open by a refused OK; MIN/MAX (Alt+M) opens in
// place of the engine screen with the list beside it; the list closes (OK
// or CANCEL), then Esc closes MIN/MAX: the keyboard is back on MIN/MAX, the
// button that opened the window, not on a control Qt chose as the screen
// came back.
void TestKeys::minMaxOverTheCustomDataList_data() {
    QTest::addColumn<bool>("byOk");  // the list closes by a passing OK, or by Alt+C
    QTest::newRow("OK") << true;
    QTest::newRow("Alt+C") << false;
}

void TestKeys::minMaxOverTheCustomDataList() {
    QFETCH(bool, byOk);
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QPointer<DataScreen> screen = StreamingScreen(rig, consultsim::EcuKind::Engine);
    QVERIFY(screen);
    MainWindow* main = rig.main.get();
    WindowRegistry& windows = main->windows();
    auto* speed = screen->findChild<QPushButton*>(QStringLiteral("cmdSpeedTrial"));
    auto* minMax = screen->findChild<QPushButton*>(QStringLiteral("cmdMinMax"));
    QVERIFY(speed && minMax);
    speed->setFocus();

    QVERIFY(TypeAt(main, QKeySequence(Qt::ALT | Qt::Key_S)));
    QTRY_VERIFY(windows.isOpen(WindowKind::CustomData));
    QPointer<QWidget> list = windows.find(WindowKind::CustomData);
    QVERIFY(list);
    auto* all = list->findChild<QCheckBox*>(QStringLiteral("Check2"));
    QVERIFY(all);
    all->click();  // every register: more than 19
    list->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    QCOMPARE(rig.prompter.messages.size(), 1);
    QVERIFY(list->isVisible());

    QVERIFY(TypeAt(main, QKeySequence(Qt::ALT | Qt::Key_M)));
    QTRY_VERIFY(windows.isOpen(WindowKind::MinMax));
    QPointer<QWidget> window = windows.find(WindowKind::MinMax);
    QTRY_VERIFY(window && window->isVisible() && !screen->isVisible());
    QVERIFY(list->isVisible());

    if (byOk) {
        all->click();  // none
        list->findChild<QCheckBox*>(QStringLiteral("Check1_0"))->click();
        list->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
        QCOMPARE(rig.prompter.messages.size(), 1);
    } else {
        QVERIFY(TypeAt(main, QKeySequence(Qt::ALT | Qt::Key_C)));
    }
    QTRY_VERIFY(!list || !list->isVisible());
    QVERIFY(window && window->isVisible());

    QTRY_VERIFY(main->focusWidget() && window->isAncestorOf(main->focusWidget()));
    QVERIFY(TypeAt(main, QKeySequence(Qt::Key_Escape)));
    QTRY_VERIFY(!window || !window->isVisible());
    QTRY_VERIFY(screen->isVisible());
    QTRY_COMPARE(main->focusWidget(), minMax);
}

// RECORD SEQUENCE pressed by a click (which shows no focus frame), its save
// dialog closed by Esc: the keyboard is back on RECORD SEQUENCE, and the
// user sees it there.
void TestKeys::focusShownAfterADialogClosesByEsc() {
    twtest::MenuRig rig(QStringLiteral("ENGINE"), twtest::MenuRig::Boxes::Real);
    InstallScreens(*rig.main);
    QPointer<DataScreen> screen = StreamingScreen(rig, consultsim::EcuKind::Engine);
    QVERIFY(screen);
    WindowRegistry& windows = rig.main->windows();
    screen->findChild<QPushButton*>(QStringLiteral("cmdRecorder"))->click();
    QTRY_VERIFY(windows.isOpen(WindowKind::Recorder));
    QPointer<QWidget> recorder = windows.find(WindowKind::Recorder);
    QTRY_VERIFY(recorder && recorder->isVisible() && recorder->isActiveWindow());
    auto* record = recorder->findChild<QPushButton*>(QStringLiteral("cmdRecordLog"));
    QVERIFY(record && record->isEnabled());

    bool escaped = false;
    QTimer::singleShot(0, recorder, [&escaped] {
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) &&
                                     QApplication::activeModalWidget()->isActiveWindow(),
                                 twtest::kPatientMs);
        QWidget* dialog = QApplication::activeModalWidget();
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape);
        escaped = true;
    });
    QTest::mouseClick(record, Qt::LeftButton);
    QTRY_VERIFY(escaped);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(recorder && recorder->isVisible());
    QTRY_VERIFY(recorder->isActiveWindow());
    QTRY_COMPARE(recorder->focusWidget(), record);
    QVERIFY(recorder->testAttribute(Qt::WA_KeyboardFocusChange));
    recorder->close();
}

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"
