/*
 * Draws a two-gradient progress bar and turns stored colour numbers into QColors. Every setter
 * stores its value and calls update(), so all drawing happens in paintEvent. paintEvent lays down
 * the background gradient, clips to the filled length for the fill gradient, softens the leading
 * edge, then draws the text and finally the border over both. setStoredStyle resolves the five
 * stored colours through StoredColourToQColor, using the widget's palette at the time of the call.
 * Key presses are emitted as keyPressed before being passed on.
 */
#include "displays/ui/GradientBar.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "displays/BarStyle.h"

namespace tw {

// Colours that DecodeStoredColour does not mark as system are plain RGB, made fully opaque by
// forcing the alpha byte to 0xFF. System indices map to roles of the given palette, except two
// that map to fixed colours. Any index past 0x18 falls back to the button colour.
QColor StoredColourToQColor(qint32 stored, const QPalette& p) {
    const StoredColour c = DecodeStoredColour(stored);
    if (!c.system) return QColor::fromRgb(QRgb(0xFF000000u | c.rgb));
    switch (c.index) {
        case 0x00: return p.color(QPalette::Mid);              // scroll bar
        case 0x01: return QColor(0x3A, 0x6E, 0xA5);            // desktop
        case 0x02: return p.color(QPalette::Highlight);        // active caption
        case 0x03: return p.color(QPalette::Mid);              // inactive caption
        case 0x04: return p.color(QPalette::Window);           // menu
        case 0x05: return p.color(QPalette::Base);             // window
        case 0x06: return p.color(QPalette::Shadow);           // window frame
        case 0x07: return p.color(QPalette::WindowText);       // menu text
        case 0x08: return p.color(QPalette::Text);             // window text
        case 0x09: return p.color(QPalette::HighlightedText);  // caption text
        case 0x0A:
        case 0x0B: return p.color(QPalette::Mid);              // borders
        case 0x0C: return QColor(0x80, 0x80, 0x80);            // application workspace
        case 0x0D: return p.color(QPalette::Highlight);
        case 0x0E: return p.color(QPalette::HighlightedText);
        case 0x0F: return p.color(QPalette::Button);           // button face
        case 0x10: return p.color(QPalette::Dark);             // button shadow
        case 0x11: return p.color(QPalette::Disabled, QPalette::Text);  // grey text
        case 0x12: return p.color(QPalette::ButtonText);       // button text
        case 0x13: return p.color(QPalette::WindowText);       // inactive caption text
        case 0x14: return p.color(QPalette::Light);            // 3-D highlight
        case 0x15: return p.color(QPalette::Shadow);           // 3-D dark shadow
        case 0x16: return p.color(QPalette::Midlight);         // 3-D light
        case 0x17: return p.color(QPalette::ToolTipText);
        case 0x18: return p.color(QPalette::ToolTipBase);
        default: return p.color(QPalette::Button);
    }
}

GradientBar::GradientBar(QWidget* parent) : QWidget(parent) {
    // Strong focus lets the bar take focus by tab or click, which keyPressEvent needs in order to
    // see keys at all.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void GradientBar::setValue(double v) {
    // A NaN or infinite value is shown as 0; an unchanged value skips the repaint.
    if (!std::isfinite(v)) v = 0;
    if (v == value_) return;
    value_ = v;
    update();
}

void GradientBar::setMinimum(double v) {
    // A non-finite bound is ignored and the old one is kept. Nothing orders minimum and maximum: a
    // maximum at or below the minimum makes fraction() return 0.
    if (!std::isfinite(v)) return;
    min_ = v;
    update();
}

void GradientBar::setMaximum(double v) {
    if (!std::isfinite(v)) return;
    max_ = v;
    update();
}

void GradientBar::setText(const QString& t) {
    if (t == text_) return;
    text_ = t;
    update();
}

void GradientBar::setBackgroundColours(const QColor& c1, const QColor& c2) {
    bg1_ = c1;
    bg2_ = c2;
    update();
}

void GradientBar::setFillColours(const QColor& c1, const QColor& c2) {
    fg1_ = c1;
    fg2_ = c2;
    update();
}

void GradientBar::setTextColour(const QColor& c) {
    fore_ = c;
    update();
}

void GradientBar::setBorderStyle(int s) { border_ = s; update(); }
void GradientBar::setBlend(int b) { blend_ = b; update(); }
void GradientBar::setFade(int f) { fade_ = f; update(); }
void GradientBar::setFadeStyle(int s) { fadeStyle_ = s; update(); }

void GradientBar::setStoredStyle(const BarStyle& s) {
    // Colours are resolved once here, with the palette current now; a later palette change does
    // not recolour them until this is called again.
    const QPalette& pal = palette();
    border_ = s.border;
    blend_ = s.blend;
    fade_ = s.fade;
    fadeStyle_ = s.fadeStyle;
    bg1_ = StoredColourToQColor(s.bg1, pal);
    bg2_ = StoredColourToQColor(s.bg2, pal);
    fg1_ = StoredColourToQColor(s.fg1, pal);
    fg2_ = StoredColourToQColor(s.fg2, pal);
    fore_ = StoredColourToQColor(s.fore, pal);
    update();
}

double GradientBar::fraction() const {
    // The negated test also catches a NaN span. Example: min 0, max 10000, value 2500 gives 0.25;
    // value 12000 clamps to 1 and value -5 to 0.
    const double span = max_ - min_;
    if (!(span > 0)) return 0;
    return std::clamp((value_ - min_) / span, 0.0, 1.0);
}

namespace {
QBrush GradientBrush(const QRectF& r, const QColor& c1, const QColor& c2, int fade, int fadeStyle) {
    // Fade 0 or below gives a plain brush of the first colour. Fade 1 runs left to right, and 2 or
    // any higher value runs top to bottom.
    if (fade <= 0) return QBrush(c1);
    QLinearGradient g;
    if (fade == 1) g = QLinearGradient(r.topLeft(), r.topRight());
    else g = QLinearGradient(r.topLeft(), r.bottomLeft());
    g.setColorAt(0.0, c1);
    // Style 1 puts the second colour in the middle; any other style grades straight from the first
    // colour to the second.
    if (fadeStyle == 1) {
        g.setColorAt(0.5, c2);
        g.setColorAt(1.0, c1);
    } else {
        g.setColorAt(1.0, c2);
    }
    return QBrush(g);
}
}  // namespace

void GradientBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect all = rect();
    // Out-of-range styles are clamped, so 9 draws as 6 and -1 as 0. The inset is the frame's
    // thickness: none for 0, one line for style 1, two lines for styles 2 to 6.
    const int border = std::clamp(border_, 0, 6);
    const int inset = border == 0 ? 0 : (border == 1 ? 1 : 2);
    const QRectF inner = QRectF(all).adjusted(inset, inset, -inset, -inset);

    p.fillRect(inner, GradientBrush(inner, bg1_, bg2_, fade_, fadeStyle_));

    // Fill width in pixels. For example, a 196-pixel inner width at fraction 0.25 gives 49.
    const double filled = inner.width() * fraction();
    if (filled > 0) {
        // Span the fill gradient over the whole length so the colour at a
        // point does not change as the bar grows.
        const QRectF fillRect(inner.left(), inner.top(), filled, inner.height());
        p.save();
        p.setClipRect(fillRect);
        p.fillRect(inner, GradientBrush(inner, fg1_, fg2_, fade_, fadeStyle_));
        p.restore();
        // Blend 4 gives 8 faded columns. The soft edge is drawn only while the bar is not full.
        const int soft = std::clamp(blend_, 0, 6) * 2;
        if (soft > 0 && filled < inner.width()) {
            // The leading edge fades into the background, column by column.
            const QBrush fill = GradientBrush(inner, fg1_, fg2_, fade_, fadeStyle_);
            p.save();
            for (int i = 0; i < soft; ++i) {
                const double x = fillRect.right() + i;
                if (x >= inner.right()) break;
                // Opacity falls in even steps from soft/(soft+1). With 8 columns it runs 8/9, 7/9
                // ... 1/9, and the loop stops at the inner right edge.
                p.setOpacity(1.0 - double(i + 1) / double(soft + 1));
                p.fillRect(QRectF(x, inner.top(), 1.0, inner.height()), fill);
            }
            p.restore();
        }
    }

    // Text is drawn after the fill so it stays on top of it.
    if (!text_.isEmpty()) {
        p.setPen(fore_);
        p.setFont(font());
        p.drawText(inner, Qt::AlignCenter, text_);
    }

    const QPalette& pal = palette();
    const QColor light = pal.color(QPalette::Light), dark = pal.color(QPalette::Dark),
                 shadow = pal.color(QPalette::Shadow);
    // The rectangle is shrunk by one so lines on its right and bottom fall inside the widget.
    // Two-line styles draw a second frame one pixel further in, which is why their inset is 2.
    const QRect r = all.adjusted(0, 0, -1, -1);
    // Top and left edges take the first colour and bottom and right the second; swapping light and
    // dark between the two gives the sunken or raised look.
    auto frame = [&p](const QRect& rr, const QColor& topLeft, const QColor& bottomRight) {
        p.setPen(topLeft);
        p.drawLine(rr.topLeft(), rr.topRight());
        p.drawLine(rr.topLeft(), rr.bottomLeft());
        p.setPen(bottomRight);
        p.drawLine(rr.bottomLeft(), rr.bottomRight());
        p.drawLine(rr.topRight(), rr.bottomRight());
    };
    switch (border) {
        case 1: frame(r, shadow, shadow); break;
        case 2: frame(r, dark, light); frame(r.adjusted(1, 1, -1, -1), shadow, pal.color(QPalette::Midlight)); break;
        case 3: frame(r, light, shadow); frame(r.adjusted(1, 1, -1, -1), pal.color(QPalette::Midlight), dark); break;
        case 4: frame(r, dark, light); frame(r.adjusted(1, 1, -1, -1), light, dark); break;
        case 5: frame(r, light, dark); frame(r.adjusted(1, 1, -1, -1), dark, light); break;
        case 6: frame(r, shadow, shadow); frame(r.adjusted(1, 1, -1, -1), light, light); break;
        default: break;
    }
}

void GradientBar::keyPressEvent(QKeyEvent* e) {
    // The signal goes out before the event is ignored, so listeners see every key whether or not
    // the parent then handles it.
    emit keyPressed(e->key());
    e->ignore();  // the window it sits on sees the key too
}

}  // namespace tw
