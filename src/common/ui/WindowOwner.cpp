#include "common/ui/WindowOwner.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <vector>

#include "common/ui/InputHold.h"
#include "common/ui/ModalLoop.h"
#include "common/ui/NativeWindowWatch.h"
#include "common/ui/WmHints.h"

namespace tw {

namespace {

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
            window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
            ActivateNow(window_);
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

}  // namespace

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
    if (front->windowState() & Qt::WindowMinimized) front->setWindowState(front->windowState() & ~Qt::WindowMinimized);
    // the keyboard goes inside once it is active; the window manager
    // activated the main window just now, on its own, so the request goes
    // with the server's time
    ActivateNow(front);
    return true;
}

bool MayTakeKeyboard() { return WmKeyboardHolder() != KeyboardHolder::OtherProgram; }

KeyboardAnswer ActivateNow(QWidget* window, KeyboardAsk how) {
    if (!window) return KeyboardAnswer::Unknown;
    QWidget* top = window->window();
    if (!MayTakeKeyboard()) return KeyboardAnswer::Refused;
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
