#include "common/ui/ModalLoop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "common/ui/InputHold.h"
#include "common/ui/NativeWindowWatch.h"
#include "common/ui/WindowOwner.h"
#include "common/ui/WmHints.h"

namespace tw {

namespace {

// Eats the deferred deletion of widgets while a hold is in force and keeps
// them for later.
class Holder : public QObject {
public:
    std::vector<QPointer<QObject>> held;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::DeferredDelete || !watched->isWidgetType()) return false;
        if (std::find(held.begin(), held.end(), watched) == held.end()) held.emplace_back(watched);
        return true;
    }
};

int g_depth = 0;
Holder* g_holder = nullptr;

}  // namespace

DeletionHold::DeletionHold() {
    if (g_depth++ > 0) return;
    g_holder = new Holder;
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(g_holder);
}

DeletionHold::~DeletionHold() {
    if (--g_depth > 0) return;
    std::unique_ptr<Holder> holder(std::exchange(g_holder, nullptr));
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(holder.get());
    // Asked again from here, at the level of the code that opened the
    // outermost loop: the deletions run once that code has returned to
    // its event loop, not in a loop it may still open.
    for (const QPointer<QObject>& o : holder->held)
        if (o) o->deleteLater();
}

namespace {

// Whether `w` lies in `dialog`, across windows: a box that the dialog opened
// (its replace question), or a box of that box.
bool OpenedBy(const QWidget* w, const QWidget* dialog) {
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (p == dialog) return true;
    return false;
}

// Closes the boxes and windows that `dialog` opened and that still show,
// the newest first: each ends its own loop, unanswered.
void CloseOpenedBy(QDialog* dialog) {
    std::vector<QPointer<QWidget>> opened;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != dialog && w->isVisible() && OpenedBy(w, dialog)) opened.emplace_back(w);
    for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
        if (!*it || !(*it)->isVisible()) continue;
        if (auto* d = qobject_cast<QDialog*>(it->data())) d->done(QDialog::Rejected);
        else (*it)->close();
    }
}

// Closes a running dialog when the window that asked for it closes (its
// Close event accepted: the window hides) or is deleted, or a widget it lies
// in does; with it every box the dialog opened. Once it has, the dialog
// answers nothing, whatever its own code does after (a replace question
// answered Yes meanwhile accepts the file dialog).
class AskerWatch : public QObject {
public:
    AskerWatch(QDialog* dialog, QWidget* asker, int whenClosed) : dialog_(dialog), whenClosed_(whenClosed) {
        for (QWidget* w = asker; w; w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_.emplace_back(w);
            connect(w, &QObject::destroyed, this, [this] { closeDialog(); });
            // a dialog that asks closes by done(), whose Close event its
            // own code eats before any filter sees it
            if (auto* d = qobject_cast<QDialog*>(w)) connect(d, &QDialog::finished, this, [this] { closeDialog(); });
        }
    }
    ~AskerWatch() override {
        for (const QPointer<QWidget>& w : watched_)
            if (w) w->removeEventFilter(this);
    }
    AskerWatch(const AskerWatch&) = delete;
    AskerWatch& operator=(const AskerWatch&) = delete;

    bool askerClosed() const { return closed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // the close has run once the window is hidden
        if (event->type() == QEvent::Hide && closing_.contains(watched)) closeDialog();
        if (event->type() == QEvent::Close) {
            closing_.insert(watched);
            QPointer<QObject> w(watched);
            QTimer::singleShot(0, this, [this, w] {
                if (w) closing_.remove(w.data());
                auto* widget = qobject_cast<QWidget*>(w.data());
                if (!widget || !widget->isVisible()) closeDialog();
            });
        }
        return false;
    }

private:
    void closeDialog() {
        if (!dialog_ || !dialog_->isVisible()) return;
        closed_ = true;
        CloseOpenedBy(dialog_);
        if (dialog_ && dialog_->isVisible()) dialog_->done(whenClosed_);
    }

    QPointer<QDialog> dialog_;
    int whenClosed_;
    bool closed_ = false;
    std::vector<QPointer<QWidget>> watched_;
    QSet<QObject*> closing_;
};

// The keyboard's way back once a box or dialog has closed: to the window,
// and the control in it, that had the keyboard when it opened. Some window
// managers give the keyboard to no window when a window closes under a
// resting pointer (twm: the window under the pointer keeps no focus of its
// own), and keys would go nowhere. Only while the program had the keyboard
// as the box closed: never taken from another program.
class KeyboardWayBack : public QObject {
public:
    KeyboardWayBack(QDialog* dialog, QWidget* asker) : dialog_(dialog), asker_(asker) {
        before_ = QApplication::focusWidget();
        // on view, the box takes the keyboard the program had (asked again
        // with the server's time)
        ActivateOnView(dialog);
        if (QWidget* parent = dialog->parentWidget()) owner_ = parent->window();
        dialog->installEventFilter(this);
        watchNativeWindow();
    }
    ~KeyboardWayBack() override {
        if (dialog_) dialog_->removeEventFilter(this);
        if (native_) native_->removeEventFilter(this);
    }
    KeyboardWayBack(const KeyboardWayBack&) = delete;
    KeyboardWayBack& operator=(const KeyboardWayBack&) = delete;

    // Once the dialog's loop has returned: after the caller's own steps
    // (a window it opens or closes next) and Qt's handling of the hide.
    void giveBack() {
        if (!hadKeyboard_) return;
        QTimer::singleShot(0, qApp, [dialog = dialog_, before = before_, asker = asker_, owner = owner_] {
            if (QApplication::activePopupWidget()) return;
            const auto backOnBefore = [before](const QWidget* window) {
                return before && before->window() == window && before->isVisible() && TakesInput(before);
            };
            // a window of the program has the keyboard again: when it is the
            // one the box was opened from, on the control that had it, shown
            const QWidget* active = QApplication::activeWindow();
            if (active && active->isVisible() && active != dialog) {
                if (backOnBefore(active)) ShowKeyboardOn(before);
                return;
            }
            if (QWidget* modal = BoxInFront(); modal && modal->isVisible()) {
                ActivateNow(modal);  // the box or dialog in front (a dialog the box was asked from)
                return;
            }
            QWidget* window = nullptr;
            if (before && before->window()->isVisible()) window = before->window();
            else if (asker && asker->window()->isVisible()) window = asker->window();
            if (window && !IsInputHeld(window)) {
                if (backOnBefore(window)) ShowKeyboardOn(before);
                ActivateNow(window);
                return;
            }
            // the window that asked has gone (or is held): the window in
            // front of the main window, which the boxes belong to (the box
            // itself may be gone by now)
            if (owner) ActivateWindowInFront(owner);
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Its native window is closed first (a close by done() takes the
        // activation before the dialog hides); a dialog only hidden is seen
        // as it hides.
        if (watched == dialog_ && event->type() == QEvent::Show) watchNativeWindow();
        if ((watched == dialog_ && event->type() == QEvent::Hide) ||
            (watched == native_ && event->type() == QEvent::Close))
            hadKeyboard_ = hadKeyboard_ || QApplication::activeWindow() != nullptr;
        return false;
    }

private:
    QPointer<QDialog> dialog_;
    QPointer<QWidget> asker_;
    QPointer<QWidget> before_;
    QPointer<QWidget> owner_;
    QPointer<QWindow> native_;
    bool hadKeyboard_ = false;

    void watchNativeWindow() {
        WatchNativeWindow(this, native_, dialog_ ? dialog_->windowHandle() : nullptr);
    }
};

// A box that comes while another program has the keyboard, with no action
// of the user behind it (the watchdog's, a lost link's, one a timer or the
// port opened). A modal window would take the keyboard as it maps: Qt's
// xcb platform asks the window manager to activate the modal window it
// maps, whatever WA_ShowWithoutActivating says (that only sets its user
// time to 0), and under openbox a modal box brings the main window up with
// it. So it shows without Qt's modality, with a user time of 0, and asks
// for the user's attention the desktop's way (the urgency hint and the
// demand for attention); this holds what modality would: the user's input
// to every other window of the program is eaten, the caller waits in a
// loop of its own, and the box is the one in front (BoxInFront). Whenever
// a window of the program other than the box gets the keyboard (the user
// comes back: a click on the main window, the task list, the pointer under
// twm), the box takes it, as Qt hands a modal box the activation of a
// window it blocks. It is never shown again to be made modal: a window
// manager may miss a map that follows an unmap at once (icewm leaves the
// window unmapped).
class QuietBox;
std::vector<QuietBox*> g_quietBoxes;  // the newest last

class QuietBox : public QObject {
public:
    explicit QuietBox(QDialog* dialog) : dialog_(dialog), under_(QApplication::activeModalWidget()) {
        hadShowWithoutActivating_ = dialog->testAttribute(Qt::WA_ShowWithoutActivating);
        modality_ = dialog->windowModality();
        dialog->setAttribute(Qt::WA_ShowWithoutActivating, true);
        dialog->setWindowModality(Qt::NonModal);
        qApp->installEventFilter(this);
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* now) {
            if (now && dialog_ && now != dialog_->windowHandle())
                QTimer::singleShot(0, this, [this] { userBack(); });
        });
        connect(dialog, &QDialog::finished, &loop_, &QEventLoop::quit);
        connect(dialog, &QObject::destroyed, &loop_, &QEventLoop::quit);
        g_quietBoxes.push_back(this);
    }
    ~QuietBox() override {
        std::erase(g_quietBoxes, this);
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
        if (!dialog_) return;
        if (urgent_) WmSetUrgent(dialog_->windowHandle(), false);
        dialog_->setAttribute(Qt::WA_ShowWithoutActivating, hadShowWithoutActivating_);
        if (!dialog_->isVisible()) {
            QWindow* native = dialog_->windowHandle();
            if (native && transientChanged_) native->setTransientParent(owner_);
            dialog_->setWindowModality(modality_);
        }
    }
    QuietBox(const QuietBox&) = delete;
    QuietBox& operator=(const QuietBox&) = delete;

    // Shows the box and runs until it is answered, closed or gone: its
    // result, as QDialog::exec() would give it.
    int exec() {
        QPointer<QDialog> dialog(dialog_);
        dialog->setResult(0);
        // transient for the program as a whole rather than for the main
        // window where the window manager would bring the main window up
        // with it (a window manager that focuses a transient for the program
        // as a whole as it maps it, icewm, leaves one for the main window
        // unfocused)
        //
        // Over a modal window of the program (a dialog or window that was
        // open as it came: the memory scan, a file dialog), it is that
        // window's transient: Qt's modality of that window does not hold
        // it from input (the box's hold holds that window instead, so one
        // window takes the input, the box), and the window manager stacks
        // it over that window.
        dialog->winId();
        QWindow* native = dialog->windowHandle();
        QWindow* over = under_ ? under_->windowHandle() : nullptr;
        if (native && (over || WmRaisesOwnerWithUnfocusedTransient())) {
            owner_ = native->transientParent();
            transientChanged_ = true;
            native->setTransientParent(over);
        }
        dialog->show();
        if (dialog && dialog->isVisible() && !dialog->isActiveWindow()) {
            QApplication::alert(dialog, 0);  // until it is active
            urgent_ = WmSetUrgent(dialog->windowHandle(), true);
        }
        if (dialog && dialog->isVisible()) loop_.exec(QEventLoop::DialogExec);
        return dialog ? dialog->result() : int(QDialog::Rejected);
    }

    static QWidget* front() {
        QWidget* modal = QApplication::activeModalWidget();
        for (auto it = g_quietBoxes.rbegin(); it != g_quietBoxes.rend(); ++it) {
            QuietBox* quiet = *it;
            if (!quiet->dialog_ || !quiet->dialog_->isVisible()) continue;
            // a modal box that came after it is in front of it
            return modal && modal != quiet->under_ ? modal : quiet->dialog_.data();
        }
        return modal;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == dialog_ && event->type() == QEvent::WindowActivate && urgent_)
            urgent_ = !WmSetUrgent(dialog_->windowHandle(), false);
        if (!dialog_ || !dialog_->isVisible() || !IsUserInput(event)) return false;
        // a newer box holds the input now
        if (g_quietBoxes.empty() || g_quietBoxes.back() != this) return false;
        // a shortcut is sent to its action or its shortcut object: the
        // widget it belongs to decides
        QObject* target = watched;
        if (!target->isWidgetType() && event->type() == QEvent::Shortcut) target = target->parent();
        if (!target || !target->isWidgetType()) return false;
        const QWidget* window = static_cast<QWidget*>(target)->window();
        // the box itself, and what it opened, take input as a modal box
        // does; so does a modal box that came after it, in front
        if (window == dialog_ || OpenedBy(window, dialog_)) return false;
        if (window == QApplication::activeModalWidget() && window != under_) return false;
        // held, as a modal box holds it: a close box asked for nothing
        if (event->type() == QEvent::Close) event->ignore();
        return true;
    }

private:
    static bool IsUserInput(const QEvent* event) {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonRelease:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
            case QEvent::KeyPress:
            case QEvent::KeyRelease:
            case QEvent::ShortcutOverride:
            case QEvent::Shortcut:
            case QEvent::ContextMenu:
            case QEvent::TabletPress:
            case QEvent::TouchBegin: return true;
            // a window manager's close box, not a close the program asks
            // for itself (which Qt marks spontaneous too)
            case QEvent::Close: return event->spontaneous() && AnswersUser(nullptr);
            default: return false;
        }
    }

    // A window of the program other than the box has the keyboard: the box
    // in front takes it (not a newer box's own, nor a popup's).
    void userBack() {
        if (!dialog_ || !dialog_->isVisible() || dialog_->isActiveWindow()) return;
        if (front() != dialog_ || QApplication::activePopupWidget()) return;
        ActivateNow(dialog_);  // refused should the keyboard have gone elsewhere meanwhile
    }

    QPointer<QDialog> dialog_;
    QPointer<QWidget> under_;  // the modal box in front as it came
    QEventLoop loop_;
    Qt::WindowModality modality_ = Qt::NonModal;
    QPointer<QWindow> owner_;  // the transient parent it had before it showed
    bool transientChanged_ = false;
    bool hadShowWithoutActivating_ = false;
    bool urgent_ = false;
};

}  // namespace

QWidget* BoxInFront() { return QuietBox::front(); }

int ExecForWindow(QDialog* dialog, QWidget* asker, int whenClosed) {
    if (!dialog) return QDialog::Rejected;
    const DeletionHold hold;
    QPointer<QDialog> guard(dialog);
    // a window that closed before asking closes nothing it asks for after
    std::unique_ptr<AskerWatch> watch;
    if (asker) watch = std::make_unique<AskerWatch>(dialog, asker, whenClosed);
    // with no action of the user behind it, while another program has the
    // keyboard: on view without taking it
    std::unique_ptr<QuietBox> quiet;
    if (!dialog->isVisible() && !MayTakeKeyboard() && !AnswersUser(dialog)) quiet = std::make_unique<QuietBox>(dialog);
    KeyboardWayBack wayBack(dialog, asker);
    int result = QDialog::Rejected;
    {
        // the box's own loop answers only the input read in it
        const NoAnswerToUser loopOfItsOwn;
        result = quiet ? quiet->exec() : dialog->exec();
    }
    wayBack.giveBack();
    if (watch && watch->askerClosed()) return whenClosed;
    return guard ? result : int(QDialog::Rejected);
}

}  // namespace tw
