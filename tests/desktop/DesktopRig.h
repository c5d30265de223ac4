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
#include <QElapsedTimer>
#include <QEvent>
#include <QProcess>
#include <QRect>
#include <QApplication>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <utility>

#include "TestSupport.h"

namespace twtest::desk {

// The window manager the suite runs under ("openbox", "twm", "xfwm4", "metacity").
inline QString Wm() { return qEnvironmentVariable("TW_DESKTOP_WM"); }
// Whether it keeps the EWMH lists (active window, stacking, allowed actions).
inline bool WmIsEwmh() { return Wm() != QLatin1String("twm"); }

// Runs an X client and returns what it printed; the event loop runs while it works.
inline QString Run(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(program, args);
    bool done = p.waitForStarted(kPatientMs);
    QElapsedTimer t;
    t.start();
    while (done && p.state() != QProcess::NotRunning && t.elapsed() < kPatientMs) QTest::qWait(5);
    done = done && p.state() == QProcess::NotRunning && p.exitStatus() == QProcess::NormalExit &&
           p.exitCode() == 0;
    if (ok) *ok = done;
    if (!done)
        qWarning("%s %s: %s", qPrintable(program), qPrintable(args.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

inline QString Hex(quint32 id) { return QStringLiteral("0x%1").arg(id, 0, 16); }
inline quint32 Xid(const QWidget* w) { return w ? quint32(w->window()->winId()) : 0; }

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
inline WmState StateOf(const QWidget* w) {
    const QString out = Run(QStringLiteral("xprop"), {QStringLiteral("-id"), Hex(Xid(w)), QStringLiteral("WM_STATE")});
    if (out.contains(QLatin1String("Iconic"))) return WmState::Iconic;
    if (out.contains(QLatin1String("Normal"))) return WmState::Normal;
    return WmState::Withdrawn;
}

// Whether the window manager has taken the window on: it has read its
// hints and set its state. A window destroyed before then leaves twm
// without its hints, and twm asks the user to place it by hand, holding the
// X server until a click: a test closes a window only once it is managed.
inline bool Managed(const QWidget* w) { return w && StateOf(w) != WmState::Withdrawn; }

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

// Real input, as from the keyboard and the mouse.
inline bool Key(const QString& keys) {
    bool ok = false;
    Run(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("30"), keys}, &ok);
    return ok;
}
inline bool Type(const QString& text) {
    bool ok = false;
    Run(QStringLiteral("xdotool"), {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text}, &ok);
    return ok;
}
inline bool ClickAt(const QPoint& global) {
    bool ok = false;
    Run(QStringLiteral("xdotool"),
        {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(global.x()), QString::number(global.y()),
         QStringLiteral("click"), QStringLiteral("1")},
        &ok);
    return ok;
}
// A drag with the first button held, as a user drags a title bar: pressed at
// `from`, moved in steps (past any drag threshold) to `to`, released there.
inline bool Drag(const QPoint& from, const QPoint& to) {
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
    return ClickAt(w->mapToGlobal(at));
}
// The window manager is asked to iconify the window (ICCCM WM_CHANGE_STATE),
// as its minimise button or a taskbar would.
inline bool Minimise(const QWidget* w) {
    bool ok = false;
    Run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), Hex(Xid(w))}, &ok);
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
