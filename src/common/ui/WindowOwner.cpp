#include "common/ui/WindowOwner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <set>
#include <vector>

#include "common/ui/InputHold.h"
#include "common/ui/ModalLoop.h"
#include "common/ui/NativeWindowWatch.h"
#include "common/ui/WmHints.h"

namespace tw {

namespace {

// The gate's decision for `window` (ActivateNow), and the request that
// follows once it granted.
bool KeyboardGranted(const QWidget* window);
KeyboardAnswer AskForKeyboard(QWidget* window, KeyboardAsk how);

// A modal box or an open menu keeps the keyboard.
bool BoxOrMenuKeepsKeyboard() { return BoxInFront() || QApplication::activePopupWidget(); }

const char* const kKeeperName = "twOwnedWindows";
const char* const kFixedProperty = "twFixedInPlace";

// Lives on the main window: the windows it owns, newest last, and the watch
// that hands the activation of the held main window on to them.
class OwnedWindows : public QObject {
public:
    explicit OwnedWindows(QWidget* mainWindow) : QObject(mainWindow), main_(mainWindow) {
        setObjectName(QLatin1String(kKeeperName));
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focus) {
            if (focus && main_ && focus == main_->windowHandle()) handOnLater(false);
        });
    }

    void add(QWidget* window) {
        std::erase_if(windows_, [window](const QPointer<QWidget>& w) { return !w || w == window; });
        windows_.emplace_back(window);
        watchMainWindow();
    }

    QWidget* front() const {
        for (auto it = windows_.rbegin(); it != windows_.rend(); ++it)
            if (*it && (*it)->isVisible() && (*it)->isWindow()) return it->data();
        return nullptr;
    }

    // Clicks on the main window reach its native window even while it is
    // held: one of them brings the window in front back.
    void watchMainWindow() {
        WatchNativeWindow(this, watched_, main_ ? main_->windowHandle() : nullptr);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == watched_ && event->type() == QEvent::MouseButtonPress && main_ && IsInputHeld(main_))
            handOnLater(true);
        return QObject::eventFilter(watched, event);
    }

private:
    // After the window manager's and Qt's own handling of the activation.
    // A window in front that the user minimised with its own minimise box
    // (the data screen under an active test is watched) stays so until a
    // click on the main window; the activation alone does not bring it back.
    // Qt may hear of the iconify only after the activation: the window
    // manager's own record (WM_STATE) is asked too.
    //
    // Some window managers (xfwm4) hand the activation from the window they
    // iconify to the main window first and iconify it only after, in
    // requests of their own that a busy machine can hold apart: asked to
    // activate the window then, the window manager would show it again once
    // it has iconified it. So an activation that is no click gives such a
    // window the keyboard by the X input focus alone, which the server
    // refuses once the window is off view; refused, it stays minimised.
    void handOnLater(bool byClick) {
        if (!main_ || !IsInputHeld(main_) || !front()) return;
        QTimer::singleShot(0, this, [this, byClick] {
            QWidget* w = front();
            if (!main_ || !w || !IsInputHeld(main_)) return;
            if (!byClick && (w->windowFlags() & Qt::WindowMinimizeButtonHint)) {
                if ((w->windowState() & Qt::WindowMinimized) || WmShowsIconified(w->windowHandle())) return;
                if (BoxOrMenuKeepsKeyboard()) return;
                // refused off view, it stays minimised
                if (ActivateNow(w, KeyboardAsk::FocusIfShown) != KeyboardAnswer::Unknown) return;
            }
            BringOwnedWindowToFront(main_);
        });
    }

    QPointer<QWidget> main_;
    QPointer<QWindow> watched_;
    std::vector<QPointer<QWidget>> windows_;
};

OwnedWindows* KeeperOf(const QWidget* mainWindow, bool make) {
    if (!mainWindow) return nullptr;
    auto* keeper = mainWindow->findChild<OwnedWindows*>(QLatin1String(kKeeperName), Qt::FindDirectChildrenOnly);
    if (!keeper && make) keeper = new OwnedWindows(const_cast<QWidget*>(mainWindow));
    return keeper;
}

// On each show of an owned or fixed window (its native window exists by
// then and is not mapped yet): the owner and the window manager's hints.
class ShowHints : public QObject {
public:
    explicit ShowHints(QWidget* window) : QObject(window), window_(window) {
        setObjectName(QStringLiteral("twShowHints"));
        window->installEventFilter(this);
        // The control with the keyboard disabled or hidden while the window
        // stays active (RECORD SEQUENCE once the recording runs): Qt may
        // leave the window without a focus, and no activation follows to
        // give it one; keys (Esc, the access keys) would go nowhere.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
            if (owner_ && window_ && !now && old && window_->isAncestorOf(old)) keyboardInside();
        });
    }
    void setOwner(QWidget* owner) {
        owner_ = owner;
        apply();
    }
    void setFixed() {
        fixed_ = true;
        apply();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show) {
            // of fixed size: a window manager that sees a minimum and no
            // maximum offers a resize whatever the frame's hints say
            if (fixed_ && window_->minimumSize() != window_->maximumSize()) window_->setFixedSize(window_->size());
            apply();
        }
        if (watched == window_ && event->type() == QEvent::WindowStateChange) restoreIfMinimised();
        if (watched == window_ && event->type() == QEvent::WindowActivate && owner_) keyboardInside();
        return QObject::eventFilter(watched, event);
    }

private:
    // Activated again, the window gives the keyboard to the control that had
    // it; when that control was disabled meanwhile (RECORD SEQUENCE once the
    // recording runs) or hidden, to its first control that takes it.
    void keyboardInside() {
        QTimer::singleShot(0, this, [this] {
            if (!window_ || !window_->isActiveWindow()) return;
            const QWidget* now = QApplication::focusWidget();
            if (now && (now == window_ || window_->isAncestorOf(now))) return;
            GiveFocusInside(window_);
        });
    }

    // A window without a minimise button that the window manager iconified
    // anyway (some offer it on every window, and iconify a window's owner
    // with it) comes back at once: a modal tool or a window over the
    // held main window never leaves the program without a window.
    void restoreIfMinimised() {
        if (!window_ || (window_->windowFlags() & Qt::WindowMinimizeButtonHint)) return;
        if (!(window_->windowState() & Qt::WindowMinimized)) return;
        QTimer::singleShot(0, this, [this] {
            if (!window_ || !window_->isVisible() || !(window_->windowState() & Qt::WindowMinimized)) return;
            // refused, it stays minimised until the user comes back to the
            // main window (which hands its activation on to it)
            if (!KeyboardGranted(window_)) return;
            window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
            AskForKeyboard(window_, KeyboardAsk::Activate);  // granted above: one decision
        });
    }

    void apply() {
        QWindow* handle = window_ ? window_->windowHandle() : nullptr;
        if (!handle) return;  // again when it shows
        if (owner_) {
            if (QWindow* ownerHandle = owner_->windowHandle()) handle->setTransientParent(ownerHandle);
            if (OwnedWindows* keeper = KeeperOf(owner_, false)) keeper->watchMainWindow();
        }
        if (fixed_) SetWmFixedInPlace(handle, window_->windowFlags());
    }

    QPointer<QWidget> window_;
    QPointer<QWidget> owner_;
    bool fixed_ = false;
};

ShowHints* HintsOf(QWidget* window) {
    auto* hints = window->findChild<ShowHints*>(QStringLiteral("twShowHints"), Qt::FindDirectChildrenOnly);
    return hints ? hints : new ShowHints(window);
}

// Watches a window just shown for its first Expose: ActivateOnView.
class AskOnView : public QObject {
public:
    AskOnView(QWidget* window, QWidget* opener) : QObject(window), window_(window), opener_(opener) {
        window->installEventFilter(this);
        WatchNativeWindow(this, native_, window->windowHandle());
    }
    ~AskOnView() override {
        if (window_) window_->removeEventFilter(this);
        if (native_) native_->removeEventFilter(this);
    }
    AskOnView(const AskOnView&) = delete;
    AskOnView& operator=(const AskOnView&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Show)
            WatchNativeWindow(this, native_, window_->windowHandle());
        if (watched == window_ && event->type() == QEvent::Hide) deleteLater();
        if (watched == native_ && event->type() == QEvent::Expose && native_->isExposed() && !asked_) {
            asked_ = true;
            // after Qt's own handling of the map
            QTimer::singleShot(0, this, [this] {
                ask();
                deleteLater();
            });
        }
        return false;
    }

private:
    void ask() {
        if (!window_ || !window_->isVisible() || !native_ || !native_->isExposed()) return;
        if (QGuiApplication::focusWindow() == native_) return;
        if (QApplication::activePopupWidget()) return;
        if (QWidget* modal = BoxInFront(); modal && modal != window_) return;
        const QWidget* active = QApplication::activeWindow();
        if (active && active != opener_ && !IsInputHeld(active)) return;  // the user has moved on
        ActivateNow(window_);
    }
    QPointer<QWidget> window_;
    QPointer<QWidget> opener_;
    QPointer<QWindow> native_;
    bool asked_ = false;
};

// ---- Answers to the user ----------------------------------------------------------

// A window whose first view answers the user: asked for once it is on view
// (and not before), since a window manager takes no request for a window it
// has not mapped yet.
bool AnswersOnView(const QWidget* w) {
    if (!w || !w->isWindow() || w->testAttribute(Qt::WA_ShowWithoutActivating)) return false;
    if (w->windowFlags() & Qt::WindowDoesNotAcceptFocus) return false;
    switch (w->windowType()) {
        case Qt::Popup:
        case Qt::ToolTip:
        case Qt::Desktop:
        case Qt::SubWindow: return false;
        default: return true;
    }
}

// The program's input, read before Qt hands it on: each key or click of the
// user's (numbered) is being handled until the event loop next runs its
// posted events, which it does only once the handling has returned, or in a
// loop of a box's own the handling opened (which answers nothing by itself).
class UserInputWatch : public QObject {
public:
    static UserInputWatch* get() {
        static QPointer<UserInputWatch> watch;
        if (!watch && qApp) {
            watch = new UserInputWatch(qApp);
            qApp->installEventFilter(watch);
        }
        return watch;
    }

    bool answering() const {
        if (scopes > 0) return true;
        return std::any_of(open_.begin(), open_.end(), [this](quint64 n) { return n > floor; });
    }
    bool marked(const QWidget* w) const {
        return w && std::any_of(marks_.begin(), marks_.end(), [w](const QPointer<QWidget>& m) { return m == w; });
    }
    void mark(QWidget* w) {
        if (!AnswersOnView(w) || marked(w)) return;
        std::erase_if(marks_, [](const QPointer<QWidget>& m) { return !m; });
        marks_.emplace_back(w);
    }
    void unmark(const QWidget* w) {
        std::erase_if(marks_, [w](const QPointer<QWidget>& m) { return !m || m == w; });
    }

    int scopes = 0;
    quint64 floor = 0;  // inputs up to this one answer nothing (a box's own loop)
    quint64 last = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
                // as the window system hands it to the program's window
                if (event->spontaneous() && watched->isWindowType()) userInput(watched, event);
                break;
            case QEvent::Close:
                // the window manager's close box alone: Qt hands a close the
                // program asks for itself on as a spontaneous event too
                if (event->spontaneous() && watched->isWindowType() &&
                    takeCloseRequest(static_cast<QWindow*>(watched)))
                    userInput(watched, event);
                break;
            case QEvent::Shortcut:
                // a button's access key clicks it a moment later, from a
                // timer of the button's: that click is the key's too
                if (qobject_cast<QAbstractButton*>(watched) && answering()) clicksLater_.emplace_back(watched);
                break;
            case QEvent::SockAct:
                // the program goes on by itself (the port has read): the
                // handling of every input before has returned
                open_.clear();
                break;
            case QEvent::Timer:
                // likewise a timer; a button's access key clicks from its own
                open_.clear();
                if (std::erase_if(clicksLater_, [watched](const QPointer<QObject>& o) { return !o || o == watched; }) &&
                    qobject_cast<QAbstractButton*>(watched) && static_cast<QAbstractButton*>(watched)->isDown())
                    userInput(watched, event);
                break;
            case QEvent::ShortcutOverride:
                // a key that may set off a shortcut, before the shortcut runs
                if (event->spontaneous()) userInput(watched, event);
                break;
            case QEvent::WindowStateChange:
                // the user minimised a window through the window manager
                if (event->spontaneous() && watched->isWindowType()) {
                    auto* window = static_cast<QWindow*>(watched);
                    if (window->windowStates() & Qt::WindowMinimized) mark(WidgetOf(window));
                }
                break;
            case QEvent::Show:
                if (!event->spontaneous() && watched->isWidgetType() && answering())
                    mark(static_cast<QWidget*>(watched));
                break;
            case QEvent::Hide:  // hidden by the program (a minimised window is hidden by the window system)
                if (!event->spontaneous() && watched->isWidgetType()) unmark(static_cast<QWidget*>(watched));
                // a close box that asked before is answered
                if (watched->isWindowType()) takeCloseRequest(static_cast<QWindow*>(watched));
                break;
            case QEvent::WindowActivate:
                if (watched->isWidgetType()) unmark(static_cast<QWidget*>(watched));
                break;
            case QEvent::Expose:
                if (watched->isWindowType() && static_cast<QWindow*>(watched)->isExposed())
                    if (QWidget* w = WidgetOf(static_cast<QWindow*>(watched)); w && marked(w)) askOnView(w);
                break;
            default: break;
        }
        return false;
    }

    void customEvent(QEvent* event) override {
        if (event->type() == EndType()) open_.erase(static_cast<InputEnd*>(event)->serial);
    }

private:
    explicit UserInputWatch(QObject* parent) : QObject(parent) {
        WatchWmCloseRequests(this, [this](quintptr id) { closeRequested(id); });
    }

    // The window manager asks a window of the program to close. Qt hands
    // the request on to a window that no modal window holds; the one it
    // drops is not kept.
    void closeRequested(quintptr id) {
        for (QWindow* w : QGuiApplication::allWindows()) {
            if (!w->handle() || w->winId() != WId(id)) continue;
            const QWindow* modal = QGuiApplication::modalWindow();
            if (modal && modal != w && !modal->isAncestorOf(w, QWindow::IncludeTransients)) return;
            if (std::find(closeRequests_.begin(), closeRequests_.end(), id) == closeRequests_.end())
                closeRequests_.push_back(id);
            return;
        }
    }
    // Whether the window manager asked `window` to close since it last
    // closed, hid or was asked: the request is taken.
    bool takeCloseRequest(const QWindow* window) {
        if (!window || !window->handle() || closeRequests_.empty()) return false;
        return std::erase(closeRequests_, quintptr(window->winId())) > 0;
    }

    class InputEnd : public QEvent {
    public:
        explicit InputEnd(quint64 n) : QEvent(EndType()), serial(n) {}
        quint64 serial;
    };
    static QEvent::Type EndType() {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    QWidget* WidgetOf(const QWindow* window) const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->windowHandle() == window) return w;
        return nullptr;
    }

    void userInput(QObject* watched, QEvent* event) {
        open_.insert(++last);
        // ahead of what the port or a timer queued before (a deferred
        // watchdog run): that runs once this input has been handled
        QCoreApplication::postEvent(this, new InputEnd(last), Qt::HighEventPriority);
        // the skin, which no window manager manages: only the program can
        // give it the keyboard, as a click on it asks
        if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            QWidget* w = WidgetOf(static_cast<QWindow*>(watched));
            // (Qt hears late that the keyboard went: its view of the active
            // window is not asked)
            if (w && (w->windowFlags() & Qt::X11BypassWindowManagerHint) && !QApplication::activePopupWidget())
                ActivateNow(w);
        }
    }

    // After Qt's own handling of the map: the window, or the box or window
    // in front of it, is asked for once more while another program has the
    // keyboard (with the program's, what asked as it showed is enough).
    void askOnView(QWidget* w) {
        unmark(w);
        QTimer::singleShot(0, w, [w] {
            if (!w->isVisible() || w->isActiveWindow() || MayTakeKeyboard()) return;
            if (QApplication::activePopupWidget()) return;
            const AnswerToUser answer;
            if (QWidget* box = BoxInFront(); box && box != w && box->isVisible()) ActivateNow(box);
            else if (IsInputHeld(w)) ActivateWindowInFront(w);
            else ActivateNow(w);
        });
    }

    std::set<quint64> open_;
    std::vector<quintptr> closeRequests_;  // X windows the window manager asked to close
    std::vector<QPointer<QWidget>> marks_;
    std::vector<QPointer<QObject>> clicksLater_;
};

}  // namespace

void WatchUserInput() { UserInputWatch::get(); }

bool AnswersUser(const QWidget* window) {
    const UserInputWatch* watch = UserInputWatch::get();
    if (!watch) return false;
    if (watch->answering()) return true;
    if (!window) return false;
    const QWidget* top = window->window();
    if (watch->marked(top)) return true;
    // a window the marked one owns (un-minimised with it)
    const QWindow* handle = top->windowHandle();
    const QWindow* owner = handle ? handle->transientParent() : nullptr;
    if (!owner) return false;
    for (const QWidget* w : QApplication::topLevelWidgets())
        if (w->windowHandle() == owner) return watch->marked(w);
    return false;
}

AnswerToUser::AnswerToUser() {
    if (UserInputWatch* watch = UserInputWatch::get()) ++watch->scopes;
}
AnswerToUser::~AnswerToUser() {
    if (UserInputWatch* watch = UserInputWatch::get()) --watch->scopes;
}

NoAnswerToUser::NoAnswerToUser() {
    UserInputWatch* watch = UserInputWatch::get();
    if (!watch) return;
    savedFloor_ = watch->floor;
    savedScopes_ = watch->scopes;
    watch->floor = watch->last;
    watch->scopes = 0;
}
NoAnswerToUser::~NoAnswerToUser() {
    if (UserInputWatch* watch = UserInputWatch::get()) {
        watch->floor = savedFloor_;
        watch->scopes = savedScopes_;
    }
}

void OwnByMainWindow(QWidget* window, QWidget* mainWindow) {
    if (!window || !mainWindow || window == mainWindow) return;
    KeeperOf(mainWindow, true)->add(window);
    HintsOf(window)->setOwner(mainWindow);
}

QWidget* OwnedWindowInFront(const QWidget* mainWindow) {
    const OwnedWindows* keeper = KeeperOf(mainWindow, false);
    return keeper ? keeper->front() : nullptr;
}

bool BringOwnedWindowToFront(QWidget* mainWindow) {
    if (!mainWindow || !IsInputHeld(mainWindow)) return false;
    if (BoxOrMenuKeepsKeyboard()) return false;
    QWidget* front = OwnedWindowInFront(mainWindow);
    if (!front) return false;
    // refused, it stays where it lies (minimised too)
    if (!KeyboardGranted(front)) return true;
    if (front->windowState() & Qt::WindowMinimized) front->setWindowState(front->windowState() & ~Qt::WindowMinimized);
    // the keyboard goes inside once it is active; the window manager
    // activated the main window just now, on its own, so the request goes
    // with the server's time (granted above: one decision, so that a window
    // un-minimised is never left without the keyboard)
    AskForKeyboard(front, KeyboardAsk::Activate);
    return true;
}

bool MayTakeKeyboard() {
    switch (WmKeyboardHolder()) {
        case KeyboardHolder::Program:
        case KeyboardHolder::Nowhere: return true;
        case KeyboardHolder::OtherProgram: return false;
        // the server gave no answer in time (another client holds it): who
        // has the keyboard cannot be told, and what the program does alone
        // takes none; without X11 nothing is asked of a window manager
        case KeyboardHolder::Unknown: return !WmIsX11();
    }
    return false;
}

KeyboardAnswer ActivateNow(QWidget* window, KeyboardAsk how) {
    if (!window) return KeyboardAnswer::Unknown;
    if (!KeyboardGranted(window)) return KeyboardAnswer::Refused;
    return AskForKeyboard(window, how);
}

namespace {

bool KeyboardGranted(const QWidget* window) { return MayTakeKeyboard() || AnswersUser(window->window()); }

KeyboardAnswer AskForKeyboard(QWidget* window, KeyboardAsk how) {
    QWidget* top = window->window();
    if (how == KeyboardAsk::FocusIfShown) {
        const FocusSet set = WmFocusIfShown(top->windowHandle());
        // on view: in front too (a restack shows no iconified window); Qt
        // hears of the focus from the server
        if (set == FocusSet::Set) top->raise();
        return set == FocusSet::Set ? KeyboardAnswer::Set
               : set == FocusSet::NotShown ? KeyboardAnswer::NotShown
                                           : KeyboardAnswer::Unknown;
    }
    // A window that belongs to another (a box, a dialog, a window the main
    // window owns) comes in front; the main window stays where it lies among
    // other programs' windows (a window manager that raises what it
    // activates does so by itself).
    const QWindow* handle = top->windowHandle();
    if (top->parentWidget() || (handle && handle->transientParent())) top->raise();
    top->activateWindow();
    if (const QWindow* native = top->windowHandle(); native && native->isExposed()) WmAskActive(native);
    return KeyboardAnswer::Set;
}

}  // namespace

void ActivateWindowInFront(QWidget* mainWindow) {
    if (!mainWindow || !mainWindow->isVisible()) return;
    if (QApplication::activePopupWidget()) return;
    QWidget* front = BoxInFront();
    if (front && front->isVisible()) {
        ActivateNow(front);
        return;
    }
    if (BringOwnedWindowToFront(mainWindow)) return;
    ActivateNow(mainWindow);
}

void ActivateOnView(QWidget* window) {
    QWidget* opener = QApplication::activeWindow();
    if (!window || !window->isWindow() || !opener || opener == window) return;
    new AskOnView(window, opener);
}

void GiveFocusInside(QWidget* w) {
    if (!w) return;
    if (w->isWindow() && !w->isActiveWindow()) ActivateNow(w);
    const QWidget* now = QApplication::focusWidget();
    if (now && (now == w || w->isAncestorOf(now))) return;
    const auto takesIt = [w](const QWidget* c) {
        return w->isAncestorOf(c) && c->isVisibleTo(w) && TakesInput(c) && (c->focusPolicy() & Qt::TabFocus);
    };
    // The window is not active yet (the window system answers later): the
    // control it chose has no focus yet, but is the one the window keeps.
    if (QWidget* chosen = w->focusWidget(); chosen && takesIt(chosen)) {
        ShowKeyboardOn(chosen, Qt::ActiveWindowFocusReason);
        return;
    }
    for (QWidget* c = w->nextInFocusChain(); c && c != w; c = c->nextInFocusChain()) {
        if (takesIt(c)) {
            ShowKeyboardOn(c, Qt::TabFocusReason);
            return;
        }
    }
    w->setFocus(Qt::OtherFocusReason);
}

void FixInPlace(QWidget* window) {
    if (!window) return;
    window->setProperty(kFixedProperty, true);
    HintsOf(window)->setFixed();
}

bool IsFixedInPlace(const QWidget* window) { return window && window->property(kFixedProperty).toBool(); }

}  // namespace tw
