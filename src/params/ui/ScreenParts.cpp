/*
 * Builds the small widgets and layouts the data screens share: bold captions, unit captions,
 * titled frames, picture boxes that fill a frame or a screen's content frame, value cells and
 * window-launch buttons. Each maker creates its widget under the given parent, sets the object
 * name it is looked up by and returns it, and the caller places it in a layout.
 */
#include "params/ui/ScreenParts.h"

#include <QFontMetrics>
#include <QVBoxLayout>

#include "common/ui/Fonts.h"
#include "params/UnitCaptions.h"
#include "params/ui/DataScreen.h"

namespace tw {

QLabel* MakeCaption(const QString& objectName, const QString& text, QWidget* parent, Qt::Alignment align,
                    qreal points) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    // Captions use a bold serif font at the requested size, which is 12 points unless the caller
    // gives another.
    l->setFont(PointFont(FontRole::Serif, points, true));
    l->setAlignment(align);
    return l;
}

QLabel* MakeUnitCaption(const QString& objectName, const QString& text, QWidget* parent, Qt::Alignment align) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(objectName);
    l->setFont(PointFont(FontRole::SmallSans, 6, true));
    l->setAlignment(align);
    return l;
}

QLabel* MakeUnitCaption(const UnitCaptionSpec& unit, QWidget* parent, Qt::Alignment align) {
    // A table entry with a null base has no unit caption, so callers must accept a null label
    // here.
    if (!unit.base) return nullptr;
    return MakeUnitCaption(ControlArrayName(QString::fromLatin1(unit.base), unit.index), QString::fromLatin1(unit.text),
                           parent, align);
}

QGroupBox* MakeFrame(const QString& objectName, const QString& title, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(objectName);
    g->setStyleSheet(QStringLiteral("QGroupBox { font-weight: bold; }"));
    return g;
}

QWidget* MakeFramePicture(QGroupBox* frame, const QString& objectName) {
    auto* picture = new QWidget(frame);
    picture->setObjectName(objectName);
    (new QVBoxLayout(frame))->addWidget(picture);
    return picture;
}

QWidget* MakeContentPicture(DataScreen& screen, const QString& objectName, bool withLegend) {
    QFrame* content = screen.contentFrame();
    auto* picture = new QWidget(content);
    picture->setObjectName(objectName);
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(6, 6, 6, 6);
    // Stretch 1 gives all spare height to the picture, so the legend keeps its natural height
    // below it.
    outer->addWidget(picture, 1);
    if (withLegend) outer->addWidget(MakeLegend(content));
    return picture;
}

QVBoxLayout* MakeValueCell(QLabel* caption, QWidget* field, QLabel* unit) {
    auto* box = new QVBoxLayout;
    box->setSpacing(1);
    box->addWidget(caption);
    box->addWidget(field, 0, Qt::AlignHCenter);
    if (unit) box->addWidget(unit);
    else box->addSpacing(QFontMetrics(PointFont(FontRole::SmallSans, 6, true)).height());
    return box;
}

QPushButton* MakeLaunchButton(DataScreen& screen, const QString& objectName, const QString& text, WindowKind kind,
                              QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    // The enabled state is read once, at creation; a factory registered later does not enable the
    // button.
    b->setEnabled(screen.host().windows().has(kind));
    // The screen is the connection's context object, so Qt drops the connection when the screen is
    // destroyed and the captured reference is not used after that.
    QObject::connect(b, &QPushButton::clicked, &screen, [&screen, kind] { screen.openWindow(kind); });
    return b;
}

}  // namespace tw
