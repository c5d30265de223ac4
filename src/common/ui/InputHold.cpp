#include "common/ui/InputHold.h"
#include "common/ui/ModalLoop.h"
#include "common/ui/WindowOwner.h"
#include "common/ui/WmHints.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeySequence>
#include <QMenu>
#include <QPointer>
#include <QShortcut>
#include <QShortcutEvent>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace tw {

namespace {

// A held widget and the windows that hold it.
struct Hold {
    QPointer<QWidget> widget;
    std::vector<QPointer<QObject>> holders;
    // The control that had the keyboard in the widget's window when the
    // first hold began, and the holder that let go last: the keyboard goes
    // back there once the hold ends with that holder closed.
    QPointer<QWidget> focusBefore;
    QPointer<QObject> lastHolder;

    bool live() const {
        return widget &&
               std::any_of(holders.begin(), holders.end(), [](const QPointer<QObject>& h) { return !h.isNull(); });
    }
};

// The widgets held now; with none the filter lets every event pass at once.
std::vector<Hold> g_holds;

// The access key of a held button, taken out of the shortcut map while the
// button is held, so that it matches nothing and a control beside it with
// the same key has it alone. Its caption keeps its underlined letter.
struct TakenKey {
    QPointer<QAbstractButton> button;
    QKeySequence key;
    bool fromCaption = false;  // the caption's underlined letter
};
std::vector<TakenKey> g_takenKeys;

// Any other shortcut of a held widget that the shortcut map offered it (a
// label's or a tab's access key): switched off from then on until the
// widget is let go.
struct MutedShortcut {
    QPointer<QWidget> owner;
    int id = 0;
};
std::vector<MutedShortcut> g_muted;

// A window that lies beside its screen and belongs to it (the custom data
// list of the engine screen): whoever else holds the screen holds it too.
struct Companion {
    QPointer<QWidget> window;
    QPointer<QWidget> screen;
};
std::vector<Companion> g_companions;

// The clock key events carry (on X11 the server's, in ms; it wraps at 32
// bits). Read off the keys and clicks that arrive: the one that came with
// the least delay since it was typed ties the clock to this process's own.
// A time of 0 is no time (events the program makes itself).
class InputClock {
public:
    void see(quint64 timestamp) {
        if (timestamp == 0) return;
        const quint32 at = quint32(timestamp);
        const qint64 now = local();
        // an event later than the tie foretells came with less delay; a tie
        // older than a few seconds is renewed, so the two clocks never drift
        // apart
        if (!tied_ || qint32(at - predict(now)) > 0 || now - tiedLocal_ > 5000) {
            tied_ = true;
            tiedAt_ = at;
            tiedLocal_ = now;
        }
    }
    // The input clock now; false while no event has told it.
    bool now(quint32* at) {
        if (!tied_) return false;
        *at = predict(local());
        return true;
    }

private:
    qint64 local() {
        if (!timer_.isValid()) timer_.start();
        return timer_.elapsed();
    }
    quint32 predict(qint64 local) const { return tiedAt_ + quint32(local - tiedLocal_); }

    QElapsedTimer timer_;
    bool tied_ = false;
    quint32 tiedAt_ = 0;
    qint64 tiedLocal_ = 0;
};
InputClock g_clock;

// When each widget's last hold ended, by the input clock: a key typed
// before then that arrives later (the program was busy as the hold ended)
// was typed at a held window and is dropped. The window system hands keys
// and clicks over in the order they were typed, so once one typed after the
// end has been read no key typed before it can come any more: the end is
// forgotten then (kept for good, a difference of the 32-bit times would
// take keys typed weeks later for keys typed before it). An end that no
// key followed is forgotten after kEndKeptMs by the program's own clock.
constexpr qint64 kEndKeptMs = 60 * 60 * 1000;
struct Released {
    QPointer<QWidget> widget;
    quint32 at = 0;
    QDeadlineTimer kept;
};
std::vector<Released> g_released;

// Forgets the ends that an input event typed at `timestamp` came after,
// and those kept long enough.
void ForgetEndsBefore(quint64 timestamp) {
    if (timestamp == 0 || g_released.empty()) return;
    const quint32 at = quint32(timestamp);
    std::erase_if(g_released,
                  [at](const Released& r) { return !r.widget || qint32(at - r.at) > 0 || r.kept.hasExpired(); });
}

bool AnyHeld() { return std::any_of(g_holds.begin(), g_holds.end(), [](const Hold& h) { return h.live(); }); }

bool HeldItself(const QWidget* w) {
    return std::any_of(g_holds.begin(), g_holds.end(), [w](const Hold& h) { return h.widget == w && h.live(); });
}

bool TakesKeyboard(const QWidget* w);

// For a moment after the keyboard went back to a window, that window keeps
// it: the window manager may still move the keyboard after the program has
// given it back (twm, as it forgets the window that closed, gives the
// keyboard to no window; a window that closed before it was on view may
// still take the activation the program asked for it as it showed). Should
// the keyboard go to no window then (Qt hears the program lose it, or the
// X server tells of a focus on no window), the window takes it again,
// through the one place that asks (ActivateNow): never from another
// program. Nothing is looked at on a clock. Over at the first key or click
// the program reads, once the window is hidden, or kKeptBackMs after the
// window first takes input (a hold may end a while after the way back
// began, on a busy machine).
constexpr int kKeptBackMs = 5000;
class KeptBack : public QObject {
public:
    static void Watch(QWidget* window) {
        if (g_kept) g_kept->deleteLater();
        g_kept = new KeptBack(window);
    }
    static void End() {
        if (g_kept) g_kept->deleteLater();
        g_kept = nullptr;
    }

private:
    explicit KeptBack(QWidget* window) : QObject(window), window_(window) {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
            if (!now || !now->isVisible()) QTimer::singleShot(0, this, [this] { takeAgain(); });
        });
        // The window manager may move the keyboard to no window before the
        // program's request has given it to the window (twm as it forgets
        // the window that closed): Qt then hears of no change at all.
        WatchKeyboardNowhere(this, [this] { takeAgain(); });
    }
    QDeadlineTimer moment_{QDeadlineTimer::Forever};
    void takeAgain() {
        if (!window_ || !window_->isVisible()) return end();
        if (IsInputHeld(window_)) return;
        if (moment_.isForever()) moment_.setRemainingTime(kKeptBackMs);
        if (moment_.hasExpired()) return end();
        if (BoxInFront() || QApplication::activePopupWidget()) return;
        const QWindow* focus = QGuiApplication::focusWindow();
        if (focus && focus->isVisible()) return;  // a window of the program has it
        if (WmKeyboardHolder() != KeyboardHolder::Nowhere) return;
        ActivateNow(window_);
    }
    void end() {
        if (g_kept == this) g_kept = nullptr;
        deleteLater();
    }

    static QPointer<KeptBack> g_kept;
    QPointer<QWidget> window_;
};
QPointer<KeptBack> KeptBack::g_kept;

// The keyboard on `before` again (when it still takes it), and the window
// of `held` made the active one when no window of the program is (a window
// manager that gives the keyboard to the window under the pointer, twm,
// gives it to none when the holder's window closes and the pointer rests
// still): the keyboard would go nowhere until a click. Only when the
// program had the keyboard as the holder closed (`hadKeyboard`), never
// taking it from another program; a box, a menu or another window of the
// program that is active keeps it.
// Without `before` to go back to, the keyboard goes to the window in front
// of `mainWindow`, when one is given.
void KeyboardOnto(QWidget* held, QWidget* before, const QWidget* holder, bool hadKeyboard,
                  QWidget* mainWindow = nullptr) {
    if (!held) return;
    QWidget* window = held->window();
    // The main window with no control to go back to takes the activation
    // even while the holder's hold on it has still to end (it ends as the
    // holder goes, after this): no window manager would give it otherwise
    // where the keyboard follows the pointer.
    const bool mainAlone = mainWindow && window == mainWindow && !before;
    if (IsInputHeld(window) && !mainAlone) return;
    const bool back = before && before->window() == window && TakesKeyboard(before);
    if (back) ShowKeyboardOn(before);
    if (BoxInFront() || QApplication::activePopupWidget()) return;
    // Qt may have let the activation go as the holder hid (before its hide
    // was heard of): a keyboard that no program has now is the program's.
    // One still on a window of the program may only be on its way (Qt has
    // not heard of it yet): the window takes it should it go nowhere, within
    // the moment. One that another program has stays there: the user moved on.
    const KeyboardHolder holderNow = WmKeyboardHolder();
    if (!hadKeyboard && holderNow != KeyboardHolder::Nowhere) {
        QWidget* keeper = !back && mainWindow ? mainWindow : window;
        if (holderNow != KeyboardHolder::OtherProgram && keeper->isVisible()) KeptBack::Watch(keeper);
        return;
    }
    if (holderNow == KeyboardHolder::OtherProgram) return;
    const QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible() && active != holder) return;
    if (!back && mainWindow) {
        if (mainWindow->isVisible()) KeptBack::Watch(mainWindow);
        ActivateWindowInFront(mainWindow);
        return;
    }
    if (!window->isVisible()) return;
    KeptBack::Watch(window);
    if (window->isActiveWindow()) return;
    ActivateNow(window);
}

// A holder that let go while it stayed open (the custom data list after a
// refused OK) still owes the keyboard's way back: when it closes with the
// keyboard inside it (or nowhere), the keyboard goes back to the control it
// was on when the hold began, not on to the next control of the window.
class WayBackOwed : public QObject {
public:
    static void Watch(QWidget* holder, QWidget* held, QWidget* before, QWidget* mainWindow = nullptr) {
        // found by its name: the class has no meta-object of its own
        auto* owed = static_cast<WayBackOwed*>(holder->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly));
        if (!owed) owed = new WayBackOwed(holder);
        owed->held_ = held;
        owed->before_ = before;
        if (mainWindow) owed->mainWindow_ = mainWindow;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != holder_ || event->type() != QEvent::Hide || !holder_) return false;
        // The window to go back to has gone meanwhile (the dialog the
        // holder was opened from, closed first): the main window's way.
        const QPointer<QWidget> held = held_ ? held_ : mainWindow_;
        const QPointer<QWidget> before = held_ ? before_ : QPointer<QWidget>();
        if (!held) return false;
        // before Qt moves the keyboard off the hidden window
        const QWidget* focus = holder_->window()->focusWidget();
        if (focus && focus != holder_ && !holder_->isAncestorOf(focus) && focus->isVisible()) {
            settle();  // the user took the keyboard elsewhere
            return false;
        }
        const bool hadKeyboard = QApplication::activeWindow() != nullptr;
        QTimer::singleShot(0, held.data(), [held, before, holder = holder_, hadKeyboard, mainWindow = mainWindow_] {
            if (holder && holder->isVisible()) return;
            KeyboardOnto(held, before, holder, hadKeyboard, mainWindow);
        });
        settle();
        return false;
    }

private:
    // Owed no more: found by no later watch, and gone.
    void settle() {
        setObjectName(QString());
        if (holder_) holder_->removeEventFilter(this);
        deleteLater();
    }

    static constexpr const char* kName = "twWayBackOwed";

    explicit WayBackOwed(QWidget* holder) : QObject(holder), holder_(holder) {
        setObjectName(QLatin1String(kName));
        holder->installEventFilter(this);
    }

    QPointer<QWidget> holder_;
    QPointer<QWidget> held_;
    QPointer<QWidget> before_;
    QPointer<QWidget> mainWindow_;
};

// The keyboard back on the control that had it when the hold began, once
// the holder has closed; a holder that lets go and stays open owes it
// until it closes. A click on a held control during the hold does not
// count: the control it was on is remembered. Looked at once the holder's
// close has run to its end (a holder lets go as it closes, before it
// hides).
void GiveKeyboardBack(QPointer<QWidget> held, QPointer<QWidget> before, QPointer<QObject> holder) {
    if (!held) return;
    const bool hadKeyboard = QApplication::activeWindow() != nullptr;
    QTimer::singleShot(0, held, [held, before, holder, hadKeyboard] {
        auto* w = qobject_cast<QWidget*>(holder.data());
        if (w && w->isVisible()) {  // still open
            if (held) WayBackOwed::Watch(w, held, before);
            return;
        }
        KeyboardOnto(held, before, w, hadKeyboard || QApplication::activeWindow() != nullptr);
    });
}

// Notes the end of a hold on each widget no longer held, and sends the
// keyboard back. The end's time is the window system's own when it can
// tell it (the X server's): read off a key that came in, the clock runs
// behind by the time that key took to arrive, and on a busy machine a key
// typed just before the end would count as typed after it.
void Ended(const Hold& h) {
    if (!h.widget) return;
    quint32 at = 0;
    if (WmServerTime(&at) || g_clock.now(&at)) {
        std::erase_if(g_released, [&h](const Released& r) { return !r.widget || r.widget == h.widget; });
        g_released.push_back({h.widget, at, QDeadlineTimer(kEndKeptMs)});
    }
    GiveKeyboardBack(h.widget, h.focusBefore, h.lastHolder);
}

void Prune(const QObject* gone = nullptr) {
    for (Hold& h : g_holds) {
        const auto goneNow = [gone](const QPointer<QObject>& p) { return p.isNull() || p == gone; };
        if (std::any_of(h.holders.begin(), h.holders.end(), goneNow)) h.lastHolder = nullptr;
        std::erase_if(h.holders, goneNow);
    }
    std::vector<Hold> ended;
    std::erase_if(g_holds, [gone, &ended](const Hold& h) {
        const bool over = !h.widget || h.widget.data() == gone || h.holders.empty();
        if (over && h.widget && h.widget.data() != gone) ended.push_back(h);
        return over;
    });
    for (const Hold& h : ended) Ended(h);
}

// A key typed while `w`'s window, or the part of it `w` lies in, was held.
bool TypedWhileHeld(const QWidget* w, quint64 timestamp) {
    if (timestamp == 0 || g_released.empty()) return false;
    const quint32 at = quint32(timestamp);
    for (const Released& r : g_released)
        if (r.widget && (r.widget == w || r.widget->isAncestorOf(w)) && qint32(at - r.at) <= 0 && !r.kept.hasExpired())
            return true;
    return false;
}

bool IsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::ContextMenu:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::NativeGesture:
        case QEvent::Gesture:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// How a shortcut of an action reaches the keyboard: through widgets that
// all are held, through one that is not, or through none.
enum class Route { None, Held, Free };

// An action's shortcut matches through the widgets it was added to; a
// menu's item through the menu bar or the menu the menu hangs from (the
// menu itself is a window of its own, never held with its window).
Route RouteOf(const QAction* action, int depth = 0) {
    if (!action || depth > 16) return Route::None;
    Route route = Route::None;
    for (QObject* o : action->associatedObjects()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) continue;
        Route r = Route::Free;
        if (auto* menu = qobject_cast<QMenu*>(w))
            r = IsInputHeld(menu) ? Route::Held : RouteOf(menu->menuAction(), depth + 1);
        else if (IsInputHeld(w))
            r = Route::Held;
        if (r == Route::Free) return Route::Free;
        if (r == Route::Held) route = Route::Held;
    }
    return route;
}

// A shortcut's owner is held when every widget it belongs to is: a menu
// item's action with its menu bar, a QShortcut with its widget.
bool OwnerHeld(QObject* owner) {
    if (auto* w = qobject_cast<QWidget*>(owner)) return IsInputHeld(w);
    if (auto* action = qobject_cast<QAction*>(owner)) return RouteOf(action) == Route::Held;
    if (auto* shortcut = qobject_cast<QShortcut*>(owner))
        return IsInputHeld(qobject_cast<QWidget*>(shortcut->parent()));
    return false;
}

// Takes the access keys of the held buttons in `held` out of the shortcut
// map (again, for a button that got a new caption meanwhile).
void TakeAccessKeys(QWidget* held) {
    QList<QAbstractButton*> buttons = held->findChildren<QAbstractButton*>();
    if (auto* b = qobject_cast<QAbstractButton*>(held)) buttons << b;
    for (QAbstractButton* b : buttons) {
        const QKeySequence key = b->shortcut();
        if (key.isEmpty() || !IsInputHeld(b)) continue;
        const bool fromCaption = key == QKeySequence::mnemonic(b->text());
        auto it = std::find_if(g_takenKeys.begin(), g_takenKeys.end(), [b](const TakenKey& t) { return t.button == b; });
        if (it == g_takenKeys.end())
            g_takenKeys.push_back({b, key, fromCaption});
        else
            *it = {b, key, fromCaption};
        b->setShortcut(QKeySequence());
    }
}

// Gives back what was taken from the controls no longer held. A caption
// changed meanwhile gives its own underlined letter.
void GiveBackKeys() {
    std::erase_if(g_takenKeys, [](const TakenKey& t) {
        if (!t.button) return true;
        if (IsInputHeld(t.button)) return false;
        if (t.button->shortcut().isEmpty())
            t.button->setShortcut(t.fromCaption ? QKeySequence::mnemonic(t.button->text()) : t.key);
        return true;
    });
    std::erase_if(g_muted, [](const MutedShortcut& m) {
        if (!m.owner) return true;
        if (IsInputHeld(m.owner)) return false;
        m.owner->setShortcutEnabled(m.id, true);
        return true;
    });
}

// A shortcut of a held widget that the map offered it all the same: off
// until the widget is let go, so the next press is not shared with it.
void Mute(QObject* owner, const QShortcutEvent* event) {
    auto* w = qobject_cast<QWidget*>(owner);
    if (!w || event->shortcutId() == 0) return;
    w->setShortcutEnabled(event->shortcutId(), false);
    g_muted.push_back({w, event->shortcutId()});
}

bool TakesKeyboard(const QWidget* w) {
    return w->isVisible() && TakesInput(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The keyboard landed on a held control of a window that is not held as a
// whole (a click on the screen under a display, a Tab from the display):
// it goes back to the control it came from, or on to the next control that
// takes it.
void HandBackKeyboard(QWidget* landed, Qt::FocusReason reason, QPointer<QWidget> from) {
    QWidget* window = landed->window();
    if (IsInputHeld(window)) return;  // the whole window waits: its owner's business
    QTimer::singleShot(0, landed, [landed, reason, from] {
        if (QApplication::focusWidget() != landed || !IsInputHeld(landed)) return;
        if (from && from != landed && from->window() == landed->window() && TakesKeyboard(from) &&
            reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
            ShowKeyboardOn(from);
            return;
        }
        const bool back = reason == Qt::BacktabFocusReason;
        for (QWidget* c = back ? landed->previousInFocusChain() : landed->nextInFocusChain(); c && c != landed;
             c = back ? c->previousInFocusChain() : c->nextInFocusChain()) {
            if (c->window() == landed->window() && TakesKeyboard(c)) {
                c->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                return;
            }
        }
        landed->clearFocus();
    });
}

class InputHoldFilter : public QObject {
public:
    explicit InputHoldFilter(QObject* parent) : QObject(parent) {
        // The control with the keyboard. Qt tells of a change after the
        // FocusIn of the control that takes it: until then this is the one
        // that had it.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focus_ = now; });
    }

    // A holder gone without letting go lets go.
    void holderGone(QObject* holder) {
        Prune(holder);
        GiveBackKeys();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride ||
            type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
            const quint64 timestamp = static_cast<QInputEvent*>(event)->timestamp();
            g_clock.see(timestamp);
            // a key typed while its window was held, read only now (the
            // program was busy as the hold ended): nothing takes it
            auto* w = qobject_cast<QWidget*>(watched);
            if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && w &&
                TypedWhileHeld(w, timestamp)) {
                if (type == QEvent::ShortcutOverride) event->accept();  // and no shortcut either
                return true;
            }
            ForgetEndsBefore(timestamp);
            if (timestamp != 0 && (type == QEvent::KeyPress || type == QEvent::MouseButtonPress)) KeptBack::End();
        }
        if (!AnyHeld()) return false;
        if (type == QEvent::FocusIn) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && IsInputHeld(w)) HandBackKeyboard(w, static_cast<QFocusEvent*>(event)->reason(), focus_);
            return false;
        }
        if (!IsInput(type)) return false;
        if (type == QEvent::ShortcutOverride) {
            // before the shortcut map looks for the key: a held button with
            // a new caption has a new access key to take
            for (std::size_t i = 0; i < g_holds.size(); ++i)
                if (g_holds[i].live()) TakeAccessKeys(g_holds[i].widget);
        }
        if (type == QEvent::Shortcut) {
            if (!OwnerHeld(watched)) return false;
            Mute(watched, static_cast<QShortcutEvent*>(event));
            return true;
        }
        auto* w = qobject_cast<QWidget*>(watched);
        return w && IsInputHeld(w);
    }

private:
    QPointer<QWidget> focus_;
};

QPointer<InputHoldFilter> g_filter;

void InstallFilter() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_filter) return;
    g_filter = new InputHoldFilter(app);
    app->installEventFilter(g_filter);
}

// Qt's own rule for a control that is disabled: the keyboard leaves it.
void KeyboardOut(QWidget* held) {
    QWidget* focus = held->window()->focusWidget();
    if (focus && (focus == held || held->isAncestorOf(focus)) && IsInputHeld(focus)) focus->clearFocus();
}

}  // namespace

void HoldInput(QWidget* widget, bool held, QObject* holder, HoldReach reach) {
    if (!widget || !holder) return;
    InstallFilter();
    Prune();
    const bool was = HeldItself(widget);
    auto it = std::find_if(g_holds.begin(), g_holds.end(), [widget](const Hold& h) { return h.widget == widget; });
    if (held) {
        if (it == g_holds.end()) {
            QWidget* focus = widget->window()->focusWidget();
            it = g_holds.insert(g_holds.end(), Hold{widget, {}, focus && !IsInputHeld(focus) ? focus : nullptr, nullptr});
        }
        if (std::none_of(it->holders.begin(), it->holders.end(), [holder](const QPointer<QObject>& h) { return h == holder; })) {
            it->holders.emplace_back(holder);
            if (g_filter)
                QObject::connect(holder, &QObject::destroyed, g_filter.data(), &InputHoldFilter::holderGone,
                                 Qt::UniqueConnection);
        }
        if (!was) KeyboardOut(widget);
        TakeAccessKeys(widget);
    } else if (it != g_holds.end()) {
        if (std::any_of(it->holders.begin(), it->holders.end(), [holder](const QPointer<QObject>& h) { return h == holder; }))
            it->lastHolder = holder;
        std::erase_if(it->holders, [holder](const QPointer<QObject>& h) { return h == holder; });
        Prune();
        GiveBackKeys();
    }
    // the windows that belong to the widget go with it, held by the same
    // holder (never by themselves)
    std::erase_if(g_companions, [](const Companion& c) { return !c.window || !c.screen; });
    const std::vector<Companion> companions = g_companions;
    for (const Companion& c : companions)
        if (c.screen == widget && c.window && c.window.data() != holder && (!held || reach == HoldReach::WithCompanions))
            HoldInput(c.window, held, holder);
}

void KeyboardBackOnClose(QWidget* control, QWidget* window, QWidget* mainWindow) {
    if (!window || (!control && !mainWindow)) return;
    bool held = false;
    for (Hold& h : g_holds) {
        if (!control) break;
        if (!h.live() || (h.widget != control && !h.widget->isAncestorOf(control))) continue;
        if (std::none_of(h.holders.begin(), h.holders.end(), [window](const QPointer<QObject>& p) { return p == window; }))
            continue;
        h.focusBefore = control;
        held = true;
    }
    // no hold to end: the way back is owed until the window closes
    if (!held) WayBackOwed::Watch(window, control ? control->window() : mainWindow, control, mainWindow);
}

void ShowKeyboardOn(QWidget* control, Qt::FocusReason reason) {
    if (!control) return;
    QWidget* window = control->window();
    if (!window->testAttribute(Qt::WA_KeyboardFocusChange)) {
        window->setAttribute(Qt::WA_KeyboardFocusChange);
        window->update();
    }
    if (window->focusWidget() != control) control->setFocus(reason);
    control->update();
}

QWidget* KeyboardIn(const QWidget* screen) {
    if (!screen) return nullptr;
    QWidget* focus = screen->window()->focusWidget();
    return focus && (focus == screen || screen->isAncestorOf(focus)) ? focus : nullptr;
}

void HeldWithScreen(QWidget* window, QWidget* screen) {
    if (!window || !screen || window == screen) return;
    std::erase_if(g_companions, [window](const Companion& c) { return !c.window || !c.screen || c.window == window; });
    g_companions.push_back({window, screen});
}

bool IsInputHeld(const QWidget* widget) {
    if (!widget || !AnyHeld()) return false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (HeldItself(w)) return true;
        if (w->isWindow()) break;
    }
    return false;
}

bool TakesInput(const QWidget* widget) { return widget && widget->isEnabled() && !IsInputHeld(widget); }

}  // namespace tw
