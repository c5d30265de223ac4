/*
 * Builds fonts with every trait set, so none is taken from the widget they are put on. FaceOf maps
 * a role to a family and a fallback hint; Stated fixes the weight and clears italic, underline and
 * strikeout; PointFont and PixelFont then add a size in points or in pixels.
 */
#include "common/ui/Fonts.h"

#include <QString>

namespace tw {

namespace {

struct Face {
    QString family;
    QFont::StyleHint fallback;
};

Face FaceOf(FontRole role) {
    switch (role) {
    case FontRole::Serif: return {QStringLiteral("Liberation Serif"), QFont::Serif};
    case FontRole::Sans: return {QStringLiteral("Liberation Sans"), QFont::SansSerif};
    case FontRole::SmallSans: return {QStringLiteral("DejaVu Sans"), QFont::SansSerif};
    case FontRole::Monospace: return {QStringLiteral("DejaVu Sans Mono"), QFont::TypeWriter};
    }
    // Reached only for a value that is none of the enum's named roles: such a value gets the serif
    // face.
    return {QStringLiteral("Liberation Serif"), QFont::Serif};
}

QFont Stated(FontRole role, bool bold) {
    const Face face = FaceOf(role);
    QFont f(face.family);
    f.setStyleHint(face.fallback);
    f.setWeight(bold ? QFont::Bold : QFont::Normal);
    f.setItalic(false);
    f.setUnderline(false);
    f.setStrikeOut(false);
    return f;
}

}  // namespace

QFont PointFont(FontRole role, qreal points, bool bold) {
    QFont f = Stated(role, bold);
    f.setPointSizeF(points);
    return f;
}

QFont PixelFont(FontRole role, int pixels, bool bold) {
    QFont f = Stated(role, bold);
    f.setPixelSize(pixels);
    return f;
}

QFont PanelFont() { return PointFont(FontRole::SmallSans, 6, true); }

QFont Underlined(QFont font) {
    font.setUnderline(true);
    return font;
}

QFont Antialiased(QFont font) {
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

}  // namespace tw
