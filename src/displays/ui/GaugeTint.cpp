#include "displays/ui/GaugeTint.h"

#include "displays/ui/GradientBar.h"

#include <QApplication>
#include <QPalette>

#include "displays/GaugeScale.h"
#include "displays/ui/GaugeFaces.h"
#include "displays/ui/GaugeScreen.h"

namespace tw {

namespace {
// The dial of the sample: MAF (LH), scale 0 to 8.0 volts.
constexpr int kSampleStep = 1;
}  // namespace

QColor WindowsColour(quint32 value) { return StoredColourToQColor(qint32(value), QApplication::palette()); }

QPainter::CompositionMode GaugeRasterOp(int code) {
    switch (code) {
        case 2: return QPainter::RasterOp_NotSourceAndNotDestination;  // ~(P | D)
        case 3: return QPainter::RasterOp_NotSourceAndDestination;     // D & ~P
        case 5: return QPainter::RasterOp_SourceAndNotDestination;     // P & ~D
        case 7: return QPainter::RasterOp_SourceXorDestination;        // P ^ D
        case 10: return QPainter::RasterOp_NotSourceXorDestination;    // ~(P ^ D)
        case 12: return QPainter::RasterOp_NotSourceOrDestination;     // D | ~P
        case 14: return QPainter::RasterOp_SourceOrNotDestination;     // P | ~D
        case 15: return QPainter::RasterOp_SourceOrDestination;        // P | D
        case 9:
        default: return QPainter::RasterOp_SourceAndDestination;       // P & D
    }
}

void ApplyGaugeTint(QImage& face, const QRect& oval, const QColor& colour, int code) {
    if (face.format() != QImage::Format_RGB32) face = face.convertToFormat(QImage::Format_RGB32);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(GaugeRasterOp(code));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(colour.red(), colour.green(), colour.blue()));
    p.drawEllipse(oval);
}

QRect GaugeTintOval() { return QRect(675 / 15, 675 / 15, 2535 / 15, 2505 / 15); }

QImage GaugeSampleDial() {
    // the dial of the gauge screen, drawn by its own widget: face, red hub,
    // scale numbers, title, unit caption and the red needle at rest
    GaugeDialWidget dial(GaugeStyle::Plain, kSampleStep, DrawPlainGaugeFace(), nullptr);
    dial.setTitle(QString::fromLatin1(GaugeDials()[kSampleStep].titleLH));
    dial.setUnitCaption(QStringLiteral("VOLTS"));
    dial.setReadout(QString());
    QImage image(dial.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    dial.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QImage GaugeTintSample(bool tinted, const QString& fillText, const QString& drawModeName) {
    // the fill overlay lies on top of the whole dial
    QImage face = GaugeSampleDial();
    if (tinted)
        ApplyGaugeTint(face, GaugeTintOval(), WindowsColour(GaugeFillColour(fillText)),
                       GaugeDrawModeCode(drawModeName));
    return face;
}

}  // namespace tw
