/*
 * Builds the borderless gauge window: twelve GaugeDialWidgets placed on a black frame by a
 * twip-based grid. Each dial caches two images, a face layer (picture, optional tint, hub) and a
 * label layer (scale numbers, title, unit caption). It paints the face, then the needle, then the
 * labels, then the readout text. GaugeScreen follows the engine ValueSet. Each refresh reads every
 * dial's field, turns the text into scale units through GaugeWorkingText and GaugeScaleValue, and
 * lets NeedleGeometry map those units to a needle end in twips. Clicking a dual dial's title swaps
 * its LH and RH title, and with it the field that dial reads.
 */
#include "displays/ui/GaugeScreen.h"

#include <QMouseEvent>
#include <QPainter>
#include <cmath>

#include "common/AppState.h"
#include "common/ui/Fonts.h"
#include "common/ui/ScreenPlacement.h"
#include "displays/ui/GaugeFaces.h"
#include "displays/ui/GaugeTint.h"
#include "params/ValueSet.h"

namespace tw {

namespace {

// With 15 twips per pixel, the pivot at 1920 twips lands on pixel 128, the centre used by the face
// drawings.
constexpr double kTwip = 15.0;  // twips per pixel

// A face of the painted dials: smoothed.
QFont DialFont(FontRole role, int pixels, bool bold) { return Antialiased(PixelFont(role, pixels, bold)); }

struct StyleLook {
    QSize dial;
    int numberRadius;
    QFont numberFont, titleFont, readoutFont;
    QColor numberColour, titleColour, needleColour;
    int needleWidth;
    int titleTop, unitTop, readoutTop;
    bool readoutCentred;
    QString readoutStart;
};

// Both looks are built once, at the first call. All tops are in twips and are converted with Px
// when drawn.
const StyleLook& Look(GaugeStyle s) {
    static const StyleLook plain{QSize(252, 252), 53,
                                 DialFont(FontRole::Serif, 13, true), DialFont(FontRole::Serif, 13, true),
                                 DialFont(FontRole::Sans, 11, false),
                                 WindowsColour(0x000000FFu), Qt::white, WindowsColour(0x000000FFu), 2,
                                 1440, 2280, 2760, false, QStringLiteral("-")};
    static const StyleLook skinned{QSize(256, 255), 71,
                                   DialFont(FontRole::Sans, 21, true), DialFont(FontRole::Sans, 16, false),
                                   DialFont(FontRole::Monospace, 21, true),
                                   WindowsColour(0x00FFB000u), WindowsColour(0x00FF80FFu), WindowsColour(0x00FFB000u), 3,
                                   1410, 3000, 2415, true, QStringLiteral(".")};
    // Any style that is not Plain gets the skinned look.
    return s == GaugeStyle::Plain ? plain : skinned;
}

// Frame size and dial places in twips.
struct Layout {
    QSize frame;
    std::array<int, 4> cols;
    std::array<int, 3> rows;
};

// Columns and rows are twip offsets of the dials' top-left corners, indexed from 1 by
// GaugeDialInfo. For example, plain column 2, row 3 gives (3660, 7080) twips, which is (244, 472)
// pixels.
Layout LayoutOf(GaugeStyle s) {
    if (s == GaugeStyle::Plain) return {QSize(14655, 10950), {120, 3660, 7200, 10740}, {120, 3600, 7080}};
    return {QSize(15315, 11475), {30, 3840, 7665, 11475}, {25, 3855, 7685}};
}

// Rounds to the nearest pixel. For example, 2760 twips is 184 and 1410 twips is 94.
int Px(double twips) { return int(std::lround(twips / kTwip)); }

}  // namespace

// ---- Dial ----------------------------------------------------------------------

GaugeDialWidget::GaugeDialWidget(GaugeStyle style, int step, const QImage& face, QWidget* parent)
    : QWidget(parent), style_(style), step_(step) {
    // The face layer covers the whole widget, so Qt need not erase the background before each
    // paint.
    setFixedSize(Look(style).dial);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::ClickFocus);
    // Without tracking, mouseMoveEvent arrives only while a button is held, and the hand cursor
    // over the title would not show.
    setMouseTracking(true);
    // The readout shows the style's start text until the first value is set.
    readout_ = Look(style).readoutStart;
    const NeedleDesign d = GaugeNeedleDesign(style);
    needleEnd_ = QPointF(d.x2, d.y2);
    setFace(face);
}

void GaugeDialWidget::setFace(const QImage& face) {
    const StyleLook& look = Look(style_);
    // The layer always has the dial's size. A larger picture is clipped at its edges.
    faceLayer_ = QImage(look.dial, QImage::Format_RGB32);
    QPainter p(&faceLayer_);
    hasFace_ = !face.isNull();
    if (face.isNull()) {
        // No picture: the plain background of a picture box.
        p.fillRect(faceLayer_.rect(), WindowsColour(0x8000000Fu));
    } else {
        p.fillRect(faceLayer_.rect(), Qt::black);
        p.drawImage(0, 0, face);
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    if (style_ == GaugeStyle::Plain) {
        p.setPen(QPen(QColor(192, 192, 192), 1));
        p.setBrush(QColor(255, 0, 0));
        // The plain hub is a 17-pixel red disc at (120, 120), centred on the pivot.
        p.drawEllipse(QRectF(1800 / kTwip, 1800 / kTwip, 255 / kTwip, 255 / kTwip));
    } else {
        const QColor grey = WindowsColour(0x003C3C39u);
        // The hubs of steps 3, 4 and 7 sit 15 twips (one pixel) lower than the others.
        const double top = (step_ == 3 || step_ == 4 || step_ == 7) ? 1800 : 1785;
        p.setPen(QPen(grey, 2));
        p.setBrush(grey);
        // The hub is inset by a pixel on every side so its 2-pixel pen stays within the 23-pixel
        // box.
        p.drawEllipse(QRectF(1740 / kTwip + 1, top / kTwip + 1, 345 / kTwip - 2, 345 / kTwip - 2));
    }
    p.end();
    update();
}

QRect GaugeDialWidget::titleRect() const {
    const StyleLook& look = Look(style_);
    const QFontMetrics fm(look.titleFont);
    // The 4 pixels of slack widen the clickable area. The box is centred on the pivot's x of 128
    // pixels.
    const int w = fm.horizontalAdvance(title_) + 4;
    return QRect(Px(1920) - w / 2, Px(look.titleTop), w, fm.height());
}

void GaugeDialWidget::rebuildLabels() {
    const StyleLook& look = Look(style_);
    // The layer is transparent apart from the text, so the needle drawn under it shows through.
    labelLayer_ = QImage(look.dial, QImage::Format_ARGB32_Premultiplied);
    labelLayer_.fill(Qt::transparent);
    QPainter p(&labelLayer_);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Scale numbers where the needle points for them.
    const GaugeScaleInfo& info = GaugeScaleOf(style_, GaugeDials()[step_].scale);
    p.setFont(look.numberFont);
    p.setPen(look.numberColour);
    const QFontMetrics nfm(look.numberFont);
    // Each number is centred where its unit's needle angle meets numberRadius. With the plain
    // radius of 53, an angle of 0 centres it at (181, 128). The box is widened 2 pixels on each
    // side so the text is not clipped.
    for (int i = 0; i < info.numbers.size(); ++i) {
        const double a = double(GaugeNeedleAngle(style_, info.numberUnits[i]));
        const QPointF c(128 + look.numberRadius * std::cos(a), 128 + look.numberRadius * std::sin(a));
        const int w = nfm.horizontalAdvance(info.numbers[i]);
        p.drawText(QRectF(c.x() - w / 2.0 - 2, c.y() - nfm.height() / 2.0, w + 4, nfm.height()), Qt::AlignCenter,
                   info.numbers[i]);
    }
    // Title and unit caption, centred on the pivot's x.
    p.setFont(look.titleFont);
    p.setPen(look.titleColour);
    const QFontMetrics tfm(look.titleFont);
    p.drawText(QRect(0, Px(look.titleTop), width(), tfm.height()), Qt::AlignHCenter | Qt::AlignTop, title_);
    p.drawText(QRect(0, Px(look.unitTop), width(), tfm.height()), Qt::AlignHCenter | Qt::AlignTop, unit_);
    p.end();
    update();
}

void GaugeDialWidget::setTitle(const QString& title) {
    // The null check makes the first call build the layer even when the title equals the empty
    // default.
    if (title == title_ && !labelLayer_.isNull()) return;
    title_ = title;
    rebuildLabels();
}

void GaugeDialWidget::setUnitCaption(const QString& unit) {
    if (unit == unit_ && !labelLayer_.isNull()) return;
    unit_ = unit;
    rebuildLabels();
}

void GaugeDialWidget::setReadout(const QString& text) {
    if (text == readout_) return;
    readout_ = text;
    update();
}

void GaugeDialWidget::setNeedle(QPointF endTwips, double units) {
    // The units are kept even when the needle end has not moved, so units() always holds the
    // latest value.
    units_ = units;
    if (endTwips == needleEnd_) return;
    needleEnd_ = endTwips;
    update();
}

void GaugeDialWidget::paintEvent(QPaintEvent*) {
    const StyleLook& look = Look(style_);
    QPainter p(this);
    p.drawImage(0, 0, faceLayer_);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(look.needleColour, look.needleWidth, Qt::SolidLine, Qt::RoundCap));
    // The needle runs from the pivot to its end, both given in twips and scaled to pixels. It is
    // drawn before the labels, so numbers and captions sit over it.
    p.drawLine(QPointF(1920 / kTwip, 1920 / kTwip), needleEnd_ / kTwip);
    // If no title or unit was ever set, the labels are built here, at the first paint.
    if (labelLayer_.isNull()) rebuildLabels();
    p.drawImage(0, 0, labelLayer_);
    p.setFont(look.readoutFont);
    p.setPen(Qt::white);
    const QFontMetrics fm(look.readoutFont);
    // The skinned readout is centred across the dial. The plain one starts at 2115 twips (141
    // pixels), with its top at readoutTop.
    if (look.readoutCentred)
        p.drawText(QRect(0, Px(look.readoutTop), width(), fm.height()), Qt::AlignHCenter | Qt::AlignTop, readout_);
    else
        p.drawText(QPoint(Px(2115), Px(look.readoutTop) + fm.ascent()), readout_);
}

void GaugeDialWidget::mouseMoveEvent(QMouseEvent* e) {
    // The titles show a pointing hand.
    const bool overTitle = titleRect().contains(e->position().toPoint());
    // setCursor is called only when the hand state changes, not on every move.
    if (overTitle != (cursor().shape() == Qt::PointingHandCursor))
        setCursor(overTitle ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QWidget::mouseMoveEvent(e);
}

void GaugeDialWidget::mouseReleaseEvent(QMouseEvent* e) {
    // Only the release point is tested. A press elsewhere that is released on the title still
    // counts as a click.
    if (titleRect().contains(e->position().toPoint())) emit titleClicked(step_);
    QWidget::mouseReleaseEvent(e);
}

// ---- Screen --------------------------------------------------------------------

GaugeScreen::GaugeScreen(AppState& state, ValueSet& engine, QWidget* mainWindow, QWidget* parent)
    : GaugeScreen(state, engine, mainWindow, GaugeStyle::Plain, DrawPlainGaugeFace(), parent) {}

GaugeScreen::GaugeScreen(AppState& state, ValueSet& engine, QWidget* mainWindow, GaugeStyle style,
                         const QImage& face, QWidget* parent)
    : DisplayBase(state, parent, Qt::Window | Qt::FramelessWindowHint), engine_(engine), style_(style) {
    setWindowTitle(QStringLiteral("MULTIPLE GAUGES"));
    setObjectName(style == GaugeStyle::Plain ? QStringLiteral("frmMultGuage") : QStringLiteral("frmMultGuage2"));
    cover(mainWindow);
    build(face);
    CoverScreen(this);
    follow(engine_, [this] { refresh(); });
    // The values already shown by the engine screen appear at once.
    scheduleRefresh();
}

void GaugeScreen::build(const QImage& faceIn) {
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    const Layout lay = LayoutOf(style_);
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFixedSize(Px(lay.frame.width()), Px(lay.frame.height()));
    frame->setAutoFillBackground(true);
    frame->setPalette(pal);

    // The needle geometry is set up once per screen; updateDial uses it for every placement.
    needle_ = GaugeNeedleSetUp(style_);

    QImage face = faceIn;
    if (style_ == GaugeStyle::Plain) {
        // Tint settings are read only here, so a change made while the screen is open shows only
        // in a new screen.
        tintOn_ = state_.Settings.CustomGaugeColor;
        tintCode_ = GaugeDrawModeCode(state_.Settings.GaugeDrawMode);
        tintColour_ = WindowsColour(GaugeFillColour(state_.Settings.GaugeFill));
        // The tint is applied to the local copy once, and all twelve dials get the same tinted
        // picture. QImage's copy-on-write leaves faceIn untouched.
        if (tintOn_) ApplyGaugeTint(face, GaugeTintOval(), tintColour_, tintCode_);
    }

    for (const GaugeDialInfo& d : GaugeDials()) {
        // dials_ has 12 slots indexed by step, so every GaugeDials() step must be 0 to 11.
        auto* dial = new GaugeDialWidget(style_, d.step, face, frame);
        dial->setObjectName(QStringLiteral("dial%1").arg(d.step));
        dial->move(Px(lay.cols[d.column - 1]), Px(lay.rows[d.row - 1]));
        dial->setTitle(QString::fromLatin1(d.titleLH));
        // The unit captions depend on the temperature and speed unit settings as they stand at
        // build time.
        dial->setUnitCaption(GaugeUnitCaption(style_, d.step, state_.Settings.TempUnit, state_.Settings.SpeedUnit));
        connect(dial, &GaugeDialWidget::titleClicked, this, &GaugeScreen::toggleTitle);
        dials_[d.step] = dial;
    }
    // The frame holds its dials whole (the skinned bottom row reaches two
    // pixels past the frame's design height).
    const QRect dials = frame->childrenRect();
    // The frame only grows. For example, the skinned bottom row sits at 512 pixels and a dial is
    // 255 high, so the frame goes from 765 to 767 pixels.
    frame->setFixedSize(frame->size().expandedTo(QSize(dials.right() + 1, dials.bottom() + 1)));
    resize(frame->size());
    centre(frame);
}

void GaugeScreen::toggleTitle(int step) {
    // Out-of-range steps are ignored, because dials_ has only 12 entries.
    if (step < 0 || step >= 12) return;
    const GaugeDialInfo& d = GaugeDials()[step];
    if (!d.titleRH) return;
    GaugeDialWidget* dial = dials_[step];
    // When the title is LH it switches to RH. Any other title returns to LH.
    dial->setTitle(dial->title() == QLatin1String(d.titleLH) ? QString::fromLatin1(d.titleRH)
                                                             : QString::fromLatin1(d.titleLH));
    // The needle and readout follow the newly chosen field at the next refresh.
    scheduleRefresh();
}

void GaugeScreen::updateDial(int step) {
    const GaugeDialInfo& d = GaugeDials()[step];
    GaugeDialWidget* dial = dials_[step];
    int field = d.fieldLH;
    if (d.titleRH) {
        if (dial->title() == QLatin1String(d.titleLH)) field = d.fieldLH;
        else if (dial->title() == QLatin1String(d.titleRH)) field = d.fieldRH;
        else field = -1;
    }
    QString working = QStringLiteral("0");
    QString text;
    // A field outside the engine set is treated like a missing one.
    if (field >= 0 && field < engine_.fieldCount()) {
        text = engine_.text(field);
        working = GaugeWorkingText(d.scale, text);
        dial->setReadout(GaugeReadout(d.pattern, text));
    }
    const double units = GaugeScaleValue(style_, d.scale, working);
    // setNeedle repaints only when the computed end point moved.
    dial->setNeedle(needle_.place(style_, units), units);
}

void GaugeScreen::refresh() {
    // With the link down, this refresh leaves every dial untouched.
    if (!linkStillUp()) return;
    // All twelve dials are updated, whichever value changed.
    for (int s = 0; s < 12; ++s) updateDial(s);
}

}  // namespace tw
