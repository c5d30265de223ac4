/*
 * Builds the custom bar display: the shared bar screen with a GradientBar in each of its 21
 * panels, and the mirror labels hidden. The style is read from the settings once, at construction.
 * After build() creates the panels, applyStyle paints them. A bar's text changes only on an
 * in-range update. OpenBarDisplay chooses this display or the plain one from the BarCustomShow
 * setting and shows it.
 */
#include "displays/ui/CustomBarDisplay.h"

#include <QFrame>
#include <QGroupBox>
#include <QLabel>

#include "common/ui/Fonts.h"
#include "displays/ui/GradientBar.h"

namespace tw {

namespace {
// Bar rows whose gradient bar keeps its own default range rather than the row's barMax.
constexpr int kRowRpmCas = 0, kRowRpmRef = 19;
}

CustomBarDisplay::CustomBarDisplay(AppState& state, QWidget* overScreen, QWidget* parent)
    : BarScreen(state, QStringLiteral("CUSTOM BAR DISPLAY"),
                Geometry{30, 150, 14340, 9705, {165, 4875, 9590}, {135, 1485, 2820, 4155, 5490, 6825, 8175}, 700, false},
                overScreen, parent),
      style_(BarStyleFromSettings(state.Settings)) {
    setObjectName(QStringLiteral("frmCustomBar"));
    // build() runs in the derived constructor, so its virtual calls reach this class.
    build();
    // The styling needs the bars and panels that build() creates; before build() the bars_ entries
    // are still null.
    applyStyle();
}

QWidget* CustomBarDisplay::createBar(int row, QWidget* panel) {
    auto* bar = new GradientBar(panel);
    // regular, though the panel's caption is bold
    bar->setFont(PointFont(FontRole::Serif, 18, false));
    // The two RPM bars keep the bar's own default range (0 to 10000).
    if (row != kRowRpmCas && row != kRowRpmRef) bar->setMaximum(BarRows()[std::size_t(row)].barMax);
    // The gradient bar reports its keys through a signal, so Esc pressed while a bar has focus
    // still closes the window.
    connect(bar, &GradientBar::keyPressed, this, [this](int key) {
        if (key == Qt::Key_Escape) close();
    });
    bars_[std::size_t(row)] = bar;
    return bar;
}

// The value and bounds are read back from the bar itself, so the RPM bars report their default
// range.
double CustomBarDisplay::barValue(int row) const { return bars_[std::size_t(row)]->value(); }
double CustomBarDisplay::barMinimum(int row) const { return bars_[std::size_t(row)]->minimum(); }
double CustomBarDisplay::barMaximum(int row) const { return bars_[std::size_t(row)]->maximum(); }

void CustomBarDisplay::applyUpdate(int row, const BarUpdate& update, const QString& text) {
    GradientBar* bar = bars_[std::size_t(row)];
    bar->setValue(RoundToFourDecimals(update.value));
    if (update.inRange) bar->setText(text);  // other cases keep the last in-range text
}

void CustomBarDisplay::applyStyle() {
    const QPalette pal = palette();
    const BarStyle& s = style_;
    // Each property is set on all bars, in BarSettingsOrder's order, before the next property is
    // set.
    const auto& order = BarSettingsOrder();
    for (int i : order) bars_[std::size_t(i)]->setBorderStyle(s.border);
    for (int i : order) bars_[std::size_t(i)]->setBlend(s.blend);
    for (int i : order) bars_[std::size_t(i)]->setFade(s.fade);
    for (int i : order) bars_[std::size_t(i)]->setFadeStyle(s.fadeStyle);
    const QColor bg1 = StoredColourToQColor(s.bg1, pal), bg2 = StoredColourToQColor(s.bg2, pal);
    const QColor fg1 = StoredColourToQColor(s.fg1, pal), fg2 = StoredColourToQColor(s.fg2, pal);
    for (int i : order) bars_[std::size_t(i)]->setBackgroundColours(bg1, bg2);
    for (int i : order) bars_[std::size_t(i)]->setFillColours(fg1, fg2);
    for (int i : order) bars_[std::size_t(i)]->setTextColour(StoredColourToQColor(s.fore, pal));

    const QColor back = StoredColourToQColor(s.frameBack, pal);
    const QColor fore = StoredColourToQColor(s.frameFore, pal);
    // Widgets in Qt paint their Window colour only when they fill their background automatically,
    // so the palette change alone would not show.
    auto paintBack = [&back](QWidget* w) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, back);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    paintBack(this);
    paintBack(contentFrame());
    paintBack(picture());
    // Every panel gets the frame background, with its caption and both scale texts in the frame's
    // text colour. The mirror labels are left alone because this display hides them.
    for (int row = 0; row < kBarCount; ++row) {
        QGroupBox* frame = panelFrame(row);
        paintBack(frame);
        QPalette p = frame->palette();
        p.setColor(QPalette::WindowText, fore);
        frame->setPalette(p);
        for (bool high : {false, true}) {
            QLabel* l = scaleLabel(row, high);
            QPalette lp = l->palette();
            lp.setColor(QPalette::WindowText, fore);
            l->setPalette(lp);
        }
    }
}

BarScreen* OpenBarDisplay(AppState& state, QWidget* overScreen, QWidget* host) {
    // The cast gives both branches of the conditional the common type BarScreen*.
    BarScreen* w = state.Settings.BarCustomShow ? static_cast<BarScreen*>(new CustomBarDisplay(state, overScreen, host))
                                                : new BarDisplay(state, overScreen, host);
    // The window shows itself and rises above its siblings, so the caller only keeps the pointer.
    w->show();
    w->raise();
    return w;
}

}  // namespace tw
