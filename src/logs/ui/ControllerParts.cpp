#include "logs/ui/ControllerParts.h"

#include <QFont>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

namespace tw {

QFrame* BeginLogController(QWidget* window, const QString& objectName, QVBoxLayout** outer) {
    window->setObjectName(objectName);
    window->setWindowTitle(QStringLiteral("LOG CONTROLLER"));
    window->setAttribute(Qt::WA_DeleteOnClose);
    QFont f(QStringLiteral("Liberation Sans"), 9);
    f.setBold(true);
    window->setFont(f);

    *outer = new QVBoxLayout(window);
    (*outer)->setContentsMargins(6, 6, 6, 6);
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

}  // namespace tw
