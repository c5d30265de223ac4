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
#include <QPointer>
#include <QWidget>

#include "displays/MinMaxTracker.h"

class QGroupBox;
class QLabel;
class QListWidget;

namespace tw {

class AppState;
class ValueSet;
class GaugeRefresh;

class MinMaxWindow : public QWidget {
    Q_OBJECT
public:
    // `values`: the engine values for MinMaxKind::Engine, the A/T values for
    // MinMaxKind::Trans. `dataScreen`: the screen that opened the window.
    MinMaxWindow(AppState& state, MinMaxKind kind, ValueSet& values, QWidget* dataScreen, QWidget* parent = nullptr);
    ~MinMaxWindow() override;

    QListWidget* list() const { return list_; }
    QLabel* nowLabel() const { return now_; }
    QLabel* minLabel() const { return min_; }
    QLabel* maxLabel() const { return max_; }
    QString unitsCaption() const;
    const MinMaxTracker& tracker() const { return tracker_; }

    // Chooses an entry as a click on the list does (also the one chosen).
    void choose(int entry);
    void refresh();

public slots:
    void closeForLinkLost() { close(); }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    void showLabels();

    AppState& state_;
    ValueSet& values_;
    QPointer<QWidget> dataScreen_;
    MinMaxTracker tracker_;
    QListWidget* list_ = nullptr;
    QGroupBox* unitsFrame_ = nullptr;
    QLabel* now_ = nullptr;
    QLabel* min_ = nullptr;
    QLabel* max_ = nullptr;
    GaugeRefresh* refresh_ = nullptr;
    bool closed_ = false;
};

}  // namespace tw
