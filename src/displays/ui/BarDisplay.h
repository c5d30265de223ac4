#pragma once
// The bar displays: 21 engine values as horizontal bars in a grid of
// panels, each with its caption, its scale texts and a mirror label holding
// the value text. BarScreen holds what both displays share; BarDisplay is
// the plain display ("BAR DISPLAY") with common progress bars and the value
// text below each bar.
#include <QTimer>
#include <array>

#include "common/AppState.h"
#include "displays/BarScaling.h"
#include "displays/ui/DisplayBase.h"

class QGroupBox;
class QLabel;
class QFrame;
class QProgressBar;

namespace tw {

class BarScreen : public DisplayBase {
    Q_OBJECT
public:
    QLabel* mirrorLabel(int row) const { return panels_[std::size_t(row)].mirror; }
    QGroupBox* panelFrame(int row) const { return panels_[std::size_t(row)].frame; }
    QLabel* scaleLabel(int row, bool high) const {
        return high ? panels_[std::size_t(row)].high : panels_[std::size_t(row)].low;
    }
    QFrame* contentFrame() const { return frameTab1_; }
    QWidget* picture() const { return picture1_; }

    // The bar's value, lower and upper bound as the screen set them.
    virtual double barValue(int row) const = 0;
    virtual double barMinimum(int row) const = 0;
    virtual double barMaximum(int row) const = 0;

public slots:
    // The mirror step: copies the 21 engine texts into the mirror labels (a
    // changed text moves its bar); closes the window when the link is down.
    void mirrorStep();
    // The link went down (or the no-data watchdog closes all displays).
    void linkLost();

protected:
    struct Geometry {
        int pictureX, pictureY, pictureW, pictureH;  // twips in frameTab1
        std::array<int, 3> columnX;                    // frame lefts
        std::array<int, 7> rowY;                       // frame tops
        int barH;                                      // bar height
        bool mirrorVisible;
    };

    // overScreen: the engine data screen, disabled while this window is open
    // (may be null). parent: the main window's client area; the window covers
    // it and centres its content.
    BarScreen(AppState& state, const QString& caption, const Geometry& g, QWidget* overScreen, QWidget* parent);

    // Called once from the derived constructor: creates the bars, applies
    // captions and starts following the value model.
    void build();

    virtual QWidget* createBar(int row, QWidget* panel) = 0;
    // Applies one bar update (one panel of the mirror step).
    virtual void applyUpdate(int row, const BarUpdate& update, const QString& text) = 0;

    void closing() override { BARStartTimer.stop(); }
    void showEvent(QShowEvent* e) override;

private:
    void scheduleMirror();

    struct Panel {
        QGroupBox* frame = nullptr;
        QWidget* bar = nullptr;
        QLabel* mirror = nullptr;
        QLabel* low = nullptr;
        QLabel* high = nullptr;
    };
    Geometry geometry_;
    std::array<Panel, kBarCount> panels_{};
    QFrame* frameTab1_ = nullptr;
    QWidget* picture1_ = nullptr;
    QTimer BARStartTimer;  // coalesces value changes into one mirror step
};


class BarDisplay : public BarScreen {
    Q_OBJECT
public:
    BarDisplay(AppState& state, QWidget* overScreen = nullptr, QWidget* parent = nullptr);

    double barValue(int row) const override { return values_[std::size_t(row)]; }
    double barMinimum(int) const override { return 0.0; }
    double barMaximum(int row) const override;

protected:
    QWidget* createBar(int row, QWidget* panel) override;
    void applyUpdate(int row, const BarUpdate& update, const QString& text) override;

private:
    std::array<double, kBarCount> values_{};
    std::array<QProgressBar*, kBarCount> bars_{};
};

// Twips to pixels (15 twips a pixel).
inline int Px(int twips) { return (twips + 7) / 15; }

}  // namespace tw
