#pragma once
// The digital display "DIGITAL DISPLAY": fifteen engine values on tiles in
// large digits, three columns by five rows. Five tiles switch between the LH
// and RH value when their title is clicked. Borderless, maximised, a
// top-level window of its own; it disables the main window while open.
//
// It follows the engine value model (coalesced change notifications) and
// closes on Esc, on closeForLinkLost() and at the first refresh that finds
// the link down.
#include <array>

#include "displays/ui/DisplayBase.h"

class QLabel;

namespace tw {

class ValueSet;

class DigitalDisplay : public DisplayBase {
    Q_OBJECT
public:
    DigitalDisplay(AppState& state, ValueSet& engine, QWidget* mainWindow, QWidget* parent = nullptr);

    static constexpr int kTiles = 15;
    // Tiles in row order: (row 1: coolant, fuel, intake), (battery, MAF, TPS),
    // (O2, A/F, A/F self-learn), (IACV, injection, timing), (exhaust, speed, RPM).
    QLabel* valueLabel(int tile) const { return tiles_[tile].value; }
    QLabel* titleLabel(int tile) const { return tiles_[tile].title; }
    QLabel* unitLabel(int tile) const { return tiles_[tile].unit; }  // null for RPM

    void refresh();
    // The LH/RH switch of a tile's title (tiles without one: nothing).
    void switchSide(int tile);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Tile {
        QLabel* value = nullptr;
        QLabel* title = nullptr;
        QLabel* unit = nullptr;
    };
    ValueSet& engine_;
    std::array<Tile, kTiles> tiles_{};
};

}  // namespace tw
