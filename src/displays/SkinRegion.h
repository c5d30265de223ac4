#pragma once
// The shape of the skin-mode window, worked out from the skin picture's
// pixels: every horizontal run of the transparent colour is cut out of the
// picture's rectangle, holes inside the drawing included.
#include <QVector>
#include <QtGlobal>

namespace tw {

// One cut: `length` pixels from (x, y), one pixel high.
struct PixelRun {
    int x = 0;
    int y = 0;
    int length = 0;
    bool operator==(const PixelRun&) const = default;
};

// The maximal runs of `key` in each row of a w x h picture held row by row
// in `pixels` (0xAARRGGBB; only the red, green and blue bytes are compared).
// Rows are scanned top to bottom and each row left to right; a run always
// ends in the row where it began.
QVector<PixelRun> TransparentRuns(const quint32* pixels, int w, int h, quint32 key);

// The runs of the window that stay: the complement of TransparentRuns in
// every row (what the window shows and takes clicks on).
QVector<PixelRun> OpaqueRuns(const quint32* pixels, int w, int h, quint32 key);

// The preview size for a picture of w x h: the longer side 200 pixels,
// aspect kept, rounded to whole pixels (a square picture is taken as
// portrait).
struct PreviewSize {
    int width = 0;
    int height = 0;
};
PreviewSize SkinPreviewSize(int w, int h);

}  // namespace tw
