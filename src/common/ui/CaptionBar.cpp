/*
 * Builds the caption strip that child screens show and makes a child screen cover its parent's
 * client area. MakeCaptionBar returns a fixed-height label styled through its object name, with an
 * optional close button at its right end. FillParentArea sizes the screen to its parent once, then
 * leaves a follower filter on the parent that resizes the screen on each of the parent's resizes.
 */
#include "common/ui/CaptionBar.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QToolButton>

#include "common/ui/Fonts.h"

namespace tw {

QLabel* MakeCaptionBar(const QString& caption, QWidget* parent, QWidget* closes) {
    auto* bar = new QLabel(caption, parent);
    bar->setObjectName(QStringLiteral("captionBar"));
    bar->setFont(PointFont(FontRole::SmallSans, 9.0, true));
    bar->setFixedHeight(22);
    bar->setContentsMargins(8, 0, 8, 0);
    bar->setStyleSheet(QStringLiteral(
        "QLabel#captionBar { color: white; background: qlineargradient(x1:0, y1:0, x2:1, y2:0,"
        " stop:0 #0a246a, stop:1 #a6caf0); }"));
    if (closes) {
        // The layout lies on the label itself, and the stretch pushes the box to the right end;
        // the 2 px margins leave 18 px of the 22 px strip, room for the 16 px box.
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(0, 2, 2, 2);
        row->addStretch(1);
        auto* box = new QToolButton(bar);
        box->setObjectName(QStringLiteral("captionClose"));
        box->setText(QStringLiteral("\u2715"));
        box->setToolTip(QStringLiteral("Close"));
        box->setFocusPolicy(Qt::NoFocus);
        box->setFixedSize(18, 16);
        box->setFont(PointFont(FontRole::SmallSans, 8, true));
        box->setAutoRaise(false);
        box->setStyleSheet(QStringLiteral("QToolButton#captionClose { color: black;"
                                          " background: #d4d0c8; border: 1px outset #ffffff; }"
                                          "QToolButton#captionClose:pressed { border: 1px inset #808080; }"));
        row->addWidget(box);
        // The window may be gone by the time a queued click arrives.
        QObject::connect(box, &QToolButton::clicked, closes, [w = QPointer<QWidget>(closes)] {
            if (w) w->close();
        });
    }
    return bar;
}

namespace {

// Owned by the screen through its QObject parent, so it goes when the screen goes; it only watches
// the parent and never consumes an event.
class ParentAreaFollower : public QObject {
public:
    explicit ParentAreaFollower(QWidget* screen) : QObject(screen), screen_(screen) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the parent's Resize counts; the base call returns false, so the parent still gets
        // every event.
        if (watched == screen_->parentWidget() && event->type() == QEvent::Resize)
            screen_->setGeometry(screen_->parentWidget()->rect());
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* screen_;
};

}  // namespace

void FillParentArea(QWidget* screen) {
    QWidget* area = screen ? screen->parentWidget() : nullptr;
    // A null screen, or one with no parent yet, is left as it is and gets no follower.
    if (!area) return;
    screen->setAutoFillBackground(true);
    QPalette face = screen->palette();
    // Autofill paints the screen in the application palette's Window colour, so the parent's own
    // background never shows through.
    face.setColor(QPalette::Window, QApplication::palette().color(QPalette::Window));
    screen->setPalette(face);
    screen->setGeometry(area->rect());
    area->installEventFilter(new ParentAreaFollower(screen));
}

}  // namespace tw
