#pragma once
// The analogue gauge screen "MULTIPLE GAUGES": twelve engine values as
// needle dials, each with a readout under its pivot. Borderless, maximised,
// a top-level window of its own; it disables the main window while open.
//
// It follows the engine value model: every change notification (coalesced to
// one refresh per event-loop turn) updates all twelve dials. It closes on Esc,
// on closeForLinkLost() and at the first refresh that finds the link down.
#include <QImage>
#include <QPointF>
#include <QWidget>
#include <array>

#include "displays/GaugeScale.h"
#include "displays/ui/DisplayBase.h"

namespace tw {

class ValueSet;

// One dial picture.
class GaugeDialWidget : public QWidget {
    Q_OBJECT
public:
    GaugeDialWidget(GaugeStyle style, int step, const QImage& face, QWidget* parent);

    int step() const { return step_; }
    QString title() const { return title_; }
    QString unitCaption() const { return unit_; }
    QString readout() const { return readout_; }
    QPointF needleEnd() const { return needleEnd_; }  // twips
    double units() const { return units_; }
    bool hasFace() const { return hasFace_; }

    void setTitle(const QString& title);
    void setUnitCaption(const QString& unit);
    void setReadout(const QString& text);
    void setNeedle(QPointF endTwips, double units);
    // Rebuilds the face layer (the tint changed or the face).
    void setFace(const QImage& face);
    // Where the title is drawn, in pixels.
    QRect titleRect() const;

signals:
    void titleClicked(int step);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void rebuildLabels();
    GaugeStyle style_;
    int step_;
    QImage faceLayer_;   // face, tint and hub
    QImage labelLayer_;  // scale numbers, title and unit caption
    QString title_, unit_, readout_;
    QPointF needleEnd_;
    double units_ = 0;
    bool hasFace_ = false;
};

class GaugeScreen : public DisplayBase {
    Q_OBJECT
public:
    // The plain screen. `mainWindow` is disabled while the screen is open.
    GaugeScreen(AppState& state, ValueSet& engine, QWidget* mainWindow, QWidget* parent = nullptr);

    GaugeStyle style() const { return style_; }
    GaugeDialWidget* dial(int step) const { return dials_[step]; }
    bool tintVisible() const { return tintOn_; }
    int tintCode() const { return tintCode_; }
    QColor tintColour() const { return tintColour_; }

    // One update of all twelve dials from the engine values.
    void refresh();
    // The LH/RH toggle of a dual dial's title (other dials: nothing).
    void toggleTitle(int step);

protected:
    GaugeScreen(AppState& state, ValueSet& engine, QWidget* mainWindow, GaugeStyle style, const QImage& face,
                QWidget* parent);

private:
    void build(const QImage& face);
    void updateDial(int step);

    ValueSet& engine_;
    GaugeStyle style_;
    NeedleGeometry needle_;
    std::array<GaugeDialWidget*, 12> dials_{};
    bool tintOn_ = false;
    int tintCode_ = 9;
    QColor tintColour_;
};

}  // namespace tw
