#include "common/ui/CentredScroll.h"

#include <QScrollArea>

namespace tw {

QScrollArea* MakeCentredScroll(QWidget* frame, QWidget* screen) {
    auto* scroll = new QScrollArea(screen);
    scroll->setObjectName(QStringLiteral("clientScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setAlignment(Qt::AlignCenter);
    scroll->setWidgetResizable(false);
    // a stop of its own would show nothing: the keyboard goes to the frame's controls
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(frame);
    return scroll;
}

}  // namespace tw
