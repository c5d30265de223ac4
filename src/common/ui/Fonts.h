#pragma once
// Fonts stated whole. A QFont passes on to a widget only what was set on it;
// the rest (the weight above all) comes from the widget it lies on, so a
// value given "Times New Roman 12" on a bold panel would be drawn bold. These
// fonts set family, fallback kind, size, weight and style, and take nothing
// from where they are put. Screens ask for a font by its role; only this
// file names a family.
#include <QFont>

namespace tw {

// The roles text plays on the screens, each one family (Debian's
// fonts-liberation and fonts-dejavu) and the kind to fall back on.
enum class FontRole {
    Serif,      // Liberation Serif, for the old Times New Roman: values, headings
    Sans,       // Liberation Sans, for the old Arial
    SmallSans,  // DejaVu Sans, for the old Tahoma of small captions and buttons
    Monospace,  // DejaVu Sans Mono: fixed-pitch text
};

QFont PointFont(FontRole role, qreal points, bool bold = false);
QFont PixelFont(FontRole role, int pixels, bool bold = false);
// The small bold captions of status panels and lamp legends (SmallSans,
// 6 pt, bold).
QFont PanelFont();
// `font` underlined.
QFont Underlined(QFont font);
// `font` drawn smoothed wherever it can be (the gauges' painted dials).
QFont Antialiased(QFont font);

}  // namespace tw
