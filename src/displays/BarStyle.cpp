/*
 * Converts between stored colour numbers and 0xRRGGBB, and reads the bar style settings, each
 * stored as text, into whole numbers. Any field whose text fails to parse takes its default from a
 * default-constructed BarStyle.
 */
#include "displays/BarStyle.h"

namespace tw {

StoredColour DecodeStoredColour(qint32 stored) {
    const quint32 u = quint32(stored);
    StoredColour c;
    // The top bit marks a system colour, and only its low byte is kept as the index.
    if (u & 0x80000000u) {
        c.system = true;
        c.index = int(u & 0xFFu);
        return c;
    }
    // Stored numbers keep red in the low byte, so 0xC0FFFF decodes to 0xFFFFC0; EncodeStoredColour
    // swaps the bytes back.
    const quint32 red = u & 0xFFu, green = (u >> 8) & 0xFFu, blue = (u >> 16) & 0xFFu;
    c.rgb = (red << 16) | (green << 8) | blue;
    return c;
}

qint32 EncodeStoredColour(quint32 rgb) {
    const quint32 red = (rgb >> 16) & 0xFFu, green = (rgb >> 8) & 0xFFu, blue = rgb & 0xFFu;
    return qint32(blue << 16 | green << 8 | red);
}

qint32 StoredWholeNumber(const QString& text, qint32 fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 10);
    return ok ? qint32(v) : fallback;
}

BarStyle BarStyleFromSettings(const AppSettings& s) {
    const BarStyle d;
    BarStyle b;
    b.border = StoredWholeNumber(s.BarBorder, d.border);
    b.blend = StoredWholeNumber(s.BarBlend, d.blend);
    b.fade = StoredWholeNumber(s.BarFade, d.fade);
    b.fadeStyle = StoredWholeNumber(s.BarFadeStyle, d.fadeStyle);
    b.bg1 = StoredWholeNumber(s.BarBG1, d.bg1);
    b.bg2 = StoredWholeNumber(s.BarBG2, d.bg2);
    b.fg1 = StoredWholeNumber(s.BarFG1, d.fg1);
    b.fg2 = StoredWholeNumber(s.BarFG2, d.fg2);
    b.fore = StoredWholeNumber(s.BarForeColor, d.fore);
    b.frameBack = StoredWholeNumber(s.BarFrameBack, d.frameBack);
    b.frameFore = StoredWholeNumber(s.BarFrameFore, d.frameFore);
    return b;
}

}  // namespace tw
