#pragma once
// The custom bar display ("CUSTOM BAR DISPLAY"): the bar display's 21 panels
// with gradient bars in the colours and styles of the bar settings; the
// value text is drawn inside each bar.
#include "displays/BarStyle.h"
#include "displays/ui/BarDisplay.h"

namespace tw {

class GradientBar;

class CustomBarDisplay : public BarScreen {
    Q_OBJECT
public:
    CustomBarDisplay(AppState& state, QWidget* overScreen = nullptr, QWidget* parent = nullptr);

    GradientBar* bar(int row) const { return bars_[std::size_t(row)]; }
    double barValue(int row) const override;
    double barMinimum(int row) const override;
    double barMaximum(int row) const override;

    // The style applied when the window opened.
    const BarStyle& style() const { return style_; }

protected:
    QWidget* createBar(int row, QWidget* panel) override;
    void applyUpdate(int row, const BarUpdate& update, const QString& text) override;

private:
    void applyStyle();

    BarStyle style_;
    std::array<GradientBar*, kBarCount> bars_{};
};

// The engine screen's BAR DISPLAY button: the custom display when the
// setting BarCustomShow is on, the plain one otherwise. The caller has
// stopped the no-data watchdog; the window shows itself.
BarScreen* OpenBarDisplay(AppState& state, QWidget* overScreen, QWidget* host);

}  // namespace tw
