#pragma once
// The minimum/maximum window "MIN/MAX VALUE": follows one chosen value of the
// engine or A/T data screen and keeps the smallest and largest seen since it
// was chosen. A child window of fixed size centred in the main window's
// client area.
//
// The caller hides its data screen before opening it; the window disables the
// engine screen while open and shows and enables the data screen again when it
// closes. It follows the value model (coalesced change notifications) and
// closes on Esc, on closeForLinkLost() and at the first refresh that finds
// the link down.
#include "displays/MinMaxTracker.h"
#include "displays/ui/DisplayBase.h"

class QGroupBox;
class QLabel;
class QListWidget;

namespace tw {

class ValueSet;

class MinMaxWindow : public DisplayBase {
    Q_OBJECT
public:
    // `values`: the engine values for MinMaxKind::Engine, the A/T values for
    // MinMaxKind::Trans. `dataScreen`: the screen that opened the window.
    MinMaxWindow(AppState& state, MinMaxKind kind, ValueSet& values, QWidget* dataScreen, QWidget* parent = nullptr);

    QListWidget* list() const { return list_; }
    QLabel* nowLabel() const { return now_; }
    QLabel* minLabel() const { return min_; }
    QLabel* maxLabel() const { return max_; }
    QString unitsCaption() const;
    const MinMaxTracker& tracker() const { return tracker_; }

    // Chooses an entry as a click on the list does (also the one chosen).
    void choose(int entry);
    void refresh();

private:
    void showLabels();

    ValueSet& values_;
    MinMaxTracker tracker_;
    QListWidget* list_ = nullptr;
    QGroupBox* unitsFrame_ = nullptr;
    QLabel* now_ = nullptr;
    QLabel* min_ = nullptr;
    QLabel* max_ = nullptr;
};

}  // namespace tw
