#include "common/ui/ScreenPlacement.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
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

FrameFit* FrameFit::centre(QWidget* window, bool once) {
    auto* fit = new FrameFit(window, once ? Mode::CentreOnce : Mode::Centre);
    window->installEventFilter(fit);
    fit->watched_ = WatchWmPlacement(window, [guard = QPointer<FrameFit>(fit)](const WmPlacementEvent& e) {
        if (!guard) return;
        // the window manager's answer to the move asked: a configure notice
        // sent after it had the request
        if (e.configured && guard->moving_ && WmMarkReached(e.mark, guard->moveMark_)) guard->answered_ = true;
        if (guard->window_->isVisible()) guard->centreFit(false);
    });
    fit->centreFit(true);
    return fit;
}

FrameFit::FrameFit(QWidget* window, Mode mode) : QObject(window), window_(window), mode_(mode) {}

bool FrameFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Show:
                if (mode_ == Mode::Centre || mode_ == Mode::CentreOnce) centreFit(true);
                else fit(true);
                break;
            case QEvent::Move:
            case QEvent::Resize:
                // the frame of a window manager comes after the window is on
                // view: the client area moves or shrinks inside it
                if (window_->isVisible()) {
                    if (mode_ == Mode::Fill || mode_ == Mode::FillFixed) fit(false);
                    else if (!watched_) centreFit(false);
                }
                break;
            case QEvent::Paint:
                // a window that keeps its place and size hears of no move
                // once the frame is known; it is known by the time the
                // window is painted on view
                if ((mode_ == Mode::Centre || mode_ == Mode::CentreOnce) && !watched_ && window_->isVisible())
                    centreFit(false);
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
    lastSize_ = window_->size();
    const QRect area = screen->availableGeometry();
    const QSize size = area.size().shrunkBy(margins);
    if (window_->size() != size) {
        if (mode_ == Mode::FillFixed) window_->setFixedSize(size);
        else window_->resize(size);
    }
    if (frame.topLeft() != area.topLeft()) window_->move(area.topLeft());
}

// Centred by what the X server shows where it can say (Qt's own view of the
// frame and of the position may be late or stale), else by Qt's view. A move
// asked of the window manager is awaited before the next: the window
// manager's answer says where the window went, and a window manager that
// puts the window a little off what was asked gets a corrected request (a
// few at most: one that keeps the window where it chooses is not fought).
void FrameFit::centreFit(bool always) {
    const QScreen* screen = ScreenOf(window_);
    if (!screen || window_->windowState() & (Qt::WindowMinimized | Qt::WindowFullScreen | Qt::WindowMaximized))
        return;
    const std::optional<WmPlacement> seen =
        window_->isVisible() ? WmPlacementOf(window_->windowHandle()) : std::nullopt;
    QRect client = window_->geometry();
    QMargins margins;
    if (seen) {
        // the window manager is still at work on it: not yet mapped (it
        // maps the window once it has framed and placed it), a size of the
        // program's not yet taken, or a frame being moved round it
        const QMargins& f = seen->frame;
        if (!seen->viewable || seen->client.size() != window_->size() || f.left() < 0 || f.top() < 0 || f.right() < 0 ||
            f.bottom() < 0)
            return;
        client = seen->client;
        margins = seen->frame;
        // the program's view follows where the window is (a menu opens
        // under its menu bar); not while a move asked is on its way
        if (!moving_ && window_->geometry().topLeft() != client.topLeft())
            WmTellPlacement(window_->windowHandle(), client);
    } else if (window_->isVisible()) {
        const QRect frame = window_->frameGeometry();
        margins = QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                           frame.bottom() - client.bottom());
    }
    const QPoint now = client.topLeft() - QPoint(margins.left(), margins.top());
    if (moving_) {
        if (now == askedFrom_ && !always) {
            // still where it was when the move was asked: not yet answered,
            // or answered there, the move refused. A window manager that
            // keeps the window where it is is not asked again: a later move
            // is the user's (a drag), and the window stays where it is put.
            if (!answered_) return;
            placed_ = true;
        }
        moving_ = false;
    }
    // a frame or (unless centred once) a size of its own anew: centred anew
    const bool resized = mode_ == Mode::Centre && client.size() != lastSize_;
    if (always || margins != last_ || resized) {
        placed_ = false;
        tries_ = 0;
    }
    last_ = margins;
    lastSize_ = client.size();
    if (placed_) return;
    const QRect area = screen->availableGeometry();
    const QSize outer = client.size().grownBy(margins);
    const QPoint at(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 2);
    if (now == at || tries_ >= kMaxTries) {
        placed_ = true;
        return;
    }
    // Asked in the program's terms (a window moved to p goes with its
    // client at p plus the frame the program knows of), and after an answer
    // that missed, corrected by the miss: what the program knows of the
    // frame and of its own position may be out of date, but it is out by
    // the same from one request to the next.
    if (tries_ == 0 || !seen) {
        const QPoint known = window_->geometry().topLeft() - window_->pos();
        asked_ = at + QPoint(margins.left(), margins.top()) - known;
    } else {
        asked_ += at - now;
    }
    ++tries_;
    const quint32 before = seen ? WmRequestMark() : 0;
    window_->move(asked_);
    if (!seen) return;
    // Qt asks nothing of a window it believes to be there already: no
    // answer comes, and the window stays where it is, as after a refusal
    const quint32 after = WmRequestMark();
    if (after - before <= 1) {
        placed_ = true;
        return;
    }
    moving_ = true;
    answered_ = false;
    askedFrom_ = now;
    moveMark_ = after;
}

void CoverScreen(QWidget* window) {
    window->setGeometry(ScreenRect(window));
    window->setWindowState(Qt::WindowMaximized);
}

}  // namespace tw
