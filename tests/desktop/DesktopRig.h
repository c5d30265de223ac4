#pragma once
// What a user sees on a real desktop: the window manager's view of the
// program's windows (which one is active, their stacking, whether one is
// iconified, where its frame lies, what the frame lets the user do) and real
// X input (keys and clicks through XTest, as xdotool sends them). The suite
// runs under tests/desktop/desktop-run.sh, which starts Xvfb at 1024 x 768
// and the window manager named in TW_DESKTOP_WM.
//
// Every query runs a small X client (xprop, xwininfo, xdotool) while the
// test's event loop goes on, so the program answers the window manager
// meanwhile (focus hand-over, configure requests) as it would on a desktop.
//
// A failed check prints the X state at that moment and the input that led
// to it (DesktopState.h): each window a step names by its X id (Xid,
// ReadyForRequest) and all input sent through the helpers below is noted.
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QRect>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "DesktopState.h"
#include "TestSupport.h"

namespace twtest::desk {

// The window manager the suite runs under ("openbox", "twm", "xfwm4", "metacity").
inline QString Wm() { return qEnvironmentVariable("TW_DESKTOP_WM"); }
// Whether it keeps the EWMH lists (active window, stacking, allowed actions).
inline bool WmIsEwmh() { return Wm() != QLatin1String("twm"); }

// How long a wait may last now: `askedMs`, cut to what the current test
// function has left of its limit (FunctionLimitMs), less kFunctionReserveMs
// (a tenth of a limit set shorter than 300 s).
//
// The arithmetic. A failed wait costs its patience, kPatientMs (60 s), and
// the row ends at once (QTRY_ below: QtTest's own QTRY_ waits twice as long
// again, 180 s in all, before it reports, and two of those overran the
// 300 s a function has). A function whose rows fail one after another
// keeps waiting full patience until it has run its limit less the reserve
// (300 - 30 = 270 s: four failed 60 s waits and the rows' own work); from
// then on its waits end at once, each remaining row fails with its dump
// and the function ends inside the limit, so QtTest goes on to the next
// function instead of aborting the binary. The binary's 600 s (ctest in
// .ci/run) holds a desktop binary's own run (the longest, tst_desktop_keys,
// takes 125 to 145 s with the suite at -j4) and one such function's 300 s.
// On a machine loaded as 8 copies beside LOAD=16 the same binary takes
// about 450 s: there the 600 s holds about two failed waits, and a binary
// that overruns is ended by ctest after the failed rows have printed
// their dumps.
inline int Patience(int askedMs) {
    const int limit = FunctionLimitMs();
    const qint64 left = limit - qMin(kFunctionReserveMs, limit / 10) - Journal::Get().functionElapsed();
    return int(qBound(qint64(0), left, qint64(askedMs)));
}

// Waits for `condition`, as QtTest's QTRY_ does but with Patience(askedMs)
// and no second wait past it: the dump shows the state at the time-out.
template <typename Condition>
inline bool TryWait(Condition condition, int askedMs, const char* what) {
    if (condition()) return true;
    const int patience = Patience(askedMs);
    if (QTest::qWaitFor(condition, patience)) return true;
    if (patience < askedMs)
        qWarning("waited %d ms, not %d, for %s: the test function had run %lld ms of its %d ms limit", patience,
                 askedMs, what, static_cast<long long>(Journal::Get().functionElapsed()), FunctionLimitMs());
    return false;
}

// Runs an X client and returns what it printed; the event loop runs while it works.
inline QString Run(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(program, args);
    const int patience = Patience(kPatientMs);
    bool done = p.waitForStarted(qMax(patience, 1));
    QElapsedTimer t;
    t.start();
    while (done && p.state() != QProcess::NotRunning && t.elapsed() < patience) QTest::qWait(5);
    done = done && p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
    if (ok) *ok = done;
    if (!done)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline QString Hex(quint32 id) { return QStringLiteral("0x%1").arg(id, 0, 16); }
// A window's X id; the window is named in the failure dump from then on.
inline quint32 Xid(const QWidget* w) {
    const quint32 id = w ? quint32(w->window()->winId()) : 0;
    Journal::Get().name(id);
    return id;
}

// Window ids printed by xprop after `prop` ("0x1a00004, 0x1c00007").
inline QList<quint32> IdsOf(const QString& xpropOut) {
    QList<quint32> ids;
    const int hash = xpropOut.indexOf(QLatin1Char('#'));
    if (hash < 0) return ids;
    static const QRegularExpression re(QStringLiteral("0x[0-9a-fA-F]+"));
    for (auto it = re.globalMatch(xpropOut.mid(hash)); it.hasNext();)
        ids << it.next().captured().toUInt(nullptr, 16);
    return ids;
}

// The client window that has the keyboard (EWMH: _NET_ACTIVE_WINDOW;
// otherwise the X input focus, which twm's default gives the window under
// the pointer).
inline quint32 ActiveWindow() {
    if (WmIsEwmh()) {
        const auto ids = IdsOf(Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}));
        return ids.isEmpty() ? 0 : ids.first();
    }
    return Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")}).trimmed().toUInt();
}

// The managed client windows from bottom to top (EWMH only).
inline QList<quint32> Stacking() {
    return IdsOf(Run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")}));
}
// Whether `upper` is stacked above `lower` (EWMH only).
inline bool IsAbove(const QWidget* upper, const QWidget* lower) {
    const auto s = Stacking();
    const qsizetype u = s.indexOf(Xid(upper)), l = s.indexOf(Xid(lower));
    return u >= 0 && l >= 0 && u > l;
}

enum class WmState { Withdrawn, Normal, Iconic };
inline WmState StateOfText(const QString& xpropOut) {
    if (xpropOut.contains(QLatin1String("Iconic"))) return WmState::Iconic;
    if (xpropOut.contains(QLatin1String("Normal"))) return WmState::Normal;
    return WmState::Withdrawn;
}
inline WmState StateOf(quint32 id) {
    return StateOfText(Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Hex(id), QStringLiteral("WM_STATE")}));
}
inline WmState StateOf(const QWidget* w) { return StateOf(Xid(w)); }
// The same, asked without running the event loop (from a step that runs
// inside a box's own loop, where no further loop may start).
inline WmState StateNow(quint32 id) {
    QProcess p;
    p.start(QStringLiteral("xprop"), {QStringLiteral("-id"), Hex(id), QStringLiteral("WM_STATE")});
    if (!p.waitForFinished(kPatientMs)) return WmState::Withdrawn;
    return StateOfText(QString::fromLocal8Bit(p.readAllStandardOutput()));
}

// Whether the window manager has taken the window on: it has read its
// hints and set its state. A window destroyed before then leaves twm
// without its hints, and twm asks the user to place it by hand, holding the
// X server until a click: a test closes a window only once it is managed.
inline bool Managed(const QWidget* w) { return w && StateOf(w) != WmState::Withdrawn; }

// The program's native window with this X id, if it has one.
inline QWindow* ProgramWindowOf(quint32 id) {
    if (id == 0) return nullptr;
    for (QWindow* w : QGuiApplication::allWindows())
        if (w->handle() && quint32(w->winId()) == id) return w;
    return nullptr;
}
// Whether a window manager takes the window on at all: a menu, a tip or a
// window that bypasses the manager is the X server's alone.
inline bool ManagerTakesOn(const QWindow* w) {
    if (!w || w->type() == Qt::Popup || w->type() == Qt::ToolTip) return false;
    return !(w->flags() & (Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint));
}

// The one rule for every request the suite makes of the window manager
// (minimise, activate, move, close) and for all real input aimed at a
// window of the program (keys, clicks, drags): first the window manager
// manages that window (it has set the window's WM_STATE). A window manager
// drops a request for a window it has not taken on yet, a key reaches a
// window only once the manager has let it have the focus, and a loaded
// machine stretches the time between a window's mapping and its management
// as far as it likes. Every helper below that sends a request or input goes
// through here, as must any a test sends by other means. A window that is
// not the program's (id 0, the root) or that no manager takes on (a menu, a
// tip) has nothing to wait for. Without `spin` the state is asked without
// running the event loop and not waited for: false while not managed yet
// (a step of a script waits for that as for its other conditions).
inline bool ReadyForRequest(quint32 id, const char* request, bool spin = true) {
    Journal::Get().name(id);
    QWindow* w = ProgramWindowOf(id);
    if (!w || !ManagerTakesOn(w)) return true;
    if (!spin) return StateNow(id) != WmState::Withdrawn;
    if (TryWait([id] { return StateOf(id) != WmState::Withdrawn; }, kPatientMs, "the window manager to take it on"))
        return true;
    qWarning("%s: the window manager never took on %s (\"%s\")", request, qPrintable(Hex(id)),
             qPrintable(w->title()));
    return false;
}
inline bool ReadyForRequest(const QWidget* w, const char* request, bool spin = true) {
    return w && ReadyForRequest(Xid(w), request, spin);
}

// The window that keys typed now go to: the program's window that Qt has
// the keyboard in, else the window that has the X input focus (asked only
// with `spin`: it runs an X client).
inline quint32 KeyTarget(bool spin = true) {
    if (const QWindow* f = QGuiApplication::focusWindow())
        if (f->handle()) return quint32(f->winId());
    if (!spin) return 0;
    return Run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")}).trimmed().toUInt();
}

// An atom list property of a window (_NET_WM_ALLOWED_ACTIONS, _NET_WM_STATE).
inline QStringList AtomsOf(const QWidget* w, const char* property) {
    const QString out = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Hex(Xid(w)), QLatin1String(property)});
    const int eq = out.indexOf(QLatin1Char('='));
    if (eq < 0) return {};
    QStringList atoms = out.mid(eq + 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString& a : atoms) a = a.trimmed();
    return atoms;
}

// The window's parent in the X tree (the window manager's frame once it is managed).
inline quint32 ParentOf(quint32 id) {
    const QString out = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Hex(id), QStringLiteral("-tree")});
    static const QRegularExpression re(QStringLiteral("Parent window id: (0x[0-9a-fA-F]+)"));
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).toUInt(nullptr, 16) : 0;
}
inline quint32 RootWindow() {
    const QString out = Run(QStringLiteral("xwininfo"), {QStringLiteral("-root")});
    static const QRegularExpression re(QStringLiteral("Window id: (0x[0-9a-fA-F]+)"));
    const auto m = re.match(out);
    return m.hasMatch() ? m.captured(1).toUInt(nullptr, 16) : 0;
}

// The window manager's frame around a client window: its ancestor that is a
// child of the root (the client itself when it is not framed).
inline quint32 FrameWindowOf(quint32 id) {
    static const quint32 root = RootWindow();
    for (quint32 w = id; w != 0;) {
        const quint32 parent = ParentOf(w);
        if (parent == 0 || parent == root) return w;
        w = parent;
    }
    return id;
}

// Where a window lies on the screen: with its frame (title bar and border)
// or its client area alone.
inline QRect GeometryOf(quint32 id, bool withFrame) {
    const QString out = Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), Hex(withFrame ? FrameWindowOf(id) : id)});
    auto num = [&out](const char* label) {
        const QRegularExpression re(QLatin1String(label) + QStringLiteral(":\\s+(-?\\d+)"));
        const auto m = re.match(out);
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    return {num("Absolute upper-left X"), num("Absolute upper-left Y"), num("Width"), num("Height")};
}
inline QRect FrameOf(const QWidget* w) { return GeometryOf(Xid(w), true); }
inline QRect ClientOf(const QWidget* w) { return GeometryOf(Xid(w), false); }
inline QRect ScreenRect() { return {0, 0, 1024, 768}; }

// Real input, as from the keyboard and the mouse, and requests of the
// window manager, each through ReadyForRequest. Keys go to `to` when it is
// given (the window the test means them for), else to the window that has
// the keyboard now (KeyTarget).
inline bool Key(const QString& keys, const QWidget* to = nullptr) {
    const quint32 id = to ? Xid(to) : KeyTarget();
    if (!ReadyForRequest(id, "key")) return false;
    NoteSent(QStringLiteral("key %1").arg(keys), id);
    bool ok = false;
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys}, &ok);
    return ok;
}
inline bool Type(const QString& text, const QWidget* to = nullptr) {
    const quint32 id = to ? Xid(to) : KeyTarget();
    if (!ReadyForRequest(id, "type")) return false;
    NoteSent(QStringLiteral("typed \"%1\"").arg(text), id);
    bool ok = false;
    Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}, &ok);
    return ok;
}
// Keys sent without running the event loop (a step of a script may run
// inside the loop of the box the keys close; a test may type while the
// program reads nothing): false, and nothing sent, while the window they go
// to is not managed yet. `keys` as xdotool's arguments ("alt+o", "sleep",
// "0.3", "alt+d"); with `detach` the keys are sent without waiting for
// xdotool.
inline bool KeyWithoutLoop(const QStringList& keys, const QWidget* to = nullptr, bool detach = true) {
    const quint32 id = to ? Xid(to) : KeyTarget(false);
    if (!ReadyForRequest(id, "key", false)) return false;
    NoteSent(QStringLiteral("keys %1").arg(keys.join(QLatin1Char(' '))), id);
    const QStringList args = QStringList{QStringLiteral("key")} + keys;
    if (detach) return QProcess::startDetached(QStringLiteral("xdotool"), args);
    return QProcess::execute(QStringLiteral("xdotool"), args) == 0;
}
// A click at a point of the screen; `on` is the program's window there,
// when the click is meant for one.
inline bool ClickAt(const QPoint& global, const QWidget* on = nullptr) {
    if (on && !ReadyForRequest(on, "click")) return false;
    NoteSent(QStringLiteral("click at (%1, %2)").arg(global.x()).arg(global.y()), on ? Xid(on) : 0);
    bool ok = false;
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()), QString::number(global.y()),
         QStringLiteral("click"), QStringLiteral("1")},
        &ok);
    return ok;
}
// The pointer moved to a point of the screen, over `on` when given.
inline bool PointerTo(const QPoint& global, const QWidget* on = nullptr) {
    if (on && !ReadyForRequest(on, "pointer move")) return false;
    // a move to where the pointer is already would wait for a motion that never comes
    if (QCursor::pos() == global) return true;
    NoteSent(QStringLiteral("pointer to (%1, %2)").arg(global.x()).arg(global.y()), on ? Xid(on) : 0);
    bool ok = false;
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()), QString::number(global.y())},
        &ok);
    return ok;
}
// A drag with the first button held, as a user drags the title bar of `w`:
// pressed at `from`, moved in steps (past any drag threshold) to `to`,
// released there.
inline bool Drag(const QWidget* w, const QPoint& from, const QPoint& to) {
    if (!ReadyForRequest(w, "drag")) return false;
    NoteSent(QStringLiteral("drag from (%1, %2) to (%3, %4)").arg(from.x()).arg(from.y()).arg(to.x()).arg(to.y()), Xid(w));
    auto pos = [](const QPoint& p) { return QStringList{QString::number(p.x()), QString::number(p.y())}; };
    const QPoint step = (to - from) / 4;
    QStringList args{QStringLiteral("mousemove"), QStringLiteral("--sync")};
    args << pos(from) << QStringLiteral("mousedown") << QStringLiteral("1");
    for (int i = 1; i <= 3; ++i)
        args << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove") << QStringLiteral("--sync")
             << pos(from + step * i);
    args << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mousemove") << QStringLiteral("--sync")
         << pos(to) << QStringLiteral("sleep") << QStringLiteral("0.05") << QStringLiteral("mouseup") << QStringLiteral("1");
    bool ok = false;
    Run(QStringLiteral("xdotool"), args, &ok);
    return ok;
}
// A click on a widget (its middle unless `at` is given, in its own coordinates).
inline bool Click(const QWidget* w, QPoint at = QPoint(-1, -1)) {
    if (!w) return false;
    if (at.x() < 0) at = w->rect().center();
    return ClickAt(w->mapToGlobal(at), w->window());
}
// The window manager is asked to iconify the window (ICCCM WM_CHANGE_STATE),
// as its minimise button or a taskbar would.
inline bool Minimise(const QWidget* w) {
    if (!ReadyForRequest(w, "minimise")) return false;
    NoteSent(QStringLiteral("minimise request"), Xid(w));
    bool ok = false;
    Run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), Hex(Xid(w))}, &ok);
    return ok;
}
// The window manager is asked to activate the window (_NET_ACTIVE_WINDOW),
// as a pager or a task list does; `thenKeys`, if any, typed `after` seconds
// later by the same xdotool.
inline bool Activate(const QWidget* w, const QString& thenKeys = {}, const QString& after = QStringLiteral("0")) {
    if (!ReadyForRequest(w, "activate")) return false;
    NoteSent(QStringLiteral("activation request%1").arg(thenKeys.isEmpty() ? QString() : QStringLiteral(", then after %1 s key %2").arg(after, thenKeys)), Xid(w));
    QStringList args{QStringLiteral("windowactivate"), Hex(Xid(w))};
    if (!thenKeys.isEmpty()) args << QStringLiteral("sleep") << after << QStringLiteral("key") << thenKeys;
    bool ok = false;
    Run(QStringLiteral("xdotool"), args, &ok);
    return ok;
}
// Remembers whether the window was ever minimised (as Qt heard it from the
// window manager).
struct MinimiseSeen : QObject {
    bool seen = false;
    explicit MinimiseSeen(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange && static_cast<QWidget*>(o)->windowState() & Qt::WindowMinimized)
            seen = true;
        return false;
    }
};

// Every window the program shows that a window manager places (not a
// dialog or tool window, which goes over its owner, nor a menu or tip)
// states its position: twm, with its default settings, asks the user to
// place any other by hand and holds the X server until a click, so the
// program would stop. Those shown without one are named here. Looked at as
// the native window is shown (after the widget's own show handling, before
// it is mapped): the position it is mapped with.
struct UnplacedWindows : QObject {
    QStringList names;
    UnplacedWindows() : QObject(qApp) { qApp->installEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Show || !o->isWindowType()) return false;
        auto* window = static_cast<QWindow*>(o);
        const Qt::WindowType type = window->type();
        if (type != Qt::Window && type != Qt::Widget) return false;  // transient, or no window manager's
        if (window->flags() & (Qt::BypassWindowManagerHint | Qt::X11BypassWindowManagerHint)) return false;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window && !w->testAttribute(Qt::WA_Moved))
                names << QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), w->windowTitle());
        return false;
    }
};
inline UnplacedWindows& Unplaced() {
    static UnplacedWindows* watch = new UnplacedWindows;
    return *watch;
}
// The windows shown without a position since the last call, one a line.
inline QString TakeUnplaced() { return std::exchange(Unplaced().names, {}).join(QLatin1Char('\n')); }

// Waits until the window manager frames a window: a probe window shown with
// a position of its own is reparented into a frame. A probe mapped while the
// window manager was still starting may stay unmanaged, so it is mapped again
// each second. Call once per test program, before its first window.
inline bool WaitForWindowManager() {
    Journal::Get().start();
    // the dump's X connection and the server time's, opened now, before any
    // client can hold the server
    OpenXLink();
    quint32 xTime = 0;
    (void)tw::WmServerTime(&xTime);
    Unplaced();
    const quint32 root = RootWindow();
    QWidget probe;
    probe.setWindowTitle(QStringLiteral("probe"));
    probe.setGeometry(100, 100, 120, 80);
    QElapsedTimer t;
    t.start();
    bool framed = false;
    while (!framed && t.elapsed() < kPatientMs) {
        probe.show();
        QElapsedTimer round;
        round.start();
        while (!framed && round.elapsed() < 1000) {
            const quint32 parent = ParentOf(Xid(&probe));
            framed = parent != 0 && parent != root;
            if (!framed) QTest::qWait(50);
        }
        probe.hide();
        QTest::qWait(50);
    }
    return framed;
}

}  // namespace twtest::desk

// QtTest's waits, with Patience (above) and no second wait past it.
#undef QTRY_VERIFY_WITH_TIMEOUT
#define QTRY_VERIFY_WITH_TIMEOUT(expr, timeout)                                                                 \
    do {                                                                                                        \
        (void)twtest::desk::TryWait([&]() -> bool { return static_cast<bool>(expr); }, (timeout), #expr);       \
        QVERIFY(expr);                                                                                          \
    } while (false)
#undef QTRY_VERIFY2_WITH_TIMEOUT
#define QTRY_VERIFY2_WITH_TIMEOUT(expr, messageExpression, timeout)                                             \
    do {                                                                                                        \
        (void)twtest::desk::TryWait([&]() -> bool { return static_cast<bool>(expr); }, (timeout), #expr);       \
        QVERIFY2(expr, messageExpression);                                                                      \
    } while (false)
#undef QTRY_COMPARE_WITH_TIMEOUT
#define QTRY_COMPARE_WITH_TIMEOUT(expr, expected, timeout)                                                      \
    do {                                                                                                        \
        (void)twtest::desk::TryWait([&]() -> bool { return (expr) == (expected); }, (timeout), #expr " == " #expected); \
        QCOMPARE(expr, expected);                                                                               \
    } while (false)

// A failed check prints the desktop's state at once (DesktopState.h), while
// the windows it was about are still there: QtTest's checks, redefined here
// for every desktop test (a QTRY_ time-out ends in one of them too).
#undef QVERIFY
#define QVERIFY(statement)                                                                     \
    do {                                                                                       \
        if (!QTest::qVerify(static_cast<bool>(statement), #statement, "", __FILE__, __LINE__)) { \
            twtest::desk::DumpIfFailed(#statement);                                            \
            return;                                                                            \
        }                                                                                      \
    } while (false)
#undef QVERIFY2
#define QVERIFY2(statement, description)                                                                 \
    do {                                                                                                 \
        const bool tw_rig_ok = static_cast<bool>(statement);                                             \
        if (!QTest::qVerify(tw_rig_ok, #statement, static_cast<const char*>(tw_rig_ok ? "" : (description)), \
                            __FILE__, __LINE__)) {                                                       \
            twtest::desk::DumpIfFailed(#statement);                                                      \
            return;                                                                                      \
        }                                                                                                \
    } while (false)
#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                        \
    do {                                                                                  \
        if (!QTest::qCompare(actual, expected, #actual, #expected, __FILE__, __LINE__)) { \
            twtest::desk::DumpIfFailed(#actual " == " #expected);                         \
            return;                                                                       \
        }                                                                                 \
    } while (false)
#undef QFAIL
#define QFAIL(message)                                                           \
    do {                                                                         \
        QTest::qFail(static_cast<const char*>(message), __FILE__, __LINE__);     \
        twtest::desk::DumpIfFailed("QFAIL");                                     \
        return;                                                                  \
    } while (false)
