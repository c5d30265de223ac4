/*
 * Splits a 32-bit pixel buffer, row by row, into horizontal runs of pixels that match or do not
 * match a key colour, and scales an image size to fit a 200-pixel preview box.
 */
#include "displays/SkinRegion.h"

#include <cmath>

namespace tw {

namespace {
template <typename Sink>
void ScanRows(const quint32* pixels, int w, int h, quint32 key, bool wantKey, Sink sink) {
    if (!pixels || w <= 0 || h <= 0) return;
    // Only the low 24 bits of the key and of each pixel are compared, so the top byte never
    // affects a match.
    key &= 0xFFFFFFu;
    for (int y = 0; y < h; ++y) {
        const quint32* row = pixels + std::size_t(y) * std::size_t(w);
        int start = -1;
        // One column past the right edge never matches, so each run closes
        // in its own row.
        for (int x = 0; x <= w; ++x) {
            // For example, w = 6 with the key at x = 2..4 gives one run with start 2 and length 3.
            // With wantKey false, the same row gives runs at 0 (length 2) and at 5 (length 1).
            const bool match = x < w && (((row[x] & 0xFFFFFFu) == key) == wantKey);
            if (match && start < 0) {
                start = x;
            } else if (!match && start >= 0) {
                sink(PixelRun{start, y, x - start});
                start = -1;
            }
        }
    }
}
}  // namespace

QVector<PixelRun> TransparentRuns(const quint32* pixels, int w, int h, quint32 key) {
    QVector<PixelRun> runs;
    ScanRows(pixels, w, h, key, true, [&runs](const PixelRun& r) { runs.append(r); });
    return runs;
}

QVector<PixelRun> OpaqueRuns(const quint32* pixels, int w, int h, quint32 key) {
    QVector<PixelRun> runs;
    ScanRows(pixels, w, h, key, false, [&runs](const PixelRun& r) { runs.append(r); });
    return runs;
}

PreviewSize SkinPreviewSize(int w, int h) {
    if (w <= 0 || h <= 0) return {};
    // The longer side becomes 200 and the other keeps the ratio, rounded, so 400 x 300 gives 200 x
    // 150. A square image takes the second branch and gives 200 x 200.
    if (w > h) return {200, int(std::lround(double(h) / double(w) * 200.0))};
    return {int(std::lround(double(w) / double(h) * 200.0)), 200};
}

}  // namespace tw
