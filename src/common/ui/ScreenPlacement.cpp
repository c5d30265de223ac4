#include "common/ui/ScreenPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "common/ui/InputHold.h"
#include "common/ui/WmHints.h"

namespace tw {

namespace {

QScreen* ScreenOf(const QWidget* window) {
    if (window)
        if (QScreen* s = window->screen()) return s;
    return QGuiApplication::primaryScreen();
}

}  // namespace

void RaiseWithKeyboard(QWidget* childWindow) {
    if (!childWindow) return;
    QObject::connect(qApp, &QApplication::focusChanged, childWindow, [childWindow](QWidget*, QWidget* now) {
        // a held window the keyboard only passes through stays where it is
        if (now && childWindow->isAncestorOf(now) && !IsInputHeld(now)) childWindow->raise();
    });
}

QRect ScreenRect(const QWidget* window) {
    const QScreen* s = ScreenOf(window);
    return s ? s->geometry() : QRect();
}

FrameFit* FrameFit::install(QWidget* window, bool fixed) {
    auto* fit = new FrameFit(window, fixed);
    window->installEventFilter(fit);
    if (const QScreen* s = ScreenOf(window)) {
        // Before the frame is known: the window at the area's corner (a
        // stated position, where the frame goes) at the area's size.
        const QRect area = s->availableGeometry();
        window->move(area.topLeft());
        if (fixed) window->setFixedSize(area.size());
        else window->resize(area.size());
    }
    if (window->isVisible()) fit->fit(true);
    return fit;
}

FrameFit::FrameFit(QWidget* window, bool fixed) : QObject(window), window_(window), fixed_(fixed) {}

bool FrameFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Show:
                fit(true);
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // the frame of a window manager comes after the window is on
                // view: the client area moves or shrinks inside it
                if (window_->isVisible()) fit(false);
                break;
            default:
                break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// Placed again only when the frame's size differs from the last fit (or on
// show), and never while the window is minimised or full-screen.
void FrameFit::fit(bool always) {
    const QScreen* screen = ScreenOf(window_);
    if (!screen || window_->windowState() & (Qt::WindowMinimized | Qt::WindowFullScreen)) return;
    // maximised by the window manager: it places the window
    if (window_->windowState() & Qt::WindowMaximized && WmMaximisesWindows()) return;
    const QRect frame = window_->frameGeometry(), inner = window_->geometry();
    const QMargins margins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
                           frame.bottom() - inner.bottom());
    if (!always && margins == last_) return;
    last_ = margins;
    const QRect area = screen->availableGeometry();
    const QSize size = area.size().shrunkBy(margins);
    if (window_->size() != size) {
        if (fixed_) window_->setFixedSize(size);
        else window_->resize(size);
    }
    if (frame.topLeft() != area.topLeft()) window_->move(area.topLeft());
}

void CoverScreen(QWidget* window) {
    window->setGeometry(ScreenRect(window));
    window->setWindowState(Qt::WindowMaximized);
}

}  // namespace tw
