// Where the program's windows lie under a real window manager: those that
// maximise and decorate windows by themselves (openbox, xfwm4, metacity,
// icewm), and one that does
// neither and, with its default settings, asks the user to place every new
// window that states no position of its own (twm). Every window is mapped at
// once where it belongs; the full-screen displays cover the whole screen;
// skin mode shows no frame at all; the main window's caption stays on the
// screen, a minimised main window comes back, with the window it owns, and
// the main window is maximised again once skin mode ends.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "DesktopRig.h"
#include "MainWindowRig.h"
#include "ModuleMenuRig.h"
#include "common/ui/WindowRegistry.h"
#include "link/ui/ModuleMenu.h"
#include "diag/ui/DiagWindows.h"
#include "displays/ui/DisplayWindows.h"
#include "logs/ui/CsvWindows.h"
#include "memtools/ui/FileCompareDialog.h"
#include "memtools/ui/ScanWindows.h"
#include "params/ui/EngineScreen.h"
#include "settings/ui/SettingsDialog.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
using namespace twtest;
using namespace twtest::desk;

namespace {

QString Text(const QRect& r) {
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Waits until `f` holds, for at most kPatientMs of real time (each look at
// the window manager's view runs X clients, which take their time).
template <class F>
bool WaitFor(F f) {
    return QTest::qWaitFor(f, kPatientMs);
}

// Mapped on the screen (by the window manager, for a window it manages).
bool Viewable(const QWidget* w) {
    return w && Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Hex(Xid(w))}).contains(QLatin1String("IsViewable"));
}
// On view: the window manager has mapped the window (it is not waiting for
// the user to place it, nor iconified).
bool OnView(const QWidget* w) { return w && StateOf(w) == WmState::Normal && Viewable(w); }

// The window manager's frame lies inside the screen with a title bar above
// the client area; a maximised window's border may lie beyond the screen's
// edges (icewm), its title bar not.
QString CaptionOffScreen(const QWidget* w) {
    const QRect frame = FrameOf(w), client = ClientOf(w);
    const int border = std::max(0, client.left() - frame.left());
    if (!ScreenRect().marginsAdded(QMargins(border, border, border, border)).contains(frame) ||
        !ScreenRect().contains(client))
        return QStringLiteral("frame %1 outside the screen").arg(Text(frame));
    if (client.top() - std::max(frame.top(), 0) < 10)
        return QStringLiteral("no title bar above the client %1").arg(Text(client));
    return {};
}

// What a full-screen display covers: the whole screen, or the screen less
// the panel of a window manager that keeps one in view (icewm's taskbar).
bool CoversScreen(const QRect& client, const QWidget* w) {
    return client == ScreenRect() || (w && w->screen() && client == w->screen()->availableGeometry());
}

// The frame as the user sees it: the client area grown by the frame's
// extents that the window manager states (its frame window may hold borders
// that show nothing), or else the frame window with its X border.
QRect SeenFrame(const QWidget* w) {
    const QStringList extents = AtomsOf(w, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
    if (extents.size() == 4)
        return ClientOf(w).marginsAdded(QMargins(extents[0].toInt(), extents[2].toInt(), extents[1].toInt(),
                                                 extents[3].toInt()));
    const QString out = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Hex(FrameWindowOf(Xid(w)))});
    static const QRegularExpression re(QStringLiteral("Border width:\\s+(\\d+)"));
    const auto m = re.match(out);
    const int border = m.hasMatch() ? m.captured(1).toInt() : 0;
    return FrameOf(w).marginsAdded(QMargins(border, border, border, border));
}

// Both maximised states in the window manager's view of the window.
bool WmShowsMaximised(const QWidget* w) {
    const QStringList state = AtomsOf(w, "_NET_WM_STATE");
    return state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_VERT")) &&
           state.contains(QLatin1String("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// Where a user grabs the window's title bar: the middle of the strip above
// the client area (on the screen).
QPoint TitleBarOf(const QWidget* w) {
    const QRect frame = FrameOf(w), client = ClientOf(w);
    const int top = std::max(frame.top(), 0);
    return {client.center().x(), top + (client.top() - top) / 2};
}

// The program connected to the simulated engine, its engine screen open.
struct EngineOpen {
    MenuRig rig;
    QPointer<ModuleMenu> menu;
    QPointer<EngineScreen> screen;

    bool open() {
        RegisterDisplayWindows(rig.main->windows());
        RegisterDiagWindows(rig.main->windows());
        RegisterCsvWindows(rig.main->windows());
        if (!rig.startSim()) return false;
        menu = rig.connect();
        if (!menu) return false;
        menu->cmdEngine->click();
        screen = MenuRig::dataScreenOf<EngineScreen>(menu);
        return screen != nullptr;
    }
};

// The frame as the user sees it stands in the middle of the screen's
// available area: within a pixel on each axis (twice the offset, so an odd
// difference of sizes counts as centred); twm's frame has an X border of its
// own that the window is not told of.
void VerifyCentred(const QWidget* w) {
    const QRect area = w->screen()->availableGeometry();
    const int slack = Wm() == QLatin1String("twm") ? 6 : 2;
    auto centred = [&] {
        const QRect frame = SeenFrame(w);
        return std::abs(frame.left() + frame.right() - area.left() - area.right()) <= slack &&
               std::abs(frame.top() + frame.bottom() - area.top() - area.bottom()) <= slack;
    };
    WaitFor(centred);
    QVERIFY2(centred(), qPrintable(QStringLiteral("frame %1 on %2 (the program's view: %3 in %4)")
                                       .arg(Text(SeenFrame(w)), Text(area), Text(w->geometry()),
                                            Text(w->frameGeometry()))));
}

}  // namespace

class TestDesktopPlacement : public QObject {
    Q_OBJECT
private slots:
    // every window shown stated its position
    void cleanup() { QCOMPARE(TakeUnplaced(), QString()); }
    void initTestCase() { QVERIFY(WaitForWindowManager()); }

    // The main window as the program starts it: on view at once, its frame
    // and caption on the screen.
    void mainWindowCaptionOnScreen() {
        MainWindowRig rig;
        StartMainWindow(*rig.win);
        QVERIFY(WaitFor([&] { return OnView(rig.win.get()); }));
        WaitFor([&] { return CaptionOffScreen(rig.win.get()).isEmpty(); });
        QCOMPARE(CaptionOffScreen(rig.win.get()), QString());
        // it covers the screen, less what the frame takes
        const QRect client = ClientOf(rig.win.get());
        QVERIFY2(client.width() > ScreenRect().width() - 40 && client.height() > ScreenRect().height() - 80,
                 qPrintable(Text(client)));
        // maximised, where the window manager maximises windows
        if (WmIsEwmh())
            QVERIFY2(WmShowsMaximised(rig.win.get()),
                     qPrintable(AtomsOf(rig.win.get(), "_NET_WM_STATE").join(QLatin1Char(','))));
    }

    // The windows centred on the screen: their frame, title bar included,
    // stands in the middle of what the screen offers (less a taskbar), as
    // far above the centre as below it.
    void dialogsCentredOnScreen_data() {
        QTest::addColumn<QString>("window");
        QTest::newRow("SETTINGS") << "frmSetting";
        QTest::newRow("About") << "frmAbout";
        QTest::newRow("FILE COMPARE") << "FileCompare";
        QTest::newRow("ECU FINDER") << "frmECUFinder2";
        QTest::newRow("REGISTER FINDER") << "frmRegFinder2";
        QTest::newRow("SCAN MEMORY") << "frmMemoryScan";
        QTest::newRow("code editor") << "frmAddCode";
        QTest::newRow("LOG CONTROLLER") << "frmLogPlay";
    }
    void dialogsCentredOnScreen() {
        QFETCH(QString, window);
        MainWindowRig rig;
        StartMainWindow(*rig.win);
        QVERIFY(WaitFor([&] { return OnView(rig.win.get()); }));
        QPointer<QWidget> w;
        // modal over the main window as the menu opens it, without a loop
        // of its own for the test to wait in
        auto modal = [&](QDialog* d) {
            d->setAttribute(Qt::WA_DeleteOnClose);
            d->open();
            return d;
        };
        if (window == QLatin1String("frmAbout")) w = rig.win->showAbout();
        else if (window == QLatin1String("frmSetting")) w = modal(new SettingsDialog(rig.state(), rig.prompter, rig.win.get()));
        else if (window == QLatin1String("FileCompare"))
            w = modal(new FileCompareDialog(rig.state(), rig.prompter, rig.win.get()));
        else if (window == QLatin1String("frmECUFinder2"))
            w = modal(new EcuFinderWindow(rig.state(), rig.prompter, rig.win.get()));
        else if (window == QLatin1String("frmRegFinder2"))
            w = modal(new RegisterFinderWindow(rig.state(), rig.prompter, rig.win.get()));
        else if (window == QLatin1String("frmMemoryScan"))
            w = modal(new MemoryScanWindow(rig.state(), rig.prompter, rig.win.get()));
        else if (window == QLatin1String("frmAddCode"))
            w = rig.win->windows().open(WindowKind::AddCode);
        else {
            // View > Engine Log, with the main menus on
            if (QPointer<QWidget> cs = rig.win->windows().find(WindowKind::ConnectionScreen)) {
                cs->close();
                QTRY_VERIFY(!cs || !cs->isVisible());
            }
            rig.win->action(QStringLiteral("mnuViewLog"))->trigger();
            w = rig.win->windows().find(WindowKind::LogPlayer);
        }
        QVERIFY(w);
        QCOMPARE(w->objectName(), window);
        QVERIFY(WaitFor([&] { return OnView(w); }));
        VerifyCentred(w);
        if (QTest::currentTestFailed()) return;
        w->close();
        QTRY_VERIFY(!w || !w->isVisible());
    }

    // The code editor's File menu, opened with a click on the menu bar,
    // drops from right under the menu bar wherever the window manager put
    // the window.
    void codeEditorMenuUnderMenuBar() {
        MainWindowRig rig;
        StartMainWindow(*rig.win);
        QVERIFY(WaitFor([&] { return OnView(rig.win.get()); }));
        QPointer<QWidget> editor = rig.win->windows().open(WindowKind::AddCode);
        QVERIFY(editor);
        QVERIFY(WaitFor([&] { return OnView(editor); }));
        VerifyCentred(editor);
        if (QTest::currentTestFailed()) return;
        auto* bar = editor->findChild<QMenuBar*>();
        QVERIFY(bar);
        // where the bar is on the screen, as X has the window
        const QRect client = ClientOf(editor);
        const QRect barOnScreen(client.topLeft() + bar->mapTo(editor, QPoint(0, 0)), bar->size());
        const QRect fileItem = bar->actionGeometry(bar->actions().first());
        QVERIFY(ClickAt(barOnScreen.topLeft() + fileItem.center()));
        QMenu* file = bar->actions().first()->menu();
        QVERIFY(WaitFor([&] { return file->isVisible() && Viewable(file); }));
        auto under = [&] { return std::abs(ClientOf(file).top() - (barOnScreen.bottom() + 1)) <= 2; };
        WaitFor(under);
        QVERIFY2(under(), qPrintable(QStringLiteral("menu %1 under the bar %2")
                                         .arg(Text(ClientOf(file)), Text(barOnScreen))));
        file->close();
        editor->close();
        QTRY_VERIFY(!editor || !editor->isVisible());
    }

    // SELF DIAGNOSTIC in the maximised main window: its content is whole in
    // the client area, with no scroll bar, down to the check box at its
    // foot.
    void selfDiagnosticFitsClientArea() {
        MenuRig rig;
        RegisterDiagWindows(rig.main->windows());
        QVERIFY(rig.startSim());
        QPointer<ModuleMenu> menu = rig.connect();
        QVERIFY(menu);
        ShowMainWindowMaximised(*rig.main);
        QWidget* main = rig.main.get();
        if (WmIsEwmh()) QVERIFY(WaitFor([&] { return WmShowsMaximised(main); }));
        menu->cmdCodes->click();
        QPointer<QWidget> screen = rig.main->windows().find(WindowKind::Codes);
        QVERIFY(screen);
        QVERIFY(WaitFor([&] { return OnView(main) && CaptionOffScreen(main).isEmpty(); }));
        auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("clientScroll"));
        auto* check = screen->findChild<QCheckBox*>(QStringLiteral("Check1"));
        QVERIFY(scroll && check);
        auto whole = [&] {
            const QRect box(check->mapTo(scroll->viewport(), QPoint(0, 0)), check->size());
            return !scroll->verticalScrollBar()->isVisible() && !scroll->horizontalScrollBar()->isVisible() &&
                   scroll->viewport()->rect().contains(box);
        };
        WaitFor(whole);
        QVERIFY2(whole(), qPrintable(QStringLiteral("content %1 in %2 (client %3)")
                                         .arg(Text(scroll->widget()->geometry()), Text(scroll->viewport()->rect()),
                                              Text(ClientOf(main)))));
    }

    // The same for the windows of the engine screen centred on the screen.
    void engineWindowsCentredOnScreen_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::newRow("POWER BALANCE") << "cmdBalanceTest" << int(WindowKind::BalanceTest);
        QTest::newRow("SPEED TRIAL") << "cmdSpeedTrial" << int(WindowKind::SpeedTrial);
        QTest::newRow("ACTIVE TEST") << "cmdActive" << int(WindowKind::Active);
    }
    void engineWindowsCentredOnScreen() {
        QFETCH(QString, button);
        QFETCH(int, kind);
        EngineOpen c;
        QVERIFY(c.open());
        QPushButton* launch = c.screen->launchButton(button);
        QVERIFY(launch);
        launch->click();
        QPointer<QWidget> w = c.rig.main->windows().find(WindowKind(kind));
        QVERIFY(w);
        QVERIFY(WaitFor([&] { return OnView(w); }));
        VerifyCentred(w);
        if (QTest::currentTestFailed()) return;
        w->close();
        QTRY_VERIFY(!w || !w->isVisible());
    }
    // Minimised by the window manager, the main window comes back maximised
    // at once, and the window it owns with it.
    void minimisedMainWindowComesBack() {
        MainWindowRig rig;
        StartMainWindow(*rig.win);
        QWidget* main = rig.win.get();
        QVERIFY(WaitFor([&] { return OnView(main); }));
        QPointer<QWidget> about = rig.win->showAbout();
        QVERIFY(about);
        QVERIFY(WaitFor([&] { return OnView(about); }));

        MinimiseSeen minimised(main);
        QVERIFY(Minimise(main));
        QTRY_VERIFY(minimised.seen);
        QVERIFY2(WaitFor([&] { return OnView(main); }), "the main window stays minimised");
        QVERIFY2(WaitFor([&] { return about && OnView(about); }), "the window it owns stays minimised");
        QTRY_COMPARE(main->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized), Qt::WindowMaximized);
        WaitFor([&] { return CaptionOffScreen(main).isEmpty(); });
        QCOMPARE(CaptionOffScreen(main), QString());
    }

    // The full-screen displays: on view at once (no outline for the user to
    // place) over the whole screen, whether or not the window manager
    // maximises them.
    void fullScreenDisplays_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("kind");
        QTest::newRow("GAUGES 1") << "cmdMultGuage" << int(WindowKind::MultGuage);
        QTest::newRow("GAUGES 2") << "cmdMultGuage2" << int(WindowKind::MultGuage2);
        QTest::newRow("DIGITAL DISPLAY") << "cmdDigitalGauge" << int(WindowKind::DigitalGauge);
    }
    void fullScreenDisplays() {
        QFETCH(QString, button);
        QFETCH(int, kind);
        EngineOpen c;
        QVERIFY(c.open());
        c.screen->launchButton(button)->click();
        QPointer<QWidget> w = c.rig.main->windows().find(WindowKind(kind));
        QVERIFY(w);
        QVERIFY2(WaitFor([&] { return OnView(w); }), "not mapped: waits to be placed by hand");
        WaitFor([&] { return CoversScreen(ClientOf(w), w); });
        QVERIFY2(CoversScreen(ClientOf(w), w), qPrintable(Text(ClientOf(w))));
        // nothing of a frame on view: a title bar, if any, above the screen
        const QRect frame = FrameOf(w);
        QVERIFY2(frame.left() <= 0 && frame.top() <= 0, qPrintable(Text(frame)));
    }

    // Skin mode: the scanner window shows no frame and no title bar at all,
    // and takes the keyboard; once it ends, the main window's content fills
    // the window again.
    void skinModeHasNoFrame() {
        EngineOpen c;
        QVERIFY(c.open());
        c.screen->launchButton(QStringLiteral("cmdSkins"))->click();
        QPointer<QWidget> w = c.rig.main->windows().find(WindowKind::SkinMode);
        QVERIFY(w);
        QVERIFY(WaitFor([&] { return Viewable(w); }));
        WaitFor([&] { return FrameOf(w) == ClientOf(w); });
        QCOMPARE(FrameOf(w), ClientOf(w));
        QVERIFY(ScreenRect().contains(ClientOf(w)));
        QTest::qWait(300);  // the window manager has had its say
        QCOMPARE(FrameOf(w), ClientOf(w));
        // it has the keyboard: Esc from the keyboard leaves skin mode
        QVERIFY(Key(QStringLiteral("Escape")));
        QTRY_VERIFY(!w);
        QWidget* main = c.rig.main.get();
        QVERIFY(WaitFor([&] { return OnView(main); }));
        // the main window's content is laid out over the whole window again
        WaitFor([&] { return ClientOf(main).size() == main->size(); });
        QCOMPARE(main->size(), ClientOf(main).size());
    }

    // Skin mode hides the main window and shows it again: it comes back as
    // the program showed it, maximised in the window manager's view (a
    // window manager may drop the states of a window it withdraws), where it
    // was, and a move of it, by its title bar or by the keyboard, leaves it
    // there.
    void mainWindowMaximisedAfterSkinMode_data() {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("title bar dragged") << false;
        QTest::newRow("moved by the keyboard") << true;
    }
    void mainWindowMaximisedAfterSkinMode() {
        QFETCH(bool, byKeyboard);
        // the window managers' own key for a move: Alt+F7, then the arrows
        // and Enter (openbox and twm have none by default)
        const bool keyboardMove = Wm() == QLatin1String("xfwm4") || Wm() == QLatin1String("metacity") ||
                                  Wm() == QLatin1String("icewm");
        if (byKeyboard && !keyboardMove) QSKIP("no keyboard move under this window manager");
        // icewm moves a maximised window by the keyboard a few pixels and
        // still reports it maximised: nothing tells the program to ask again
        if (byKeyboard && Wm() == QLatin1String("icewm"))
            QSKIP("icewm keeps a window it moved by the keyboard maximised in its own view");
        EngineOpen c;
        QVERIFY(c.open());
        QWidget* main = c.rig.main.get();
        ShowMainWindowMaximised(*c.rig.main);
        if (WmIsEwmh()) QVERIFY(WaitFor([&] { return WmShowsMaximised(main); }));
        QVERIFY(WaitFor([&] { return OnView(main) && CaptionOffScreen(main).isEmpty(); }));
        const QRect frame = FrameOf(main);

        c.screen->launchButton(QStringLiteral("cmdSkins"))->click();
        QPointer<QWidget> w = c.rig.main->windows().find(WindowKind::SkinMode);
        QVERIFY(w);
        // the window manager has let go of the hidden main window
        QVERIFY(WaitFor([&] { return Viewable(w) && StateOf(main) == WmState::Withdrawn; }));
        QVERIFY(Key(QStringLiteral("Escape")));
        QTRY_VERIFY(!w);
        QVERIFY(WaitFor([&] { return OnView(main); }));
        if (WmIsEwmh()) {
            WaitFor([&] { return WmShowsMaximised(main); });
            QVERIFY2(WmShowsMaximised(main), qPrintable(AtomsOf(main, "_NET_WM_STATE").join(QLatin1Char(','))));
        }
        WaitFor([&] { return FrameOf(main) == frame; });
        QCOMPARE(FrameOf(main), frame);

        // a window manager that maximises it keeps it in place (or lets it
        // go, and the program maximises it again)
        if (!WmIsEwmh()) return;
        if (byKeyboard) {
            QVERIFY(WaitFor([&] { return ActiveWindow() == Xid(main); }));
            QVERIFY(Key(QStringLiteral("alt+F7")));
            for (const char* key : {"Right", "Right", "Right", "Down", "Down", "Down", "Return"})
                QVERIFY(Key(QString::fromLatin1(key)));
        } else {
            const QPoint grab = TitleBarOf(main);
            QVERIFY(Drag(main, grab, grab + QPoint(150, 120)));
        }
        // the window manager has had its say
        (void)QTest::qWaitFor([&] { return FrameOf(main) != frame; }, 500);
        WaitFor([&] { return FrameOf(main) == frame && WmShowsMaximised(main); });
        QVERIFY2(WmShowsMaximised(main), qPrintable(AtomsOf(main, "_NET_WM_STATE").join(QLatin1Char(','))));
        QCOMPARE(FrameOf(main), frame);
        QCOMPARE(CaptionOffScreen(main), QString());
    }
};

QTEST_MAIN(TestDesktopPlacement)
#include "tst_desktop_placement.moc"
