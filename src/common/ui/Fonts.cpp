#include "common/ui/Fonts.h"

namespace tw {

namespace {

QFont Stated(const QString& family, bool bold, QFont::StyleHint hint) {
    QFont f(family);
    f.setStyleHint(hint);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

}  // namespace

QFont PointFont(const QString& family, qreal points, bool bold, QFont::StyleHint hint) {
    QFont f = Stated(family, bold, hint);
    f.setPointSizeF(points);
    return f;
}

QFont PixelFont(const QString& family, int pixels, bool bold, QFont::StyleHint hint) {
    QFont f = Stated(family, bold, hint);
    f.setPixelSize(pixels);
    return f;
}

QFont Underlined(QFont font) {
    font.setUnderline(true);
    return font;
}

}  // namespace tw
