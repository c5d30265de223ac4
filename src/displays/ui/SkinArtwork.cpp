#include "displays/ui/SkinArtwork.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QBuffer>
#include <QVector>

#include "common/ui/Fonts.h"
#include "common/UserFiles.h"
#include "displays/SkinRegion.h"

namespace tw {

QImage DrawScannerSkin() {
    QImage img(800, 600, QImage::Format_RGB32);
    img.fill(kSkinKeyColour);
    QPainter p(&img);
    // Solid colours only at the outline: the shape is cut by exact colour,
    // so no edge pixel may blend into the background colour.
    p.setRenderHint(QPainter::Antialiasing, false);

    // Body and grip.
    QPainterPath body;
    body.addRoundedRect(QRectF(28, 14, 744, 500), 46, 46);
    QPainterPath grip;
    grip.addRoundedRect(QRectF(250, 470, 300, 118), 40, 40);
    body = body.united(grip);
    QLinearGradient shell(0, 14, 0, 588);
    shell.setColorAt(0.0, QColor(0x5A, 0x63, 0x70));
    shell.setColorAt(0.5, QColor(0x3A, 0x41, 0x4B));
    shell.setColorAt(1.0, QColor(0x24, 0x29, 0x30));
    p.fillPath(body, shell);
    p.setPen(QPen(QColor(0x15, 0x18, 0x1C), 3));
    p.drawPath(body);

    // Rubber bumpers at the lower corners.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xC8, 0x5A, 0x12));
    for (const QPointF& c : {QPointF(70, 472), QPointF(730, 472)})
        p.drawEllipse(c, 22, 22);

    // Bezel around the display face.
    QLinearGradient bezel(0, 36, 0, 356);
    bezel.setColorAt(0.0, QColor(0x1B, 0x1E, 0x22));
    bezel.setColorAt(1.0, QColor(0x2E, 0x33, 0x3A));
    p.setBrush(bezel);
    p.setPen(QPen(QColor(0x7A, 0x84, 0x90), 2));
    p.drawRoundedRect(QRectF(56, 36, 682, 318), 24, 24);

    // Key wells behind the three keys.
    p.setPen(QPen(QColor(0x14, 0x16, 0x19), 2));
    p.setBrush(QColor(0x2A, 0x2F, 0x36));
    p.drawRoundedRect(QRectF(272, 386, 240, 62), 18, 18);

    // Name plate and a grille on the grip.
    p.setPen(QColor(0xD8, 0xDE, 0xE6));
    QFont f = PointFont(FontRole::SmallSans, 15, true);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(f);
    p.drawText(QRectF(28, 452, 744, 30), Qt::AlignCenter, QStringLiteral("TARNWELL  SCAN"));
    p.setPen(QPen(QColor(0x1A, 0x1D, 0x21), 3));
    for (int x = 330; x <= 470; x += 20) p.drawLine(x, 498, x, 530);

    // The lanyard hole through the grip: background colour inside the
    // drawing, so it becomes a hole in the window.
    p.setPen(QPen(QColor(0x15, 0x18, 0x1C), 3));
    p.setBrush(QColor(0x15, 0x18, 0x1C));
    p.drawEllipse(QPointF(400, 558), 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kSkinKeyColour));
    p.drawEllipse(QPointF(400, 558), 11, 11);
    p.end();
    return img;
}

QByteArray BitmapFileBytes(const QImage& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "BMP")) return {};
    return bytes;
}

bool EnsureScannerSkin(const QString& path, QString* error) {
    return SaveFileIfMissing(QStringLiteral("picture"), path, [] { return BitmapFileBytes(DrawScannerSkin()); }, error);
}

QRegion SkinWindowRegion(const QImage& picture, QRgb key) {
    if (picture.isNull()) return {};
    const QImage img = picture.convertToFormat(QImage::Format_RGB32);
    const int w = img.width(), h = img.height();
    QVector<quint32> pixels(qsizetype(w) * h);
    for (int y = 0; y < h; ++y) {
        const auto* line = reinterpret_cast<const quint32*>(img.constScanLine(y));
        std::copy(line, line + w, pixels.begin() + qsizetype(y) * w);
    }
    // The rows that stay, as maximal one-pixel-high runs: already banded and
    // sorted, so the region takes them whole.
    const QVector<PixelRun> runs = OpaqueRuns(pixels.constData(), w, h, quint32(key));
    QVector<QRect> rects;
    rects.reserve(runs.size());
    for (const PixelRun& r : runs) rects.append(QRect(r.x, r.y, r.length, 1));
    QRegion region;
    region.setRects(rects.constData(), int(rects.size()));
    // One pass through the region code merges equal rows into bands.
    const QRegion whole(0, 0, w, h);
    return whole.subtracted(whole.subtracted(region));
}

QImage SkinWithTransparency(const QImage& picture, QRgb key) {
    QImage img = picture.convertToFormat(QImage::Format_ARGB32);
    const quint32 k = quint32(key) & 0xFFFFFFu;
    for (int y = 0; y < img.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == k) line[x] = 0;
    }
    return img;
}

}  // namespace tw
