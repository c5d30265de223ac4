/*
 * Builds the parts every data screen shares and runs a screen's life: load into the host's client
 * area, repaint from a value model, and a two-phase close. A subclass passes its kind, caption and
 * frame size to the constructor, builds its controls into the content frame, calls bindValues
 * before any add helper, and overrides the virtual steps that load and closeEvent call in a fixed
 * order. Model changes arrive through ValueSet::changed and are folded by a zero-interval
 * single-shot timer into one refresh pass over every bound widget. The unload delay is one
 * process-wide value.
 */
#include "params/ui/ArrowLamps.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tw {

namespace {

QPixmap drawArrow(bool lit, bool pointsLeft, int w, int h) {
    // Drawn at twice the logical size with a device pixel ratio of 2, so a 40 by 28 arrow is an 80
    // by 56 pixel image.
    const qreal dpr = 2.0;
    QPixmap pm(int(w * dpr), int(h * dpr));
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (pointsLeft) {
        // Mirrors about the vertical centre (x becomes w - x), so the one right-pointing path
        // below serves both directions.
        p.translate(w, 0);
        p.scale(-1, 1);
    }
    // A block arrow pointing right: shaft on the left, head on the right.
    const qreal m = 2.0;
    // For 40 by 28 the shaft runs from y 8.4 to 19.6, the head starts at x 20.8 and its tip sits
    // at (38, 14).
    const qreal shaftTop = h * 0.30, shaftBottom = h * 0.70;
    const qreal headStart = w * 0.52;
    QPainterPath path;
    path.moveTo(m, shaftTop);
    path.lineTo(headStart, shaftTop);
    path.lineTo(headStart, m);
    path.lineTo(w - m, h / 2.0);
    path.lineTo(headStart, h - m);
    path.lineTo(headStart, shaftBottom);
    path.lineTo(m, shaftBottom);
    path.closeSubpath();

    const QColor light = lit ? QColor(150, 255, 150) : QColor(215, 215, 215);
    const QColor body = lit ? QColor(0, 200, 0) : QColor(150, 150, 150);
    const QColor edge = lit ? QColor(0, 90, 0) : QColor(95, 95, 95);
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0.0, light);
    g.setColorAt(0.5, body);
    g.setColorAt(1.0, edge);
    p.setPen(QPen(edge, 1.2));
    p.setBrush(g);
    p.drawPath(path);
    return pm;
}

}  // namespace

QPixmap ArrowPixmap(bool lit, bool pointsLeft, int width, int height) {
    if (width < 8) width = 8;
    if (height < 6) height = 6;
    // Function-local and shared by every lamp; entries are only added, one per distinct size, lit
    // state and direction.
    static QHash<quint64, QPixmap> cache;
    // Width fills the top 32 bits, height starts at bit 2, lit is bit 1 and direction bit 0; 40 by
    // 28, lit, pointing right gives (40 << 32) | 112 | 2.
    const quint64 key = (quint64(quint32(width)) << 32) | (quint64(quint32(height)) << 2) |
                        (quint64(lit) << 1) | quint64(pointsLeft);
    auto it = cache.constFind(key);
    if (it != cache.constEnd()) return *it;
    QPixmap pm = drawArrow(lit, pointsLeft, width, height);
    cache.insert(key, pm);
    return pm;
}

ArrowLamp::ArrowLamp(const QString& objectName, bool pointsLeft, QWidget* parent, int width, int height)
    : QLabel(parent), left_(pointsLeft), width_(width), height_(height) {
    setObjectName(objectName);
    setFixedSize(width, height);
    repaintArrow();
}

void ArrowLamp::setLit(bool lit) {
    // An unchanged state returns early, skipping the cache lookup and setPixmap.
    if (lit == lit_) return;
    lit_ = lit;
    repaintArrow();
}

void ArrowLamp::repaintArrow() { setPixmap(ArrowPixmap(lit_, left_, width_, height_)); }

}  // namespace tw
