#pragma once
// The custom bar display's style settings as numbers: border, blend, fade,
// fade style and the colours of the bars and panels. Colours keep the
// stored convention: blue * 65536 + green * 256 + red, or 0x80000000 plus a
// system colour index.
#include <QString>
#include <QtGlobal>

#include "common/AppState.h"

namespace tw {

// A stored colour number taken apart.
struct StoredColour {
    bool system = false;  // names a system colour by `index`
    int index = 0;        // system colour index (low byte)
    quint32 rgb = 0;      // 0xRRGGBB when not a system colour
};
StoredColour DecodeStoredColour(qint32 stored);
// 0xRRGGBB back to the stored number (blue * 65536 + green * 256 + red).
qint32 EncodeStoredColour(quint32 rgb);

// A stored whole number: the text, a decimal whole number in the signed
// 32-bit range (spaces around it allowed), or `fallback` for anything else.
qint32 StoredWholeNumber(const QString& text, qint32 fallback);

struct BarStyle {
    qint32 border = 3;
    qint32 blend = 4;
    qint32 fade = 2;
    qint32 fadeStyle = 0;
    qint32 bg1 = 12648447;    // C0FFFF: light yellow
    qint32 bg2 = 16777215;    // FFFFFF: white
    qint32 fg1 = 16711680;    // FF0000: blue
    qint32 fg2 = 16761087;    // FFC0FF: light pink
    qint32 fore = 0;          // black
    qint32 frameBack = qint32(0x8000000Fu);  // system button face
    qint32 frameFore = qint32(0x80000012u);  // system button text
};

// The style from the loaded settings; a setting whose text is not a whole
// number takes its default.
BarStyle BarStyleFromSettings(const AppSettings& s);

}  // namespace tw
