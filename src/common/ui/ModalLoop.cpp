#include "common/ui/ModalLoop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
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
            if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible()) {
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

}  // namespace

int ExecForWindow(QDialog* dialog, QWidget* asker, int whenClosed) {
    if (!dialog) return QDialog::Rejected;
    const DeletionHold hold;
    QPointer<QDialog> guard(dialog);
    // a window that closed before asking closes nothing it asks for after
    std::unique_ptr<AskerWatch> watch;
    if (asker) watch = std::make_unique<AskerWatch>(dialog, asker, whenClosed);
    KeyboardWayBack wayBack(dialog, asker);
    const int result = dialog->exec();
    wayBack.giveBack();
    if (watch && watch->askerClosed()) return whenClosed;
    return guard ? result : int(QDialog::Rejected);
}

}  // namespace tw
