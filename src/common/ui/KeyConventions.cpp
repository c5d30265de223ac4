#include "common/ui/KeyConventions.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcutEvent>
#include <utility>

#include "common/ui/InputHold.h"

namespace tw {

namespace {

const char* const kEnterForScreenProperty = "twEnterForScreen";

// `w` lies in a screen whose Enter is its own wherever the keyboard is.
bool InScreenKeepingEnter(const QWidget* w) {
    for (; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kEnterForScreenProperty).toBool()) return true;
    return false;
}

// The focused, enabled push button an Enter key event goes to, or null.
QPushButton* EnterButton(QObject* receiver, const QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return nullptr;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return nullptr;
    auto* button = qobject_cast<QPushButton*>(receiver);
    if (!button || button != QApplication::focusWidget()) return nullptr;
    if (!TakesInput(button) || !button->isVisible()) return nullptr;
    if (InScreenKeepingEnter(button)) return nullptr;
    return button;
}

// A title of `window`'s menu bar that `key` opens, one that could answer now.
bool MenuTitleHasKey(const QWidget* window, const QKeySequence& key) {
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>()) {
        if (bar->window() != window || !bar->isVisible() || !TakesInput(bar)) continue;
        for (const QAction* title : bar->actions())
            if (title->isVisible() && title->isEnabled() && QKeySequence::mnemonic(title->text()) == key) return true;
    }
    return false;
}

// The button of the screen in front that an access key shared with a title
// of the menu bar presses: the one visible button of the receiver's window
// that takes input and carries the key. Null where the key is no such clash
// (or two buttons of the screen share it, which stays the screen's own).
QAbstractButton* ScreenButtonOverMenuTitle(QObject* receiver, const QShortcutEvent& shortcut) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || !shortcut.isAmbiguous()) return nullptr;
    QWidget* window = widget->window();
    if (!MenuTitleHasKey(window, shortcut.key())) return nullptr;
    QAbstractButton* found = nullptr;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        if (b->window() != window || b->shortcut() != shortcut.key()) continue;
        if (!b->isVisible() || !TakesInput(b)) continue;
        if (found) return nullptr;
        found = b;
    }
    return found;
}

// The child of `ancestor` that `w` lies in.
QWidget* BranchUnder(QWidget* w, const QWidget* ancestor) {
    while (w && w->parentWidget() != ancestor) w = w->parentWidget();
    return w;
}

// `a` lies in a window that stands in front of the one `b` lies in, inside
// one window of the system (the custom data list over the engine screen):
// below their nearest common parent they go two ways, and the way of `a`
// overlaps the other's and is stacked over it. Two buttons of one screen
// never overlap that way.
bool InFrontOf(QWidget* a, QWidget* b) {
    for (QWidget* ancestor = a->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (!ancestor->isAncestorOf(b)) {
            if (ancestor->isWindow()) return false;
            continue;
        }
        QWidget* wayA = BranchUnder(a, ancestor);
        QWidget* wayB = BranchUnder(b, ancestor);
        if (!wayA || !wayB || wayA == wayB || !wayA->geometry().intersects(wayB->geometry())) return false;
        const QObjectList& order = ancestor->children();
        return order.indexOf(wayA) > order.indexOf(wayB);
    }
    return false;
}

// An access key that buttons of two windows inside one window share (the
// custom data list's &CANCEL over the engine screen's MONITOR &CENTER): the
// button of the window in front, which stands in front of every other. Null
// where there is no such button.
QAbstractButton* ButtonOfWindowInFront(QObject* receiver, const QShortcutEvent& shortcut) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || !shortcut.isAmbiguous()) return nullptr;
    QWidget* window = widget->window();
    QList<QAbstractButton*> sharing;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>())
        if (b->window() == window && b->shortcut() == shortcut.key() && b->isVisible() && TakesInput(b))
            sharing << b;
    for (QAbstractButton* b : sharing) {
        bool front = sharing.size() > 1;
        for (QAbstractButton* other : sharing)
            if (other != b && !InFrontOf(b, other)) front = false;
        if (front) return b;
    }
    return nullptr;
}

// Left and Right on a horizontal scroll bar move it as its left and right
// arrow buttons do (Qt's scroll bars take them the other way round).
bool ArrowOnHorizontalBar(QObject* receiver, const QKeyEvent* key) {
    auto* bar = qobject_cast<QScrollBar*>(receiver);
    if (!bar || bar->orientation() != Qt::Horizontal || key->modifiers() & ~Qt::KeypadModifier) return false;
    if (key->key() != Qt::Key_Left && key->key() != Qt::Key_Right) return false;
    // the button that adds a step lies on the right, left to right
    const bool towardsEnd = (key->key() == Qt::Key_Right) != bar->isRightToLeft();
    bar->triggerAction(towardsEnd ? QAbstractSlider::SliderSingleStepAdd : QAbstractSlider::SliderSingleStepSub);
    return true;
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
                // A key that a button of the screen in front shares with a
                // title of the menu bar is the button's, at the first press
                // (Qt would only move the focus and open the menu at the
                // next one).
                if (QAbstractButton* front =
                        ScreenButtonOverMenuTitle(watched, *static_cast<QShortcutEvent*>(event))) {
                    pressByAccessKey(front);
                    return true;
                }
                // One that buttons of two windows share, the one over the
                // other: the button of the window in front, at once.
                if (QAbstractButton* front =
                        ButtonOfWindowInFront(watched, *static_cast<QShortcutEvent*>(event))) {
                    pressByAccessKey(front);
                    return true;
                }
                if (!button || static_cast<QShortcutEvent*>(event)->isAmbiguous()) break;
                if (button->shortcut() != static_cast<QShortcutEvent*>(event)->key()) break;
                pressByAccessKey(button);
                return true;
            }
            case QEvent::KeyPress: {
                auto* key = static_cast<QKeyEvent*>(event);
                if (ArrowOnHorizontalBar(watched, key)) return true;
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
    // The button takes the keyboard, as a click gives it, and is pressed:
    // a window it opens gives the keyboard back to it when it closes, and
    // the focus frame shows where the keyboard is.
    void pressByAccessKey(QAbstractButton* button) {
        if (std::exchange(heldKey_, false)) return;  // a held key presses once
        if (button->focusPolicy() & Qt::ClickFocus) button->setFocus(Qt::ShortcutFocusReason);
        button->click();
    }

    // The key now on its way to the shortcuts is a held key's repeat.
    bool heldKey_ = false;
};

QPointer<KeyConventions> g_installed;

}  // namespace

void KeepEnterForScreen(QWidget* screen) {
    if (screen) screen->setProperty(kEnterForScreenProperty, true);
}

void InstallKeyConventions() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_installed) return;
    g_installed = new KeyConventions(app);
    app->installEventFilter(g_installed);
}

}  // namespace tw
