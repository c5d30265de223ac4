#pragma once
// The scope "SCOPE": up to seven engine values as stacked strip-chart traces,
// refreshed every 50 to 120 ms (the scroll bar). The samples live in a
// ScopeSampler that outlives the window. A child window of the main window's
// client area; it disables the engine data screen while open.
//
// It reads the engine values on its own refresh timer and does not watch the
// link itself: connect closeForLinkLost() to the link-lost signal (as the
// no-data watchdog closes it).
#include <QTimer>
#include <array>

#include "displays/ScopeSampler.h"
#include "displays/ui/DisplayBase.h"

class QComboBox;
class QLabel;
class QScrollBar;

namespace tw {

class ValueSet;

// The plot area: draws the traces of the channels that are on.
class ScopePlot : public QWidget {
    Q_OBJECT
public:
    ScopePlot(const ScopeSampler& sampler, QWidget* parent);
    // Pixel place of sample i at drawing height y (units).
    static QPointF Map(int i, double y);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    const ScopeSampler& sampler_;
};

class ScopeWindow : public DisplayBase {
    Q_OBJECT
public:
    ScopeWindow(AppState& state, ValueSet& engine, ScopeSampler& sampler, QWidget* engineScreen,
                QWidget* parent = nullptr);

    static QColor ChannelColour(int channel);

    QComboBox* list(int channel) const { return lists_[channel]; }
    QLabel* nameLabel(int channel) const { return names_[channel]; }
    QLabel* valueLabel(int channel) const { return values_[channel]; }
    QScrollBar* scrollBar() const { return scroll_; }
    QLabel* intervalLabel() const { return interval_; }
    QTimer& timer() { return timer_; }
    ScopePlot* plot() const { return plot_; }
    const ScopeSampler& sampler() const { return sampler_; }

    // A choice in a channel's list (also the one chosen).
    void choose(int channel, int entry);
    // One refresh tick: sample, then redraw.
    void tick();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closing() override { timer_.stop(); }

private:
    ValueSet& engine_;
    ScopeSampler& sampler_;
    ScopePlot* plot_ = nullptr;
    std::array<QComboBox*, kScopeChannels> lists_{};
    std::array<QLabel*, kScopeChannels> names_{};
    std::array<QLabel*, kScopeChannels> values_{};
    QScrollBar* scroll_ = nullptr;
    QLabel* interval_ = nullptr;
    QTimer timer_;
};

}  // namespace tw
