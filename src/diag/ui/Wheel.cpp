/*
 * Implements the spin wheel: its artwork is drawn by code, a Value is kept between Min and Max,
 * and input is turned into animation frames and Value steps. Dragging, the arrow buttons, the
 * arrow keys and setValue all set spinFrames_ and call DoSpin. DoSpin advances frameIndex_ through
 * the nine frames, changes Value on every third frame, raises the signals and redraws picture_
 * through DrawWheel. paintEvent builds the face from the backdrop, the buttons, a tint layer and
 * picture_. Relayout has to run after any change of orientation, buttons or shade, because it
 * fixes the widget size and rebuilds picture_.
 */
#include "diag/ui/Wheel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <cmath>

#include "common/ui/Prompter.h"

namespace tw {

namespace {

constexpr int kWheelLong = 43;   // wheel picture, long side
constexpr int kWheelShort = 12;  // wheel picture, short side
constexpr int kFrames = 9;
constexpr int kButtonLong = 28, kButtonShort = 21;
constexpr int kBackLong = 59, kBackShort = 28;

// Clamps each channel to 0..255 so FrameStrip's rounding can never go out of range.
QRgb Rgb(int r, int g, int b) { return qRgb(std::clamp(r, 0, 255), std::clamp(g, 0, 255), std::clamp(b, 0, 255)); }

}  // namespace

// ---- artwork -------------------------------------------------------------------

QColor Wheel::ColourOf(quint32 stored) {
    // The high bit marks a palette colour: the low byte picks the role, and indices not listed
    // fall back to Window. The default 0x80000005 gives the palette's Base colour.
    if (stored & 0x80000000u) {
        const QPalette pal = QApplication::palette();
        switch (stored & 0xFFu) {
        case 0x05: return pal.color(QPalette::Base);
        case 0x0F: return pal.color(QPalette::Button);
        case 0x12: return pal.color(QPalette::ButtonText);
        case 0x08: return pal.color(QPalette::Text);
        case 0x0C: return QColor(0x80, 0x80, 0x80);
        default: return pal.color(QPalette::Window);
        }
    }
    // Otherwise the layout is 0x00BBGGRR, with red in the low byte: 0x0000FF00 gives pure green.
    return QColor(int(stored & 0xFF), int((stored >> 8) & 0xFF), int((stored >> 16) & 0xFF));
}

QImage Wheel::FrameStrip() {
    // A knurled cylinder seen from the side, lit from the front: the shading
    // follows the cylinder's curvature, the ridges move a ninth of their
    // pitch per frame.
    QImage strip(kWheelLong, kFrames, QImage::Format_RGB32);
    // Column x maps to u in -1..1 across the cylinder. The clamp keeps u inside asin's domain at
    // the two edges.
    const double radius = kWheelLong / 2.0;
    constexpr double kRidges = 14.0;  // ridges round the whole wheel
    for (int k = 0; k < kFrames; ++k) {
        for (int x = 0; x < kWheelLong; ++x) {
            const double u = std::clamp((x + 0.5 - radius) / radius, -0.999, 0.999);
            const double angle = std::asin(u);                       // -pi/2 .. pi/2
            // The middle column (x = 21, u = 0) gets light 1.0, so a ridge top there is 40 + 200 =
            // 240, with blue 248. The edge columns drop to about 0.38.
            const double light = 0.35 + 0.65 * std::cos(angle);      // curvature
            // 14 ridges round the full turn, so half the wheel shows 7. Adding k/9 shifts the
            // pattern by a ninth of a pitch in each frame.
            double phase = angle / (2 * M_PI) * kRidges + double(k) / kFrames;
            phase -= std::floor(phase);
            // The first 45% of each pitch is a ridge (full brightness), the next 10% a groove
            // (0.55) and the rest a flank (0.75).
            const double ridge = phase < 0.45 ? 1.0 : (phase < 0.55 ? 0.55 : 0.75);
            const int v = int(std::lround(40 + 200 * light * ridge));
            strip.setPixel(x, k, Rgb(v, v, std::min(255, v + 8)));
        }
    }
    return strip;
}

QImage Wheel::Backdrop(bool horizontal) {
    QImage img(kBackLong, kBackShort, QImage::Format_RGB32);
    // The plate is 59 x 28. Its bevel is white on the top and left edges and dark on the bottom
    // and right.
    img.fill(QColor(0xC8, 0xC8, 0xC8));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // housing: raised plate with a dark slot for the wheel
    p.setPen(QColor(0xFF, 0xFF, 0xFF));
    p.drawLine(0, 0, kBackLong - 1, 0);
    p.drawLine(0, 0, 0, kBackShort - 1);
    p.setPen(QColor(0x70, 0x70, 0x70));
    p.drawLine(0, kBackShort - 1, kBackLong - 1, kBackShort - 1);
    p.drawLine(kBackLong - 1, 0, kBackLong - 1, kBackShort - 1);
    // The dark slot at (6,6) is 47 x 16, which is 2 px wider on each side than the 43 x 12 wheel.
    // Its bottom and right edges get a light line.
    p.fillRect(QRect(6, 6, kWheelLong + 4, kWheelShort + 4), QColor(0x30, 0x30, 0x30));
    p.setPen(QColor(0xF0, 0xF0, 0xF0));
    p.drawLine(6, 6 + kWheelShort + 4, 6 + kWheelLong + 4, 6 + kWheelShort + 4);
    p.drawLine(6 + kWheelLong + 4, 6, 6 + kWheelLong + 4, 6 + kWheelShort + 4);
    // grip marks at both ends
    p.setPen(QColor(0x90, 0x90, 0x90));
    // Grip dots sit at y = 8, 11, 14, 17 and 20, near both short ends.
    for (int y = 8; y <= 20; y += 3) {
        p.drawPoint(2, y);
        p.drawPoint(kBackLong - 3, y);
    }
    p.end();
    if (horizontal) return img;
    // A 90 degree turn followed by a left-right mirror transposes the image to 28 x 59. The white
    // bevel therefore stays on the top and left.
    return img.transformed(QTransform().rotate(90)).mirrored(true, false);
}

QImage Wheel::ArrowButton(int direction, bool pressed) {
    // Directions 0 and 1 give an upright 21 x 28 button, and 2 or more give a 28 x 21 button.
    // These match lessButtonRect and moreButtonRect for each orientation.
    const bool vertical = direction >= 2;
    const int w = vertical ? kButtonLong : kButtonShort;
    const int h = vertical ? kButtonShort : kButtonLong;
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0xD4, 0xD0, 0xC8));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor light(0xFF, 0xFF, 0xFF), dark(0x40, 0x40, 0x40), mid(0x80, 0x80, 0x80);
    // Pressed swaps the light and dark bevel edges and drops the inner shadow line, so the button
    // looks sunk.
    p.setPen(pressed ? dark : light);
    p.drawLine(0, 0, w - 1, 0);
    p.drawLine(0, 0, 0, h - 1);
    p.setPen(pressed ? light : dark);
    p.drawLine(0, h - 1, w - 1, h - 1);
    p.drawLine(w - 1, 0, w - 1, h - 1);
    p.setPen(mid);
    if (!pressed) {
        p.drawLine(1, h - 2, w - 2, h - 2);
        p.drawLine(w - 2, 1, w - 2, h - 2);
    }
    // the arrow
    const int cx = w / 2, cy = h / 2;
    QPolygon tri;
    switch (direction) {
    // Each triangle's tip points the way of its direction and lies 4 px from the centre. Any
    // direction other than 0 to 2 draws the down arrow.
    case 0: tri << QPoint(cx - 4, cy) << QPoint(cx + 3, cy - 6) << QPoint(cx + 3, cy + 6); break;
    case 1: tri << QPoint(cx + 4, cy) << QPoint(cx - 3, cy - 6) << QPoint(cx - 3, cy + 6); break;
    case 2: tri << QPoint(cx, cy - 4) << QPoint(cx - 6, cy + 3) << QPoint(cx + 6, cy + 3); break;
    default: tri << QPoint(cx, cy + 4) << QPoint(cx - 6, cy - 3) << QPoint(cx + 6, cy - 3); break;
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x10, 0x10, 0x10));
    p.drawPolygon(tri);
    return img;
}

// ---- the control ------------------------------------------------------------------

Wheel::Wheel(QWidget* parent) : QWidget(parent), strip_(FrameStrip()) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // While a button is held, each 100 ms tick runs DoSpin with the ±3 frames set on the press,
    // which is one Value step per tick.
    repeat_.setInterval(100);
    connect(&repeat_, &QTimer::timeout, this, [this] { DoSpin(); });
    Relayout();
}

Wheel::~Wheel() { repeat_.stop(); }

void Wheel::refuse(const QString& text) {
    const Prompter::Message m{text, QStringLiteral("SpinWheel"), Prompter::Icon::Critical};
    // With no prompter set, a local WidgetPrompter shows the box.
    if (prompter_) {
        prompter_->message(this, m, QMessageBox::Ok);
    } else {
        WidgetPrompter box;
        box.message(this, m, QMessageBox::Ok, QMessageBox::NoButton);
    }
}

bool Wheel::setMax(int v) {
    // Value is checked before Min. With Min 0 and Value 50, setMax(-5) reports the Value message,
    // and Max is left unchanged.
    if (v < value_) {
        refuse(QStringLiteral("Max must not be less than Value"));
        return false;
    }
    if (v < min_) {
        refuse(QStringLiteral("Max must not be less than Min"));
        return false;
    }
    max_ = v;
    return true;
}

bool Wheel::setMin(int v) {
    // Mirrors setMax: the Value check comes first, and a refusal leaves Min unchanged.
    if (v > value_) {
        refuse(QStringLiteral("Min must not be greater than Value"));
        return false;
    }
    if (v > max_) {
        refuse(QStringLiteral("Min must not be greater than Max"));
        return false;
    }
    min_ = v;
    return true;
}

bool Wheel::setValue(int v) {
    if (v < min_) {
        refuse(QStringLiteral("Value must not be less than Min"));
        return false;
    }
    if (v > max_) {
        refuse(QStringLiteral("Value must not be greater than Max"));
        return false;
    }
    if (v == value_) return true;
    // Three frames make one step, so 2 to 5 gives 9 frames. Nine passes through the 0..8 cycle
    // land on a multiple of 3 exactly three times, so change() and spinMore() are raised three
    // times while the wheel animates.
    spinFrames_ = 3 * (v - value_);
    DoSpin();
    // Value ends at v whatever DoSpin stepped it to.
    value_ = v;
    return true;
}

void Wheel::setSpinOver(bool on) { spinOver_ = on; }

int Wheel::setOrientation(const QString& text) {
    // While live, the setting is left as it is and no message is shown.
    if (live_) return kErrorRunTime;
    const QString t = text.toUpper();
    if (t == QLatin1String("H") || t == QLatin1String("HORIZONTAL")) {
        // Both spellings, in any case, are stored as one letter; horizontal() compares against
        // "H".
        orientation_ = QStringLiteral("H");
    } else if (t == QLatin1String("V") || t == QLatin1String("VERTICAL")) {
        orientation_ = QStringLiteral("V");
    } else {
        refuse(QStringLiteral("Value must be \"V\" or \"H\""));
        return -1;
    }
    Relayout();
    return 0;
}

int Wheel::setShowButtons(bool on) {
    if (live_) return kErrorRunTime;
    showButtons_ = on;
    Relayout();
    return 0;
}

void Wheel::setShadeControl(quint32 colour) {
    shadeControl_ = colour;
    Relayout();
}

void Wheel::setShadeWheel(quint32 colour) {
    shadeWheel_ = colour;
    Relayout();
}

void Wheel::setMousePointer(int shape) {
    mousePointer_ = shape;
    // A custom icon takes precedence: only the number is recorded, and clearMouseIcon applies it
    // later.
    if (hasMouseIcon_) return;
    // the pointer numbers of the layout: 0 default, 1 arrow, 2 cross, 3 I-beam,
    // 5/15 size all, 6 NE-SW, 7 N-S, 8 NW-SE, 9 W-E, 10 up arrow,
    // 11 hourglass, 12 no drop, 13 arrow and hourglass, 14 arrow and question
    static const Qt::CursorShape kShapes[] = {
        Qt::ArrowCursor,   Qt::ArrowCursor,     Qt::CrossCursor,   Qt::IBeamCursor,   Qt::ArrowCursor,
        Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::UpArrowCursor, Qt::WaitCursor,      Qt::ForbiddenCursor, Qt::BusyCursor,  Qt::WhatsThisCursor,
        Qt::SizeAllCursor};
    // 0, negatives and numbers from 16 up go back to the inherited cursor.
    if (shape <= 0 || shape >= int(std::size(kShapes))) unsetCursor();
    else setCursor(QCursor(kShapes[shape]));
}

void Wheel::setMouseIcon(const QCursor& icon) {
    mouseIcon_ = icon;
    hasMouseIcon_ = true;
    setCursor(icon);
}

void Wheel::clearMouseIcon() {
    hasMouseIcon_ = false;
    mouseIcon_ = QCursor();
    // Reapplies the stored pointer number now that no icon blocks it.
    setMousePointer(mousePointer_);
}

void Wheel::setWheelEnabled(bool on) { setEnabled(on); }

QList<QPair<QString, QVariant>> Wheel::storedSettings() const {
    QList<QPair<QString, QVariant>> out;
    auto put = [&out](const char* name, const QVariant& v, bool isDefault) {
        if (!isDefault) out.append({QString::fromLatin1(name), v});
    };
    // Each pair is left out when it equals its default. Enabled, SpinOver and ShowButtons
    // therefore appear only when they are false.
    put("Enabled", isEnabled(), isEnabled());
    put("MousePointer", mousePointer_, mousePointer_ == 0);
    put("MouseIcon", hasMouseIcon_, !hasMouseIcon_);
    put("Max", max_, max_ == 100);
    put("Min", min_, min_ == 0);
    put("Value", value_, value_ == 0);
    put("SpinOver", spinOver_, spinOver_);
    put("ShowButtons", showButtons_, showButtons_);
    put("Orientation", orientation_, orientation_ == QLatin1String("V"));
    // Shades go out as qlonglong, so 0x80000005 is kept as the positive 2147483653.
    // readStoredSettings reads it back with toLongLong.
    put("ShadeWheel", qlonglong(shadeWheel_), shadeWheel_ == kDefaultShade);
    put("ShadeControl", qlonglong(shadeControl_), shadeControl_ == kDefaultShade);
    return out;
}

void Wheel::readStoredSettings(const QList<QPair<QString, QVariant>>& stored) {
    auto get = [&stored](const char* name, const QVariant& def) {
        for (const auto& kv : stored)
            if (kv.first.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return kv.second;
        return def;
    };
    setEnabled(get("Enabled", true).toBool());
    mousePointer_ = get("MousePointer", 0).toInt();
    // Max, Min and Value are taken without the setters' checks, so Min > Max or Value out of range
    // is kept as stored.
    max_ = get("Max", 100).toInt();
    min_ = get("Min", 0).toInt();
    value_ = get("Value", 0).toInt();
    spinOver_ = get("SpinOver", true).toBool();
    showButtons_ = get("ShowButtons", true).toBool();
    const QString o = get("Orientation", QStringLiteral("V")).toString().toUpper();
    // Any text starting with H is horizontal, and anything else, including an empty text, is
    // vertical.
    orientation_ = o.startsWith(QLatin1Char('H')) ? QStringLiteral("H") : QStringLiteral("V");
    shadeWheel_ = quint32(get("ShadeWheel", qlonglong(kDefaultShade)).toLongLong());
    shadeControl_ = quint32(get("ShadeControl", qlonglong(kDefaultShade)).toLongLong());
    // The cursor and the layout are applied only after all the fields are read. MouseIcon is not
    // read back.
    setMousePointer(mousePointer_);
    Relayout();
}

// ---- geometry -----------------------------------------------------------------------

QRect Wheel::wheelRect() const {
    // 29 is the 21 px button plus the backdrop's 6 px slot offset plus 2 px of slot margin.
    // Without buttons it is 0 + 6 + 2.
    const int o = showButtons_ ? 29 : 8;
    return horizontal() ? QRect(o, 8, kWheelLong, kWheelShort) : QRect(8, o, kWheelShort, kWheelLong);
}

QRect Wheel::lessButtonRect() const {
    if (!showButtons_) return {};
    return horizontal() ? QRect(0, 0, kButtonShort, kButtonLong) : QRect(0, 0, kButtonLong, kButtonShort);
}

QRect Wheel::moreButtonRect() const {
    if (!showButtons_) return {};
    // 80 is the 21 px less button plus the 59 px backdrop. The control is 101 long with buttons
    // and 59 without.
    return horizontal() ? QRect(80, 0, kButtonShort, kButtonLong) : QRect(0, 80, kButtonLong, kButtonShort);
}

void Wheel::Relayout() {
    const int lengthwise = showButtons_ ? 101 : 59;
    if (horizontal()) setFixedSize(lengthwise, 28);
    else setFixedSize(28, lengthwise);
    // picture_ is rebuilt in the current orientation's shape and redrawn at the current frame.
    picture_ = QImage(horizontal() ? QSize(kWheelLong, kWheelShort) : QSize(kWheelShort, kWheelLong),
                      QImage::Format_RGB32);
    picture_.fill(Qt::white);
    // the resize handler draws the current frame without counting it as a turn
    const int drawn = framesDrawn_;
    DrawWheel();
    // Restoring the count keeps a layout redraw from showing up in framesDrawn as a turn.
    framesDrawn_ = drawn;
    ShowEnabledState();
}

// ---- spinning -------------------------------------------------------------------------

void Wheel::DoSpin() {
    if (spinFrames_ == 0) return;
    // Without SpinOver, a turn that would step past an end does not move the wheel at all.
    if (!spinOver_) {
        if (spinFrames_ < 0 && value_ - 1 < min_) return;
        if (spinFrames_ > 0 && value_ + 1 > max_) return;
    }
    const int passes = std::abs(spinFrames_);
    for (int i = 0; i < passes; ++i) {
        // spinFrames_ is not changed in the loop, so the sign is the same on every pass.
        const int sign = spinFrames_ < 0 ? -1 : (spinFrames_ > 0 ? 1 : 0);
        if (sign == 0) return;
        frameIndex_ += sign;
        // Frames run 0..8 in a loop. With frameIndex_ 0 and +3, the frames go 1, 2, 3, and Value
        // steps once, on 3.
        if (frameIndex_ > 8) frameIndex_ = 0;
        if (frameIndex_ < 0) frameIndex_ = 8;
        if (frameIndex_ % 3 == 0) {
            value_ += sign;
            if (sign < 0) {
                // With SpinOver, going below Min wraps to Max. Without it, Value stays at Min and
                // the turn stops without a redraw or a signal.
                if (value_ < min_) {
                    if (spinOver_) {
                        value_ = max_;
                    } else {
                        value_ = min_;
                        return;
                    }
                }
                // The signals are raised after value_ holds the new value.
                emit change();
                emit spinLess();
            } else {
                if (value_ > max_) {
                    if (spinOver_) {
                        value_ = min_;
                    } else {
                        value_ = max_;
                        return;
                    }
                }
                emit change();
                emit spinMore();
            }
        }
        DrawWheel();
    }
}

void Wheel::DrawWheel() {
    // the frame's line stretched over the wheel picture, then AND with the
    // wheel's tint (white leaves it as it is)
    const QColor tint = ColourOf(shadeWheel_);
    const QRgb t = tint.rgb();
    for (int y = 0; y < picture_.height(); ++y) {
        for (int x = 0; x < picture_.width(); ++x) {
            // Only the position along the long axis picks the colour, so every line across the
            // wheel repeats the same strip pixel.
            const int along = horizontal() ? x : y;
            const QRgb s = strip_.pixel(along, frameIndex_);
            // ANDing with the tint leaves white unchanged. A grey 0x80 tint turns a strip value of
            // 0xF0 into 0x80.
            picture_.setPixel(x, y, qRgb(qRed(s) & qRed(t), qGreen(s) & qGreen(t), qBlue(s) & qBlue(t)));
        }
    }
    ++framesDrawn_;
    update();
}

void Wheel::ShowEnabledState() { update(); }

void Wheel::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        // Disabling ends a hold, a drag and a pressed look, so the repeat timer cannot go on
        // stepping a disabled control.
        if (!isEnabled()) {
            repeat_.stop();
            dragging_ = false;
            pressed_ = -1;
        }
        ShowEnabledState();
    }
    QWidget::changeEvent(e);
}

void Wheel::paintEvent(QPaintEvent*) {
    // The face is built in an off-screen image and copied in one go. With WA_OpaquePaintEvent set,
    // every pixel of the widget must be painted.
    QImage face(size(), QImage::Format_RGB32);
    face.fill(palette().color(QPalette::Window));
    {
        QPainter p(&face);
        const bool h = horizontal();
        const QPoint back = h ? QPoint(showButtons_ ? 21 : 0, 0) : QPoint(0, showButtons_ ? 21 : 0);
        p.drawImage(back, Backdrop(h));
        if (showButtons_) {
            const int lessDir = h ? 0 : 2, moreDir = h ? 1 : 3;
            const QRect less = lessButtonRect(), more = moreButtonRect();
            // A pressed button is drawn 2 px down and right, with its sunken art.
            p.drawImage(less.topLeft() + (pressed_ == 0 ? QPoint(2, 2) : QPoint()), ArrowButton(lessDir, pressed_ == 0));
            p.drawImage(more.topLeft() + (pressed_ == 1 ? QPoint(2, 2) : QPoint()), ArrowButton(moreDir, pressed_ == 1));
        }
        // the tint layer over the backdrop and the buttons
        if (isEnabled()) {
            // Enabled: the face is ANDed with ShadeControl, and white leaves it unchanged.
            // Disabled: ORing with grey lightens everything, and the wheel picture is left off.
            p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
            p.fillRect(face.rect(), ColourOf(shadeControl_));
        } else {
            p.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
            p.fillRect(face.rect(), QColor(0x80, 0x80, 0x80));
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        // the wheel picture lies over everything while enabled
        if (isEnabled()) p.drawImage(wheelRect().topLeft(), picture_);
        if (hasFocus()) {
            p.setPen(QPen(QColor(0x20, 0x20, 0x80), 1, Qt::DotLine));
            // A dotted frame 2 px outside the wheel shows focus.
            p.drawRect(wheelRect().adjusted(-2, -2, 1, 1));
        }
    }
    QPainter w(this);
    w.drawImage(0, 0, face);
}

// ---- input ------------------------------------------------------------------------------

void Wheel::pressButton(int which) {
    pressed_ = which;
    update();
}

void Wheel::releaseButton() {
    pressed_ = -1;
    update();
}

void Wheel::mousePressEvent(QMouseEvent* e) {
    const QPoint pos = e->position().toPoint();
    // A press on the wheel starts a drag; the buttons are not touched.
    if (wheelRect().contains(pos)) {
        dragging_ = true;
        lastX_ = e->position().x();
        lastY_ = e->position().y();
        return;
    }
    int which = -1;
    if (showButtons_ && lessButtonRect().contains(pos)) which = 0;
    else if (showButtons_ && moreButtonRect().contains(pos)) which = 1;
    if (which < 0) return;
    pressButton(which);
    // The first step happens at once, and the timer repeats it every 100 ms while the button is
    // held.
    spinFrames_ = which == 0 ? -3 : 3;
    DoSpin();
    repeat_.start();
}

void Wheel::mouseMoveEvent(QMouseEvent* e) {
    if (!dragging_) return;
    const double d = horizontal() ? e->position().x() - lastX_ : e->position().y() - lastY_;
    // Each pixel moved is one frame, so 3 px of movement is one Value step. Moving right or down
    // increases Value. A move that rounds to 0 frames still resets the last position.
    spinFrames_ = int(std::lround(d));
    DoSpin();
    lastX_ = e->position().x();
    lastY_ = e->position().y();
}

void Wheel::mouseReleaseEvent(QMouseEvent*) {
    // Ending a drag leaves the buttons and the timer as they are.
    if (dragging_) {
        dragging_ = false;
        return;
    }
    repeat_.stop();
    if (pressed_ >= 0) releaseButton();
}

void Wheel::keyPressEvent(QKeyEvent* e) {
    const int key = e->key();
    int which = -1;
    if (horizontal()) {
        if (key == Qt::Key_Left) which = 0;
        else if (key == Qt::Key_Right) which = 1;
    } else {
        if (key == Qt::Key_Up) which = 0;
        else if (key == Qt::Key_Down) which = 1;
    }
    if (which < 0) {
        // the other arrow keys are taken and ignored; the rest goes to the host
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) return;
        QWidget::keyPressEvent(e);
        return;
    }
    spinFrames_ = which == 0 ? -3 : 3;
    // The button is shown pressed only when buttons are visible. Key auto-repeat steps once per
    // repeated press.
    if (showButtons_) pressButton(which);
    DoSpin();
}

void Wheel::keyReleaseEvent(QKeyEvent* e) {
    const int key = e->key();
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        // A key release does not clear a button while the mouse is holding it and the timer runs.
        if (showButtons_ && pressed_ >= 0 && !repeat_.isActive()) releaseButton();
        return;
    }
    QWidget::keyReleaseEvent(e);
}

void Wheel::focusInEvent(QFocusEvent* e) {
    QWidget::focusInEvent(e);
    // Repaints so the focus frame appears or disappears.
    update();
    emit gotFocus();
}

void Wheel::focusOutEvent(QFocusEvent* e) {
    QWidget::focusOutEvent(e);
    update();
}

}  // namespace tw
