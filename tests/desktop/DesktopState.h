#pragma once
// What a failed desktop test prints: the X state at the moment of the
// failure and what led up to it, so that a failure seen once in a CI log can
// be read from that log alone.
//
// A journal runs from the first window on: the input the suite sends (each
// key, click, pointer move and window manager request, with the window it is
// meant for, the X server's time and where the X input focus was), what the
// program reads of it (each key press, button press and X focus change as
// the X server delivered it, with its time and window; then what reached
// the program's controls past its own event filters: a key the X server
// delivered that never reached a control was eaten on its way), Qt's own
// changes of the focus window, the focus widget and of shown windows, the
// windows of the program held from input or let go, and the messages the
// program and the test print.
// The last kJournalSize entries are kept.
//
// The dump (DumpState) shows the window with the X input focus, the window
// under the pointer, Qt's focus window and widget, the active, modal and
// popup widgets, and for each window a step named (and each shown window of
// the program) its WM_STATE, map state, frame and whether it is held from
// input; then the journal. A window is the program's when its X id lies in
// the program's X client's range of ids (the frames and windows of the
// window manager and of other programs do not). Asked on a connection of
// its own, each answer awaited at most kAnswerMs: a window manager holding
// the X server (twm asking the user to place a window) leaves the dump
// short, not the test hung. The event loop does not run meanwhile: the
// program stays as it was at the failure.
//
// DesktopRig.h names the windows (every window whose X id a step asks for)
// and the input sent; its QVERIFY, QVERIFY2, QCOMPARE and QFAIL dump once
// when a check fails (QTRY_ time-outs and a helper's false inside QVERIFY
// included).
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QThread>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <signal.h>
#include <thread>

#include "FunctionWatch.h"
#include "common/ui/InputHold.h"
#include "common/ui/WmHints.h"

#ifdef TW_RIG_XCB
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#endif

namespace twtest::desk {

inline QString HexId(quint32 id) { return QStringLiteral("0x%1").arg(id, 0, 16); }

// A widget as the dump names it: its class, object name and, for a window,
// its title.
inline QString Describe(const QObject* o) {
    if (!o) return QStringLiteral("none");
    QString s = QLatin1String(o->metaObject()->className());
    if (!o->objectName().isEmpty()) s += QStringLiteral(" \"%1\"").arg(o->objectName());
    if (auto* w = qobject_cast<const QWidget*>(o)) {
        if (w->isWindow()) {
            if (!w->windowTitle().isEmpty()) s += QStringLiteral(" titled \"%1\"").arg(w->windowTitle());
        } else {
            s += QStringLiteral(" in ") + Describe(w->window());
        }
    }
    return s;
}

// The program's widget whose native window is `window`.
inline QWidget* WidgetOf(const QWindow* window) {
    if (!window) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == window) return w;
    return nullptr;
}
inline QWidget* WidgetOfId(quint32 id) {
    if (id == 0) return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() && w->windowHandle()->handle() && quint32(w->winId()) == id) return w;
    return nullptr;
}
inline QString HeldText(const QWidget* w) { return w && tw::IsInputHeld(w) ? QStringLiteral(" [held]") : QString(); }

constexpr int kJournalSize = 160;
constexpr int kAnswerMs = 1000;

// The tests' watchdog (FunctionWatch.h) aborts the whole binary, with no
// report of the rest, once one test function, all its rows together, has
// run TW_FUNCTION_TIMEOUT ms (300 s unless set; .ci/run sets the same for
// this suite, under ctest's 600 s for the binary).
inline int FunctionLimitMs() { return twtest::FunctionLimitMs(); }
// What a function keeps back from its waits: the dump of a failed check
// (at most about 2 s: the server time and the X session, kAnswerMs each)
// and the failed row's cleanup.
constexpr int kFunctionReserveMs = 30000;

class Journal : public QObject, public QAbstractNativeEventFilter {
public:
    static Journal& Get() {
        static Journal* j = new Journal;
        return *j;
    }
    // Starts listening, before the program installs any event filter of its
    // own: the application's filters run latest-installed first, so this
    // one sees what the program's filters let through.
    void start() {
        if (started_) return;
        started_ = true;
        clock_.start();
        qApp->installEventFilter(this);
        qApp->installNativeEventFilter(this);
        // the messages the program and the rig print go on to the test's
        // output, and into the journal in their place
        previousHandler_ = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
            Journal& j = Get();
            j.add(QStringLiteral("message: ") + text);
            if (type == QtFatalMsg && !onMainThread()) j.printOnAbort();
            if (j.previousHandler_) j.previousHandler_(type, context, text);
        });
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* w) {
            add(QStringLiteral("Qt focus window now %1 %2").arg(HexId(w && w->handle() ? quint32(w->winId()) : 0),
                                                                 Describe(WidgetOf(w))));
        });
        // the keyboard moved along a chain of controls at once (as a hold
        // takes it out of a window) is noted as one move
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            noteRow();
            const qint64 at = clock_.elapsed();
            int passed = 0;
            const std::lock_guard lock(mutex_);
            if (lastFocusAt_ == at && !entries_.empty() && entries_.back().contains(QLatin1String("Qt focus widget now"))) {
                passed = lastFocusPassed_ + 1;
                entries_.pop_back();
            }
            addLocked(QStringLiteral("Qt focus widget now %1%2%3")
                          .arg(Describe(now), HeldText(now),
                               passed ? QStringLiteral(" (passing %1 other controls)").arg(passed) : QString()));
            lastFocusAt_ = at;
            lastFocusPassed_ = passed;
        });
    }

    // Safe from any thread: the tests' watchdog logs from a thread of its own
    // (a plain thread, not a signal handler: a lock and QString are fine).
    void add(const QString& text) {
        if (onMainThread()) noteRow();
        const std::lock_guard lock(mutex_);
        addLocked(text);
    }
    // The entries now, oldest first.
    std::deque<QString> entries() const {
        const std::lock_guard lock(mutex_);
        return entries_;
    }
    // Marks where a test function and each of its rows begin (looked at on
    // each event and entry: QtTest has no hook of its own for a row), and
    // keeps the time the function began, which its waits are bounded by
    // (Patience) along with the watchdog's.
    void noteRow() {
        const char* f = QTest::currentTestFunction();
        const char* t = QTest::currentDataTag();
        if (!f) return;
        const bool sameFunction = qstrcmp(f, function_.constData()) == 0;
        if (sameFunction && qstrcmp(t ? t : "", tag_.constData()) == 0) return;
        if (!sameFunction) functionClock_.start();
        function_ = f;
        tag_ = t ? t : "";
        const std::lock_guard lock(mutex_);
        addLocked(QStringLiteral("==== %1(%2) begins ====").arg(QLatin1String(function_), QLatin1String(tag_)));
    }
    // How long the current test function has run: as near as the rig or the
    // watchdog saw it begin, whichever saw it first.
    qint64 functionElapsed() {
        noteRow();
        return qMax(functionClock_.isValid() ? functionClock_.elapsed() : 0, twtest::FunctionElapsedMs());
    }
    static bool onMainThread() { return !qApp || QThread::currentThread() == qApp->thread(); }
    // A window a step names; the latest few are shown in the dump.
    void name(quint32 id) {
        if (id == 0) return;
        named_.removeAll(id);
        named_.append(id);
        while (named_.size() > 12) named_.removeFirst();
    }
    const QList<quint32>& named() const { return named_; }
    qint64 elapsed() const { return clock_.isValid() ? clock_.elapsed() : 0; }
    // Held while a dump is written, so that two never interleave.
    std::timed_mutex& printing() { return printing_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        noteRow();
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride:
            case QEvent::MouseButtonPress:
            case QEvent::Show:
            case QEvent::Hide:
                lookAtHolds();
                break;
            default:
                break;
        }
        switch (e->type()) {
            case QEvent::KeyPress:
            case QEvent::ShortcutOverride: {
                auto* k = static_cast<QKeyEvent*>(e);
                // the same press offered to the parents of a control that
                // ignored it is noted once
                const bool again = k->timestamp() == lastKeyTime_ && e->type() == lastKeyType_ && k->key() == lastKey_;
                lastKeyTime_ = k->timestamp();
                lastKeyType_ = e->type();
                lastKey_ = k->key();
                if (!again)
                    add(QStringLiteral("  reached %1 %2 (X time %3) at %4%5")
                            .arg(e->type() == QEvent::KeyPress ? QStringLiteral("key press") : QStringLiteral("shortcut check"),
                                 QKeySequence(k->keyCombination()).toString())
                            .arg(k->timestamp())
                            .arg(Describe(o), HeldText(qobject_cast<QWidget*>(o))));
                break;
            }
            case QEvent::Shortcut:
                add(QStringLiteral("  shortcut %1 taken by %2")
                        .arg(static_cast<QShortcutEvent*>(e)->key().toString(), Describe(o)));
                break;
            case QEvent::MouseButtonPress: {
                auto* m = static_cast<QMouseEvent*>(e);
                if (m->timestamp() == lastClickTime_) break;
                lastClickTime_ = m->timestamp();
                add(QStringLiteral("  reached button press (X time %1) at %2%3")
                        .arg(m->timestamp())
                        .arg(Describe(o), HeldText(qobject_cast<QWidget*>(o))));
                break;
            }
            case QEvent::Show:
            case QEvent::Hide:
                if (auto* w = qobject_cast<QWidget*>(o); w && w->isWindow() && !(w->windowType() == Qt::ToolTip))
                    add(QStringLiteral("Qt %1 %2 %3")
                            .arg(e->type() == QEvent::Show ? QStringLiteral("shows") : QStringLiteral("hides"),
                                 HexId(w->internalWinId()), Describe(w)));
                break;
            default:
                break;
        }
        return false;
    }

    // Notes each window of the program that was held from input or let go
    // since the last look.
    void lookAtHolds() {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (!w->internalWinId()) continue;
            const bool held = tw::IsInputHeld(w);
            const auto id = quint32(w->internalWinId());
            if (held == held_.contains(id)) continue;
            if (held) held_.append(id);
            else held_.removeAll(id);
            add(QStringLiteral("%1 %2 %3").arg(held ? QStringLiteral("held:") : QStringLiteral("let go:"), HexId(id), Describe(w)));
        }
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        lookAtHolds();
#ifdef TW_RIG_XCB
        if (type != "xcb_generic_event_t") return false;
        auto* ev = static_cast<xcb_generic_event_t*>(message);
        switch (ev->response_type & 0x7f) {
            case XCB_KEY_PRESS: {
                auto* k = reinterpret_cast<xcb_key_press_event_t*>(ev);
                add(QStringLiteral("X delivers key press, keycode %1 state 0x%2 (X time %3) to %4 %5%6")
                        .arg(k->detail)
                        .arg(k->state, 0, 16)
                        .arg(k->time)
                        .arg(HexId(k->event), Describe(WidgetOfId(k->event)), HeldText(WidgetOfId(k->event))));
                break;
            }
            case XCB_BUTTON_PRESS: {
                auto* b = reinterpret_cast<xcb_button_press_event_t*>(ev);
                add(QStringLiteral("X delivers button %1 press at (%2, %3) (X time %4) to %5 %6%7")
                        .arg(b->detail)
                        .arg(b->root_x)
                        .arg(b->root_y)
                        .arg(b->time)
                        .arg(HexId(b->event), Describe(WidgetOfId(b->event)), HeldText(WidgetOfId(b->event))));
                break;
            }
            case XCB_FOCUS_IN:
            case XCB_FOCUS_OUT: {
                auto* f = reinterpret_cast<xcb_focus_in_event_t*>(ev);
                static const char* const details[] = {"Ancestor", "Virtual", "Inferior", "Nonlinear",
                                                      "NonlinearVirtual", "Pointer", "PointerRoot", "None"};
                static const char* const modes[] = {"Normal", "Grab", "Ungrab", "WhileGrabbed"};
                if (f->detail == XCB_NOTIFY_DETAIL_POINTER) break;
                add(QStringLiteral("X focus %1 %2 %3 (detail %4, mode %5)")
                        .arg((ev->response_type & 0x7f) == XCB_FOCUS_IN ? QStringLiteral("in to") : QStringLiteral("out of"),
                             HexId(f->event), Describe(WidgetOfId(f->event)),
                             QLatin1String(f->detail < 8 ? details[f->detail] : "?"),
                             QLatin1String(f->mode < 4 ? modes[f->mode] : "?")));
                break;
            }
            default:
                break;
        }
#else
        Q_UNUSED(type);
        Q_UNUSED(message);
#endif
        return false;
    }

private:
    Journal() : QObject(qApp) {}
    void addLocked(const QString& text) {
        entries_.push_back(QStringLiteral("%1 ms  %2").arg(clock_.isValid() ? clock_.elapsed() : 0, 7).arg(text));
        while (entries_.size() > std::size_t(kJournalSize)) entries_.pop_front();
    }
    // The tests' watchdog ends the binary with a fatal message from its own
    // thread once a function overruns: the journal goes out first, after
    // any dump being written (waited for a while: the main thread may be
    // stuck anywhere).
    void printOnAbort() {
        std::unique_lock<std::timed_mutex> print(printing_, std::defer_lock);
        (void)print.try_lock_for(std::chrono::seconds(2));
        QByteArray text = "---- journal at the watchdog's abort (oldest first) ----\n";
        for (const QString& e : entries()) text += "  " + e.toLocal8Bit() + '\n';
        text += "---- end of the journal ----\n";
        std::fflush(stdout);
        std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
        std::fflush(stdout);
    }
    mutable std::mutex mutex_;
    std::timed_mutex printing_;
    QElapsedTimer functionClock_;
    QByteArray function_, tag_;
    bool started_ = false;
    QElapsedTimer clock_;
    std::deque<QString> entries_;
    QList<quint32> named_;
    QList<quint32> held_;
    QtMessageHandler previousHandler_ = nullptr;
    qint64 lastFocusAt_ = -1;
    int lastFocusPassed_ = 0;
    quint64 lastKeyTime_ = 0, lastClickTime_ = 0;
    QEvent::Type lastKeyType_ = QEvent::None;
    int lastKey_ = 0;
};

#ifdef TW_RIG_XCB
// The rig's own X connection, opened once as the rig starts (OpenXLink) and
// kept: xcb_connect waits for the server's answer for as long as another
// client holds the server, so it is opened on a thread of its own, waited
// for at most kAnswerMs, and taken up whenever it comes. The atoms the dump
// asks by are interned once, on it.
class XLink {
public:
    static XLink& Get() {
        static XLink* l = new XLink;  // kept to the end: the thread may still be connecting
        return *l;
    }
    void open() {
        if (opening_.exchange(true)) return;
        clock_.start();
        std::thread([this] { c_.store(xcb_connect(nullptr, nullptr)); }).detach();
        const QDeadlineTimer deadline(kAnswerMs);
        while (!c_.load() && !deadline.hasExpired()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The connection, once it is open and sound; otherwise nothing, and why.
    xcb_connection_t* connection(QString* why) const {
        xcb_connection_t* c = c_.load();
        if (!opening_)
            *why = QStringLiteral("X: not asked: the rig's connection was never opened");
        else if (!c)
            *why = QStringLiteral("X: not asked: the X server has not answered the rig's connect in %1 ms "
                                  "(held by another client?)")
                       .arg(clock_.elapsed());
        else if (xcb_connection_has_error(c))
            *why = QStringLiteral("X: not asked: the rig's connection failed");
        else
            return c;
        return nullptr;
    }
    xcb_atom_t wmState = XCB_ATOM_NONE, netName = XCB_ATOM_NONE, netActive = XCB_ATOM_NONE, netCheck = XCB_ATOM_NONE;
    bool interned = false;

private:
    XLink() = default;
    std::atomic<xcb_connection_t*> c_{nullptr};
    std::atomic<bool> opening_{false};
    QElapsedTimer clock_;
};

// The X server asked on the rig's connection, each answer awaited at most
// kAnswerMs; once one does not come, nothing more is asked in this session
// (one dump, or one line of the journal), and why() says so.
class XAsk {
public:
    XAsk() {
        c_ = XLink::Get().connection(&why_);
        if (!c_) return;
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>())
            if (xcb_connection_t* own = x11->connection()) {
                base_ = xcb_get_setup(own)->resource_id_base;
                mask_ = xcb_get_setup(own)->resource_id_mask;
            }
        XLink& l = XLink::Get();
        if (!l.interned) {
            l.wmState = atom("WM_STATE");
            l.netName = atom("_NET_WM_NAME");
            l.netActive = atom("_NET_ACTIVE_WINDOW");
            l.netCheck = atom("_NET_SUPPORTING_WM_CHECK");
            l.interned = ok();
        }
        wmState_ = l.wmState;
        netName_ = l.netName;
        netActive_ = l.netActive;
        netCheck_ = l.netCheck;
    }
    XAsk(const XAsk&) = delete;
    XAsk& operator=(const XAsk&) = delete;
    // Why nothing was asked, or where the asking stopped; empty while all was answered.
    QString why() const {
        if (!why_.isEmpty()) return why_;
        if (silent_)
            return QStringLiteral("(the X server gave no answer within %1 ms: held by another client? "
                                  "Nothing more was asked of it)")
                .arg(kAnswerMs);
        return {};
    }
    xcb_atom_t netCheck() const { return netCheck_; }
    bool ok() const { return c_ && !xcb_connection_has_error(c_) && !silent_; }
    bool silent() const { return silent_; }
    xcb_window_t root() const { return root_; }
    xcb_atom_t netActive() const { return netActive_; }

    template <typename Reply>
    Reply* await(unsigned int sequence) {
        if (!ok()) return nullptr;
        xcb_flush(c_);
        const QDeadlineTimer deadline(kAnswerMs);
        while (true) {
            void* reply = nullptr;
            xcb_generic_error_t* error = nullptr;
            if (xcb_poll_for_reply(c_, sequence, &reply, &error)) {
                std::free(error);
                return static_cast<Reply*>(reply);
            }
            if (xcb_connection_has_error(c_)) return nullptr;
            if (deadline.hasExpired()) {
                // the answer, when it comes, is dropped: the connection serves the next dump
                xcb_discard_reply(c_, sequence);
                silent_ = true;
                return nullptr;
            }
            pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
            (void)::poll(&fd, 1, int(qMax<qint64>(1, deadline.remainingTime())));
        }
    }
    xcb_atom_t atom(const char* name) {
        if (!ok()) return XCB_ATOM_NONE;
        auto* r = await<xcb_intern_atom_reply_t>(xcb_intern_atom(c_, 0, quint16(qstrlen(name)), name).sequence);
        const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    QByteArray property(xcb_window_t w, xcb_atom_t property, quint32 length = 256) {
        if (!ok() || property == XCB_ATOM_NONE) return {};
        auto* r = await<xcb_get_property_reply_t>(
            xcb_get_property(c_, 0, w, property, XCB_GET_PROPERTY_TYPE_ANY, 0, length).sequence);
        QByteArray value;
        if (r) value = QByteArray(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        std::free(r);
        return value;
    }
    QString name(xcb_window_t w) {
        QByteArray n = property(w, netName_);
        if (n.isEmpty()) n = property(w, XCB_ATOM_WM_NAME);
        return n.isEmpty() ? QString() : QString::fromUtf8(n);
    }
    // WM_STATE, "none" when the window manager has set none.
    QString wmState(xcb_window_t w) {
        const QByteArray v = property(w, wmState_, 2);
        if (v.size() < 4) return QStringLiteral("none");
        const quint32 s = *reinterpret_cast<const quint32*>(v.constData());
        return s == 1 ? QStringLiteral("Normal") : s == 3 ? QStringLiteral("Iconic") : s == 0 ? QStringLiteral("Withdrawn")
                                                                                              : QString::number(s);
    }
    bool hasWmState(xcb_window_t w) { return property(w, wmState_, 2).size() >= 4; }
    QString mapState(xcb_window_t w) {
        auto* r = await<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes(c_, w).sequence);
        if (!r) return QStringLiteral("gone");
        const quint8 s = r->map_state;
        std::free(r);
        return s == XCB_MAP_STATE_VIEWABLE ? QStringLiteral("viewable")
               : s == XCB_MAP_STATE_UNVIEWABLE ? QStringLiteral("mapped, unviewable")
                                               : QStringLiteral("unmapped");
    }
    // The parent and children of a window.
    bool tree(xcb_window_t w, xcb_window_t* parent, QList<xcb_window_t>* children = nullptr) {
        auto* r = await<xcb_query_tree_reply_t>(xcb_query_tree(c_, w).sequence);
        if (!r) return false;
        *parent = r->parent;
        if (children) {
            const xcb_window_t* list = xcb_query_tree_children(r);
            for (int i = 0; i < xcb_query_tree_children_length(r); ++i) children->append(list[i]);
        }
        std::free(r);
        return true;
    }
    // The child of the root that holds `w` (the window manager's frame, or `w`).
    xcb_window_t topOf(xcb_window_t w) {
        for (int depth = 0; w && w != root_ && depth < 16; ++depth) {
            xcb_window_t parent = 0;
            if (!tree(w, &parent)) return 0;
            if (parent == root_ || parent == 0) return w;
            w = parent;
        }
        return w;
    }
    // The client window (the one with WM_STATE) at or below `w`.
    xcb_window_t clientIn(xcb_window_t w, int depth = 0) {
        if (!ok() || w == 0 || depth > 4) return 0;
        if (hasWmState(w)) return w;
        xcb_window_t parent = 0;
        QList<xcb_window_t> children;
        if (!tree(w, &parent, &children)) return 0;
        for (qsizetype i = children.size() - 1; i >= 0; --i)
            if (const xcb_window_t c = clientIn(children[i], depth + 1)) return c;
        return 0;
    }
    bool programs(xcb_window_t w) const { return mask_ != 0 && (w & ~mask_) == base_; }
    xcb_connection_t* c() const { return c_; }

    // One line on a window: id, name, whose it is, and the program's view.
    QString line(xcb_window_t w) {
        if (w == XCB_NONE) return QStringLiteral("none");
        if (w == XCB_INPUT_FOCUS_POINTER_ROOT) return QStringLiteral("PointerRoot");
        if (w == root_) return HexId(w) + QStringLiteral(" (the root window)");
        QString s = HexId(w);
        xcb_window_t named = w;
        QString n = name(w);
        if (n.isEmpty()) {  // a frame: the client inside it
            named = clientIn(w);
            if (named) n = name(named);
            if (named && named != w) s += QStringLiteral(" (frame of %1)").arg(HexId(named));
        }
        if (!n.isEmpty()) s += QStringLiteral(" \"%1\"").arg(n);
        const bool own = programs(named ? named : w);
        s += own ? QStringLiteral(", the program's") : QStringLiteral(", not the program's");
        if (QWidget* widget = WidgetOfId(named ? named : w)) s += QStringLiteral(": ") + Describe(widget) + HeldText(widget);
        return s;
    }

private:
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    quint32 base_ = 0, mask_ = 0;
    xcb_atom_t wmState_ = XCB_ATOM_NONE, netName_ = XCB_ATOM_NONE, netActive_ = XCB_ATOM_NONE, netCheck_ = XCB_ATOM_NONE;
    bool silent_ = false;
    QString why_;
};

// Where the X input focus is now, in one line (for the journal).
inline QString XFocusNow() {
    XAsk x;
    if (!x.ok()) return QStringLiteral("? ") + x.why();
    auto* r = x.await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(x.c()).sequence);
    if (!r) return QStringLiteral("? ") + x.why();
    const xcb_window_t f = r->focus;
    std::free(r);
    return x.line(f);
}
inline void OpenXLink() { XLink::Get().open(); }
#else
inline QString XFocusNow() { return QStringLiteral("? (built without xcb)"); }
inline void OpenXLink() {}
#endif

// Notes input the suite sends: what, for which window, at what X time,
// with the X input focus where.
inline void NoteSent(const QString& what, quint32 forId) {
    quint32 xTime = 0;
    const QString at = tw::WmServerTime(&xTime) ? QString::number(xTime) : QStringLiteral("?");
    QString target = forId ? HexId(forId) : QStringLiteral("the window with the keyboard");
    if (QWidget* w = WidgetOfId(forId)) target += QLatin1Char(' ') + Describe(w) + HeldText(w);
    Journal::Get().add(QStringLiteral("SENT %1 for %2 (X time %3); X focus then %4").arg(what, target, at, XFocusNow()));
}

// Whether the window manager still runs: desktop-run.sh names its process
// (TW_DESKTOP_WM_PID), and an EWMH manager keeps a window of its own named
// on the root (_NET_SUPPORTING_WM_CHECK). What a manager that has gone left
// on the root (_NET_ACTIVE_WINDOW) is stale and is read as such.
inline QString WmAliveText() {
    QString s = QStringLiteral("window manager %1: ").arg(qEnvironmentVariable("TW_DESKTOP_WM"));
    bool ok = false;
    const int pid = qEnvironmentVariableIntValue("TW_DESKTOP_WM_PID", &ok);
    if (!ok || pid <= 0) {
        s += QStringLiteral("process not named");
    } else {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        QByteArray line;
        if (stat.open(QIODevice::ReadOnly)) line = stat.readAll();
        const qsizetype paren = line.lastIndexOf(')');
        const char state = paren >= 0 && paren + 2 < line.size() ? line.at(paren + 2) : '?';
        const bool alive = ::kill(pid_t(pid), 0) == 0 && !line.isEmpty() && state != 'Z' && state != 'X';
        s += alive ? QStringLiteral("process %1 runs").arg(pid)
                   : QStringLiteral("process %1 HAS ENDED (what it left on the root is stale)").arg(pid);
    }
    return s;
}

// The state now and the journal, as DumpState prints them.
inline QString StateText(const char* why) {
    QStringList out;
    const auto* test = QTest::currentTestFunction();
    const auto* tag = QTest::currentDataTag();
    out << QStringLiteral("---- desktop state at the failure of %1(%2) under %3 (%4) ----")
               .arg(QLatin1String(test ? test : "?"), QLatin1String(tag ? tag : ""),
                    qEnvironmentVariable("TW_DESKTOP_WM"), QLatin1String(why));
    quint32 xTime = 0;
    out << QStringLiteral("journal clock %1 ms; X server time %2; the function has run %3 ms of its %4 ms")
               .arg(Journal::Get().elapsed())
               .arg(tw::WmServerTime(&xTime) ? QString::number(xTime) : QStringLiteral("?"))
               .arg(Journal::Get().functionElapsed())
               .arg(FunctionLimitMs());
    QString wm = WmAliveText();
#ifdef TW_RIG_XCB
    XAsk x;
    if (x.ok()) {
        const QByteArray check = x.property(x.root(), x.netCheck(), 1);
        if (check.size() >= 4) {
            const xcb_window_t w = *reinterpret_cast<const quint32*>(check.constData());
            const QString state = x.mapState(w);
            if (x.ok())
                wm += state == QLatin1String("gone")
                          ? QStringLiteral("; its check window %1 HAS GONE").arg(HexId(w))
                          : QStringLiteral("; its check window %1 \"%2\" is there").arg(HexId(w), x.name(w));
        } else if (x.ok()) {
            wm += QStringLiteral("; no check window (_NET_SUPPORTING_WM_CHECK) on the root");
        }
    }
    out << wm;
    if (x.ok()) {
        if (auto* f = x.await<xcb_get_input_focus_reply_t>(xcb_get_input_focus(x.c()).sequence)) {
            const xcb_window_t focus = f->focus;
            const quint8 revert = f->revert_to;
            std::free(f);
            out << QStringLiteral("X input focus: %1 (revert to %2)")
                       .arg(x.line(focus),
                            revert == XCB_INPUT_FOCUS_PARENT  ? QStringLiteral("parent")
                            : revert == XCB_INPUT_FOCUS_NONE ? QStringLiteral("none")
                                                              : QStringLiteral("PointerRoot"));
        }
    }
    if (x.ok()) {
        const QByteArray active = x.property(x.root(), x.netActive(), 1);
        if (active.size() >= 4)
            out << QStringLiteral("_NET_ACTIVE_WINDOW: %1").arg(x.line(*reinterpret_cast<const quint32*>(active.constData())));
        else if (x.ok())
            out << QStringLiteral("_NET_ACTIVE_WINDOW: not kept by this window manager");
    }
    if (x.ok()) {
        if (auto* p = x.await<xcb_query_pointer_reply_t>(xcb_query_pointer(x.c(), x.root()).sequence)) {
            const int px = p->root_x, py = p->root_y;
            const xcb_window_t top = p->child;
            std::free(p);
            out << QStringLiteral("pointer at (%1, %2) over %3").arg(px).arg(py).arg(top ? x.line(top) : QStringLiteral("the root"));
        }
    }
    if (!x.why().isEmpty()) out << x.why();
#else
    out << wm;
    out << QStringLiteral("X: not asked (built without xcb)");
#endif
    const QWindow* fw = QGuiApplication::focusWindow();
    out << QStringLiteral("Qt focus window: %1 %2")
               .arg(HexId(fw && fw->handle() ? quint32(fw->winId()) : 0), Describe(WidgetOf(fw)));
    out << QStringLiteral("Qt focus widget: %1%2").arg(Describe(QApplication::focusWidget()), HeldText(QApplication::focusWidget()));
    out << QStringLiteral("active window: %1%2; active modal: %3; active popup: %4")
               .arg(Describe(QApplication::activeWindow()), HeldText(QApplication::activeWindow()),
                    Describe(QApplication::activeModalWidget()), Describe(QApplication::activePopupWidget()));
    // the windows the steps named, then any other shown window of the program
    QList<quint32> windows = Journal::Get().named();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->internalWinId() && !windows.contains(quint32(w->internalWinId())))
            windows << quint32(w->internalWinId());
    out << QStringLiteral("windows (named by the steps, latest last; then the program's other shown windows):");
    for (quint32 id : windows) {
        QWidget* w = WidgetOfId(id);
        QString s = QStringLiteral("  %1 %2").arg(HexId(id), w ? Describe(w) : QStringLiteral("(no widget now)"));
        if (w)
            s += QStringLiteral(": %1%2%3")
                     .arg(w->isVisible() ? QStringLiteral("visible") : QStringLiteral("hidden"),
                          w->isActiveWindow() ? QStringLiteral(", active") : QString(),
                          tw::IsInputHeld(w) ? QStringLiteral(", held") : QString());
#ifdef TW_RIG_XCB
        if (x.ok()) {
            const QString wmState = x.wmState(id), map = x.mapState(id);
            const xcb_window_t top = x.topOf(id);
            const QString topMap = x.mapState(top);
            if (x.ok()) s += QStringLiteral("; X: WM_STATE %1, %2, frame %3 %4").arg(wmState, map, HexId(top), topMap);
        }
#endif
        out << s;
    }
    out << QStringLiteral("journal (oldest first; SENT: input the test sent; X delivers: as the program read it; "
                          "reached: past the program's own filters):");
    for (const QString& e : Journal::Get().entries()) out << QStringLiteral("  ") + e;
    out << QStringLiteral("---- end of the desktop state ----");
    return out.join(QLatin1Char('\n'));
}

// Prints the state now and the journal, to the test's output.
inline void DumpState(const char* why) {
    const QByteArray text = StateText(why).toLocal8Bit() + '\n';
    const std::lock_guard print(Journal::Get().printing());
    std::fflush(stdout);
    std::fwrite(text.constData(), 1, std::size_t(text.size()), stdout);
    std::fflush(stdout);
}

// Dumps once per failed test function (and data row).
inline void DumpIfFailed(const char* why) {
    if (!QTest::currentTestFailed()) return;
    static QString last;
    const QString now = QLatin1String(QTest::currentTestFunction() ? QTest::currentTestFunction() : "") +
                        QLatin1Char('/') + QLatin1String(QTest::currentDataTag() ? QTest::currentDataTag() : "");
    if (now == last) return;
    last = now;
    DumpState(why);
}

}  // namespace twtest::desk
