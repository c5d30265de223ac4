// The windows that hold the main window (and the data screen) while they are
// open: the recorder, the playback controller, the active tests, the power
// balance test and CONVERTING. What they hold is drawn as it was (values,
// lamps in colour, captions, menu bar, status bar) and takes no input: no
// click, key, wheel, menu, menu item's shortcut or access key reaches it,
// and a click on it leaves the keyboard where it was. A widget held by two
// windows stays held until both let go.
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "ModuleMenuRig.h"
#include "common/ui/InputHold.h"
#include "common/ui/WindowRegistry.h"
#include "link/ModuleSession.h"
#include "link/ui/ConnectionScreen.h"
#include "logs/LogFiles.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;

Q_DECLARE_METATYPE(tw::WindowKind)

namespace {

// What the main window shows of itself and its data screen. The status
// bar's clock ticks on its own and is left out.
struct Look {
    QImage menuBar, statusBar, screen;
    bool operator==(const Look&) const = default;
};

QImage Picture(QWidget* w) { return w ? w->grab().toImage().convertToFormat(QImage::Format_RGB32) : QImage(); }

Look LookOf(MainWindow& main, QWidget* screen) {
    Look look{Picture(main.menuBar()), Picture(main.statusBar()), screen && screen->isVisible() ? Picture(screen) : QImage()};
    if (auto* clock = main.statusBar()->findChild<QLabel*>(QStringLiteral("Panel6"))) {
        QPainter p(&look.statusBar);
        p.fillRect(QRect(clock->mapTo(main.statusBar(), QPoint(0, 0)), clock->size()), Qt::black);
    }
    return look;
}

// Pixels far from grey: a lamp or value in colour.
int ColouredPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += c.saturation() > 100 && c.value() > 80;
        }
    return n;
}

QString Differs(const char* what, const QImage& before, const QImage& now) {
    if (before == now) return QString();
    if (const QString dir = qEnvironmentVariable("TW_SCREENSHOT_DIR"); !dir.isEmpty()) {
        before.save(QDir(dir).filePath(QStringLiteral("%1-before.png").arg(QLatin1String(what))));
        now.save(QDir(dir).filePath(QStringLiteral("%1-held.png").arg(QLatin1String(what))));
    }
    return QStringLiteral("%1 looks otherwise (coloured pixels %2, now %3)")
        .arg(QLatin1String(what))
        .arg(ColouredPixels(before))
        .arg(ColouredPixels(now));
}

QString WriteEngineLog(const QString& path, int frames) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return QString();
    f.write(SequenceLine(LogHeader(LogFamily::Engine)));
    for (int r = 0; r < LogRegisterCount(LogFamily::Engine); ++r)
        f.write(SequenceLine(r == 0x0C ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
    for (int i = 0; i < frames; ++i) f.write(SequenceLine(QStringLiteral("AF")));
    return path;
}

// The program with every window on offer; connected to the simulated ECU
// with its data screen streaming, or at its connection screen.
struct Program {
    twtest::MenuRig rig;
    QPointer<ModuleMenu> menu;
    QPointer<QWidget> screen;

    explicit Program(bool ac) : rig(ac ? QStringLiteral("A/C") : QStringLiteral("ENGINE")) {
        InstallScreens(*rig.main);
    }

    bool stream(bool ac) {
        const auto kind = ac ? consultsim::EcuKind::AC : consultsim::EcuKind::Engine;
        if (!rig.startSim(kind)) return false;
        // steady values, half the switches on: lamps in colour, nothing
        // that changes between two looks
        for (int r : rig.sim.supportedRegisters(kind)) rig.sim.setRegisterValue(kind, r, 0x55);
        rig.st().CurrentModule = ac ? EcuKind::AC : EcuKind::Engine;
        menu = rig.connect();
        if (!menu) return false;
        menu->cmdEngine->click();
        screen = menu->dataScreen();
        if (!screen) return false;
        int frames = 0;
        const QMetaObject::Connection counting =
            QObject::connect(&menu->session(), &ModuleSession::frameDecoded, screen, [&frames] { ++frames; });
        const bool streaming = QTest::qWaitFor([&] { return frames >= 5; }, 20000);
        QObject::disconnect(counting);  // `frames` ends here
        return streaming;
    }

    // Waits until two looks in a row agree (the last frame's repaint done).
    Look settled() {
        Look last = LookOf(*rig.main, screen);
        for (int i = 0; i < 50; ++i) {
            QTest::qWait(50);
            Look now = LookOf(*rig.main, screen);
            if (now == last) return now;
            last = now;
        }
        return last;
    }
};

// The kinds of window open now.
QList<int> OpenKinds(WindowRegistry& windows) {
    QList<int> kinds;
    for (int k = 0; k < kWindowKindCount; ++k)
        if (windows.isOpen(WindowKind(k))) kinds << k;
    return kinds;
}

QPushButton* ScreenButton(QWidget* screen, const char* name) {
    return screen ? screen->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

// The engine screen's CUSTOM DATA pressed: the list it opened, if showing.
QPointer<QWidget> OpenCustomDataList(Program& p) {
    ScreenButton(p.screen, "cmdCustomData")->click();
    QPointer<QWidget> list = p.rig.main->windows().find(WindowKind::CustomData);
    return list && list->isVisible() ? list : nullptr;
}

// A shown, enabled button of `screen` that `over` leaves in view.
QPushButton* ButtonBeside(QWidget* screen, const QWidget* over) {
    const QRect covered(over->mapToGlobal(QPoint(0, 0)), over->size());
    for (QPushButton* b : screen->findChildren<QPushButton*>())
        if (b->isVisible() && b->isEnabled() && !covered.intersects(QRect(b->mapToGlobal(QPoint(0, 0)), b->size())))
            return b;
    return nullptr;
}

// Closes every modal window that opens (a key that should have reached
// nothing opened SETTINGS) and keeps its title, so that a test fails
// rather than waits.
struct ModalCloser {
    QStringList seen;
    QTimer poll;
    ModalCloser() {
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [this] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                seen << m->windowTitle();
                m->close();
            }
        });
        poll.start();
    }
};

// The engine screen's list left open by a refused OK (SELECT ALL: more
// than 19 registers): the screen takes input again, the list stays.
QPointer<QWidget> RefusedCustomDataList(Program& p) {
    QPointer<QWidget> list = OpenCustomDataList(p);
    if (!list) return nullptr;
    list->findChild<QCheckBox*>(QStringLiteral("Check2"))->click();
    list->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
    if (p.rig.prompter.messages.size() != 1 || !list->isVisible() || !TakesInput(p.screen)) return nullptr;
    return list;
}

// The ticks of the list's boxes.
QList<bool> Ticks(QWidget* list) {
    QList<bool> ticks;
    for (QCheckBox* b : list->findChildren<QCheckBox*>()) ticks << b->isChecked();
    return ticks;
}

// A time the window system gives a key, far from any given before (the
// program's input clock is tied to the latest).
quint64 FreshKeyTime() {
    static quint64 typed = 1'000'000'000;
    typed += 100'000'000;
    return typed;
}

// Counts the actions of the main window that fire.
int* CountTriggeredActions(QWidget& main) {
    auto* triggered = new int(0);
    QObject::connect(&main, &QObject::destroyed, [triggered] { delete triggered; });
    for (QAction* a : main.findChildren<QAction*>())
        QObject::connect(a, &QAction::triggered, &main, [triggered] { ++*triggered; });
    return triggered;
}

// A key released at a fresh time, from which the program learns the clock
// the key events carry; that time.
quint64 TeachKeyClock(QWidget& main) {
    const quint64 typed = FreshKeyTime();
    QKeyEvent shift(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    shift.setTimestamp(typed);
    QCoreApplication::sendEvent(&main, &shift);
    return typed;
}

// A key as the window system hands it over, with the time it was typed:
// first to the shortcuts, then to the control with the keyboard.
void TypedKey(QWidget* window, const QKeySequence& key, quint64 typedAt) {
    const Qt::Key k = key[0].key();
    const Qt::KeyboardModifiers mods = key[0].keyboardModifiers();
    if (qt_sendShortcutOverrideEvent(window, ulong(typedAt), k, mods)) return;
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    QKeyEvent press(QEvent::KeyPress, k, mods);
    press.setTimestamp(typedAt);
    QCoreApplication::sendEvent(focus, &press);
}

}  // namespace

class TestHeldWindows : public QObject {
    Q_OBJECT

private slots:
    void keepsItsLookAndTakesNoInput_data() {
        QTest::addColumn<WindowKind>("kind");
        QTest::addColumn<bool>("ac");
        QTest::addColumn<bool>("connected");
        QTest::addColumn<bool>("holdsScreen");  // the data screen is held besides the main window
        QTest::newRow("recorder") << WindowKind::Recorder << false << true << true;
        QTest::newRow("playback controller") << WindowKind::LogPlayer << false << false << true;
        QTest::newRow("engine active test") << WindowKind::Active << false << true << false;
        QTest::newRow("a/c active test") << WindowKind::ActiveAC << true << true << false;
        QTest::newRow("power balance test") << WindowKind::BalanceTest << false << true << false;
        QTest::newRow("converting") << WindowKind::CsvCancel << false << false << false;
    }
    void keepsItsLookAndTakesNoInput() {
        QFETCH(WindowKind, kind);
        QFETCH(bool, ac);
        QFETCH(bool, connected);
        QFETCH(bool, holdsScreen);
        Program p(ac);
        MainWindow& main = *p.rig.main;
        if (connected) {
            QVERIFY(p.stream(ac));
        } else if (kind == WindowKind::LogPlayer) {
            // View > Engine Log...: the engine screen, then its controller
            main.startUp();
            p.rig.st().Log.LogPlaybackMode = true;
            p.screen = main.windows().open(WindowKind::EngineData, main.connectionScreen(), nullptr);
            QVERIFY(p.screen);
        }  // CONVERTING: View > Convert Log To CSV... on the bare main window
        const Look before = p.settled();
        if (connected) QVERIFY(ColouredPixels(before.statusBar) > 0 && ColouredPixels(before.screen) > 0);

        QPointer<QWidget> window;
        switch (kind) {
            case WindowKind::LogPlayer:
                window = main.windows().open(WindowKind::LogPlayer, nullptr, nullptr);
                break;
            case WindowKind::CsvCancel: {
                p.rig.prompter.fileAnswers << WriteEngineLog(p.rig.box.dir.filePath(QStringLiteral("long.log")), 200000);
                main.action(QStringLiteral("mnuViewCvs"))->trigger();
                window = main.windows().find(WindowKind::CsvCancel);
                break;
            }
            default:
                window = main.windows().open(kind, p.screen, &p.menu->session());
                break;
        }
        QVERIFY(window);
        QVERIFY(window->isVisible());  // shown as it opens
        QVERIFY(IsInputHeld(&main));
        QVERIFY(!TakesInput(&main));
        if (holdsScreen) QVERIFY(IsInputHeld(p.screen));

        // drawn as before (CONVERTING converts whenever the event loop runs:
        // it is looked at and tried at once, before the log has gone through)
        const bool atOnce = kind == WindowKind::CsvCancel;
        const Look held = atOnce ? LookOf(main, p.screen) : p.settled();
        QStringList problems;
        for (const QString& d : {Differs("menu bar", before.menuBar, held.menuBar),
                                 Differs("status bar", before.statusBar, held.statusBar),
                                 // the balance test hides the screen it came from
                                 held.screen.isNull() ? QString() : Differs("data screen", before.screen, held.screen)})
            if (!d.isEmpty()) problems << d;
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));

        // no input: a click on a button of the screen, a menu's
        // access key and a menu item's shortcut
        const QList<int> open = OpenKinds(main.windows());
        if (QPushButton* b = p.screen && p.screen->isVisible() ? ScreenButton(p.screen, "cmdMinMax") : nullptr) {
            QVERIFY(b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
        }
        QTest::keyClick(main.menuBar(), Qt::Key_F, Qt::AltModifier);
        QTest::keyClick(&main, Qt::Key_D, Qt::ControlModifier);
        if (!atOnce) QTest::qWait(50);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(OpenKinds(main.windows()), open);
        QVERIFY(window && IsInputHeld(&main));
        if (connected) QVERIFY(p.rig.st().LinkUp);  // Ctrl+D (Disconnect) did not reach the menu

        window->close();
        QTRY_VERIFY(!IsInputHeld(&main));
    }

    // CONVERTING leaves the menus on. A click on the held main window, or a
    // window manager's activation of it, makes it the active window for a
    // moment before the window in front takes the activation back: a key in
    // that moment goes through the shortcut map to the menus' items, whose
    // actions belong to the menus (windows of their own), and must find
    // none.
    void heldMainMenuShortcuts_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Ctrl+S: Settings...") << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("F1: Engine Log...") << QKeySequence(Qt::Key_F1);
        QTest::newRow("F2: Rom Log...") << QKeySequence(Qt::Key_F2);
        QTest::newRow("F8: Connect...") << QKeySequence(Qt::Key_F8);
        QTest::newRow("F9: Transmission Log...") << QKeySequence(Qt::Key_F9);
        QTest::newRow("Alt+V: the View menu") << QKeySequence(Qt::ALT | Qt::Key_V);
    }
    void heldMainMenuShortcuts() {
        QFETCH(QKeySequence, key);
        Program p(false);
        MainWindow& main = *p.rig.main;
        int triggered = 0;
        for (QAction* a : main.findChildren<QAction*>())
            QObject::connect(a, &QAction::triggered, &main, [&triggered] { ++triggered; });
        p.rig.prompter.fileAnswers << WriteEngineLog(p.rig.box.dir.filePath(QStringLiteral("long.log")), 200000);
        main.action(QStringLiteral("mnuViewCvs"))->trigger();
        QPointer<QWidget> converting = main.windows().find(WindowKind::CsvCancel);
        QVERIFY(converting && converting->isVisible());
        QVERIFY(IsInputHeld(&main));
        QVERIFY(main.action(QStringLiteral("mnuViewRom"))->isEnabled());  // the menus are on
        triggered = 0;
        const QList<int> open = OpenKinds(main.windows());

        // the main window active, as between the window manager's
        // activation and the hand-over to CONVERTING
        ModalCloser modals;
        QApplication::setActiveWindow(&main);
        QCOMPARE(QApplication::activeWindow(), &main);
        QTest::keyClick(&main, key[0].key(), key[0].keyboardModifiers());
        QCoreApplication::processEvents();
        QCOMPARE(triggered, 0);
        QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.seen.join(QLatin1Char(','))));
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(OpenKinds(main.windows()), open);
        QVERIFY(converting && converting->isVisible() && IsInputHeld(&main));

        converting->close();
        QTRY_VERIFY(!IsInputHeld(&main));
    }

    // A widget held by two windows takes input again only once both have
    // let go, whichever lets go first; a window gone lets go with it, and a
    // window that lets go twice lets go of its own hold only. The held
    // widget's access keys stay out of play until then.
    void twoHoldersOfOneWidget_data() {
        QTest::addColumn<bool>("firstLetsGoFirst");
        QTest::addColumn<bool>("byDeletion");
        QTest::newRow("first holder lets go first") << true << false;
        QTest::newRow("second holder lets go first") << false << false;
        QTest::newRow("first holder deleted first") << true << true;
        QTest::newRow("second holder deleted first") << false << true;
    }
    void twoHoldersOfOneWidget() {
        QFETCH(bool, firstLetsGoFirst);
        QFETCH(bool, byDeletion);
        QWidget window;
        auto* screen = new QWidget(&window);
        auto* button = new QPushButton(QStringLiteral("MONITOR &CENTER"), screen);
        const QKeySequence accessKey = button->shortcut();
        QCOMPARE(accessKey, QKeySequence(Qt::ALT | Qt::Key_C));
        auto first = std::make_unique<QObject>();
        auto second = std::make_unique<QObject>();
        HoldInput(screen, true, first.get());
        HoldInput(screen, true, second.get());
        QVERIFY(IsInputHeld(button));
        QVERIFY(button->shortcut().isEmpty());

        std::unique_ptr<QObject>& early = firstLetsGoFirst ? first : second;
        std::unique_ptr<QObject>& late = firstLetsGoFirst ? second : first;
        if (byDeletion) {
            early.reset();
        } else {
            HoldInput(screen, false, early.get());
            HoldInput(screen, false, early.get());  // twice: the other's hold stays
        }
        QVERIFY(IsInputHeld(button));
        QVERIFY(button->shortcut().isEmpty());
        HoldInput(screen, false, late.get());
        QVERIFY(!IsInputHeld(button));
        QVERIFY(TakesInput(button));
        QCOMPARE(button->shortcut(), accessKey);
    }

    // The program's own case: after a refused OK the custom data list gives
    // the engine screen back (the list stays open), MONITOR CENTER opens
    // from it and holds it; the list's CANCEL then lets go of nothing the
    // monitor centre holds.
    void monitorCentreOverTheCustomDataList() {
        Program p(false);
        MainWindow& main = *p.rig.main;
        QVERIFY(p.stream(false));
        QPointer<QWidget> list = OpenCustomDataList(p);
        QVERIFY(list);
        QVERIFY(IsInputHeld(p.screen));
        list->findChild<QCheckBox*>(QStringLiteral("Check2"))->click();  // SELECT ALL: more than 19
        list->findChild<QPushButton*>(QStringLiteral("cmdOk"))->click();
        QCOMPARE(p.rig.prompter.messages.size(), 1);  // refused
        QVERIFY(list && list->isVisible());
        QVERIFY(TakesInput(p.screen));

        ScreenButton(p.screen, "cmdMonitor")->click();
        QPointer<QWidget> centre = main.windows().find(WindowKind::MonitorCenter);
        QVERIFY(centre && centre->isVisible());
        QVERIFY(IsInputHeld(p.screen));
        QVERIFY(!IsInputHeld(&main));  // the screen is held for itself
        list->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
        QTRY_VERIFY(!list || !list->isVisible());
        QVERIFY(IsInputHeld(p.screen));
        centre->close();
        QTRY_VERIFY(!centre || !centre->isVisible());
        QVERIFY(TakesInput(p.screen));
    }

    // Custom data list open, the keyboard three Tabs on among its tick
    // boxes: a click on a control of the held engine screen leaves the
    // keyboard on that box, so the next Space ticks that box.
    void clickOnHeldControlKeepsKeyboard() {
        Program p(false);
        QVERIFY(p.stream(false));
        QPointer<QWidget> list = OpenCustomDataList(p);
        QVERIFY(list);
        QTRY_COMPARE(QApplication::focusWidget(), list->findChild<QWidget*>(QStringLiteral("Check2")));
        for (int i = 0; i < 3; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QPointer<QCheckBox> box = qobject_cast<QCheckBox*>(QApplication::focusWidget());
        QVERIFY(box && list->isAncestorOf(box) && box->objectName().startsWith(QLatin1String("Check1_")));
        const bool ticked = box->isChecked();

        list->move(list->parentWidget()->width() - list->width(), 0);  // the screen's buttons in view beside it
        QPushButton* held = ButtonBeside(p.screen, list);
        QVERIFY(held);
        QVERIFY(IsInputHeld(held));
        QSignalSpy clicked(held, &QPushButton::clicked);
        QTest::mouseClick(held, Qt::LeftButton);
        QTRY_VERIFY(QApplication::focusWidget() != held);
        QCOMPARE(QApplication::focusWidget(), box.data());
        QCOMPARE(clicked.count(), 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        QCOMPARE(box->isChecked(), !ticked);
    }

    // A held control's access key is out of play: the window over the
    // engine screen has the key alone, and one press presses its button
    // (the list's &CANCEL over the screen's MONITOR &CENTER).
    void heldControlsAccessKeys_data() {
        QTest::addColumn<WindowKind>("over");
        QTest::addColumn<QString>("opener");  // the engine screen's button that opens it
        QTest::addColumn<QKeySequence>("key");
        QTest::addColumn<QString>("button");  // the button of the window over it the key presses
        QTest::newRow("custom data list: Alt+C is CANCEL, not MONITOR CENTER")
            << WindowKind::CustomData << "cmdCustomData" << QKeySequence(Qt::ALT | Qt::Key_C) << "cmdCancel";
        QTest::newRow("custom data list: Alt+O is OK")
            << WindowKind::CustomData << "cmdCustomData" << QKeySequence(Qt::ALT | Qt::Key_O) << "cmdOk";
        QTest::newRow("monitor centre: Alt+C is CLOSE, not MONITOR CENTER")
            << WindowKind::MonitorCenter << "cmdMonitor" << QKeySequence(Qt::ALT | Qt::Key_C) << "cmdClose";
        QTest::newRow("monitor centre: Alt+A is APPLY, not ACTIVE TEST")
            << WindowKind::MonitorCenter << "cmdMonitor" << QKeySequence(Qt::ALT | Qt::Key_A)
            << "cmdMonitorOn";
    }
    void heldControlsAccessKeys() {
        QFETCH(WindowKind, over);
        QFETCH(QString, opener);
        QFETCH(QKeySequence, key);
        QFETCH(QString, button);
        Program p(false);
        MainWindow& main = *p.rig.main;
        QVERIFY(p.stream(false));
        ScreenButton(p.screen, qPrintable(opener))->click();
        QPointer<QWidget> window = main.windows().find(over);
        QVERIFY(window && window->isVisible());
        QVERIFY(IsInputHeld(p.screen));
        auto* target = window->findChild<QPushButton*>(button);
        QVERIFY(target && TakesInput(target));
        QSignalSpy clicked(target, &QPushButton::clicked);
        const QList<int> open = OpenKinds(main.windows());

        ModalCloser modals;
        QCOMPARE(QApplication::activeWindow(), &main);
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : &main, key[0].key(), key[0].keyboardModifiers());
        QCOMPARE(clicked.count(), 1);  // at once, with one press
        QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.seen.join(QLatin1Char(','))));
        for (int k : OpenKinds(main.windows())) QVERIFY2(open.contains(k), qPrintable(QString::number(k)));
        if (window) window->close();
        QTRY_VERIFY(TakesInput(p.screen));
    }

    // After a refused OK the custom data list stays open beside the engine
    // screen. A window that covers the screen takes the keyboard and holds
    // the list with it: Tab never lands in the list (so Space ticks none of
    // it), and Alt+O and Esc reach nothing of it: they are the window's in
    // front (the monitor centre's &OFF, Esc closing the window). Once that
    // window has closed, the list takes input again, with the keyboard back
    // on the control it was on.
    void coveredCustomDataList_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<WindowKind>("over");
        QTest::newRow("large display") << "cmdLargeDisplay" << WindowKind::LargeDisplay;
        QTest::newRow("monitor centre") << "cmdMonitor" << WindowKind::MonitorCenter;
    }
    void coveredCustomDataList() {
        QFETCH(QString, opener);
        QFETCH(WindowKind, over);
        Program p(false);
        MainWindow& main = *p.rig.main;
        QVERIFY(p.stream(false));
        QPointer<QWidget> list = RefusedCustomDataList(p);
        QVERIFY(list);
        auto* ok = list->findChild<QPushButton*>(QStringLiteral("cmdOk"));
        ok->setFocus();
        QTRY_COMPARE(main.focusWidget(), ok);
        QSignalSpy okClicked(ok, &QPushButton::clicked);
        const QList<bool> ticks = Ticks(list);

        ScreenButton(p.screen, qPrintable(opener))->click();
        QPointer<QWidget> window = main.windows().find(over);
        QVERIFY(window && window->isVisible());
        QVERIFY(IsInputHeld(list));
        const auto keyTo = [&main, &window](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
            QWidget* focus = main.focusWidget();
            QTest::keyClick(focus ? focus : window.data(), key, mods);
            QCoreApplication::processEvents();  // a held control hands the keyboard on
        };
        for (int i = 0; i < 40; ++i) {  // round the window's controls: never in the list, so Space reaches none
            keyTo(Qt::Key_Tab);
            QVERIFY2(!list->isAncestorOf(main.focusWidget()), qPrintable(main.focusWidget()->objectName()));
        }
        keyTo(Qt::Key_O, Qt::AltModifier);
        QCOMPARE(okClicked.count(), 0);
        QCOMPARE(p.rig.prompter.messages.size(), 1);
        QCOMPARE(Ticks(list), ticks);

        if (window && window->isVisible()) keyTo(Qt::Key_Escape);  // Alt+O is the monitor centre's OFF
        QTRY_VERIFY(!window || !window->isVisible());
        QVERIFY(list && list->isVisible());
        QVERIFY(TakesInput(ok));
        QTRY_COMPARE(main.focusWidget(), ok);
        list->close();
    }

    // After a refused OK the list's &CANCEL and the engine screen's
    // MONITOR &CENTER share Alt+C: the list, the window in front, has it,
    // and the first press presses CANCEL, wherever the keyboard is.
    void accessKeyOfTheWindowInFront_data() {
        QTest::addColumn<bool>("keyboardOnScreen");
        QTest::newRow("keyboard on the list") << false;
        QTest::newRow("keyboard on the engine screen") << true;
    }
    void accessKeyOfTheWindowInFront() {
        QFETCH(bool, keyboardOnScreen);
        Program p(false);
        MainWindow& main = *p.rig.main;
        QVERIFY(p.stream(false));
        QPointer<QWidget> list = RefusedCustomDataList(p);
        QVERIFY(list);
        QWidget* focus = keyboardOnScreen ? static_cast<QWidget*>(ScreenButton(p.screen, "cmdMinMax"))
                                          : list->findChild<QPushButton*>(QStringLiteral("cmdOk"));
        focus->setFocus();
        QTRY_COMPARE(main.focusWidget(), focus);
        QSignalSpy cancelled(list->findChild<QPushButton*>(QStringLiteral("cmdCancel")), &QPushButton::clicked);
        QSignalSpy centre(ScreenButton(p.screen, "cmdMonitor"), &QPushButton::clicked);

        QTest::keyClick(focus, Qt::Key_C, Qt::AltModifier);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(centre.count(), 0);
        QTRY_VERIFY(!list || !list->isVisible());
        QVERIFY(!main.windows().isOpen(WindowKind::MonitorCenter));
        QVERIFY(TakesInput(p.screen));
    }

    // A window opened from the engine screen closes: the keyboard goes back
    // to the control it was on when the window opened, also where a click
    // on a held control of the screen took it meanwhile.
    void keyboardBackWhenTheHolderCloses_data() {
        QTest::addColumn<QString>("opener");
        QTest::addColumn<WindowKind>("kind");
        QTest::newRow("recorder") << "cmdRecorder" << WindowKind::Recorder;
        QTest::newRow("engine active test") << "cmdActive" << WindowKind::Active;
        QTest::newRow("large display") << "cmdLargeDisplay" << WindowKind::LargeDisplay;
        QTest::newRow("monitor centre") << "cmdMonitor" << WindowKind::MonitorCenter;
        QTest::newRow("min/max") << "cmdMinMax" << WindowKind::MinMax;
        QTest::newRow("custom data list") << "cmdCustomData" << WindowKind::CustomData;
    }
    void keyboardBackWhenTheHolderCloses() {
        QFETCH(QString, opener);
        QFETCH(WindowKind, kind);
        Program p(false);
        MainWindow& main = *p.rig.main;
        QVERIFY(p.stream(false));
        QPushButton* button = ScreenButton(p.screen, qPrintable(opener));
        QVERIFY(button && button->isEnabled());
        button->setFocus();
        QTRY_COMPARE(main.focusWidget(), button);

        button->click();
        QPointer<QWidget> window = main.windows().find(kind);
        QVERIFY(window && window->isVisible());
        QVERIFY(IsInputHeld(p.screen));
        QPushButton* other = ScreenButton(p.screen, opener == QLatin1String("cmdScope") ? "cmdMinMax" : "cmdScope");
        QVERIFY(other && IsInputHeld(other));
        QTest::mouseClick(other, Qt::LeftButton);
        QCoreApplication::processEvents();

        window->close();
        QTRY_VERIFY(!window || !window->isVisible());
        QTRY_VERIFY(TakesInput(p.screen) && TakesInput(&main));
        QTRY_COMPARE(main.focusWidget(), button);
    }

    // After a refused OK the list lets go of the engine screen and stays
    // open; when it then closes (CANCEL's Alt+C, Esc, or after a display
    // that covered it has closed) the keyboard goes back to the control it
    // was on when the list opened, not on to the next control of the window.
    void keyboardBackAfterARefusedOk_data() {
        QTest::addColumn<QString>("over");  // a display opened over the list and closed first, or none
        QTest::addColumn<QKeySequence>("closeKey");
        QTest::newRow("Alt+C") << "" << QKeySequence(Qt::ALT | Qt::Key_C);
        QTest::newRow("Esc") << "" << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Esc after the large display") << "cmdLargeDisplay" << QKeySequence(Qt::Key_Escape);
        QTest::newRow("Alt+C after the monitor centre") << "cmdMonitor" << QKeySequence(Qt::ALT | Qt::Key_C);
    }
    void keyboardBackAfterARefusedOk() {
        QFETCH(QString, over);
        QFETCH(QKeySequence, closeKey);
        Program p(false);
        MainWindow& main = *p.rig.main;
        QVERIFY(p.stream(false));
        QPushButton* opener = ScreenButton(p.screen, "cmdCustomData");
        opener->setFocus();
        QTRY_COMPARE(main.focusWidget(), opener);
        QPointer<QWidget> list = RefusedCustomDataList(p);
        QVERIFY(list);
        auto* ok = list->findChild<QPushButton*>(QStringLiteral("cmdOk"));
        ok->setFocus();
        QTRY_COMPARE(main.focusWidget(), ok);
        if (!over.isEmpty()) {
            ScreenButton(p.screen, qPrintable(over))->click();
            QTRY_VERIFY(IsInputHeld(list));
            for (WindowKind k : {WindowKind::LargeDisplay, WindowKind::MonitorCenter})
                if (QWidget* w = main.windows().find(k)) w->close();
            QTRY_VERIFY(TakesInput(ok));
            QTRY_COMPARE(main.focusWidget(), ok);
        }
        QTest::keyClick(main.focusWidget(), closeKey[0].key(), closeKey[0].keyboardModifiers());
        QTRY_VERIFY(!list || !list->isVisible());
        QTRY_COMPARE(main.focusWidget(), opener);
        // and it stays there
        QCoreApplication::processEvents();
        QCOMPARE(main.focusWidget(), opener);
    }

    // MIN/MAX stands in for the engine screen it hid and leaves the list
    // (open after a refused OK) in view: the list is a window of its own
    // and goes on working, a click ticks its boxes and Tab stays on them.
    void minMaxLeavesTheListWorking() {
        Program p(false);
        MainWindow& main = *p.rig.main;
        QVERIFY(p.stream(false));
        QPointer<QWidget> list = RefusedCustomDataList(p);
        QVERIFY(list);
        ScreenButton(p.screen, "cmdMinMax")->click();
        QPointer<QWidget> minMax = main.windows().find(WindowKind::MinMax);
        QVERIFY(minMax && minMax->isVisible());
        QVERIFY(IsInputHeld(p.screen));
        QVERIFY(!IsInputHeld(list));
        auto* all = list->findChild<QCheckBox*>(QStringLiteral("Check2"));
        QVERIFY(TakesInput(all));
        const bool ticked = all->isChecked();
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, all->height() / 2));
        QCOMPARE(all->isChecked(), !ticked);
        QTRY_COMPARE(main.focusWidget(), all);
        QTest::keyClick(all, Qt::Key_Tab);
        QCoreApplication::processEvents();  // a held control would hand the keyboard on
        QWidget* next = main.focusWidget();
        QVERIFY(next && next != all);
        QCoreApplication::processEvents();
        QCOMPARE(main.focusWidget(), next);
        // the two windows lie over each other in the client area: the one
        // with the keyboard is in front
        const auto inFront = [](const QWidget* upper, const QWidget* lower) {
            const QObjectList order = upper->parentWidget()->children();
            return order.indexOf(upper) > order.indexOf(lower);
        };
        QVERIFY(inFront(list, minMax));
        auto* entries = minMax->findChild<QListWidget*>();
        QVERIFY(entries);
        entries->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(inFront(minMax, list));
        all->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(inFront(list, minMax));
        list->close();
        QTRY_VERIFY(!list || !list->isVisible());
        QVERIFY(IsInputHeld(p.screen));  // MIN/MAX still holds it
        minMax->close();
        QTRY_VERIFY(TakesInput(p.screen));
    }

    // A hold's end counts only for keys typed before it: once a key typed
    // after it has been read it is forgotten, so a key typed weeks later
    // (2^31 ms and more, where a difference of the 32-bit times turns
    // negative) acts.
    void keyTypedLongAfterAHoldActs_data() {
        QTest::addColumn<quint64>("later");  // ms after the key that followed the hold
        QTest::newRow("2^31 ms later (24.9 days)") << (quint64(1) << 31);
        QTest::newRow("2^31 + 1 s later") << quint64((1ull << 31) + 1000);
        QTest::newRow("2^32 - 1 s later (49.7 days)") << quint64((1ull << 32) - 1000);
    }
    void keyTypedLongAfterAHoldActs() {
        QFETCH(quint64, later);
        Program p(false);
        MainWindow& main = *p.rig.main;
        const int& triggered = *CountTriggeredActions(main);
        QCOMPARE(QApplication::activeWindow(), &main);
        const quint64 typed = TeachKeyClock(main);
        {
            QObject holder;
            HoldInput(&main, true, &holder);
            HoldInput(&main, false, &holder);
        }
        ModalCloser modals;
        QKeyEvent next(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);  // a key typed after the hold
        next.setTimestamp(typed + 1000);
        QCoreApplication::sendEvent(&main, &next);
        TypedKey(&main, QKeySequence(Qt::Key_F1), typed + 1000 + later);
        QTRY_COMPARE(triggered, 1);
    }

    // A key typed at the held main window while the program was busy (the
    // last save of a conversion), read only once the hold has ended: its
    // time tells it was typed while the window was held, and nothing takes
    // it. The same key typed after the hold acts.
    void keyTypedWhileHeldIsDropped_data() {
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Ctrl+S: Settings...") << QKeySequence(Qt::CTRL | Qt::Key_S);
        QTest::newRow("F1: Engine Log...") << QKeySequence(Qt::Key_F1);
    }
    void keyTypedWhileHeldIsDropped() {
        QFETCH(QKeySequence, key);
        Program p(false);
        MainWindow& main = *p.rig.main;
        const int& triggered = *CountTriggeredActions(main);
        QCOMPARE(QApplication::activeWindow(), &main);
        const quint64 typed = TeachKeyClock(main);

        {
            QObject holder;
            HoldInput(&main, true, &holder);
            QTest::qSleep(100);  // busy while held: the key typed now waits
            HoldInput(&main, false, &holder);
        }
        ModalCloser modals;
        TypedKey(&main, key, typed + 50);
        QCoreApplication::processEvents();
        QCOMPARE(triggered, 0);
        QVERIFY2(modals.seen.isEmpty(), qPrintable(modals.seen.join(QLatin1Char(','))));

        TypedKey(&main, key, typed + 10'000'000);  // typed once the hold was over
        QTRY_COMPARE(triggered, 1);
    }
};

QTEST_MAIN(TestHeldWindows)
#include "tst_held_windows.moc"
