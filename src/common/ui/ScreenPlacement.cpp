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
    auto* fit = new FrameFit(window, fixed ? Mode::FillFixed : Mode::Fill);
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

FrameFit* FrameFit::centre(QWidget* window) {
    auto* fit = new FrameFit(window, Mode::Centre);
    window->installEventFilter(fit);
    fit->fit(true);
    return fit;
}

FrameFit::FrameFit(QWidget* window, Mode mode) : QObject(window), window_(window), mode_(mode) {}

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
            case QEvent::Paint:
                // a window that keeps its place and size hears of no move
                // once the frame is known; it is known by the time the
                // window is painted on view
                if (mode_ == Mode::Centre && window_->isVisible()) fit(false);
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
    // centred: a window whose size changed on view is centred again too
    if (!always && margins == last_ && (mode_ != Mode::Centre || window_->size() == lastSize_)) return;
    last_ = margins;
    lastSize_ = window_->size();
    const QRect area = screen->availableGeometry();
    if (mode_ == Mode::Centre) {
        // before it is shown the frame is not known: the window alone
        const QSize outer = window_->size().grownBy(margins);
        const QPoint at(area.x() + (area.width() - outer.width()) / 2,
                        area.y() + (area.height() - outer.height()) / 2);
        if (frame.topLeft() != at) window_->move(at);
        return;
    }
    const QSize size = area.size().shrunkBy(margins);
    if (window_->size() != size) {
        if (mode_ == Mode::FillFixed) window_->setFixedSize(size);
        else window_->resize(size);
    }
    if (frame.topLeft() != area.topLeft()) window_->move(area.topLeft());
}

void CoverScreen(QWidget* window) {
    window->setGeometry(ScreenRect(window));
    window->setWindowState(Qt::WindowMaximized);
}

}  // namespace tw
