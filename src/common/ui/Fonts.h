#pragma once
// Fonts stated whole. A QFont passes on to a widget only what was set on it;
// the rest (the weight above all) comes from the widget it lies on, so a
// value given "Times New Roman 12" on a bold panel would be drawn bold. These
// fonts set family, fallback kind, size, weight and style, and take nothing
// from where they are put.
#include <QFont>
#include <QString>

namespace tw {

QFont PointFont(const QString& family, qreal points, bool bold = false, QFont::StyleHint hint = QFont::AnyStyle);
QFont PixelFont(const QString& family, int pixels, bool bold = false, QFont::StyleHint hint = QFont::AnyStyle);

}  // namespace tw
