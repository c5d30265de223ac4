/*
 * Draws both dial pictures in code. A shared base (a black canvas, a gradient bezel and a radially
 * shaded face) gets ticks, a red band or scale arc, and a dark readout window drawn on top. Every
 * tick angle comes from GaugeNeedleAngle for the matching style, so the marks line up with where
 * that style's needle points. The skinned face can also be written to disk as a BMP through
 * SaveFileIfMissing when the file is absent.
 */
#include "displays/ui/GaugeFaces.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <cmath>

#include "common/UserFiles.h"
#include "displays/GaugeScale.h"
#include "displays/ui/SkinArtwork.h"

namespace tw {

namespace {

// Angles are in radians. Image y grows downward, so a growing angle turns clockwise: angle 0 is to
// the right of c and π/2 is straight below it.
QPointF Polar(QPointF c, double r, double angle) { return {c.x() + r * std::cos(angle), c.y() + r * std::sin(angle)}; }

// The outer disc is lit from the top left. The second disc is 2 pixels wider than the face and has
// the reversed gradient, so a thin inset ring is left round the face once the face is painted over
// it.
void DrawBezel(QPainter& p, QPointF c, double outer, double inner, QColor light, QColor dark) {
    QLinearGradient ring(c.x() - outer, c.y() - outer, c.x() + outer, c.y() + outer);
    ring.setColorAt(0, light);
    ring.setColorAt(1, dark);
    p.setPen(Qt::NoPen);
    p.setBrush(ring);
    p.drawEllipse(c, outer, outer);
    QLinearGradient inset(c.x() + inner, c.y() + inner, c.x() - inner, c.y() - inner);
    inset.setColorAt(0, light);
    inset.setColorAt(1, dark);
    p.setBrush(inset);
    p.drawEllipse(c, inner + 2, inner + 2);
}

// A dial picture of `size` on black: the bezel (lit from the top left, from
// `bezel` light to dark) around a round face of radius `face` shaded by
// `shade` from the `focal` point.
QImage DialBase(QSize size, QPointF c, double outer, double face, std::pair<QColor, QColor> bezel, QPointF focal,
                const QGradientStops& shade) {
    // RGB32 has no alpha. The black fill is what stays visible outside the bezel.
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    DrawBezel(p, c, outer, face, bezel.first, bezel.second);
    // The focal point, placed off the centre, is where the highlight of the face sits.
    QRadialGradient g(c, face, focal);
    g.setStops(shade);
    p.setBrush(g);
    p.drawEllipse(c, face, face);
    return img;
}

}  // namespace

QImage DrawPlainGaugeFace() {
    const QPointF c(128, 128);
    QImage img = DialBase({252, 252}, c, 103, 94, {QColor(220, 220, 225), QColor(70, 70, 78)}, {110, 100},
                          {{0, QColor(58, 62, 70)}, {1, QColor(18, 20, 24)}});
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);

    // One tick per dial unit; every fifth is longer and heavier.
    for (int u = 0; u <= 40; ++u) {
        const double a = double(GaugeNeedleAngle(GaugeStyle::Plain, u));
        const bool major = u % 5 == 0;
        p.setPen(QPen(Qt::white, major ? 2.4 : 1.2, Qt::SolidLine, Qt::FlatCap));
        // Major ticks run from radius 66 and minor ticks from 71. Both end at 79, so the outer
        // edge of the scale is even.
        p.drawLine(Polar(c, major ? 66 : 71, a), Polar(c, 79, a));
    }
    // A red band over the last five units.
    p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::FlatCap));
    const double a35 = double(GaugeNeedleAngle(GaugeStyle::Plain, 35));
    const double a40 = double(GaugeNeedleAngle(GaugeStyle::Plain, 40));
    // QPainter arcs take sixteenths of a degree, with positive values counter-clockwise. These
    // angles grow clockwise on screen, so both values are negated. For example, π/2 rad (straight
    // down) becomes -1440.
    p.drawArc(QRectF(c.x() - 82, c.y() - 82, 164, 164), int(-a35 * 180 / M_PI * 16),
              int(-(a40 - a35) * 180 / M_PI * 16));

    // Readout window below the pivot.
    p.setPen(QPen(QColor(150, 150, 160), 1));
    p.setBrush(QColor(8, 8, 10));
    // The half-pixel origin puts the 1-pixel pen on pixel centres, so the border does not smear
    // over two pixels.
    p.drawRoundedRect(QRectF(104.5, 181.5, 74, 19), 3, 3);
    return img;
}

QImage DrawSkinGaugeFace() {
    const QPointF c(128, 128);
    QImage img = DialBase({256, 255}, c, 126, 116, {QColor(150, 170, 200), QColor(20, 26, 40)}, {128, 90},
                          {{0, QColor(34, 44, 66)}, {0.8, QColor(10, 14, 24)}, {1, QColor(4, 6, 10)}});
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);

    // Scale arc and ticks: 60 units over 150 degrees clockwise to 30 degrees.
    const double a0 = double(GaugeNeedleAngle(GaugeStyle::Skinned, 0));
    const double a60 = double(GaugeNeedleAngle(GaugeStyle::Skinned, 60));
    p.setPen(QPen(QColor(110, 120, 140), 2, Qt::SolidLine, Qt::FlatCap));
    p.setBrush(Qt::NoBrush);
    // This uses the same degree conversion and sign flip as the red band of the plain face, over
    // the full 0 to 60 units.
    p.drawArc(QRectF(c.x() - 106, c.y() - 106, 212, 212), int(-a0 * 180 / M_PI * 16),
              int(-(a60 - a0) * 180 / M_PI * 16));
    // Marks every second unit give 31 ticks from 0 to 60. The 7 at multiples of 10 are major.
    for (int u = 0; u <= 60; u += 2) {
        const double a = double(GaugeNeedleAngle(GaugeStyle::Skinned, u));
        const bool major = u % 10 == 0;
        p.setPen(QPen(major ? QColor(235, 245, 255) : QColor(140, 170, 210), major ? 3 : 1.5, Qt::SolidLine,
                      Qt::FlatCap));
        // Major ticks span radius 90 to 105 and minor ones 96 to 105, both ending at the scale
        // arc's radius of about 106.
        p.drawLine(Polar(c, major ? 90 : 96, a), Polar(c, 105, a));
    }
    // Readout window.
    p.setPen(QPen(QColor(60, 90, 130), 1));
    p.setBrush(QColor(0, 0, 0));
    p.drawRoundedRect(QRectF(88.5, 158.5, 79, 27), 4, 4);
    return img;
}

QString SkinGaugeFacePath(const QString& dataFolder) {
    return QDir(dataFolder).filePath(QStringLiteral("Skins/Gauge2.bmp"));
}

bool EnsureSkinGaugeFace(const QString& path) {
    // The picture is drawn and encoded only when the file is missing.
    return SaveFileIfMissing(QStringLiteral("picture"), path, [] { return BitmapFileBytes(DrawSkinGaugeFace()); },
                             nullptr);
}

}  // namespace tw
