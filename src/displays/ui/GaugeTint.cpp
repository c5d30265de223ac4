#include "displays/ui/GaugeTint.h"

#include <QApplication>
#include <QPalette>

#include "displays/GaugeScale.h"
#include "displays/ui/GaugeFaces.h"

namespace tw {

QColor WindowsColour(quint32 value) {
    if (value & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (value & 0xFFu) {
            case 0x05: return pal.color(QPalette::Base);
            case 0x07: return pal.color(QPalette::Text);
            case 0x0C: return QColor(0x55, 0x55, 0x55);
            case 0x0F: return pal.color(QPalette::Button);
            case 0x12: return pal.color(QPalette::ButtonText);
            default: return Qt::black;
        }
    }
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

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

QImage GaugeTintSample(bool tinted, const QString& fillText, const QString& drawModeName) {
    QImage face = DrawPlainGaugeFace();
    if (tinted)
        ApplyGaugeTint(face, GaugeTintOval(), WindowsColour(GaugeFillColour(fillText)),
                       GaugeDrawModeCode(drawModeName));
    return face;
}

}  // namespace tw
