/*
 * Factory functions for the framed controls of the active-test windows. Each builds an unparented
 * QGroupBox with its own layout, names the new widgets with the given object names, and hands them
 * back through reference parameters so the caller can connect them and place the box.
 */
#include "diag/ui/ActiveTestParts.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "common/ui/Fonts.h"
#include "diag/ui/Wheel.h"

namespace tw::activeparts {

namespace {
// The common small button is fixed at 46 by 22 pixels. autoDefault is off so that focus never
// makes it the default button for Enter.
QPushButton* Button(const QString& caption, const QString& name) {
    auto* b = new QPushButton(caption);
    b->setObjectName(name);
    b->setAutoDefault(false);
    b->setFixedSize(46, 22);
    return b;
}
}  // namespace

// on and off are overwritten with the new buttons, whatever they held before.
QGroupBox* OnOffFrame(const QString& caption, const QString& onName, const QString& offName, QPushButton*& on,
                      QPushButton*& off) {
    auto* box = new QGroupBox(caption);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(4, 2, 4, 3);
    h->setSpacing(4);
    on = Button(QStringLiteral("ON"), onName);
    off = Button(QStringLiteral("OFF"), offName);
    h->addWidget(on);
    h->addWidget(off);
    return box;
}

// Same margins as the ON / OFF frame, with a single button of any caption.
QGroupBox* OneButtonFrame(const QString& caption, const QString& buttonCaption, const QString& name,
                          QPushButton*& button) {
    auto* box = new QGroupBox(caption);
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(4, 2, 4, 3);
    button = Button(buttonCaption, name);
    h->addWidget(button);
    return box;
}

QGroupBox* WheelFrame(const QString& caption, const QString& wheelName, const QString& labelName,
                      const QString& startName, int min, int max, int value, const QString& labelText, Wheel*& wheel,
                      QLabel*& label, QPushButton*& start) {
    auto* box = new QGroupBox(caption);
    auto* g = new QGridLayout(box);
    g->setContentsMargins(4, 2, 4, 3);
    g->setVerticalSpacing(3);
    // The setters come first. The stored settings then repeat the orientation and spin-over and
    // add the range and start value, and only after that is the wheel made live.
    wheel = new Wheel;
    wheel->setObjectName(wheelName);
    wheel->setOrientation(QStringLiteral("H"));
    wheel->setShowButtons(true);
    wheel->setSpinOver(false);
    wheel->readStoredSettings({{QStringLiteral("Min"), min},
                               {QStringLiteral("Max"), max},
                               {QStringLiteral("Value"), value},
                               {QStringLiteral("SpinOver"), false},
                               {QStringLiteral("Orientation"), QStringLiteral("H")}});
    wheel->setLive(true);
    // The label text comes from the caller; it is not read from the wheel, so the caller keeps the
    // two in step.
    label = new QLabel(labelText);
    label->setObjectName(labelName);
    label->setFrameShape(QFrame::Box);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(PixelFont(FontRole::SmallSans, 13, true));
    label->setFixedSize(62, 24);
    start = new QPushButton(QStringLiteral("START"));
    start->setObjectName(startName);
    start->setAutoDefault(false);
    start->setFixedSize(62, 24);
    // The wheel spans both columns. Below it, the label sits at the left and START at the right.
    g->addWidget(wheel, 0, 0, 1, 2, Qt::AlignHCenter);
    g->addWidget(label, 1, 0, Qt::AlignLeft);
    g->addWidget(start, 1, 1, Qt::AlignRight);
    return box;
}

}  // namespace tw::activeparts
