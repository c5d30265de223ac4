/*
 * Builds the bar screen both bar displays share, and the plain bar display. The base constructor
 * sets up the window, the content frame and an idle zero-delay timer. The derived constructor then
 * calls build(), which lays out 21 panels and asks the subclass for each bar through createBar.
 * Value changes only start the timer, so any number of changes in one event-loop turn lead to a
 * single mirrorStep. That step copies the engine texts, and each changed text goes through
 * ComputeBarUpdate into the subclass's applyUpdate.
 */
#include "displays/ui/BarDisplay.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

#include "common/ui/Fonts.h"

namespace tw {

BarScreen::BarScreen(AppState& state, const QString& caption, const Geometry& g, QWidget* overScreen,
                     QWidget* parent)
    : DisplayBase(state, parent), geometry_(g) {
    setWindowTitle(caption);
    setAutoFillBackground(true);
    // With no parent this is a fixed-size top-level window; with a parent it stays a child widget
    // of the parent's client area.
    if (!parent) setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint);

    // Opening: the engine screen takes no input while the bars are shown.
    cover(overScreen);

    frameTab1_ = new QFrame(this);
    frameTab1_->setObjectName(QStringLiteral("frameTab1"));
    frameTab1_->setFrameShape(QFrame::NoFrame);
    frameTab1_->setFont(PointFont(FontRole::Sans, 9.75, false));
    // Twips become pixels through Px. Here 14430 twips give (14430 + 7) / 15 = 962 pixels wide,
    // and 9915 twips give 661 pixels high.
    frameTab1_->resize(Px(14430), Px(9915));
    frameTab1_->setAutoFillBackground(true);

    picture1_ = new QWidget(frameTab1_);
    picture1_->setObjectName(QStringLiteral("Picture1"));
    picture1_->setGeometry(Px(g.pictureX), Px(g.pictureY), Px(g.pictureW), Px(g.pictureH));
    picture1_->setAutoFillBackground(true);
    picture1_->setFocusPolicy(Qt::StrongFocus);  // takes the Esc key

    // The fallback size without a parent is 1018 x 724 pixels (15270 and 10860 twips).
    coverParent(QSize(Px(15270), Px(10860)));
    closeOnEscShortcut();
    showCaption();

    // With a zero interval the step runs at the next event-loop turn. scheduleMirror never
    // restarts a running timer, so a burst of changes collapses into one step.
    BARStartTimer.setSingleShot(true);
    BARStartTimer.setInterval(0);
    connect(&BARStartTimer, &QTimer::timeout, this, &BarScreen::mirrorStep);
}

void BarScreen::build() {
    const Geometry& g = geometry_;
    const QFont panelFont = PanelFont();
    // regular, though the panel's caption is bold
    const QFont serif = PointFont(FontRole::Serif, 12, false);
    // In pixels: the bar sits at x 40, y 24 and is 201 wide. Its height comes from the geometry:
    // 495 twips give 33 pixels in the plain display and 700 twips give 47 in the custom one.
    const int barX = Px(600), barY = Px(360), barW = Px(3015), barH = Px(g.barH);
    for (int gr = 0; gr < 7; ++gr) {
        for (int gc = 0; gc < 3; ++gc) {
            // panels_ is indexed by the bar row that BarGridRow returns, not by grid position, so
            // later loops over rows reach the same panels.
            const int row = BarGridRow(gr, gc);
            const BarRow& def = BarRows()[std::size_t(row)];
            Panel& p = panels_[std::size_t(row)];
            p.frame = new QGroupBox(QString::fromLatin1(def.caption), picture1_);
            p.frame->setObjectName(QStringLiteral("Frame_") + QString::fromLatin1(def.barName));
            p.frame->setFont(panelFont);
            p.frame->setGeometry(Px(g.columnX[std::size_t(gc)]), Px(g.rowY[std::size_t(gr)]), Px(4575), Px(1335));
            p.frame->setAutoFillBackground(true);

            // createBar is virtual. It reaches the subclass only because build() runs from the
            // derived constructor, after the base part has been built.
            p.bar = createBar(row, p.frame);
            p.bar->setObjectName(QString::fromLatin1(def.barName));
            p.bar->setGeometry(barX, barY, barW, barH);

            p.mirror = new QLabel(QStringLiteral("N/A"), p.frame);
            p.mirror->setObjectName(QString::fromLatin1(def.mirrorName));
            p.mirror->setFont(serif);
            p.mirror->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            // The mirror fills the frame from y 64 down to 2 pixels short of its 89-pixel height,
            // so it is 23 pixels high.
            p.mirror->setGeometry(barX, Px(960), barW, Px(1335) - Px(960) - 2);
            p.mirror->setVisible(g.mirrorVisible);

            // Both scale texts are centred on the bar's middle, which is 24 + 33 / 2 = 40 in the
            // plain display. The low text ends 3 pixels left of the bar, and the high text starts
            // 3 pixels right of the bar's end at 241.
            const int mid = barY + barH / 2;
            p.low = new QLabel(QString::fromLatin1(def.scaleLow), p.frame);
            p.low->setFont(panelFont);
            p.low->adjustSize();
            p.low->move(barX - p.low->width() - 3, mid - p.low->height() / 2);
            p.high = new QLabel(QString::fromLatin1(def.scaleHigh), p.frame);
            p.high->setFont(panelFont);
            p.high->adjustSize();
            p.high->move(barX + barW + 3, mid - p.high->height() / 2);
        }
    }
    // Unit captions follow the chosen units; the scales do not.
    for (int row = 0; row < kBarCount; ++row)
        panels_[std::size_t(row)].frame->setTitle(
            BarPanelCaption(row, state_.Settings.TempUnit, state_.Settings.SpeedUnit));

    // Centring happens after every panel exists, so the frame is placed at its final size.
    centre(frameTab1_);
    connect(&state_.Engine, &ValueSet::changed, this, &BarScreen::scheduleMirror);
    watchLink([this] { linkLost(); });
    // One first step fills the labels without waiting for the first change.
    scheduleMirror();
}

void BarScreen::scheduleMirror() {
    // Once the window is closed, no new step is started.
    if (!isClosed() && !BARStartTimer.isActive()) BARStartTimer.start();
}

void BarScreen::mirrorStep() {
    // If the link is down, linkStillUp closes the window and the step does nothing.
    if (!linkStillUp()) return;
    for (int row = 0; row < kBarCount; ++row) {
        Panel& p = panels_[std::size_t(row)];
        const QString& text = state_.Engine.text(BarRows()[std::size_t(row)].engineField);
        // Every mirror label starts as "N/A", so the first step updates each row whose text
        // differs from that.
        if (p.mirror->text() == text) continue;  // only a change moves the bar
        p.mirror->setText(text);
        // The bounds come from the virtual barMinimum and barMaximum, so each display scales
        // against its own bar range.
        applyUpdate(row, ComputeBarUpdate(BarRows()[std::size_t(row)], text, barMinimum(row), barMaximum(row)),
                    text);
    }
}

void BarScreen::linkLost() {
    // This drops a step that is already pending. close() then runs the once-only closing steps.
    BARStartTimer.stop();
    close();
}

void BarScreen::showEvent(QShowEvent* e) {
    DisplayBase::showEvent(e);
    // When nothing in the window has focus, the picture takes it so that Esc reaches the window.
    if (!focusWidget()) picture1_->setFocus();
}

// ---- The plain display ---------------------------------------------------------------

namespace {
// The common progress bar keeps whole numbers: it counts hundredths.
constexpr int kSteps = 100;
}  // namespace

BarDisplay::BarDisplay(AppState& state, QWidget* overScreen, QWidget* parent)
    : BarScreen(state, QStringLiteral("BAR DISPLAY"),
                Geometry{180, 360, 14085, 9405, {45, 4725, 9405}, {15, 1335, 2655, 3975, 5295, 6615, 7935}, 495, true},
                overScreen, parent) {
    setObjectName(QStringLiteral("frmBarDisplay"));
    build();
}

double BarDisplay::barMaximum(int row) const { return BarRows()[std::size_t(row)].barMax; }

QWidget* BarDisplay::createBar(int row, QWidget* panel) {
    auto* bar = new QProgressBar(panel);
    bar->setOrientation(Qt::Horizontal);
    bar->setTextVisible(false);
    // The bar counts hundredths, so a barMax of 16 gives a range of 0 to 1600.
    bar->setRange(0, int(BarRows()[std::size_t(row)].barMax) * kSteps);
    bar->setValue(0);
    bar->setFocusPolicy(Qt::NoFocus);
    bars_[std::size_t(row)] = bar;
    return bar;
}

void BarDisplay::applyUpdate(int row, const BarUpdate& update, const QString&) {
    // The value is kept as a single-precision number, as the bar takes it.
    const double v = double(float(update.value));
    values_[std::size_t(row)] = v;
    QProgressBar* bar = bars_[std::size_t(row)];
    // For example, 3.456 gives lround(345.6) = 346. Values below 0 or above barMax * 100 are
    // pinned to the bar's ends.
    if (bar) bar->setValue(std::clamp(int(std::lround(v * kSteps)), bar->minimum(), bar->maximum()));
}

}  // namespace tw
