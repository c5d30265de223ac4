#include "common/ui/InputHold.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QPointer>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace tw {

namespace {

const char* const kHeldProperty = "twInputHeld";

// The widgets held now; with none the filter lets every event pass at once.
std::vector<QPointer<QWidget>> g_held;

bool AnyHeld() {
    return std::any_of(g_held.begin(), g_held.end(), [](const QPointer<QWidget>& w) { return !w.isNull(); });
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

// A shortcut's owner is held when every widget it belongs to is: a menu
// item's action with its menus, a QShortcut with its widget.
bool OwnerHeld(QObject* owner) {
    if (auto* w = qobject_cast<QWidget*>(owner)) return IsInputHeld(w);
    if (auto* action = qobject_cast<QAction*>(owner)) {
        bool any = false;
        for (QObject* o : action->associatedObjects()) {
            auto* w = qobject_cast<QWidget*>(o);
            if (!w) continue;
            if (!IsInputHeld(w)) return false;
            any = true;
        }
        return any;
    }
    if (auto* shortcut = qobject_cast<QShortcut*>(owner))
        return IsInputHeld(qobject_cast<QWidget*>(shortcut->parent()));
    return false;
}

bool TakesKeyboard(const QWidget* w) {
    return w->isVisible() && TakesInput(w) && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The keyboard landed on a held control of a window that is not held as a
// whole (a click on the screen under a display, a Tab from the display):
// it goes back where it came from, or on to the next control that takes it.
void HandBackKeyboard(QWidget* landed, Qt::FocusReason reason, QPointer<QWidget> from) {
    QWidget* window = landed->window();
    if (IsInputHeld(window)) return;  // the whole window waits: its owner's business
    QTimer::singleShot(0, landed, [landed, reason, from] {
        if (QApplication::focusWidget() != landed || !IsInputHeld(landed)) return;
        if (from && from->window() == landed->window() && TakesKeyboard(from) &&
            reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
            from->setFocus(Qt::OtherFocusReason);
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
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) { lastFocus_ = old; });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!AnyHeld()) return false;
        const QEvent::Type type = event->type();
        if (type == QEvent::FocusIn) {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && IsInputHeld(w))
                HandBackKeyboard(w, static_cast<QFocusEvent*>(event)->reason(), lastFocus_);
            return false;
        }
        if (!IsInput(type)) return false;
        if (type == QEvent::Shortcut) return OwnerHeld(watched);
        auto* w = qobject_cast<QWidget*>(watched);
        return w && IsInputHeld(w);
    }

private:
    QPointer<QWidget> lastFocus_;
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

void HoldInput(QWidget* widget, bool held) {
    if (!widget) return;
    const bool was = widget->property(kHeldProperty).toBool();
    if (was == held) return;
    InstallFilter();
    widget->setProperty(kHeldProperty, held);
    std::erase_if(g_held, [widget](const QPointer<QWidget>& w) { return w.isNull() || w == widget; });
    if (held) {
        g_held.emplace_back(widget);
        KeyboardOut(widget);
    }
}

bool IsInputHeld(const QWidget* widget) {
    if (!widget || !AnyHeld()) return false;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(kHeldProperty).toBool()) return true;
        if (w->isWindow()) break;
    }
    return false;
}

bool TakesInput(const QWidget* widget) { return widget && widget->isEnabled() && !IsInputHeld(widget); }

}  // namespace tw
