#include "common/ui/ModalLoop.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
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

int ExecHoldingDeletions(QDialog* dialog) {
    if (!dialog) return QDialog::Rejected;
    const DeletionHold hold;
    QPointer<QDialog> guard(dialog);
    const int result = dialog->exec();
    return guard ? result : int(QDialog::Rejected);
}

}  // namespace tw
