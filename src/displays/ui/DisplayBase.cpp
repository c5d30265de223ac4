/*
 * Shared life cycle of the display windows. cover records a screen and holds its input, and
 * giveBack releases it. closeEvent runs the stop steps once, guarded by closed_: it stops the
 * refresh and the link watch, runs the subclass's closing(), gives back the screen and emits
 * closed(). The destructor gives the screen back if the window was destroyed without closing. The
 * caption strip and content frame are repositioned on every show and resize.
 */
#include "displays/ui/DisplayBase.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShortcut>

#include "common/AppState.h"
#include "common/ui/CaptionBar.h"
#include "common/ui/InputHold.h"
#include "displays/ui/GaugeRefresh.h"

namespace tw {

DisplayBase::DisplayBase(AppState& state, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), state_(state) {
    // The widget deletes itself after closing, so holders should drop their pointers when closed()
    // is emitted.
    setAttribute(Qt::WA_DeleteOnClose);
}

DisplayBase::~DisplayBase() {
    // If the window is destroyed without a close, the covered screen is still released.
    if (!closed_) giveBack();
}

void DisplayBase::cover(QWidget* screen, bool disable, bool showAgain) {
    covered_ = screen;
    showCoveredAgain_ = showAgain;
    // A screen that will be shown again is held alone. Otherwise the windows beside it are held
    // too.
    if (covered_ && disable)
        HoldInput(covered_, true, this, showAgain ? HoldReach::WidgetAlone : HoldReach::WithCompanions);
}

void DisplayBase::giveBack() {
    // covered_ is a QPointer, so a screen deleted in the meantime reads as null and is skipped.
    if (!covered_) return;
    if (showCoveredAgain_) covered_->show();
    HoldInput(covered_, false, this);
}

void DisplayBase::centre(QWidget* content) {
    content_ = content;
    centreContent();
}

void DisplayBase::showCaption(bool closeBox) {
    if (!caption_) caption_ = MakeCaptionBar(windowTitle(), this, closeBox ? this : nullptr);
    caption_->setGeometry(0, 0, width(), caption_->height());
    caption_->raise();
    centreContent();
}

int DisplayBase::captionHeight() const { return caption_ ? caption_->height() : 0; }

void DisplayBase::centreContent() {
    const int top = captionHeight();
    if (caption_) caption_->resize(width(), caption_->height());
    // For example, a 1024 x 768 window with a 20-pixel caption and 962 x 661 content puts the
    // content at (31, 20 + 87 / 2) = (31, 63).
    if (content_)
        content_->move((width() - content_->width()) / 2, top + (height() - top - content_->height()) / 2);
}

void DisplayBase::coverParent(QSize alone) {
    if (QWidget* p = parentWidget()) {
        coveringParent_ = true;
        resize(p->size());
        // The parent's Resize events reach eventFilter, which copies the parent's size.
        p->installEventFilter(this);  // keeps covering the client area
    } else {
        resize(alone);
    }
}

void DisplayBase::closeOnEscShortcut() {
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut works while focus is anywhere in this window or its children.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, &QWidget::close);
}

void DisplayBase::follow(ValueSet& values, std::function<void()> refresh) {
    refresh_ = new GaugeRefresh(this, std::move(refresh));
    refresh_->watch(values);
}

void DisplayBase::scheduleRefresh() {
    if (refresh_) refresh_->schedule();
}

bool DisplayBase::linkStillUp() {
    // Once closed, no refresh goes on. When the link is down, close() runs closeEvent first and
    // the caller then stops.
    if (closed_) return false;
    if (!state_.LinkUp) {
        close();
        return false;
    }
    return true;
}

void DisplayBase::watchLink(std::function<void()> onDown) {
    linkWatch_.setInterval(200);
    connect(&linkWatch_, &QTimer::timeout, this, [this, onDown = std::move(onDown)] {
        // onDown runs on each tick while the link stays down, until closeEvent stops the timer.
        if (!state_.LinkUp) onDown();
    });
    linkWatch_.start();
}

void DisplayBase::closeEvent(QCloseEvent* e) {
    // A second close, such as Esc followed by a lost link, skips the steps and only accepts the
    // event.
    if (!closed_) {
        closed_ = true;
        if (refresh_) refresh_->stop();
        linkWatch_.stop();
        // The subclass's steps run while the covered screen is still held, and before closed() is
        // emitted.
        closing();
        giveBack();
        emit closed();
    }
    e->accept();
}

// Esc on the window or on any control in it (keys the controls leave
// unhandled come up to the window).
void DisplayBase::keyPressEvent(QKeyEvent* e) {
    // escapePressed is virtual, so a subclass can replace closing with its own step.
    if (e->key() == Qt::Key_Escape) escapePressed();
    else QWidget::keyPressEvent(e);
}

void DisplayBase::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    centreContent();
}

void DisplayBase::showEvent(QShowEvent* e) {
    // Placement applies only to child widgets; top-level windows keep their own geometry.
    if (QWidget* p = parentWidget(); p && !isWindow()) {
        if (placement_ == Placement::FillParent) setGeometry(p->rect());
        else if (placement_ == Placement::CentreInParent)
            move((p->width() - width()) / 2, (p->height() - height()) / 2);
    }
    QWidget::showEvent(e);
    centreContent();
}

bool DisplayBase::eventFilter(QObject* watched, QEvent* event) {
    if (coveringParent_ && watched == parentWidget() && event->type() == QEvent::Resize)
        resize(parentWidget()->size());
    return QWidget::eventFilter(watched, event);
}

}  // namespace tw
