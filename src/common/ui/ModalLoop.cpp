#include "common/ui/ModalLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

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

// Closes a running dialog when the window that asked for it closes (its
// Close event accepted: the window hides) or is deleted, or a widget it lies
// in does.
class AskerWatch : public QObject {
public:
    AskerWatch(QDialog* dialog, QWidget* asker, int whenClosed) : dialog_(dialog), whenClosed_(whenClosed) {
        for (QWidget* w = asker; w; w = w->parentWidget()) {
            w->installEventFilter(this);
            watched_.emplace_back(w);
            connect(w, &QObject::destroyed, this, [this] { closeDialog(); });
        }
    }
    ~AskerWatch() override {
        for (const QPointer<QWidget>& w : watched_)
            if (w) w->removeEventFilter(this);
    }
    AskerWatch(const AskerWatch&) = delete;
    AskerWatch& operator=(const AskerWatch&) = delete;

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
        if (dialog_ && dialog_->isVisible()) dialog_->done(whenClosed_);
    }

    QPointer<QDialog> dialog_;
    int whenClosed_;
    std::vector<QPointer<QWidget>> watched_;
    QSet<QObject*> closing_;
};

}  // namespace

int ExecForWindow(QDialog* dialog, QWidget* asker, int whenClosed) {
    if (!dialog) return QDialog::Rejected;
    const DeletionHold hold;
    QPointer<QDialog> guard(dialog);
    // a window that closed before asking closes nothing it asks for after
    std::unique_ptr<AskerWatch> watch;
    if (asker) watch = std::make_unique<AskerWatch>(dialog, asker, whenClosed);
    const int result = dialog->exec();
    return guard ? result : int(QDialog::Rejected);
}

int ExecHoldingDeletions(QDialog* dialog) {
    if (!dialog) return QDialog::Rejected;
    const DeletionHold hold;
    QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    return guard ? result : int(QDialog::Rejected);
}

}  // namespace tw
