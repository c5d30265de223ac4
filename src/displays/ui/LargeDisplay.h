#pragma once
// The large display "LARGE DISPLAY": four engine values of the user's choice
// in very large type, one per quadrant, each with its unit. A child window of
// the main window's client area; it disables the engine data screen while
// open.
//
// It follows the engine value model (coalesced change notifications) and
// closes on Esc, on closeForLinkLost() and at the first refresh that finds
// the link down.
#include <array>

#include "displays/ui/DisplayBase.h"

class QComboBox;
class QLabel;

namespace tw {

class ValueSet;

class LargeDisplay : public DisplayBase {
    Q_OBJECT
public:
    // `engineScreen` is disabled while the display is open.
    LargeDisplay(AppState& state, ValueSet& engine, QWidget* engineScreen, QWidget* parent = nullptr);

    // The 22 list entries: 0 is "-SELECT-" padded with spaces (46 before, 41
    // after), 1..21 the engine values.
    static const QStringList& Entries();
    // Engine value field of an entry, -1 for entry 0.
    static int EntryField(int entry);
    // Unit caption of an entry; empty when the unit setting is neither of its
    // two texts (the label then keeps what it shows).
    static QString EntryUnit(int entry, const QString& tempUnit, const QString& speedUnit);

    QComboBox* list(int quadrant) const { return quads_[quadrant].list; }
    QLabel* valueLabel(int quadrant) const { return quads_[quadrant].value; }
    QLabel* unitLabel(int quadrant) const { return quads_[quadrant].unit; }

    void refresh();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    struct Quadrant {
        QComboBox* list = nullptr;
        QLabel* value = nullptr;
        QLabel* unit = nullptr;
    };
    ValueSet& engine_;
    std::array<Quadrant, 4> quads_{};
};

}  // namespace tw
