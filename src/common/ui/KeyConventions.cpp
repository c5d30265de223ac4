#include "common/ui/KeyConventions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcutEvent>
#include <utility>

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
            case QEvent::ShortcutOverride: {
                auto* key = static_cast<QKeyEvent*>(event);
                heldKey_ = key->isAutoRepeat();
                // the button takes the key before any shortcut of its window
                // (a default button's Enter) sees it
                if (EnterButton(watched, key)) {
                    event->accept();
                    return true;
                }
                break;
            }
            case QEvent::Shortcut: {
                // A button's access key presses it at once, as Enter does,
                // not by a timer a moment later: keys that waited while the
                // program was busy (a scan holds the event loop) then act
                // one after the other, each on the window the key before
                // left with the keyboard, never on one that has gone since.
                auto* button = qobject_cast<QAbstractButton*>(watched);
                if (button && IsInputHeld(button)) return true;  // a held window takes no key
                if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous()) break;
                if (button->shortcut() != static_cast<QShortcutEvent*>(event)->key()) break;
                const bool held = std::exchange(heldKey_, false);
                if (!held) {
                    if (button->isCheckable() && (button->focusPolicy() & Qt::ClickFocus))
                        button->setFocus(Qt::ShortcutFocusReason);
                    button->click();
                }
                return true;
            }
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

private:
    // The key now on its way to the shortcuts is a held key's repeat.
    bool heldKey_ = false;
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
