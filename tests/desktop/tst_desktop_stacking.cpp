// The windows that disable the main window, as the window manager shows
// them: after a box or dialog of the main window closes, after a click on the
// disabled main window and after its close box, the window that disabled it
// is still the active one, above the main window, and takes real keys; the
// windows of fixed size and place offer the user no move, resize or
// maximise, and one iconified anyway comes back with the main window.
//
// The prompter's test double answers the program's boxes; while it answers
// it shows a real box of the main window (the prompter's owner), modal as
// the program's boxes are, and closes it with a real Esc, so the window
// manager hands the focus on as it does after the program's own boxes.
#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include "common/ui/InputHold.h"
#include "DesktopRig.h"
#include "LogRig.h"
#include "ModuleMenuRig.h"
#include "common/ui/WindowRegistry.h"
#include "diag/ui/BalanceTestWindow.h"
#include "diag/ui/DiagWindows.h"
#include "link/ModuleSession.h"
#include "logs/LogFiles.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
namespace desk = twtest::desk;

namespace {

// A box of the main window as the program shows it: owned by the main
// window, application-modal, answerable while the main window is disabled;
// closed by a real Esc once the window manager has made it the active window.
bool ShowOwnedBoxAndEscape(QWidget* main) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral("OBD TARN WELL (NISSAN)"), QStringLiteral("A box."),
                    QMessageBox::Ok, main);
    box.setEnabled(true);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    if (!QTest::qWaitFor([&] { return desk::ActiveWindow() == desk::Xid(&box); }, twtest::kPatientMs)) {
        qWarning("the box did not become active");
        return false;
    }
    desk::Key(QStringLiteral("Escape"), &box);
    return QTest::qWaitFor([&] { return !box.isVisible(); }, twtest::kPatientMs);
}

bool QtFocusInside(const QWidget* w) {
    const QWidget* f = QApplication::focusWidget();
    return f && (f == w || w->isAncestorOf(f));
}

// The window is the active one for the window manager and for Qt, stacked
// above the main window, with the keyboard inside it.
bool InFront(QWidget* window, QWidget* main) {
    const QPointer<QWidget> w(window);  // a window that closes meanwhile fails the wait
    const bool ok = QTest::qWaitFor(
        [&] {
            return w && desk::ActiveWindow() == desk::Xid(w) && desk::IsAbove(w, main) &&
                   QApplication::activeWindow() == w && QtFocusInside(w);
        },
        twtest::kPatientMs);
    if (!ok)
        qWarning("active %s, window %s, main %s, stacking above: %d, Qt active %s, Qt focus on %s",
                 qPrintable(desk::Hex(desk::ActiveWindow())), qPrintable(desk::Hex(desk::Xid(w))),
                 qPrintable(desk::Hex(desk::Xid(main))), int(w && desk::IsAbove(w, main)),
                 qPrintable(desk::Hex(desk::Xid(QApplication::activeWindow()))),
                 QApplication::focusWidget() ? qPrintable(QApplication::focusWidget()->objectName()) : "nothing");
    return ok;
}

// A point of the main window's client area that `over` does not cover.
QPoint MainPointBeside(QWidget* main, QWidget* over) {
    const QRect covered = over->frameGeometry();
    const QRect area(main->mapToGlobal(QPoint(0, 0)), main->size());
    for (const QPoint& p : {area.bottomLeft() + QPoint(20, -40), area.topLeft() + QPoint(20, 60),
                            area.bottomRight() + QPoint(-20, -40)})
        if (!covered.contains(p)) return p;
    return area.bottomLeft() + QPoint(5, -5);
}

// A click on the close box of the window's frame (openbox: the rightmost
// button of the title bar), as the user closes a window.
bool ClickCloseBox(const QWidget* w) {
    const QStringList extents = desk::AtomsOf(w, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    const int title = extents.size() == 4 ? extents[2].toInt() : 0;
    if (title <= 0) return false;
    const QRect frame = desk::FrameOf(w);
    return desk::ClickAt(QPoint(frame.right() - title / 2 - 1, frame.top() + title / 2), w);
}

// The program over the simulated engine: module menu, engine screen, the
// log and diagnosis windows offered as the program offers them.
struct Program {
    twtest::LogRig rig{false};
    QPointer<ModuleMenu> menu;
    QPointer<DataScreen> screen;

    Program() { RegisterDiagWindows(rig.main->windows()); }
    QWidget* main() { return rig.main.get(); }
    bool connectEngine() {
        if (!rig.startValues(false)) return false;
        menu = rig.connect();
        screen = rig.openLiveScreen(menu, false);
        return screen != nullptr;
    }
    QWidget* open(WindowKind kind) {
        rig.main->windows().open(kind, screen, menu ? &menu->session() : nullptr);
        QWidget* w = rig.main->windows().find(kind);
        if (w && !QTest::qWaitFor([&] { return desk::StateOf(w) == desk::WmState::Normal; }, twtest::kPatientMs))
            qWarning("the window manager did not map the window");
        return w;
    }
};

// The program over the simulated A/C unit, its data screen streaming.
struct AcProgram {
    twtest::MenuRig rig{QStringLiteral("A/C")};
    QPointer<ModuleMenu> menu;
    QPointer<QWidget> screen;

    AcProgram() { InstallScreens(*rig.main); }
    bool connect() {
        if (!rig.startSim(consultsim::EcuKind::AC)) return false;
        rig.st().CurrentModule = EcuKind::AC;
        menu = rig.connect();
        if (!menu) return false;
        menu->cmdEngine->click();
        screen = menu->dataScreen();
        return screen != nullptr;
    }
};

// Waits until the main window, minimised by the window manager, is back on
// view with `front` (a window it owns, or itself).
bool MinimiseAndWaitBack(QWidget* main, QWidget* front) {
    desk::MinimiseSeen minimised(main);
    if (!desk::Minimise(main) || !QTest::qWaitFor([&] { return minimised.seen; }, twtest::kPatientMs)) {
        qWarning("the window manager did not iconify the main window");
        return false;
    }
    return QTest::qWaitFor(
        [&] {
            return desk::StateOf(main) == desk::WmState::Normal && front &&
                   desk::StateOf(front) == desk::WmState::Normal && !(main->windowState() & Qt::WindowMinimized);
        },
        twtest::kPatientMs);
}

enum class Case { RecorderAfterSave, PlayerAfterPick, PlayerAfterCancel, BalanceAfterBox, ActiveAfterClick, CloseBox };

}  // namespace

class TestDesktopStacking : public QObject {
    Q_OBJECT
private slots:
    // every window shown stated its position
    void cleanup() { QCOMPARE(desk::TakeUnplaced(), QString()); }
    void initTestCase() {
        if (desk::Wm().isEmpty()) QSKIP("runs under tests/desktop/desktop-run.sh");
        if (!desk::WmIsEwmh()) QSKIP("needs the window manager's stacking and active window (openbox, xfwm4, metacity)");
        QVERIFY(desk::WaitForWindowManager());
    }

    void windowOverDisabledMain_data() {
        QTest::addColumn<int>("which");
        QTest::newRow("recorder after RECORD SEQUENCE's save dialog") << int(Case::RecorderAfterSave);
        QTest::newRow("playback controller after PLAY's dialog, a log picked") << int(Case::PlayerAfterPick);
        QTest::newRow("playback controller after PLAY's dialog, Cancel") << int(Case::PlayerAfterCancel);
        QTest::newRow("balance test after its own box") << int(Case::BalanceAfterBox);
        QTest::newRow("active test after a click on the disabled main window") << int(Case::ActiveAfterClick);
        QTest::newRow("log controller after the disabled main window's close box") << int(Case::CloseBox);
    }
    void windowOverDisabledMain() {
        QFETCH(int, which);
        const Case c = Case(which);
        Program p;
        auto& prompter = p.rig.prompter;
        QWidget* main = p.main();
        const bool live = c == Case::RecorderAfterSave || c == Case::BalanceAfterBox || c == Case::ActiveAfterClick;
        if (live) QVERIFY(p.connectEngine());

        switch (c) {
            case Case::RecorderAfterSave: {
                QPointer<RecorderWindow> rw = qobject_cast<RecorderWindow*>(p.open(WindowKind::Recorder));
                QVERIFY(rw);
                QVERIFY(InFront(rw, main));
                bool answered = false;
                prompter.onFileDialog = [main, &answered] { answered = ShowOwnedBoxAndEscape(main); };
                prompter.fileAnswers << p.rig.box.dir.filePath(QStringLiteral("stack.log"));
                QVERIFY(desk::Click(rw->recordSequenceButton()));
                QTRY_VERIFY_WITH_TIMEOUT(answered, twtest::kPatientMs);
                QTRY_VERIFY_WITH_TIMEOUT(rw->stopButton()->isEnabled(), twtest::kPatientMs);
                QVERIFY(InFront(rw, main));
                // S&TOP from the keyboard ends the recording
                QVERIFY(desk::Key(QStringLiteral("alt+t")));
                QTRY_VERIFY_WITH_TIMEOUT(!rw->stopButton()->isEnabled(), twtest::kPatientMs);
                rw->close();
                break;
            }
            case Case::PlayerAfterPick:
            case Case::PlayerAfterCancel: {
                QPointer<LogPlayWindow> pw = qobject_cast<LogPlayWindow*>(p.open(WindowKind::LogPlayer));
                QVERIFY(pw);
                QVERIFY(InFront(pw, main));
                bool answered = false;
                prompter.onFileDialog = [main, &answered] { answered = ShowOwnedBoxAndEscape(main); };
                if (c == Case::PlayerAfterPick) {
                    const QString path = p.rig.box.dir.filePath(QStringLiteral("play.log"));
                    SequenceLogWriter log;
                    QVERIFY(log.open(path, LogFamily::Engine, RecordFlags(LogFamily::Engine, {}), nullptr));
                    log.close();
                    prompter.fileAnswers << path;
                }
                QVERIFY(desk::Click(pw->playButton()));
                QTRY_VERIFY_WITH_TIMEOUT(answered, twtest::kPatientMs);
                QVERIFY(InFront(pw, main));
                // Esc closes it, and the main window takes input again
                QVERIFY(desk::Key(QStringLiteral("Escape")));
                QTRY_VERIFY_WITH_TIMEOUT(!pw || !pw->isVisible(), twtest::kPatientMs);
                QTRY_VERIFY(TakesInput(main));
                break;
            }
            case Case::BalanceAfterBox: {
                QPointer<BalanceTestWindow> bw = qobject_cast<BalanceTestWindow*>(p.open(WindowKind::BalanceTest));
                QVERIFY(bw);
                QVERIFY(InFront(bw, main));
                bool boxShown = false;
                prompter.onMessage = [main, &boxShown](const Prompter::Message&) {
                    boxShown = ShowOwnedBoxAndEscape(main);
                };
                // SAVE is on the OPTION page
                auto* tabs = bw->findChild<QTabWidget*>();
                QVERIFY(tabs);
                int option = -1;
                for (int i = 0; i < tabs->count(); ++i)
                    if (tabs->tabText(i) == QLatin1String("OPTION")) option = i;
                QVERIFY(option >= 0);
                QVERIFY(desk::Click(tabs->tabBar(), tabs->tabBar()->tabRect(option).center()));
                QTRY_VERIFY_WITH_TIMEOUT(bw->saveButton()->isVisible(), twtest::kPatientMs);
                // the seconds box emptied by hand
                QVERIFY(desk::Click(bw->offSampleBox()));
                QVERIFY(desk::Key(QStringLiteral("ctrl+a")));
                QVERIFY(desk::Key(QStringLiteral("BackSpace")));
                QTRY_VERIFY_WITH_TIMEOUT(bw->offSampleBox()->text().isEmpty(), twtest::kPatientMs);
                QVERIFY(desk::Click(bw->saveButton()));
                QTRY_VERIFY_WITH_TIMEOUT(!prompter.messages.isEmpty(), twtest::kPatientMs);
                QVERIFY(boxShown);
                QVERIFY(InFront(bw, main));
                // Esc closes it
                QVERIFY(desk::Key(QStringLiteral("Escape")));
                QTRY_VERIFY_WITH_TIMEOUT(!bw || !bw->isVisible(), twtest::kPatientMs);
                break;
            }
            case Case::ActiveAfterClick: {
                QPointer<QWidget> aw = p.open(WindowKind::Active);
                QVERIFY(aw);
                QVERIFY(InFront(aw, main));
                QVERIFY(desk::ClickAt(MainPointBeside(main, aw), main));
                QVERIFY(InFront(aw, main));
                // MINIMIZE from the keyboard shrinks the window to its top row
                const int height = aw->height();
                QVERIFY(desk::Key(QStringLiteral("alt+m")));
                QTRY_VERIFY_WITH_TIMEOUT(aw->height() < height, twtest::kPatientMs);
                aw->close();
                break;
            }
            case Case::CloseBox: {
                QPointer<QWidget> pw = p.open(WindowKind::LogPlayer);
                QVERIFY(pw);
                QVERIFY(InFront(pw, main));
                QSignalSpy closed(p.rig.main.get(), &MainWindow::closed);
                QVERIFY(ClickCloseBox(main));
                QVERIFY(InFront(pw, main));
                QCOMPARE(closed.count(), 0);
                QVERIFY(main->isVisible());
                pw->close();
                break;
            }
        }
    }

    // The windows of fixed size and place: the window manager lets the user
    // neither move, resize nor maximise them; iconified all the same where
    // the window manager offers it (openbox offers minimise on every window,
    // and takes the owner along), the window and the main window come back.
    void fixedWindows_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("about") << int(WindowKind::About);
        QTest::newRow("power balance test") << int(WindowKind::BalanceTest);
        QTest::newRow("speed trial") << int(WindowKind::SpeedTrial);
        QTest::newRow("ecu finder") << int(WindowKind::EcuFinder);
    }
    void fixedWindows() {
        QFETCH(int, kind);
        const auto k = WindowKind(kind);
        Program p;
        QWidget* main = p.main();
        const bool modal = k == WindowKind::About || k == WindowKind::EcuFinder;
        if (!modal) QVERIFY(p.connectEngine());
        if (k == WindowKind::EcuFinder) {
            InstallScreens(*p.rig.main);
            p.rig.main->startUp();
        }

        QStringList problems;
        bool seen = false;
        auto inspect = [&](QWidget* w) {
            seen = true;
            if (!QTest::qWaitFor([&] { return desk::StateOf(w) == desk::WmState::Normal; }, twtest::kPatientMs)) {
                problems << QStringLiteral("not mapped");
                return;
            }
            const QStringList actions = desk::AtomsOf(w, "_NET_WM_ALLOWED_ACTIONS");
            for (const char* a : {"_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ",
                                  "_NET_WM_ACTION_MAXIMIZE_VERT"})
                if (actions.contains(QLatin1String(a))) problems << QLatin1String(a);
            // Iconified all the same where the window manager offers it
            // (openbox offers minimise on every window): both come back.
            if (!actions.contains(QLatin1String("_NET_WM_ACTION_MINIMIZE"))) {
                w->close();
                return;
            }
            // The window manager iconifies the owner with it, and the owner
            // coming back may bring the window back before Qt has read the
            // window's own iconic state: either one seen iconified will do.
            desk::MinimiseSeen minimised(w);
            desk::MinimiseSeen ownerMinimised(main);
            desk::Minimise(w);
            if (!QTest::qWaitFor([&] { return minimised.seen || ownerMinimised.seen; }, twtest::kPatientMs)) {
                problems << QStringLiteral("the window manager did not iconify it");
            } else if (!QTest::qWaitFor(
                           [&] {
                               return desk::StateOf(w) == desk::WmState::Normal &&
                                      desk::StateOf(main) == desk::WmState::Normal;
                           },
                           twtest::kPatientMs)) {
                problems << QStringLiteral("left iconified");
            }
            w->close();
        };

        if (modal) {
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget* m = QApplication::activeModalWidget();
                if (seen || !m || !m->isVisible()) return;
                poll.stop();
                inspect(m);
            });
            poll.start();
            if (k == WindowKind::About) {
                inspect(p.rig.main->showAbout());
            } else {
                QAction* item = p.rig.main->action(QStringLiteral("mnuECUFind2"));
                QVERIFY(item && item->isEnabled());
                item->trigger();  // returns once the finder has closed
            }
        } else {
            QWidget* w = p.open(k);
            QVERIFY(w);
            inspect(w);
        }
        QVERIFY(seen);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
    }

    // The main window under these windows is drawn as before but takes no
    // input: a real click on its menu bar or on a button of its data screen
    // does nothing, and the window in front stays in front.
    void heldMainTakesNoInput_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("recorder") << int(WindowKind::Recorder);
        QTest::newRow("playback controller") << int(WindowKind::LogPlayer);
        QTest::newRow("engine active test") << int(WindowKind::Active);
        QTest::newRow("power balance test") << int(WindowKind::BalanceTest);
    }
    void heldMainTakesNoInput() {
        QFETCH(int, kind);
        Program p;
        QWidget* main = p.main();
        QVERIFY(p.connectEngine());
        QPointer<QWidget> w = p.open(WindowKind(kind));
        QVERIFY(w);
        QVERIFY(InFront(w, main));
        QVERIFY(IsInputHeld(main));
        QList<int> opened;
        for (int k = 0; k < kWindowKindCount; ++k)
            if (p.rig.main->windows().isOpen(WindowKind(k))) opened << k;

        // a button of the data screen the window leaves in view
        QPushButton* button = nullptr;
        if (p.screen && p.screen->isVisible()) {
            for (QPushButton* b : p.screen->findChildren<QPushButton*>()) {
                const QRect r(b->mapToGlobal(QPoint(0, 0)), b->size());
                if (b->isVisible() && b->isEnabled() && !w->frameGeometry().intersects(r)) button = b;
            }
        }
        QSignalSpy clicked(button, &QPushButton::clicked);
        if (button) QVERIFY(desk::Click(button));
        QVERIFY(InFront(w, main));
        // the menu bar's first menu
        QMenuBar* bar = p.rig.main->menuBar();
        QVERIFY(desk::Click(bar, bar->actionGeometry(bar->actions().first()).center()));
        QVERIFY(InFront(w, main));
        QVERIFY(!QApplication::activePopupWidget());
        if (button) QCOMPARE(clicked.count(), 0);
        for (int k = 0; k < kWindowKindCount; ++k)
            QCOMPARE(p.rig.main->windows().isOpen(WindowKind(k)), opened.contains(k));
        QVERIFY(w && w->isVisible());
        w->close();
        QTRY_VERIFY(TakesInput(main));
    }

    // The main window minimised and back: the window in front of it takes
    // the keyboard again at once, with no click (metacity activates nothing
    // by itself then).
    void keyboardAfterMinimise_data() {
        QTest::addColumn<int>("kind");  // -1: a box of the main window; -2: the engine screen alone
        QTest::newRow("recorder, recording") << int(WindowKind::Recorder);
        QTest::newRow("engine active test") << int(WindowKind::Active);
        QTest::newRow("power balance test") << int(WindowKind::BalanceTest);
        QTest::newRow("about") << int(WindowKind::About);
        QTest::newRow("a box of the main window") << -1;
        QTest::newRow("the engine screen alone") << -2;
    }
    void keyboardAfterMinimise() {
        QFETCH(int, kind);
        Program p;
        QWidget* main = p.main();
        QVERIFY(p.connectEngine());
        QPointer<QWidget> front;
        QPointer<RecorderWindow> recorder;
        std::unique_ptr<QMessageBox> box;
        if (kind == int(WindowKind::Recorder)) {
            recorder = qobject_cast<RecorderWindow*>(p.open(WindowKind::Recorder));
            QVERIFY(recorder);
            p.rig.prompter.fileAnswers << p.rig.box.dir.filePath(QStringLiteral("minimised.log"));
            recorder->recordSequenceButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(recorder->stopButton()->isEnabled(), twtest::kPatientMs);
            front = recorder;
        } else if (kind == int(WindowKind::About)) {
            front = p.rig.main->showAbout();
        } else if (kind == -1) {
            box = std::make_unique<QMessageBox>(QMessageBox::Warning, QStringLiteral("OBD TARN WELL (NISSAN)"),
                                                QStringLiteral("A box."), QMessageBox::Ok, main);
            box->setWindowModality(Qt::ApplicationModal);
            box->show();
            front = box.get();
        } else if (kind == -2) {
            front = main;
        } else {
            front = p.open(WindowKind(kind));
        }
        QVERIFY(front);
        QTRY_VERIFY_WITH_TIMEOUT(desk::ActiveWindow() == desk::Xid(front), twtest::kPatientMs);

        QVERIFY(MinimiseAndWaitBack(main, front));
        const bool active = QTest::qWaitFor(
            [&] { return front && desk::ActiveWindow() == desk::Xid(front) && QApplication::activeWindow() == front; },
            twtest::kPatientMs);
        QVERIFY2(active, qPrintable(QStringLiteral("active: %1, front: %2")
                                        .arg(desk::Hex(desk::ActiveWindow()), desk::Hex(desk::Xid(front)))));
        if (front != main) QVERIFY(desk::IsAbove(front, main));
        // a real key reaches it
        if (recorder) {
            QVERIFY(desk::Key(QStringLiteral("alt+t")));  // S&TOP
            QTRY_VERIFY_WITH_TIMEOUT(!recorder->stopButton()->isEnabled(), twtest::kPatientMs);
            recorder->close();
        } else if (front == main) {
            QVERIFY(desk::Key(QStringLiteral("alt+r")));  // &RECORDER
            QTRY_VERIFY_WITH_TIMEOUT(p.rig.main->windows().isOpen(WindowKind::Recorder), twtest::kPatientMs);
            p.rig.main->windows().find(WindowKind::Recorder)->close();
        } else {
            // E&XIT ends an active test; Esc closes the others
            const bool test = kind == int(WindowKind::Active);
            QVERIFY(desk::Key(test ? QStringLiteral("alt+x") : QStringLiteral("Escape")));
            QTRY_VERIFY_WITH_TIMEOUT(!front || !front->isVisible(), twtest::kPatientMs);
        }
    }

    // A window manager's activation of the held main window (a pager's, a
    // task list's) and a key typed a few milliseconds after it: the key
    // reaches nothing of the held main window, its menus included, and the
    // window in front takes the activation and the keyboard back at once,
    // with no key to wait for (metacity refused the program's request as
    // older than its own activation, and the main window kept the keyboard
    // until a key came). The next key acts in the window in front.
    void keysAfterActivatingHeldMain_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("early");  // typed 8 ms after the activation, if any
        QTest::addColumn<QString>("next");   // acts in the window in front
        QTest::newRow("recorder, recording: no key, then STOP") << int(WindowKind::Recorder) << "" << "alt+t";
        QTest::newRow("engine active test: no key, then EXIT") << int(WindowKind::Active) << "" << "alt+x";
        QTest::newRow("recorder, recording: Ctrl+D, then STOP") << int(WindowKind::Recorder) << "ctrl+d" << "alt+t";
        QTest::newRow("engine active test: F1, then EXIT") << int(WindowKind::Active) << "F1" << "alt+x";
    }
    void keysAfterActivatingHeldMain() {
        QFETCH(int, kind);
        QFETCH(QString, early);
        QFETCH(QString, next);
        const auto k = WindowKind(kind);
        Program p;
        QWidget* main = p.main();
        QPointer<QWidget> front;
        QPointer<RecorderWindow> recorder;
        QVERIFY(p.connectEngine());
        front = p.open(k);
        recorder = qobject_cast<RecorderWindow*>(front.data());
        if (recorder) {
            p.rig.prompter.fileAnswers << p.rig.box.dir.filePath(QStringLiteral("activated.log"));
            recorder->recordSequenceButton()->click();
            QTRY_VERIFY_WITH_TIMEOUT(recorder->stopButton()->isEnabled(), twtest::kPatientMs);
        }
        QVERIFY(front);
        QVERIFY(InFront(front, main));
        QVERIFY(IsInputHeld(main));
        const bool linkUp = p.rig.st().LinkUp;
        QList<int> opened;
        for (int w = 0; w < kWindowKindCount; ++w)
            if (p.rig.main->windows().isOpen(WindowKind(w))) opened << w;

        bool activated = false;  // the main window was the active one, for Qt too
        const auto watch = QObject::connect(qApp, &QGuiApplication::focusWindowChanged, main, [&](QWindow* w) {
            activated = activated || (w && w == main->windowHandle());
        });
        const auto unwatch = qScopeGuard([watch] { QObject::disconnect(watch); });
        QVERIFY(desk::Activate(main, early, QStringLiteral("0.008")));
        QTRY_VERIFY_WITH_TIMEOUT(activated, twtest::kPatientMs);
        if (early.isEmpty()) {
            QVERIFY(InFront(front, main));
        } else {
            // the keyboard is back in the window in front (metacity's record
            // of the active window may lag behind after a key this early)
            QTRY_VERIFY_WITH_TIMEOUT(front && QApplication::activeWindow() == front && QtFocusInside(front) &&
                                         desk::IsAbove(front, main),
                                     twtest::kPatientMs);
        }
        QVERIFY(!QApplication::activeModalWidget());
        for (int w = 0; w < kWindowKindCount; ++w)
            QCOMPARE(p.rig.main->windows().isOpen(WindowKind(w)), opened.contains(w));
        QCOMPARE(p.rig.st().LinkUp, linkUp);
        QVERIFY(IsInputHeld(main));

        QVERIFY(desk::Key(next));
        if (recorder) {
            QTRY_VERIFY_WITH_TIMEOUT(!recorder->stopButton()->isEnabled(), twtest::kPatientMs);
            recorder->close();
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(!front || !front->isVisible(), twtest::kPatientMs);
        }
        QTRY_VERIFY(TakesInput(main));
    }

    // The windows with a minimise box of their own (the active tests, the
    // playback controller) can be minimised while the main window stays on
    // view; a click on the held main window brings them back in front.
    void ownedWindowsMinimise_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("engine active test") << int(WindowKind::Active);
        QTest::newRow("a/c active test") << int(WindowKind::ActiveAC);
        QTest::newRow("playback controller") << int(WindowKind::LogPlayer);
    }
    void ownedWindowsMinimise() {
        QFETCH(int, kind);
        const auto k = WindowKind(kind);
        std::unique_ptr<Program> p;
        std::unique_ptr<AcProgram> ac;
        QWidget* main = nullptr;
        QPointer<QWidget> w;
        if (k == WindowKind::ActiveAC) {
            ac = std::make_unique<AcProgram>();
            QVERIFY(ac->connect());
            main = ac->rig.main.get();
            w = ac->rig.main->windows().open(k, ac->screen, &ac->menu->session());
        } else {
            p = std::make_unique<Program>();
            if (k == WindowKind::Active) QVERIFY(p->connectEngine());
            main = p->main();
            w = p->open(k);
        }
        QVERIFY(w);
        QVERIFY(InFront(w, main));
        QVERIFY(desk::AtomsOf(w, "_NET_WM_ALLOWED_ACTIONS").contains(QLatin1String("_NET_WM_ACTION_MINIMIZE")));

        desk::MinimiseSeen minimised(w);
        QVERIFY(desk::Minimise(w));
        const bool seen = QTest::qWaitFor([&] { return minimised.seen; }, twtest::kPatientMs);
        QVERIFY2(seen, qPrintable(QStringLiteral("not minimised: the manager's state %1, %2; active %3, the window %4")
                                      .arg(int(desk::StateOf(w)))
                                      .arg(desk::AtomsOf(w, "_NET_WM_STATE").join(QLatin1Char(',')),
                                           desk::Hex(desk::ActiveWindow()), desk::Hex(desk::Xid(w)))));
        QTRY_VERIFY_WITH_TIMEOUT(desk::StateOf(w) == desk::WmState::Iconic, twtest::kPatientMs);
        QCOMPARE(desk::StateOf(main), desk::WmState::Normal);  // the data screen can be watched
        QVERIFY(w->isVisible());
        QVERIFY(IsInputHeld(main));

        QVERIFY(desk::ClickAt(MainPointBeside(main, w), main));
        QTRY_VERIFY_WITH_TIMEOUT(desk::StateOf(w) == desk::WmState::Normal, twtest::kPatientMs);
        QVERIFY(InFront(w, main));
        // E&XIT ends an active test; Esc closes the playback controller
        QVERIFY(desk::Key(k == WindowKind::LogPlayer ? QStringLiteral("Escape") : QStringLiteral("alt+x")));
        QTRY_VERIFY_WITH_TIMEOUT(!w || !w->isVisible(), twtest::kPatientMs);
    }
};

QTEST_MAIN(TestDesktopStacking)
#include "tst_desktop_stacking.moc"
