#include "common/ui/KeyConventions.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

#include "common/ui/InputHold.h"

namespace tw {

namespace {

// The focused, enabled push button an Enter key event goes to, or null.
QPushButton* EnterButton(QObject* receiver, const QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return nullptr;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return nullptr;
    auto* button = qobject_cast<QPushButton*>(receiver);
    if (!button || button != QApplication::focusWidget()) return nullptr;
    if (!TakesInput(button) || !button->isVisible()) return nullptr;
    return button;
}

class KeyConventions : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Polish:
                // Tab moves the focus on, not the grid's current cell
                if (auto* view = qobject_cast<QAbstractItemView*>(watched)) view->setTabKeyNavigation(false);
                break;
            case QEvent::ShortcutOverride:
                // the button takes the key before any shortcut of its window
                // (a default button's Enter) sees it
                if (EnterButton(watched, static_cast<QKeyEvent*>(event))) {
                    event->accept();
                    return true;
                }
                break;
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                QPushButton* button = EnterButton(watched, key);
                if (!button) break;
                if (!key->isAutoRepeat()) button->click();
                return true;
            }
            default:
                break;
        }
        return QObject::eventFilter(watched, event);
    }
};

QPointer<KeyConventions> g_installed;

}  // namespace

void InstallKeyConventions() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_installed) return;
    g_installed = new KeyConventions(app);
    app->installEventFilter(g_installed);
}

}  // namespace tw
