// Another program on the same desktop (xmessage, a separate process, its
// window over the program's main window) takes the keyboard while one of
// the program's closes is still running, the way its users give it the
// keyboard under each window manager: under twm by moving the pointer onto
// it (twm's focus follows the pointer), under a manager with a task list
// by activating it there (the main window fills the screen, so no part of
// the other window is left to click once the main window is in front). The
// close then ends: the data screen's unload (the module menu comes back a
// second after Esc), VIEW LOG's player (its data screen unloads after it),
// the code editor's File > Exit. The keyboard stays with the other program
// and the program does not come up over its window. With no other program
// there, the keyboard comes back to the program.
//
// The other program takes the keyboard from inside the program's close,
// just before the close ends (as the unload's timer fires, as the editor's
// window hides): the program reads nothing meanwhile, however long the
// window manager takes, so the order holds on a machine of any load. The
// editor's close is also taken from once the editor has gone and the
// program has given the keyboard its way back: the program's window must
// not have come up over the other one by then.
#include <QApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <functional>
#include <cstring>
#ifdef TW_RIG_XCB
#include <xcb/xcb.h>
#endif

#include "DesktopRig.h"
#include "FileDialogInput.h"
#include "ModuleMenuRig.h"
#include "common/ui/ModalLoop.h"
#include "common/ui/WindowRegistry.h"
#include "common/ui/WmHints.h"
#include "common/ui/InputHold.h"
#include "logs/LogFiles.h"
#include "logs/ui/CsvCancelWindow.h"
#include "memtools/ui/ScanWindows.h"
#include "memtools/ui/ToolBoxes.h"
#include "params/ui/DataScreen.h"
#include "params/ui/EngineScreen.h"
#include "settings/ui/SettingsDialog.h"
#include "shell/ui/ProgramStart.h"

using namespace tw;
namespace desk = twtest::desk;

namespace {

enum class Close { DataScreen, LogPlayer, CodeEditor };
// When the other program takes the keyboard: never (there is none),
// as the close's last step begins (the data screen's unload, the editor's
// window hiding), or once the editor has gone and the program has run its
// way back.
enum class Take { Never, AsTheCloseEnds, OnceGone };
// What the root's _NET_SUPPORTING_WM_CHECK names: left as the window
// manager set it, a window that has gone, or a window that does not name
// itself.
enum class StaleCheck { None, Gone, NotItself };

// ---- The X server's view, asked with or without the program's event loop -------------------

// The keys and clicks the test sent, and what each was meant for: the last
// ones are told with a failure.
QStringList& Sent() {
    static QStringList sent;
    return sent;
}
void NoteSent(const QString& what) {
    Sent() << what;
    if (Sent().size() > 8) Sent().removeFirst();
}

// Runs an X client and returns what it printed. With `spin` the program's
// event loop runs meanwhile (DesktopRig's Run); without it the program reads
// nothing until the client has ended (a step taken inside the program's own
// close).
QString X(const QString& program, const QStringList& args, bool spin) {
    if (spin) return desk::Run(program, args);
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(twtest::kPatientMs) || !p.waitForFinished(twtest::kPatientMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The window with the X input focus (1: PointerRoot, 0: none).
quint32 FocusWindow(bool spin) {
    return X(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")}, spin).trimmed().toUInt();
}

// The window manager's active window (EWMH only; 0 without one).
quint32 NetActive(bool spin) {
    const auto ids =
        desk::IdsOf(X(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_ACTIVE_WINDOW")}, spin));
    return ids.isEmpty() ? 0 : ids.first();
}

// The windows of the screen: the root's children from the top of the stack
// down (each a frame of the window manager, or a window it does not frame),
// and for each window the one of them it lies in.
struct Tree {
    QList<quint32> tops;
    QHash<quint32, quint32> topOf;

    quint32 top(quint32 id) const { return topOf.value(id, 0); }
    // Whether `upper`'s frame is stacked over `lower`'s.
    bool above(quint32 upper, quint32 lower) const {
        const qsizetype u = tops.indexOf(top(upper)), l = tops.indexOf(top(lower));
        return u >= 0 && l >= 0 && u < l;
    }
    bool sameTop(quint32 a, quint32 b) const { return a != 0 && top(a) != 0 && top(a) == top(b); }
};
Tree ReadTree(bool spin) {
    Tree t;
    const QString out = X(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")}, spin);
    static const QRegularExpression line(QStringLiteral("^( *)(0x[0-9a-fA-F]+) "));
    qsizetype rootIndent = -1;
    quint32 current = 0;
    for (const QString& l : out.split(QLatin1Char('\n'))) {
        const auto m = line.match(l);
        if (!m.hasMatch()) continue;
        const qsizetype indent = m.captured(1).size();
        const quint32 id = m.captured(2).toUInt(nullptr, 16);
        if (rootIndent < 0) rootIndent = indent;  // the first listed is a child of the root
        if (indent <= rootIndent) {
            current = id;
            t.tops << id;
        }
        t.topOf.insert(id, current);
    }
    return t;
}

// ---- The other program ----------------------------------------------------------------------

// xmessage on the program's display: a stated position (twm asks the user
// to place a window that has none) and no buttons (a click on it does
// nothing).
class OtherProgram {
public:
    ~OtherProgram() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(twtest::kPatientMs)) process_.kill();
        process_.waitForFinished();
    }

    // Started, and shown by the window manager.
    bool start(const QRect& where, QString* why) {
        process_.start(QStringLiteral("xmessage"),
                       {QStringLiteral("-geometry"),
                        QStringLiteral("%1x%2+%3+%4").arg(where.width()).arg(where.height()).arg(where.x()).arg(where.y()),
                        QStringLiteral("-title"), QStringLiteral("another program"), QStringLiteral("-buttons"),
                        QString(), QStringLiteral("another program's window")});
        if (!process_.waitForStarted(twtest::kPatientMs)) {
            *why = QStringLiteral("xmessage did not start: ") + process_.errorString();
            return false;
        }
        const QString found = desk::Run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                                   QStringLiteral("--limit"), QStringLiteral("1"),
                                                                   QStringLiteral("--classname"), QStringLiteral("^xmessage$")});
        id_ = found.trimmed().toUInt();
        if (id_ == 0) {
            *why = QStringLiteral("xmessage's window was not found");
            return false;
        }
        const bool shown = QTest::qWaitFor(
            [this] {
                return desk::StateOf(id_) == desk::WmState::Normal &&
                       desk::Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), desk::Hex(id_)})
                           .contains(QLatin1String("IsViewable"));
            },
            twtest::kPatientMs);
        if (!shown) {
            *why = QStringLiteral("the window manager never showed xmessage's window %1").arg(desk::Hex(id_));
            return false;
        }
        centre_ = desk::GeometryOf(id_, false).center();
        desk::Journal::Get().name(id_);
        desk::Journal::Get().add(QStringLiteral("the other program (xmessage) shows window %1").arg(desk::Hex(id_)));
        return true;
    }
    quint32 id() const { return id_; }
    QPoint centre() const { return centre_; }
    bool running() const { return process_.state() == QProcess::Running; }

private:
    QProcess process_;
    quint32 id_ = 0;
    QPoint centre_;
};

// ---- What a failure tells ------------------------------------------------------------------

QString WidgetText(const QObject* o) {
    if (!o) return QStringLiteral("none");
    return QStringLiteral("%1 \"%2\"").arg(QLatin1String(o->metaObject()->className()), o->objectName());
}

// The X state now: where the keyboard and the pointer are, Qt's view, the
// stacking and the state of each window the step names, the last input sent.
QString State(const QWidget* main, quint32 other, const QWidget* holder = nullptr) {
    const Tree tree = ReadTree(true);
    const quint32 mainId = desk::Xid(main), holderId = desk::Xid(holder);
    const auto name = [&](quint32 id) -> QString {
        if (id == 0) return QStringLiteral("none");
        if (id == 1) return QStringLiteral("PointerRoot");
        QString what;
        if (const QWindow* w = desk::ProgramWindowOf(id)) what = QStringLiteral("the program's \"%1\"").arg(w->title());
        else if (tree.sameTop(id, other)) what = QStringLiteral("the other program's");
        else if (tree.sameTop(id, mainId)) what = QStringLiteral("in the main window's frame");
        else if (!tree.topOf.contains(id)) what = QStringLiteral("the root");
        else what = QStringLiteral("another window");
        return QStringLiteral("%1 (%2)").arg(desk::Hex(id), what);
    };
    const auto windowState = [&](const char* label, quint32 id) {
        if (id == 0) return QString();
        const QString info = desk::Run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), desk::Hex(id)});
        static const QRegularExpression re(QStringLiteral("Map State: (\\w+)"));
        const auto m = re.match(info);
        const desk::WmState s = desk::StateOf(id);
        return QStringLiteral("\n  %1 %2: WM_STATE %3, %4, stacked %5 of %6 from the top")
            .arg(QLatin1String(label), desk::Hex(id),
                 s == desk::WmState::Normal ? QStringLiteral("Normal")
                 : s == desk::WmState::Iconic ? QStringLiteral("Iconic")
                                              : QStringLiteral("none"),
                 m.hasMatch() ? m.captured(1) : QStringLiteral("?"))
            .arg(tree.tops.indexOf(tree.top(id)))
            .arg(tree.tops.size());
    };
    const QString mouse = desk::Run(QStringLiteral("xdotool"), {QStringLiteral("getmouselocation"), QStringLiteral("--shell")});
    static const QRegularExpression under(QStringLiteral("WINDOW=(\\d+)"));
    const auto pointer = under.match(mouse);
    QString s = QStringLiteral("\n  X input focus: %1").arg(name(FocusWindow(true)));
    if (desk::WmIsEwmh()) s += QStringLiteral("\n  _NET_ACTIVE_WINDOW: %1").arg(name(NetActive(true)));
    s += QStringLiteral("\n  under the pointer: %1").arg(pointer.hasMatch() ? name(pointer.captured(1).toUInt()) : mouse);
    s += QStringLiteral("\n  Qt: focus window %1, active window %2, focus widget %3")
             .arg(QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->title() : QStringLiteral("none"),
                  WidgetText(QApplication::activeWindow()), WidgetText(QApplication::focusWidget()));
    s += windowState("main window", mainId);
    s += windowState("other program", other);
    if (holderId && holderId != mainId) s += windowState(qPrintable(holder->objectName()), holderId);
    s += QStringLiteral("\n  last input sent: ") + Sent().join(QStringLiteral("; "));
    return s;
}

// ---- Input --------------------------------------------------------------------------------

bool SendKey(const QString& key, const QWidget* to) {
    NoteSent(QStringLiteral("key %1 for %2 (%3)").arg(key, desk::Hex(desk::Xid(to)), to->objectName()));
    return desk::Key(key, to);
}

// The pointer resting on the main window's client area, near its top-left
// corner, away from the windows centred over it and from the other window.
bool RestPointerOn(const QWidget* main) {
    const QPoint at = main->mapToGlobal(QPoint(8, main->height() / 4));
    NoteSent(QStringLiteral("pointer to %1,%2 on the main window").arg(at.x()).arg(at.y()));
    return desk::PointerTo(at, main);
}

// The other program takes the keyboard as its users give it, once, as the
// event that ends the program's close arrives, and before the program goes
// on with it: the program reads nothing meanwhile. Any trouble is kept in
// `error`, told once the close has ended.
class TakeBeforeTheEnd : public QObject {
public:
    TakeBeforeTheEnd(QObject* watched, QEvent::Type type, const OtherProgram& other, const QWidget* main)
        : watched_(watched), type_(type), other_(other.id()), at_(other.centre()), main_(desk::Xid(main)), mainWidget_(main) {
        if (watched) watched->installEventFilter(this);
    }
    bool done = false;
    QString error;
    // Taken now, from the test itself.
    void now() {
        done = true;
        error = take();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (done || watched != watched_ || event->type() != type_) return false;
        now();
        return false;
    }

private:
    QString take() {
        if (!desk::WmIsEwmh()) {
            // twm: the pointer onto the other window, which must still lie over the main window
            const Tree tree = ReadTree(false);
            if (!belowOther(tree))
                return QStringLiteral("the main window came up over the other program's window before the other "
                                      "program took the keyboard");
            NoteSent(QStringLiteral("pointer to %1,%2 on the other program").arg(at_.x()).arg(at_.y()));
            desk::NoteSent(QStringLiteral("pointer to (%1, %2), onto the other program").arg(at_.x()).arg(at_.y()), other_);
            X(QStringLiteral("xdotool"),
              {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at_.x()), QString::number(at_.y())},
              false);
        } else {
            // as a task list activates it
            NoteSent(QStringLiteral("activation of the other program %1").arg(desk::Hex(other_)));
            desk::NoteSent(QStringLiteral("activation request of the other program"), other_);
            X(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), desk::Hex(other_)}, false);
        }
        const QDeadlineTimer deadline(twtest::kPatientMs);
        while (!deadline.hasExpired()) {
            const quint32 focus = FocusWindow(false);
            const Tree tree = ReadTree(false);
            if ((focus == other_ || tree.sameTop(focus, other_)) && belowOther(tree) &&
                (!desk::WmIsEwmh() || NetActive(false) == other_))
                return {};
            QThread::msleep(20);
        }
        return QStringLiteral("the other program never got the keyboard");
    }

    // The main window lies under the other program's window, or is hidden
    // (skin mode): no stacking to ask of it then.
    bool belowOther(const Tree& tree) const {
        return !mainWidget_ || !mainWidget_->isVisible() || tree.above(other_, main_);
    }

    QObject* watched_;
    QEvent::Type type_;
    quint32 other_;
    QPoint at_;
    quint32 main_;
    QPointer<const QWidget> mainWidget_;
};

// Whether the window asks for the user's attention: the urgency hint
// (WM_HINTS), which every window manager reads. Where the manager keeps
// EWMH's demand for attention it decides by itself (metacity keeps none on
// a window in full view), so that is not asked. Asked without the event
// loop.
bool AsksAttention(quint32 id) {
    const QString hints = X(QStringLiteral("xprop"),
                            {QStringLiteral("-id"), desk::Hex(id), QStringLiteral("-notype"), QStringLiteral("-f"),
                             QStringLiteral("WM_HINTS"), QStringLiteral("32c"), QStringLiteral(" $0\n"),
                             QStringLiteral("WM_HINTS")},
                            false);
    static const QRegularExpression flags(QStringLiteral("WM_HINTS (\\d+)"));
    const auto m = flags.match(hints);
    return m.hasMatch() && (m.captured(1).toUInt() & (1u << 8));
}

// Runs `step` every 20 ms from a timer, in whichever event loop is
// innermost (the boxes' and dialogs' own loops included), one run at a
// time, until `done` holds; once `ms` have passed without, it calls `stuck`
// instead. A step asks X without the event loop.
class StepTimer {
public:
    StepTimer(int ms, std::function<bool()> done, std::function<void()> step, std::function<void()> stuck)
        : deadline_(ms), done_(std::move(done)), step_(std::move(step)), stuck_(std::move(stuck)) {
        tick_.setInterval(20);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            if (busy_ || done_()) return;
            busy_ = true;
            const auto end = qScopeGuard([this] { busy_ = false; });
            if (deadline_.hasExpired()) stuck_();
            else step_();
        });
        tick_.start();
    }

private:
    QDeadlineTimer deadline_;
    std::function<bool()> done_;
    std::function<void()> step_;
    std::function<void()> stuck_;
    QTimer tick_;
    bool busy_ = false;
};

QPushButton* Button(QWidget* in, const char* name) {
    return in ? in->findChild<QPushButton*>(QLatin1String(name)) : nullptr;
}

// Connected to the simulator, the pointer resting on the main window, and
// the engine screen opened by Alt+D with the keyboard on the main window.
void OnTheEngineScreen(twtest::MenuRig& rig, QPointer<ModuleMenu>& menu, QPointer<EngineScreen>& screen) {
    InstallScreens(*rig.main);
    QWidget* main = rig.main.get();
    WindowRegistry& windows = rig.main->windows();
    QVERIFY(rig.startSim());
    menu = rig.connect();
    QVERIFY(menu);
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(RestPointerOn(main));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main),
                             twtest::kPatientMs);
    QVERIFY(SendKey(QStringLiteral("alt+d"), main));
    QTRY_VERIFY_WITH_TIMEOUT(windows.isOpen(WindowKind::EngineData), twtest::kPatientMs);
    screen = qobject_cast<EngineScreen*>(windows.find(WindowKind::EngineData));
    QTRY_VERIFY_WITH_TIMEOUT(screen && screen->isVisible() && QApplication::activeWindow() == main, twtest::kPatientMs);
}

// Whether `w`, a window of the program, has the keyboard: Qt's active
// window, with the X input focus in it (in its frame), and the window
// manager's active window where it keeps one and manages `w`.
bool HasKeyboard(const QWidget* w) {
    if (!w || !w->isVisible() || QApplication::activeWindow() != w) return false;
    const quint32 id = desk::Xid(w);
    const quint32 focus = FocusWindow(true);
    if (focus != id && !ReadTree(true).sameTop(focus, id)) return false;
    return !desk::WmIsEwmh() || !desk::Managed(w) || NetActive(true) == id;
}

// The program's main window with the keyboard beside the other program's
// window, which lies over it: started, and given back to the program (as
// the user does from the task list) where the window manager gave it the
// keyboard as it showed.
bool BesideAnotherProgram(OtherProgram& other, const QWidget* main, QString* why,
                          const QRect& where = QRect(700, 60, 300, 90)) {
    if (!other.start(where, why)) return false;
    if (desk::ActiveWindow() != desk::Xid(main)) {
        NoteSent(QStringLiteral("activation of the main window %1").arg(desk::Hex(desk::Xid(main))));
        if (!desk::Activate(main)) {
            *why = QStringLiteral("the main window could not be activated");
            return false;
        }
    }
    if (!desk::TryWait([&] { return HasKeyboard(main); }, twtest::kPatientMs, "the main window to have the keyboard")) {
        *why = QStringLiteral("the program never had the keyboard back:") + State(main, other.id());
        return false;
    }
    return true;
}

}  // namespace

class TestDesktopOtherProgram : public QObject {
    Q_OBJECT
private slots:
    // every window shown stated its position
    void cleanup() { QCOMPARE(desk::TakeUnplaced(), QString()); }
    void initTestCase() { QVERIFY2(desk::WaitForWindowManager(), "no window manager frames windows"); }
    // one function a close: each stays well within a test function's time on a loaded machine
    void dataScreenUnload_data();
    void dataScreenUnload() { closeBesideAnotherProgram(Close::DataScreen); }
    void viewLogPlayerClose_data();
    void viewLogPlayerClose() { closeBesideAnotherProgram(Close::LogPlayer); }
    void codeEditorExit_data();
    void codeEditorExit() { closeBesideAnotherProgram(Close::CodeEditor); }
    // who has the keyboard: a window of another client that no manager manages
    void holderOfAnotherClientsWindow_data();
    void holderOfAnotherClientsWindow();
    // a box the program opens by itself while the other program has the
    // keyboard, as the window the user watched closes
    void watchdogBoxBesideAnotherProgram_data();
    void watchdogBoxBesideAnotherProgram();
    // CONVERTING ends by itself while the other program has the keyboard
    void convertingEndsBesideAnotherProgram();
    // ... while a modal window of the program is open
    void boxOverAModalWindowBesideAnotherProgram_data();
    void boxOverAModalWindowBesideAnotherProgram();
    void skinModeBesideAnotherProgram_data();
    void skinModeBesideAnotherProgram();
    void minimiseBesideAnotherProgram();

private:
    void closeBesideAnotherProgram(Close close);
};

Q_DECLARE_METATYPE(Take)
Q_DECLARE_METATYPE(StaleCheck)

void TestDesktopOtherProgram::dataScreenUnload_data() {
    QTest::addColumn<Take>("take");
    QTest::newRow("Alt+D, Esc: taken as the unload begins") << Take::AsTheCloseEnds;
    QTest::newRow("Alt+D, Esc: no other program") << Take::Never;
}

void TestDesktopOtherProgram::viewLogPlayerClose_data() {
    QTest::addColumn<Take>("take");
    QTest::newRow("Alt+V, Esc: taken as the data screen's unload begins") << Take::AsTheCloseEnds;
    QTest::newRow("Alt+V, Esc: no other program") << Take::Never;
}

void TestDesktopOtherProgram::codeEditorExit_data() {
    QTest::addColumn<Take>("take");
    QTest::newRow("File > Exit: taken as the editor hides") << Take::AsTheCloseEnds;
    QTest::newRow("File > Exit: taken once the editor has gone") << Take::OnceGone;
    QTest::newRow("File > Exit: no other program") << Take::Never;
}

// The close, with the other program's window over the main window taking
// the keyboard as the row says.
void TestDesktopOtherProgram::closeBesideAnotherProgram(Close close) {
    QFETCH(Take, take);
    Sent().clear();
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QWidget* main = rig.main.get();
    WindowRegistry& windows = rig.main->windows();
    QPointer<ModuleMenu> menu;
    if (close != Close::CodeEditor) {
        QVERIFY(rig.startSim());
        menu = rig.connect();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
    }
    QVERIFY(RestPointerOn(main));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main),
                             twtest::kPatientMs);

    // The window that has the keyboard before the close, and the close's
    // own key; the data screen whose unload ends the close.
    QPointer<QWidget> holder;
    QPointer<DataScreen> screen;
    QString closeKey;
    if (close == Close::DataScreen) {
        QVERIFY(SendKey(QStringLiteral("alt+d"), main));
        QTRY_VERIFY_WITH_TIMEOUT(windows.isOpen(WindowKind::EngineData), twtest::kPatientMs);
        screen = qobject_cast<DataScreen*>(windows.find(WindowKind::EngineData));
        QTRY_VERIFY_WITH_TIMEOUT(screen && screen->isVisible() && QApplication::activeWindow() == main,
                                 twtest::kPatientMs);
        holder = main;
        closeKey = QStringLiteral("Escape");
    } else if (close == Close::LogPlayer) {
        QVERIFY(SendKey(QStringLiteral("alt+v"), main));
        QTRY_VERIFY_WITH_TIMEOUT(windows.isOpen(WindowKind::LogPlayer), twtest::kPatientMs);
        holder = windows.find(WindowKind::LogPlayer);
        screen = qobject_cast<DataScreen*>(windows.find(WindowKind::EngineData));
        QVERIFY(screen);
        closeKey = QStringLiteral("Escape");
    } else {
        // SETTINGS runs a loop of its own: its "..." is pressed from a timer
        // once the window manager has the dialog and it has the keyboard
        QTimer press;
        press.setInterval(50);
        bool looking = false;
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (looking) return;
            looking = true;
            auto* settings = qobject_cast<SettingsDialog*>(QApplication::activeModalWidget());
            if (settings && settings->isActiveWindow() && desk::Managed(settings) &&
                settings == QApplication::activeModalWidget()) {
                press.stop();
                Button(settings, "Command1")->click();
            }
            looking = false;
        });
        press.start();
        QVERIFY(SendKey(QStringLiteral("ctrl+s"), main));
        QTRY_VERIFY_WITH_TIMEOUT(windows.isOpen(WindowKind::AddCode), twtest::kPatientMs);
        holder = windows.find(WindowKind::AddCode);
        QVERIFY(!qobject_cast<SettingsDialog*>(QApplication::activeModalWidget()));
        closeKey = QStringLiteral("ctrl+x");  // File > Exit
    }
    QVERIFY(holder);
    QTRY_VERIFY_WITH_TIMEOUT(holder && holder->isVisible() && desk::Managed(holder) &&
                                 QApplication::activeWindow() == holder->window() &&
                                 desk::ActiveWindow() == desk::Xid(holder),
                             twtest::kPatientMs);

    // The other program's window over the main window, away from the
    // pointer and the windows centred on the screen. Where nothing else is
    // touched there is none: a window manager that gave it the keyboard as
    // it showed would give it back to it as the program's window closes.
    OtherProgram other;
    QString why;
    if (take != Take::Never) QVERIFY2(other.start(QRect(700, 60, 300, 90), &why), qPrintable(why));
    // A window manager that gave the new window the keyboard: the user gives
    // it back to the program's window, from the task list
    if (desk::ActiveWindow() != desk::Xid(holder)) {
        NoteSent(QStringLiteral("activation of %1 (%2)").arg(desk::Hex(desk::Xid(holder)), holder->objectName()));
        QVERIFY(desk::Activate(holder));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(holder && QApplication::activeWindow() == holder->window() &&
                                  desk::ActiveWindow() == desk::Xid(holder),
                              qPrintable(QStringLiteral("the program never had the keyboard back:") +
                                         State(main, other.id(), holder)),
                              twtest::kPatientMs);
    if (take != Take::Never && !desk::WmIsEwmh())
        QVERIFY2(ReadTree(true).above(other.id(), desk::Xid(main)),
                 qPrintable(QStringLiteral("the other window is not over the main window:") + State(main, other.id(), holder)));

    // The other program takes the keyboard just before the close ends: as
    // the data screen's unload begins (its timer fires, the player's close
    // having closed the screen too), or as the code editor's window hides.
    std::unique_ptr<TakeBeforeTheEnd> taker;
    if (take == Take::AsTheCloseEnds && screen)
        taker = std::make_unique<TakeBeforeTheEnd>(&screen->TimerUnload, QEvent::Timer, other, main);
    else if (take == Take::AsTheCloseEnds)
        taker = std::make_unique<TakeBeforeTheEnd>(holder.data(), QEvent::Hide, other, main);
    else if (take == Take::OnceGone)
        taker = std::make_unique<TakeBeforeTheEnd>(nullptr, QEvent::None, other, main);
    QVERIFY(SendKey(closeKey, holder));

    // The close has ended: the module menu is back, or the editor gone.
    if (close == Close::CodeEditor)
        QTRY_VERIFY2_WITH_TIMEOUT((!holder || !holder->isVisible()) && main->isVisible() &&
                                      !QApplication::activeModalWidget(),
                                  qPrintable(QStringLiteral("the editor did not close:") + State(main, other.id(), holder)),
                                  twtest::kPatientMs);
    else
        QTRY_VERIFY2_WITH_TIMEOUT((!screen || screen->isUnloaded()) &&
                                      (close != Close::LogPlayer || !holder || !holder->isVisible()) && menu &&
                                      menu->isVisible(),
                                  qPrintable(QStringLiteral("the module menu did not come back:") +
                                             State(main, other.id(), holder)),
                                  twtest::kPatientMs);

    if (take == Take::OnceGone) {
        QGuiApplication::sync();  // the way back has run, and the X server has answered its requests
        taker->now();
    }
    if (take == Take::Never) {
        // the keyboard back in the program's main window
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main),
                                  qPrintable(QStringLiteral("the keyboard did not come back to the program:") +
                                             State(main, other.id())),
                                  twtest::kPatientMs);
        return;
    }
    QVERIFY2(taker->done, "the close ended before the other program could take the keyboard");
    QVERIFY2(taker->error.isEmpty(), qPrintable(taker->error + QLatin1Char(':') + State(main, other.id())));
    // Settled: the program has read every event and the X server has
    // answered its requests, looked at a few times over
    for (int look = 1; look <= 5; ++look) {
        QGuiApplication::sync();
        const quint32 focus = FocusWindow(true);
        const Tree tree = ReadTree(true);
        const bool kept = focus == other.id() || tree.sameTop(focus, other.id());
        const bool over = tree.above(other.id(), desk::Xid(main));
        QVERIFY2(kept && over && (!desk::WmIsEwmh() || NetActive(true) == other.id()),
                 qPrintable(QStringLiteral("look %1 after the close: %2%3")
                                .arg(look)
                                .arg(!kept   ? QStringLiteral("the program took the keyboard from the other program")
                                     : !over ? QStringLiteral("the main window came up over the other program's window")
                                             : QStringLiteral("the window manager made the program active"))
                                .arg(State(main, other.id()))));
    }
    QVERIFY(other.running());
}

// Another client's window that no window manager manages (a launcher's, a
// menu's: override-redirect) with the keyboard is another program's: given
// the X input focus, or under the pointer with the focus on PointerRoot.
// It stays another program's where the root still names a window manager's
// check window (_NET_SUPPORTING_WM_CHECK) that has gone, its id now in the
// other client's range (a manager that died and left the root's property
// behind, its ids handed on to the next client): the window named is gone,
// or it is one of the other client's that does not name itself.
void TestDesktopOtherProgram::holderOfAnotherClientsWindow_data() {
    QTest::addColumn<bool>("pointerRoot");
    QTest::addColumn<StaleCheck>("staleCheck");
    QTest::newRow("the X input focus on it") << false << StaleCheck::None;
    QTest::newRow("PointerRoot, the pointer over it") << true << StaleCheck::None;
    QTest::newRow("the X input focus on it, the root naming a gone window of its client")
        << false << StaleCheck::Gone;
    QTest::newRow("PointerRoot, the pointer over it, the root naming a gone window of its client")
        << true << StaleCheck::Gone;
    QTest::newRow("the X input focus on it, the root naming it") << false << StaleCheck::NotItself;
}

void TestDesktopOtherProgram::holderOfAnotherClientsWindow() {
#ifdef TW_RIG_XCB
    QFETCH(bool, pointerRoot);
    QFETCH(StaleCheck, staleCheck);
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    QVERIFY(c && !xcb_connection_has_error(c));
    const auto closeConnection = qScopeGuard([c] { xcb_disconnect(c); });
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    QVERIFY(screen);
    const xcb_window_t id = xcb_generate_id(c);
    const quint32 values[] = {screen->white_pixel, 1};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, id, screen->root, 300, 300, 200, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT, values);
    xcb_map_window(c, id);
    const quint32 above[] = {XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, above);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // mapped by now

    // The root's _NET_SUPPORTING_WM_CHECK set to a window of the other
    // client's, and put back as it was (none under twm) whatever the row's end.
    auto* checkCookie = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, strlen("_NET_SUPPORTING_WM_CHECK"), "_NET_SUPPORTING_WM_CHECK"), nullptr);
    QVERIFY(checkCookie);
    const xcb_atom_t check = checkCookie->atom;
    free(checkCookie);
    auto* before = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, check, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr);
    QVERIFY(before);
    const xcb_atom_t beforeType = before->type;
    const quint8 beforeFormat = before->format;
    const QByteArray beforeValue(static_cast<const char*>(xcb_get_property_value(before)),
                                 xcb_get_property_value_length(before));
    free(before);
    bool checkChanged = false;
    const auto restoreCheck = qScopeGuard([&] {
        if (!checkChanged) return;
        if (beforeType == XCB_ATOM_NONE)
            xcb_delete_property(c, screen->root, check);
        else
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, check, beforeType, beforeFormat,
                                quint32(beforeValue.size() / (beforeFormat / 8)), beforeValue.constData());
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // done before the next row
    });
    if (staleCheck != StaleCheck::None) {
        xcb_window_t named = id;
        if (staleCheck == StaleCheck::Gone) {
            // a check window as a manager makes one, naming itself, then gone
            named = xcb_generate_id(c);
            xcb_create_window(c, XCB_COPY_FROM_PARENT, named, screen->root, -100, -100, 1, 1, 0,
                              XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, named, check, XCB_ATOM_WINDOW, 32, 1, &named);
            xcb_destroy_window(c, named);
        }
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, screen->root, check, XCB_ATOM_WINDOW, 32, 1, &named);
        checkChanged = true;
        free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // set before the program asks
    }

    // The window manager may still be moving the focus after the row before
    // (openbox gives it to its own window once the program's last window
    // has gone), so the holder counts only when the focus stood as set both
    // before and after it was asked; otherwise the focus is set again.
    const xcb_window_t wanted = pointerRoot ? xcb_window_t(XCB_INPUT_FOCUS_POINTER_ROOT) : id;
    const auto focusNow = [c]() -> xcb_window_t {
        auto* focus = xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
        const xcb_window_t now = focus ? focus->focus : XCB_NONE;
        free(focus);
        return now;
    };
    KeyboardHolder holder = KeyboardHolder::Unknown;
    xcb_window_t seen = XCB_NONE;
    const bool stood = twtest::desk::TryWait(
        [&] {
            if (pointerRoot) xcb_warp_pointer(c, XCB_NONE, screen->root, 0, 0, 0, 0, 400, 350);
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, wanted, XCB_CURRENT_TIME);
            if ((seen = focusNow()) != wanted) return false;
            holder = WmKeyboardHolder();
            return (seen = focusNow()) == wanted;
        },
        twtest::kPatientMs, "the X focus to stand where the row set it");
    QVERIFY2(stood, qPrintable(QStringLiteral("the X focus went to %1").arg(twtest::desk::Hex(seen))));
    QCOMPARE(holder, KeyboardHolder::OtherProgram);
    xcb_destroy_window(c, id);
    xcb_flush(c);
#else
    QSKIP("built without xcb");
#endif
}

// The engine screen streams, with a window of it open or not, the user
// moves on to the other program, and the ECU falls silent (or the adaptor
// goes): the program closes the window the user watched (a close of the
// program's own, which Qt hands on as it hands on the window manager's
// close box), and the no-data watchdog's box comes on view without taking
// the keyboard from the other program, and without bringing the main window
// (shown again as skin mode ends) up over it; it asks for the user's
// attention. The user clicks the main window: the box in front takes the
// keyboard, and Enter answers it. The box runs its own loop inside the
// test's wait, so the steps run from a timer, and X is asked without the
// event loop.
void TestDesktopOtherProgram::watchdogBoxBesideAnotherProgram_data() {
    QTest::addColumn<QString>("key");  // the engine screen's access key that opens the window, as xdotool names it
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("adaptorGone");
    QTest::newRow("the engine screen alone") << QString() << -1 << false;
    QTest::newRow("GAUGES 1 (Alt+G)") << QStringLiteral("alt+g") << int(WindowKind::MultGuage) << false;
    QTest::newRow("DIGITAL DISPLAY (Alt+T)") << QStringLiteral("alt+t") << int(WindowKind::DigitalGauge) << false;
    QTest::newRow("ACTIVE TEST (Alt+A)") << QStringLiteral("alt+a") << int(WindowKind::Active) << false;
    QTest::newRow("RECORDER (Alt+R)") << QStringLiteral("alt+r") << int(WindowKind::Recorder) << false;
    QTest::newRow("SKIN MODE (Alt+K), the ECU silent") << QStringLiteral("alt+k") << int(WindowKind::SkinMode) << false;
    QTest::newRow("SKIN MODE (Alt+K), the adaptor gone") << QStringLiteral("alt+k") << int(WindowKind::SkinMode) << true;
}

void TestDesktopOtherProgram::watchdogBoxBesideAnotherProgram() {
    QFETCH(QString, key);
    QFETCH(int, kind);
    QFETCH(bool, adaptorGone);
    Sent().clear();
    twtest::MenuRig rig(QStringLiteral("ENGINE"), twtest::MenuRig::Boxes::Real);
    QWidget* main = rig.main.get();
    QPointer<ModuleMenu> menu;
    QPointer<EngineScreen> screen;
    OnTheEngineScreen(rig, menu, screen);
    if (QTest::currentTestFailed()) return;

    // the window the user watches, with the keyboard
    QPointer<QWidget> watched;
    if (kind >= 0) {
        WindowRegistry& windows = rig.main->windows();
        QVERIFY(SendKey(key, main));
        QTRY_VERIFY_WITH_TIMEOUT(windows.isOpen(WindowKind(kind)), twtest::kPatientMs);
        watched = windows.find(WindowKind(kind));
        QVERIFY(watched);
        QVERIFY2(desk::TryWait([&] { return watched && HasKeyboard(watched->window()); }, twtest::kPatientMs,
                               "the window opened to have the keyboard"),
                 qPrintable(QStringLiteral("the window opened does not have the keyboard:") +
                            State(main, 0, watched ? watched->window() : nullptr)));
    }

    // the other program, given the keyboard as its users give it (under
    // twm, the pointer onto it: it is raised first, should the window
    // opened lie over it)
    OtherProgram other;
    QString why;
    QVERIFY2(other.start(QRect(700, 60, 300, 90), &why), qPrintable(why));
    if (!desk::WmIsEwmh()) desk::Run(QStringLiteral("xdotool"), {QStringLiteral("windowraise"), desk::Hex(other.id())});
    TakeBeforeTheEnd taker(nullptr, QEvent::None, other, main);
    taker.now();
    QVERIFY2(taker.error.isEmpty(), qPrintable(taker.error + QLatin1Char(':') + State(main, other.id())));

    enum class Step { BoxOnView, Looks, UserBack, Answered, Done };
    Step step = Step::BoxOnView;
    int looks = 0;
    QString failure;
    QString waitingFor;
    QPointer<QWidget> box;
    const QPoint onMain = main->mapToGlobal(QPoint(8, main->height() / 4));
    // the box, modal or not as it comes
    const auto findBox = []() -> QWidget* {
        const auto all = QApplication::topLevelWidgets();
        for (QWidget* w : all)
            if (w->isVisible() && w->windowTitle() == QLatin1String("Communication Not Found")) return w;
        return nullptr;
    };
    const auto fail = [&](const QString& what) {
        failure = what + State(main, other.id(), box);
        step = Step::Done;
        if (!box) box = findBox();
        if (auto* d = qobject_cast<QDialog*>(box.data())) d->reject();
    };
    const auto stepOnce = [&] {
        switch (step) {
            case Step::BoxOnView: {
                // on view, managed, asking for attention
                box = findBox();
                waitingFor = QStringLiteral("the box on view, managed");
                if (!box || !desk::Managed(box)) return;
                waitingFor = QStringLiteral("the box to ask for attention: ") +
                             X(QStringLiteral("xprop"),
                               {QStringLiteral("-id"), desk::Hex(desk::Xid(box)), QStringLiteral("WM_HINTS"),
                                QStringLiteral("_NET_WM_STATE")},
                               false)
                                 .simplified();
                if (!AsksAttention(desk::Xid(box))) return;
                step = Step::Looks;
                return;
            }
            case Step::Looks: {
                // looked at a few times over
                const quint32 focus = FocusWindow(false);
                const Tree tree = ReadTree(false);
                if (focus != other.id() && !tree.sameTop(focus, other.id()))
                    return fail(QStringLiteral("the box took the keyboard from the other program:"));
                if (!tree.above(other.id(), desk::Xid(main)))
                    return fail(QStringLiteral("the main window came up over the other program's window:"));
                if (desk::WmIsEwmh() && NetActive(false) != other.id())
                    return fail(QStringLiteral("the window manager made the program active:"));
                if (!box || !box->isVisible() || QApplication::activeWindow())
                    return fail(QStringLiteral("the box went, or a window of the program is active:"));
                if (++looks < 5) return;
                // the user comes back: a click on the main window
                NoteSent(QStringLiteral("click at %1,%2 on the main window").arg(onMain.x()).arg(onMain.y()));
                X(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(onMain.x()),
                   QString::number(onMain.y()), QStringLiteral("click"), QStringLiteral("1")},
                  false);
                step = Step::UserBack;
                return;
            }
            case Step::UserBack: {
                // the box in front has the keyboard
                if (!box || !box->isVisible())
                    return fail(QStringLiteral("the box closed unanswered as the user came back:"));
                const quint32 focus = FocusWindow(false);
                // the box in front, with the keyboard
                waitingFor = QStringLiteral("the box in front and active, with the X focus");
                if (BoxInFront() != box || QApplication::activeWindow() != box ||
                    !ReadTree(false).sameTop(focus, desk::Xid(box)))
                    return;
                if (!desk::KeyWithoutLoop({QStringLiteral("Return")}, box)) return;
                step = Step::Answered;
                return;
            }
            case Step::Answered:
                if (!box || !box->isVisible()) step = Step::Done;
                return;
            case Step::Done: return;
        }
    };
    {
        const StepTimer steps(twtest::kPatientMs, [&] { return step == Step::Done; }, stepOnce, [&] {
            fail(QStringLiteral("no progress at step %1 (%2):").arg(int(step)).arg(waitingFor));
        });
        // the ECU falls silent, or the adaptor goes: the watchdog's box runs
        // its loop in this wait
        rig.silenceForWatchdog(menu->session());
        if (adaptorGone) rig.sim.vanish();
        QTRY_VERIFY_WITH_TIMEOUT(step == Step::Done, 2 * twtest::kPatientMs);
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY(other.running());
}

// View > Convert Log To CSV... converts a long log; the other program takes
// the keyboard as CONVERTING closes by itself at the end (the program reads
// nothing meanwhile). The main window, held until then, is let go: it does
// not take the keyboard from the other program, nor come up over its
// window, looked at a few times over.
void TestDesktopOtherProgram::convertingEndsBesideAnotherProgram() {
    Sent().clear();
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QWidget* main = rig.main.get();
    const QString log = rig.box.dir.filePath(QStringLiteral("long.log"));
    {
        QFile f(log);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QByteArray body = SequenceLine(LogHeader(LogFamily::Engine));
        for (int r = 0; r < LogRegisterCount(LogFamily::Engine); ++r)
            body += SequenceLine(r <= 0x01 ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
        const QByteArray frame = SequenceLine(QStringLiteral("0050"));
        for (int i = 0; i < 4 * CsvCancelWindow::kFramesPerStep; ++i) body += frame;
        QVERIFY(f.write(body) == body.size());
    }
    QVERIFY(RestPointerOn(main));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main),
                             twtest::kPatientMs);
    OtherProgram other;
    QString why;
    QVERIFY2(BesideAnotherProgram(other, main, &why), qPrintable(why));

    QAction* convert = rig.main->action(QStringLiteral("mnuViewCvs"));
    QVERIFY(convert && convert->isEnabled());
    rig.prompter.fileAnswers << log;
    convert->trigger();
    QPointer<QWidget> converting = rig.main->windows().find(WindowKind::CsvCancel);
    QVERIFY(converting);
    TakeBeforeTheEnd taker(converting, QEvent::Close, other, main);
    QTRY_VERIFY_WITH_TIMEOUT(!converting || !converting->isVisible(), twtest::kPatientMs);
    QVERIFY2(taker.done, "CONVERTING closed without a close event");
    QVERIFY2(taker.error.isEmpty(), qPrintable(taker.error + QLatin1Char(':') + State(main, other.id())));
    QVERIFY(rig.prompter.messages.isEmpty());
    QTRY_VERIFY_WITH_TIMEOUT(TakesInput(main), twtest::kPatientMs);
    for (int look = 1; look <= 5; ++look) {
        QTest::qWait(50);  // the program's way back runs meanwhile, if it would
        const quint32 focus = FocusWindow(true);
        const Tree tree = ReadTree(true);
        QVERIFY2(focus == other.id() || tree.sameTop(focus, other.id()),
                 qPrintable(QStringLiteral("look %1: the program took the keyboard:").arg(look) + State(main, other.id())));
        QVERIFY2(tree.above(other.id(), desk::Xid(main)),
                 qPrintable(QStringLiteral("look %1: the main window came up over the other program:").arg(look) +
                            State(main, other.id())));
        QVERIFY2(!desk::WmIsEwmh() || NetActive(true) == other.id(),
                 qPrintable(QStringLiteral("look %1: the program is the active one:").arg(look) + State(main, other.id())));
    }
    QVERIFY(other.running());
}

// SCAN MEMORY (a modal window of the program) scans into a file, the user
// moves on to the other program, and the adaptor goes: the scan's box comes
// by itself, over SCAN MEMORY, without taking the keyboard. The user comes
// back by a click on the main window, or on SCAN MEMORY: the box is in
// front with the keyboard, and Enter answers it; SCAN MEMORY then has the
// keyboard, and Escape closes it. The steps run from a timer (SCAN MEMORY
// and the box run loops of their own), X asked without the event loop.
void TestDesktopOtherProgram::boxOverAModalWindowBesideAnotherProgram_data() {
    QTest::addColumn<bool>("onModal");
    QTest::newRow("back by a click on the main window") << false;
    QTest::newRow("back by a click on SCAN MEMORY") << true;
}

void TestDesktopOtherProgram::boxOverAModalWindowBesideAnotherProgram() {
    QFETCH(bool, onModal);
    Sent().clear();
    twtest::MenuRig rig(QStringLiteral("ENGINE"), twtest::MenuRig::Boxes::Real);
    InstallScreens(*rig.main);
    QWidget* main = rig.main.get();
    // the simulated engine unit on COM1, for the scan (no connection made)
    rig.sim.setFastMode(true);
    QVERIFY(rig.sim.start());
    rig.sim.setEcuKind(consultsim::EcuKind::Engine);
    rig.st().settings().WriteSetting(QStringLiteral("Ports"), QStringLiteral("COM1"), rig.sim.portPath());
    rig.st().Settings.ComPortText = QStringLiteral("1");
    rig.main->setToolsMenuEnabled(true);  // as the connection screen leaves it
    QAction* scanItem = rig.main->action(QStringLiteral("mnuMemoryScan"));
    QVERIFY(scanItem && scanItem->isEnabled());
    const QString path = rig.box.dir.filePath(QStringLiteral("scan.twm"));
    QVERIFY(RestPointerOn(main));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main),
                             twtest::kPatientMs);
    // low on the screen, away from the windows centred on it
    OtherProgram other;
    QString why;
    QVERIFY2(other.start(QRect(700, 650, 300, 90), &why), qPrintable(why));
    if (desk::ActiveWindow() != desk::Xid(main)) QVERIFY(desk::Activate(main));
    QTRY_VERIFY_WITH_TIMEOUT(HasKeyboard(main), twtest::kPatientMs);
    TakeBeforeTheEnd taker(nullptr, QEvent::None, other, main);

    enum class Step { ScanUp, Scanning, OtherTakes, BoxOnView, Looks, UserBack, Answered, ScanKeys, Closing, Done };
    Step step = Step::ScanUp;
    int looks = 0;
    QString failure;
    QString waitingFor;
    QPointer<MemoryScanWindow> scan;
    QPointer<QWidget> box;
    const auto findBox = []() -> QWidget* {
        const auto all = QApplication::topLevelWidgets();
        for (QWidget* w : all)
            if (w->isVisible() && qobject_cast<QMessageBox*>(w)) return w;
        return nullptr;
    };
    const auto fail = [&](const QString& what) {
        failure = what + State(main, other.id(), box ? box.data() : scan.data());
        step = Step::Done;
        if (!box) box = findBox();
        if (auto* d = qobject_cast<QDialog*>(box.data())) d->reject();
        if (scan) scan->reject();
    };
    const auto keyboardIn = [](const QWidget* w) {
        return w && QApplication::activeWindow() == w && ReadTree(false).sameTop(FocusWindow(false), desk::Xid(w));
    };
    const auto stepOnce = [&] {
        switch (step) {
            case Step::ScanUp:
                waitingFor = QStringLiteral("SCAN MEMORY on view, with the keyboard");
                scan = qobject_cast<MemoryScanWindow*>(QApplication::activeModalWidget());
                if (!scan || !scan->isVisible() || !desk::Managed(scan) || !keyboardIn(scan)) return;
                scan->txtRom1->setText(QStringLiteral("8000"));
                scan->txtRom2->setText(QStringLiteral("FFFF"));
                for (auto* d : scan->delays) d->setText(QStringLiteral("5"));
                scan->delays[2]->setText(QStringLiteral("150"));  // the wake-up's answer, on a busy machine too
                scan->cmdStart->click();
                step = Step::Scanning;
                return;
            case Step::Scanning:
                // the file named in the save dialog; START again where the
                // wake-up found no answer (a busy machine)
                waitingFor = QStringLiteral("the scan under way into its file");
                if (!scan) return fail(QStringLiteral("SCAN MEMORY went:"));
                if (QFileDialog* d = twtest::FileDialogOnTop()) {
                    twtest::TypeFileName(d, path);
                    return;
                }
                if (!scan->scanner().busy() && scan->cmdStart->isEnabled() && !findBox()) {
                    scan->cmdStart->click();
                    return;
                }
                if (!scan->scanner().busy() || scan->scanner().address() < 0x8004 ||
                    QApplication::activeModalWidget() != scan)
                    return;
                step = Step::OtherTakes;
                return;
            case Step::OtherTakes:
                if (!taker.done) {
                    taker.now();
                    if (!taker.error.isEmpty()) return fail(taker.error + QLatin1Char(':'));
                }
                // Qt, too, has heard that the keyboard went (it hears late)
                waitingFor = QStringLiteral("Qt to see no window of the program active");
                if (QApplication::activeWindow()) return;
                // the adaptor goes: the scan's box comes by itself
                rig.sim.vanish();
                step = Step::BoxOnView;
                return;
            case Step::BoxOnView:
                box = findBox();
                waitingFor = QStringLiteral("the box on view, managed, asking for attention");
                if (!box || !desk::Managed(box) || !AsksAttention(desk::Xid(box))) return;
                step = Step::Looks;
                return;
            case Step::Looks: {
                const quint32 focus = FocusWindow(false);
                if (focus != other.id() && !ReadTree(false).sameTop(focus, other.id()))
                    return fail(QStringLiteral("the box took the keyboard from the other program:"));
                if (desk::WmIsEwmh() && NetActive(false) != other.id())
                    return fail(QStringLiteral("the window manager made the program active:"));
                if (!box || !box->isVisible() || QApplication::activeWindow())
                    return fail(QStringLiteral("the box went, or a window of the program is active:"));
                if (BoxInFront() != box) return fail(QStringLiteral("the box is not the one in front:"));
                if (++looks < 5) return;
                // the user comes back, by a click on a bare spot of the
                // main window or of SCAN MEMORY (its top-left corner)
                const QPoint at = onModal && scan ? scan->mapToGlobal(QPoint(4, 4))
                                                  : main->mapToGlobal(QPoint(8, main->height() / 4));
                if (box->frameGeometry().contains(at)) return fail(QStringLiteral("the box covers the spot to click:"));
                NoteSent(QStringLiteral("click at %1,%2 on %3").arg(at.x()).arg(at.y()).arg(onModal ? "SCAN MEMORY" : "the main window"));
                X(QStringLiteral("xdotool"),
                  {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()), QString::number(at.y()),
                   QStringLiteral("click"), QStringLiteral("1")},
                  false);
                step = Step::UserBack;
                return;
            }
            case Step::UserBack:
                if (!box || !box->isVisible())
                    return fail(QStringLiteral("the box closed unanswered as the user came back:"));
                waitingFor = QStringLiteral("the box in front and active, with the X focus");
                if (BoxInFront() != box || !keyboardIn(box)) return;
                if (!desk::KeyWithoutLoop({QStringLiteral("Return")}, box)) return;
                step = Step::Answered;
                return;
            case Step::Answered:
                waitingFor = QStringLiteral("Return to answer the box");
                if (box && box->isVisible()) return;
                step = Step::ScanKeys;
                return;
            case Step::ScanKeys:
                // SCAN MEMORY takes keys again: Escape closes it
                waitingFor = QStringLiteral("SCAN MEMORY to have the keyboard back");
                if (!scan || !scan->isVisible()) return fail(QStringLiteral("SCAN MEMORY closed with the box:"));
                if (!keyboardIn(scan) || scan->scanner().busy()) return;
                if (!desk::KeyWithoutLoop({QStringLiteral("Escape")}, scan)) return;
                step = Step::Closing;
                return;
            case Step::Closing:
                waitingFor = QStringLiteral("Escape to close SCAN MEMORY");
                if (scan && scan->isVisible()) return;
                step = Step::Done;
                return;
            case Step::Done: return;
        }
    };
    {
        const StepTimer steps(2 * twtest::kPatientMs, [&] { return step == Step::Done; }, stepOnce, [&] {
            fail(QStringLiteral("no progress at step %1 (%2):").arg(int(step)).arg(waitingFor));
        });
        // Tools > Scan Memory (F5): SCAN MEMORY and its box run their loops in this wait
        QVERIFY(desk::KeyWithoutLoop({QStringLiteral("F5")}, main));
        QTRY_VERIFY_WITH_TIMEOUT(step == Step::Done, 3 * twtest::kPatientMs);
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), twtest::kPatientMs);
    QVERIFY(other.running());
}

// SKIN MODE beside another program: the main window hides, and the window
// manager passes the keyboard to the other program; the skin, shown in
// answer to the user's key or click, has the keyboard all the same, and Esc
// ends skin mode. The main window comes back with the keyboard. Then the
// user moves on to the other program and clicks the skin again: the skin,
// which no window manager manages, has the keyboard from that click.
void TestDesktopOtherProgram::skinModeBesideAnotherProgram_data() {
    QTest::addColumn<bool>("byClick");
    QTest::newRow("Alt+D, Alt+K") << false;
    QTest::newRow("Alt+D, a click on SKIN MODE") << true;
}

void TestDesktopOtherProgram::skinModeBesideAnotherProgram() {
    QFETCH(bool, byClick);
    Sent().clear();
    twtest::MenuRig rig;
    QWidget* main = rig.main.get();
    WindowRegistry& windows = rig.main->windows();
    QPointer<ModuleMenu> menu;
    QPointer<EngineScreen> screen;
    OnTheEngineScreen(rig, menu, screen);
    if (QTest::currentTestFailed()) return;

    // low on the screen, where the skin (in the middle) leaves part of it
    // on view: under twm the user moves the pointer onto it
    OtherProgram other;
    QString why;
    QVERIFY2(BesideAnotherProgram(other, main, &why, QRect(700, 650, 300, 90)), qPrintable(why));

    // SKIN MODE
    if (byClick) {
        QPushButton* skins = screen->launchButton(QStringLiteral("cmdSkins"));
        QVERIFY(skins);
        NoteSent(QStringLiteral("click on SKIN MODE"));
        QVERIFY(desk::Click(skins));
    } else {
        QVERIFY(SendKey(QStringLiteral("alt+k"), main));
    }
    QTRY_VERIFY_WITH_TIMEOUT(windows.isOpen(WindowKind::SkinMode), twtest::kPatientMs);
    QPointer<QWidget> skin = windows.find(WindowKind::SkinMode);
    QVERIFY(skin);
    QVERIFY2(desk::TryWait([&] { return HasKeyboard(skin); }, twtest::kPatientMs, "the skin to have the keyboard"),
             qPrintable(QStringLiteral("the skin does not have the keyboard:") + State(main, other.id(), skin)));

    // the user moves on to the other program, a click on it; then clicks
    // the skin's picture. A window manager that did not see the keyboard
    // leave its active window for the skin, which it does not manage
    // (icewm), gives none on that click: the other program takes it itself.
    QVERIFY2(!skin->frameGeometry().contains(other.centre()),
             qPrintable(QStringLiteral("the skin covers the other program's window:") + State(main, other.id(), skin)));
    NoteSent(QStringLiteral("click on the other program, which takes the X focus"));
    QVERIFY(desk::ClickAt(other.centre()));
    X(QStringLiteral("xdotool"), {QStringLiteral("windowfocus"), QStringLiteral("--sync"), desk::Hex(other.id())}, true);
    QVERIFY2(desk::TryWait(
                 [&] {
                     const quint32 focus = FocusWindow(true);
                     return focus == other.id() || ReadTree(true).sameTop(focus, other.id());
                 },
                 twtest::kPatientMs, "the other program to have the keyboard"),
             qPrintable(QStringLiteral("the other program never had the keyboard:") + State(main, other.id(), skin)));
    QPoint bare(-1, -1);
    for (int y = 4; y < skin->height() && bare.x() < 0; y += 8)
        for (int x = 4; x < skin->width() && bare.x() < 0; x += 8)
            if ((skin->mask().isEmpty() || skin->mask().contains(QPoint(x, y))) && !skin->childAt(x, y) &&
                !QRect(skin->mapToGlobal(QPoint(x, y)), QSize(1, 1)).intersects(
                                            desk::GeometryOf(other.id(), true)))
                bare = QPoint(x, y);
    QVERIFY2(bare.x() >= 0, "no bare spot of the skin's picture to click");  // within its shape
    NoteSent(QStringLiteral("click on the skin's picture"));
    QVERIFY(desk::Click(skin, bare));
    QVERIFY2(desk::TryWait([&] { return HasKeyboard(skin); }, twtest::kPatientMs, "the skin to have the keyboard"),
             qPrintable(QStringLiteral("a click on the skin did not give it the keyboard:") +
                        State(main, other.id(), skin)));

    // Esc ends skin mode: the main window is back, with the keyboard
    QVERIFY(SendKey(QStringLiteral("Escape"), skin));
    QTRY_VERIFY_WITH_TIMEOUT(!skin || !skin->isVisible(), twtest::kPatientMs);
    QVERIFY2(desk::TryWait([&] { return HasKeyboard(main); }, twtest::kPatientMs, "the main window to have the keyboard"),
             qPrintable(QStringLiteral("the main window came back without the keyboard:") + State(main, other.id())));
    QVERIFY(other.running());
}

// The user minimises the main window beside another program. The window
// manager passes the keyboard on; the main window comes back at once (it
// stays maximised) in answer to the user's minimise, with the keyboard: it
// is never left over the other program while that program keeps it.
void TestDesktopOtherProgram::minimiseBesideAnotherProgram() {
    Sent().clear();
    twtest::MenuRig rig;
    InstallScreens(*rig.main);
    QWidget* main = rig.main.get();
    QVERIFY(RestPointerOn(main));
    NoteSent(QStringLiteral("click on the main window"));
    QVERIFY(desk::ClickAt(main->mapToGlobal(QPoint(8, main->height() / 4)), main));
    QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == main && desk::ActiveWindow() == desk::Xid(main),
                             twtest::kPatientMs);
    OtherProgram other;
    QString why;
    QVERIFY2(BesideAnotherProgram(other, main, &why), qPrintable(why));

    QVERIFY(desk::Minimise(main));
    // back from the icon, on view, with the keyboard
    QVERIFY2(desk::TryWait(
                 [&] {
                     return desk::StateOf(main) == desk::WmState::Normal && !(main->windowState() & Qt::WindowMinimized) &&
                            HasKeyboard(main);
                 },
                 twtest::kPatientMs, "the main window back with the keyboard"),
             qPrintable(QStringLiteral("the main window is not back with the keyboard:") + State(main, other.id())));
    // and keeps it, looked at a few times over
    for (int look = 1; look <= 3; ++look) {
        QGuiApplication::sync();
        QVERIFY2(HasKeyboard(main), qPrintable(QStringLiteral("look %1: the main window lost the keyboard:").arg(look) +
                                               State(main, other.id())));
    }
    QVERIFY(other.running());
}

QTEST_MAIN(TestDesktopOtherProgram)
#include "tst_desktop_other_program.moc"
