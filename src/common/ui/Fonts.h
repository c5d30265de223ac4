#pragma once
// Fonts stated whole. A QFont passes on to a widget only what was set on it;
// the rest (the weight above all) comes from the widget it lies on, so a
// value given "Times New Roman 12" on a bold panel would be drawn bold. These
// fonts set family, fallback kind, size, weight and style, and take nothing
// from where they are put.
#include <QFont>
#include <QString>

namespace tw {

// The families the program draws with (Debian's fonts-liberation and
// fonts-dejavu): Liberation Serif and Sans for the old Times New Roman and
// Arial, DejaVu Sans for the old Tahoma of small captions and buttons,
// DejaVu Sans Mono for fixed-pitch text.
inline const QString kSerifFamily = QStringLiteral("Liberation Serif");
inline const QString kSansFamily = QStringLiteral("Liberation Sans");
inline const QString kSmallSansFamily = QStringLiteral("DejaVu Sans");
inline const QString kMonoFamily = QStringLiteral("DejaVu Sans Mono");

QFont PointFont(const QString& family, qreal points, bool bold = false, QFont::StyleHint hint = QFont::AnyStyle);
QFont PixelFont(const QString& family, int pixels, bool bold = false, QFont::StyleHint hint = QFont::AnyStyle);
// `font` underlined.
QFont Underlined(QFont font);

}  // namespace tw
