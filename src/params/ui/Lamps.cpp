/*
 * Paints round indicator lamps into pixmaps: a grey bezel and a radial-gradient lens whose colours
 * depend on the picture index. Pixmaps are kept in one static cache per picture and size.
 * LampLabel shows one lamp and only fetches a new pixmap when its picture actually changes.
 */
#include "params/ui/Lamps.h"

#include <QHash>
#include <QPainter>
#include <QRadialGradient>

namespace tw {

namespace {

struct LampColours {
    QColor rim, body, glow;
};

// Any index without its own case, PicNotUsed included, gets the black set.
LampColours coloursOf(int picture) {
    switch (picture) {
    case PicStreamed: return {QColor(0, 70, 0), QColor(0, 190, 0), QColor(170, 255, 170)};
    case PicOn: return {QColor(90, 0, 0), QColor(220, 0, 0), QColor(255, 170, 170)};
    case PicSupported: return {QColor(110, 90, 0), QColor(235, 200, 0), QColor(255, 250, 190)};
    default: return {QColor(0, 0, 0), QColor(30, 30, 30), QColor(140, 140, 140)};
    }
}

QPixmap drawLamp(int picture, int size) {
    const qreal dpr = 2.0;  // drawn at double density so it stays crisp when scaled
    QPixmap pm(int(size * dpr), int(size * dpr));
    // With a device pixel ratio of 2, the pixmap's logical size equals size, while it is drawn
    // with twice as many pixels.
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    const LampColours c = coloursOf(picture);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    const QRectF outer(1.0, 1.0, size - 2.0, size - 2.0);
    // bezel
    p.setPen(QPen(QColor(90, 90, 90), 1.0));
    p.setBrush(QColor(200, 200, 200));
    p.drawEllipse(outer);
    // lens with a highlight towards the upper left
    const QRectF lens = outer.adjusted(1.5, 1.5, -1.5, -1.5);
    QRadialGradient g(lens.center() - QPointF(lens.width() * 0.18, lens.height() * 0.18), lens.width() * 0.65);
    g.setColorAt(0.0, c.glow);
    g.setColorAt(0.45, c.body);
    g.setColorAt(1.0, c.rim);
    p.setPen(QPen(c.rim, 0.8));
    p.setBrush(g);
    p.drawEllipse(lens);
    return pm;
}

}  // namespace

QPixmap IndicatorPixmap(int picture, int size) {
    // Out-of-range indices fall back to the black lamp, and tiny sizes are raised to 4.
    if (picture < PicNotUsed || picture > PicSupported) picture = PicNotUsed;
    if (size < 4) size = 4;
    static QHash<quint64, QPixmap> cache;
    // The size goes above the low 8 bits and the picture sits in them, e.g. size 16 with picture 3
    // gives 16 << 8 | 3 = 4099.
    const quint64 key = (quint64(quint32(size)) << 8) | quint64(picture);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QPixmap pm = drawLamp(picture, size);
    cache.insert(key, pm);
    return pm;
}

// picture_ starts at -1, so this first setPicture(PicNotUsed) passes the equality check and sets a
// pixmap.
LampLabel::LampLabel(QWidget* parent, int size) : QLabel(parent), size_(size) {
    setFixedSize(size, size);
    setPicture(PicNotUsed);
}

void LampLabel::setPicture(int picture) {
    if (picture == picture_) return;
    picture_ = picture;
    setPixmap(IndicatorPixmap(picture, size_));
}

}  // namespace tw
