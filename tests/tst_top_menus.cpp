// The six top menus of the main window (File, Help, Option, Vehicle, View and
// Tools) through the windows that disable the main window while they are
// open, in the whole program over the simulated ECU: whichever way such a
// window closes (its own button, Esc, its close box, the no-data watchdog, a
// conversion running to its end), each menu is afterwards as the open screens
// want it: the five off while a data screen is open, Tools on only while the
// connection screen is. While the data screen streams, F3 opens no tool and
// Ctrl+D does not disconnect.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "ModuleMenuRig.h"
#include "RomWindowWait.h"
#include "common/ui/WindowRegistry.h"
#include "diag/ui/ActiveTestACWindow.h"
#include "diag/ui/ActiveTestWindow.h"
#include "link/ModuleSession.h"
#include "logs/LogFiles.h"
#include "logs/ui/CsvCancelWindow.h"
#include "memtools/RomRead.h"
#include "memtools/ui/RomWindow.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

namespace {

// The window under test, and the button or command that opens it.
enum class Win { Active, ActiveAC, Balance, Gauges1, Gauges2, Digital, Recorder, SpeedTrial, Player, Csv };
// How it closes.
enum class Way { OwnButton, Esc, CloseBox, Watchdog, ToTheEnd };
// Where it is opened: over the streaming data screen, over a log played
// from the module menu's VIEW LOG, at the main window with nothing open,
// with the connection screen open, or with the module menu open.
enum class At { Streaming, Playback, Bare, ConnectionScreen, ModuleMenu };

struct Opening {
    WindowKind kind;
    const char* button;  // on the data screen (null: opened otherwise)
};

Opening OpeningOf(Win w) {
    switch (w) {
        case Win::Active: return {WindowKind::Active, "cmdActive"};
        case Win::ActiveAC: return {WindowKind::ActiveAC, "cmdActive"};
        case Win::Balance: return {WindowKind::BalanceTest, "cmdBalanceTest"};
        case Win::Gauges1: return {WindowKind::MultGuage, "cmdMultGuage"};
        case Win::Gauges2: return {WindowKind::MultGuage2, "cmdMultGuage2"};
        case Win::Digital: return {WindowKind::DigitalGauge, "cmdDigitalGauge"};
        case Win::Recorder: return {WindowKind::Recorder, "cmdRecorder"};
        case Win::SpeedTrial: return {WindowKind::SpeedTrial, "cmdSpeedTrial"};
        case Win::Player: return {WindowKind::LogPlayer, nullptr};
        case Win::Csv: return {WindowKind::CsvCancel, nullptr};
    }
    return {WindowKind::About, nullptr};
}

// What differs from the wanted states of the six top menus: File, Help,
// Option, Vehicle and View `mainMenus`, Tools `tools`. A menu that is off
// shows its caption without its access key.
QStringList MenuFaults(MainWindow& w, bool mainMenus, bool tools) {
    static const std::pair<const char*, const char*> kMenus[] = {
        {"mnuFile", "&File"},       {"mnuHelp", "&Help"}, {"mnuOption", "&Option"},
        {"mnuVehicle", "&Vehicle"}, {"mnuView", "Vi&ew"}, {"mnuTools", "&Tools"}};
    QStringList faults;
    if (!TakesInput(&w)) faults << QStringLiteral("main window disabled");
    for (const auto& [name, caption] : kMenus) {
        const bool want = qstrcmp(name, "mnuTools") == 0 ? tools : mainMenus;
        QAction* a = w.action(QString::fromLatin1(name));
        QString shown = QString::fromLatin1(caption);
        if (!want) shown.remove(QLatin1Char('&'));
        if (a->isEnabled() != want || a->text() != shown)
            faults << QStringLiteral("%1 %2 \"%3\"")
                          .arg(QString::fromLatin1(name), a->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                               a->text());
    }
    return faults;
}

// The whole program; the ECU finder's factory only counts what F3 asks of it.
struct Program {
    twtest::MenuRig rig;
    QPointer<ModuleMenu> menu;
    QPointer<QWidget> screen;
    int finderOpens = 0;

    explicit Program(EcuKind module) : rig(EcuKindText(module)) {
        InstallScreens(*rig.main);
        rig.main->windows().add(WindowKind::EcuFinder, [this](OpenContext&) -> QWidget* {
            ++finderOpens;
            return nullptr;
        });
    }
    MainWindow& main() { return *rig.main; }
    WindowRegistry& windows() { return rig.main->windows(); }

    bool connect(EcuKind module) {
        using S = consultsim::EcuKind;
        if (!rig.startSim(module == EcuKind::AC ? S::AC : S::Engine)) return false;
        rig.st().CurrentModule = module;
        // far beyond any stall of a busy machine; the watchdog rows shorten it
        rig.st().Settings.TimeOutMs = twtest::kQuietTimeOutMs;
        menu = rig.connect();
        return menu != nullptr;
    }
    // The data button, and frames coming in: taken by the program (the
    // A/C screen's watchdog counts from its first frame).
    bool stream() {
        int decoded = 0;
        const QMetaObject::Connection c = QObject::connect(
            &menu->session(), &ModuleSession::frameDecoded, menu, [&decoded] { ++decoded; });
        menu->cmdEngine->click();
        screen = menu->dataScreen();
        const bool streaming = screen && QTest::qWaitFor([&] { return decoded > 3; }, twtest::kPatientMs);
        QObject::disconnect(c);
        return streaming && menu->session().TimeOutEngine.isActive();
    }
    // A sequence log of three engine frames, chosen in the open-file dialog
    // that comes next.
    void answerWithLog() {
        const QString path = rig.box.dir.filePath(QStringLiteral("drive.log"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) qWarning("cannot write %s", qPrintable(path));
        f.write(SequenceLine(LogHeader(LogFamily::Engine)));
        for (int r = 0; r < LogRegisterCount(LogFamily::Engine); ++r)
            f.write(SequenceLine(r == 0x0C ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
        for (int i = 0; i < 3; ++i) f.write(SequenceLine(QStringLiteral("AF")));
        f.close();
        rig.prompter.fileAnswers << path;
    }
    // The key on the main window's focus, the main window active.
    bool keyOnMain(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        rig.main->activateWindow();
        if (!QTest::qWaitForWindowActive(rig.main.get())) return false;
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && rig.main->isAncestorOf(focus) ? focus : rig.main.get(), key, modifiers);
        return true;
    }
};

bool EscOn(QWidget* w) {
    if (!twtest::ActivateAndWait(w)) return false;
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus && (focus == w || w->isAncestorOf(focus)) ? focus : w, Qt::Key_Escape);
    return true;
}

}  // namespace

// The six menus as wanted, or what differs.
#define CHECK_MENUS(window, mainMenus, tools)                                        \
    do {                                                                             \
        const QStringList faults = MenuFaults(window, mainMenus, tools);            \
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));  \
    } while (false)

Q_DECLARE_METATYPE(Win)
Q_DECLARE_METATYPE(Way)
Q_DECLARE_METATYPE(At)

namespace {
// What follows View > Rom Log... (F2) at the module menu.
enum class AfterF2 { AltD, AltE, AltM, CtrlD, F2Again, EcuRomButton, Esc, CloseBox, Start, Disconnect };
}  // namespace
Q_DECLARE_METATYPE(AfterF2)

class TestTopMenus : public QObject {
    Q_OBJECT
private slots:
    void afterWindowCloses_data();
    void afterWindowCloses();
    void romLogAtModuleMenu_data();
    void romLogAtModuleMenu();
};

void TestTopMenus::afterWindowCloses_data() {
    QTest::addColumn<Win>("win");
    QTest::addColumn<Way>("way");
    QTest::addColumn<At>("at");
    QTest::addColumn<bool>("mainMenus");  // File, Help, Option, Vehicle and View once it has closed
    QTest::addColumn<bool>("tools");
    const struct {
        const char* name;
        Win win;
        std::initializer_list<Way> ways;
    } overStream[] = {
        {"engine active test", Win::Active, {Way::OwnButton, Way::CloseBox, Way::Watchdog}},
        {"a/c active test", Win::ActiveAC, {Way::OwnButton, Way::CloseBox, Way::Watchdog}},
        {"power balance", Win::Balance, {Way::Esc, Way::CloseBox, Way::Watchdog}},
        {"gauges 1", Win::Gauges1, {Way::Esc, Way::Watchdog}},
        {"gauges 2", Win::Gauges2, {Way::Esc, Way::Watchdog}},
        {"digital display", Win::Digital, {Way::Esc, Way::Watchdog}},
        {"recorder", Win::Recorder, {Way::Esc, Way::CloseBox, Way::Watchdog}},
        {"speed trial", Win::SpeedTrial, {Way::Esc, Way::CloseBox, Way::Watchdog}},
    };
    const char* wayNames[] = {"own button", "Esc", "close box", "watchdog", "to the end"};
    for (const auto& w : overStream)
        for (Way way : w.ways) {
            // the watchdog ends the connection: the main window stands bare
            const bool bare = way == Way::Watchdog;
            QTest::addRow("%s, %s", w.name, wayNames[int(way)]) << w.win << way << At::Streaming << bare << false;
        }
    // the played log's screen still closing: checked as the controller
    // closes, then once the screen has gone (the module menu is back)
    QTest::newRow("log player, Esc") << Win::Player << Way::Esc << At::Playback << true << false;
    QTest::newRow("log player, close box") << Win::Player << Way::CloseBox << At::Playback << true << false;
    QTest::newRow("csv, bare, to the end") << Win::Csv << Way::ToTheEnd << At::Bare << true << false;
    QTest::newRow("csv, bare, CANCEL") << Win::Csv << Way::OwnButton << At::Bare << true << false;
    QTest::newRow("csv, connection screen, to the end")
        << Win::Csv << Way::ToTheEnd << At::ConnectionScreen << false << true;
    QTest::newRow("csv, connection screen, CANCEL")
        << Win::Csv << Way::OwnButton << At::ConnectionScreen << false << true;
    QTest::newRow("csv, module menu, to the end") << Win::Csv << Way::ToTheEnd << At::ModuleMenu << true << false;
}

void TestTopMenus::afterWindowCloses() {
    QFETCH(Win, win);
    QFETCH(Way, way);
    QFETCH(At, at);
    QFETCH(bool, mainMenus);
    QFETCH(bool, tools);
    const EcuKind module = win == Win::ActiveAC ? EcuKind::AC : EcuKind::Engine;
    Program p(module);
    const Opening opening = OpeningOf(win);

    // The place the window opens from, and the menus there.
    switch (at) {
        case At::Streaming:
            QVERIFY(p.connect(module));
            QVERIFY(p.stream());
            CHECK_MENUS(p.main(), false, false);
            break;
        case At::Playback:
        case At::ModuleMenu:
            QVERIFY(p.connect(module));
            break;
        case At::ConnectionScreen:
            p.main().startUp();
            QVERIFY(p.main().connectionScreen());
            CHECK_MENUS(p.main(), false, true);
            break;
        case At::Bare:
            CHECK_MENUS(p.main(), true, false);
            break;
    }

    QPointer<QWidget> w;
    if (opening.button) {
        auto* b = p.screen->findChild<QPushButton*>(QString::fromLatin1(opening.button));
        QVERIFY(b && b->isEnabled());
        b->click();
        w = p.windows().find(opening.kind);
    } else if (win == Win::Player) {
        QVERIFY(p.menu->cmdLogView->isEnabled());
        p.menu->cmdLogView->click();
        p.screen = p.menu->dataScreen();
        QVERIFY(p.screen);
        w = p.windows().find(opening.kind);
    } else {
        p.answerWithLog();
        if (at == At::ConnectionScreen) {
            p.windows().open(WindowKind::CsvCancel);  // the View menu is off there
        } else {
            QVERIFY(p.main().action(QStringLiteral("mnuView"))->isEnabled());
            p.main().action(QStringLiteral("mnuViewCvs"))->trigger();  // View > Convert Log To CSV...
        }
        w = p.windows().find(opening.kind);
    }
    QVERIFY(w);
    QTRY_VERIFY(w->isVisible());
    QVERIFY(!TakesInput(&p.main()));

    switch (way) {
        case Way::OwnButton:
            if (auto* t = qobject_cast<ActiveTestWindow*>(w)) t->exitButton()->click();
            else if (auto* ac = qobject_cast<ActiveTestACWindow*>(w)) ac->exitButton()->click();
            else if (auto* c = qobject_cast<CsvCancelWindow*>(w)) c->cancelButton()->click();
            else QFAIL("no button of its own closes it");
            break;
        case Way::Esc:
            QVERIFY(EscOn(w));
            break;
        case Way::CloseBox:
            w->close();
            break;
        case Way::Watchdog: {
            // the stream falls silent; the ECU still answers commands
            p.menu->session().TimeOutEngine.setInterval(1000);
            consultsim::Faults f = p.rig.sim.faults();
            f.noFrames = true;
            p.rig.sim.setFaults(f);
            QTRY_VERIFY_WITH_TIMEOUT(!p.rig.prompter.messages.isEmpty(), twtest::kPatientMs);
            QCOMPARE(p.rig.prompter.messages.last().title, QStringLiteral("Communication Not Found"));
            QTRY_VERIFY_WITH_TIMEOUT(!p.screen, twtest::kPatientMs);
            break;
        }
        case Way::ToTheEnd:
            break;
    }
    QTRY_VERIFY_WITH_TIMEOUT(!w || !w->isVisible(), twtest::kPatientMs);
    QTRY_VERIFY(TakesInput(&p.main()));

    if (at == At::Playback) {
        // The screen of the log stays on view a moment, stopped: still off.
        QVERIFY(p.screen);
        CHECK_MENUS(p.main(), false, false);
        QTRY_VERIFY_WITH_TIMEOUT(!p.screen, twtest::kPatientMs);
        QTRY_VERIFY(p.menu && p.menu->isVisible());
    }
    CHECK_MENUS(p.main(), mainMenus, tools);

    // What the menus that are off would have done does not happen.
    if (!tools) {
        QVERIFY(p.keyOnMain(Qt::Key_F3));
        QCOMPARE(p.finderOpens, 0);
    }
    if (at == At::Streaming && way != Way::Watchdog) {
        QVERIFY(p.keyOnMain(Qt::Key_D, Qt::ControlModifier));
        QCOMPARE(p.main().panelText(1), QStringLiteral("CONNECTED"));
        QVERIFY(p.rig.st().LinkUp);
        QVERIFY(p.screen && p.screen->isVisible());
        // and the screen still streams
        const int from = p.rig.sim.framesSent();
        QTRY_VERIFY_WITH_TIMEOUT(p.rig.sim.framesSent() > from + 3, twtest::kPatientMs);
        QVERIFY(p.rig.prompter.messages.isEmpty());
    }
    CHECK_MENUS(p.main(), mainMenus, tools);
}

void TestTopMenus::romLogAtModuleMenu_data() {
    QTest::addColumn<AfterF2>("after");
    QTest::newRow("Alt+D opens no data screen") << AfterF2::AltD;
    QTest::newRow("Alt+E opens no second ROM window") << AfterF2::AltE;
    QTest::newRow("Alt+M keeps the connection") << AfterF2::AltM;
    QTest::newRow("Ctrl+D keeps the connection") << AfterF2::CtrlD;
    QTest::newRow("F2 again opens no second window") << AfterF2::F2Again;
    QTest::newRow("ECU ROM opens no second window") << AfterF2::EcuRomButton;
    QTest::newRow("Esc brings the menu back") << AfterF2::Esc;
    QTest::newRow("close box brings the menu back") << AfterF2::CloseBox;
    QTest::newRow("START opens the ROM port and reads") << AfterF2::Start;
    QTest::newRow("the connection ends: the window goes") << AfterF2::Disconnect;
}

// View > Rom Log... (F2) at the module menu: the ROM window is a screen of
// the connection, as ECU ROM's: the menu is hidden and takes no key while it
// is open, one ROM window at most, the five menus off; closing it brings the
// menu back with the menus on; the connection's end closes it.
void TestTopMenus::romLogAtModuleMenu() {
    QFETCH(AfterF2, after);
    Program p(EcuKind::Engine);
    QVERIFY(p.connect(EcuKind::Engine));
    QTRY_VERIFY(p.menu->isVisible());
    CHECK_MENUS(p.main(), true, false);
    const auto romWindows = [&p] {
        int n = 0;
        for (RomWindow* w : p.main().findChildren<RomWindow*>())
            if (w->isVisible()) ++n;
        return n;
    };

    QVERIFY(p.keyOnMain(Qt::Key_F2));
    QPointer<RomWindow> rom = p.windows().find<RomWindow>(WindowKind::Rom);
    QVERIFY(rom);
    QTRY_VERIFY(rom->isVisible());
    QVERIFY(!p.menu->isVisible());
    QVERIFY(rom->cmdStartRom->isEnabled());  // the link is up
    CHECK_MENUS(p.main(), false, false);

    bool romStays = true;
    switch (after) {
        case AfterF2::AltD: QVERIFY(p.keyOnMain(Qt::Key_D, Qt::AltModifier)); break;
        case AfterF2::AltE: QVERIFY(p.keyOnMain(Qt::Key_E, Qt::AltModifier)); break;
        case AfterF2::AltM: QVERIFY(p.keyOnMain(Qt::Key_M, Qt::AltModifier)); break;
        case AfterF2::CtrlD: QVERIFY(p.keyOnMain(Qt::Key_D, Qt::ControlModifier)); break;
        case AfterF2::F2Again: QVERIFY(p.keyOnMain(Qt::Key_F2)); break;
        case AfterF2::EcuRomButton: p.menu->cmdRom->click(); break;
        case AfterF2::Esc:
            QVERIFY(EscOn(rom));
            romStays = false;
            break;
        case AfterF2::CloseBox:
            rom->close();
            romStays = false;
            break;
        case AfterF2::Start: {
            rom->txtRom1->setText(QStringLiteral("8000"));
            rom->txtRom2->setText(QStringLiteral("8003"));
            rom->cmdStartRom->click();
            QVERIFY2(p.rig.prompter.messages.isEmpty(), qPrintable(p.rig.prompter.messages.value(0).text));
            QVERIFY(p.menu->session().NissanMscommROM.PortOpen());
            // a late reply on a busy machine halts the read: START again, as a user would
            QVERIFY(twtest::RunRomRead(rom.data(), [&rom] { return twtest::RomReadDone(rom.data()); }, true));
            QVERIFY2(p.rig.prompter.messages.isEmpty(), qPrintable(p.rig.prompter.messages.value(0).text));
            QVERIFY(!rom->grid().cell(0x8003).isEmpty());
            break;
        }
        case AfterF2::Disconnect:
            p.main().enterDisconnectedState();
            QTRY_VERIFY(!rom);
            QCOMPARE(romWindows(), 0);
            QTRY_VERIFY(!p.menu);
            QCOMPARE(p.main().panelText(1), QStringLiteral("DISCONNECTED"));
            CHECK_MENUS(p.main(), true, false);
            return;
    }
    QCOMPARE(p.main().panelText(1), QStringLiteral("CONNECTED"));
    QVERIFY(p.rig.st().LinkUp);
    QVERIFY(p.menu && !p.menu->isClosed());
    QVERIFY(!p.menu->dataScreen());
    QVERIFY(!p.windows().isOpen(WindowKind::EngineData));
    QVERIFY(!p.main().connectionScreen());
    if (romStays) {
        QCOMPARE(romWindows(), 1);
        QVERIFY(rom && rom->isVisible());
        QVERIFY(!p.menu->isVisible());
        CHECK_MENUS(p.main(), false, false);
        rom->close();
    }
    // the menu is back, with the menus on and the ROM port closed
    QTRY_VERIFY(!rom || !rom->isVisible());
    QCOMPARE(romWindows(), 0);
    QVERIFY(p.menu->isVisible());
    QVERIFY(!p.menu->session().NissanMscommROM.PortOpen());
    CHECK_MENUS(p.main(), true, false);
}

QTEST_MAIN(TestTopMenus)
#include "tst_top_menus.moc"
