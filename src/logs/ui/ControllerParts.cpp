/*
 * Builds the parts that both LOG CONTROLLER windows share. BeginLogController names and styles the
 * window and returns a frame that it does not add to the layout. AddControllerStatusBar then
 * appends the status bar to the same layout. FixAndCentre must come last, because it freezes the
 * window at the size hint of whatever has been added by then.
 */
#include "logs/ui/ControllerParts.h"
#include "common/ui/Fonts.h"
#include "common/ui/ScreenPlacement.h"

#include <QFont>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tw {

QFrame* BeginLogController(QWidget* window, const QString& objectName, QVBoxLayout** outer) {
    window->setObjectName(objectName);
    window->setWindowTitle(QStringLiteral("LOG CONTROLLER"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFont(PointFont(FontRole::Sans, 9, true));

    *outer = new QVBoxLayout(window);
    (*outer)->setContentsMargins(6, 6, 6, 6);
    // The frame is only parented to the window. The caller must add it to *outer before
    // AddControllerStatusBar so that it sits above the bar.
    auto* frame = new QFrame(window);
    frame->setFrameShape(QFrame::Box);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

QPushButton* ControllerButton(QWidget* parent, const char* name, const QString& caption, const QString& tip,
                              QSize minimum) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(tip);
    b->setMinimumSize(minimum);
    return b;
}

void AddControllerStatusBar(QWidget* window, QVBoxLayout* outer, const int (&widths)[3], QLabel* (&panels)[3]) {
    auto* bar = new QStatusBar(window);
    bar->setObjectName(QStringLiteral("StatusBar1"));
    bar->setSizeGripEnabled(false);
    for (int i = 0; i < 3; ++i) {
        panels[i] = new QLabel(bar);
        panels[i]->setFrameShape(QFrame::Panel);
        panels[i]->setFrameShadow(QFrame::Sunken);
        panels[i]->setMinimumWidth(widths[i]);
        panels[i]->setMinimumHeight(20);
        // Stretch 1 on panel 0 alone lets it take all the spare width; the other two stay at their
        // minimum widths.
        bar->addWidget(panels[i], i == 0 ? 1 : 0);
    }
    panels[0]->setText(QStringLiteral("STATUS:  -----"));
    panels[1]->setText(QStringLiteral("FRAME:"));
    outer->addWidget(bar);
}

void CloseOnEscape(QWidget* window) {
    // A WindowShortcut fires while focus is on any child control, not only on the window itself.
    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), window, nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(esc, &QShortcut::activated, window, &QWidget::close);
}

void FixAndCentre(QWidget* window) {
    // The window's size is fixed here, so widgets added after this call do not resize it.
    window->setFixedSize(window->sizeHint());
    FrameFit::centre(window);
}

}  // namespace tw
