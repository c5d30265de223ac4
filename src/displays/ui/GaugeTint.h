#pragma once
// The tint of the analogue gauge faces: a filled oval combined with the face
// under it by a pen raster operation (antialiasing off). The settings
// dialog's gauge-colour page uses the same functions for its live sample.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

namespace tw {

// A colour value 0x00BBGGRR as a QColor; a value with the high bit set names
// a system colour by its low byte (StoredColourToQColor with the
// application's palette).
QColor WindowsColour(quint32 value);

// Qt raster operation of a pen raster operation code (2 NOT MERGE PEN ... 15
// MERGE PEN, the nine codes of the draw modes); any other code gives the one
// of 9, MASK PEN.
QPainter::CompositionMode GaugeRasterOp(int code);

// Fills `oval` of `face` with `colour` through the raster operation `code`.
// The face is converted to 32-bit RGB first.
void ApplyGaugeTint(QImage& face, const QRect& oval, const QColor& colour, int code);

// The tint oval of a plain dial face, in pixels: left 675, top 675,
// 2535 x 2505 twips.
QRect GaugeTintOval();

// The sample dial of the settings' gauge page, 252 x 252 pixels: the gauge
// screen's plain dial "MAF (LH)" with its unit "VOLTS", its scale "0",
// "1.0" to "8.0", its red hub and its red needle at rest.
QImage GaugeSampleDial();

// The sample dial for the settings under the fill overlay: fill text
// (decimal colour number) and draw-mode name as the settings hold them.
// `tinted` false gives the dial without the overlay.
QImage GaugeTintSample(bool tinted, const QString& fillText, const QString& drawModeName);

}  // namespace tw
