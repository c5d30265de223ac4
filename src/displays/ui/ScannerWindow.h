#pragma once
// Skin mode's scanner window: a borderless window shaped like a hand-held
// scan tool with a small green display and three keys (back, OK, forward).
// The menus, the live data page and the input/output page follow the
// ScannerMenu state machine; the values come from the engine value model.
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <functional>

#include "common/AppState.h"
#include "displays/ScannerMenu.h"
#include "displays/ui/DisplayBase.h"

class QFrame;
class QLabel;
class QPushButton;

namespace tw {

// What leaving skin mode needs from the program.
struct ScannerHooks {
    // Sets the data screen's unit captions for the units now chosen.
    std::function<void()> setUnitCaptions;
    // Shows the main window again (every way out of skin mode).
    std::function<void()> showMainWindow;
};

class ScannerWindow : public DisplayBase {
    Q_OBJECT
public:
    ScannerWindow(AppState& state, ScannerHooks hooks, QWidget* parent = nullptr);
    ~ScannerWindow() override;

    // The skin: the window takes its size and draws it as its background.
    void setSkin(const QImage& picture);

    const ScannerMenu& menu() const { return menu_; }
    QLabel* statusLine() const { return lblStatus_; }
    QLabel* escHint() const { return lblESCExit_; }
    QFrame* frame(ScannerMenu::Frame f) const;
    // Item `index` of the cycle shown in frame `f`.
    QLabel* item(ScannerMenu::Frame f, int index) const;
    QLabel* tempValue() const { return lblTempValue_; }
    QLabel* speedValue() const { return lblSpeedValue_; }
    QLabel* nameLabel(int line) const { return names_[std::size_t(line)]; }
    QLabel* valueLabel(int line) const { return values_[std::size_t(line)]; }
    QLabel* unitLabel(int line) const { return units_[std::size_t(line)]; }
    QPushButton* backKey() const { return cmdBack_; }
    QPushButton* okKey() const { return cmdOk_; }
    QPushButton* forwardKey() const { return cmdForward_; }
    QTimer& splashTimer() { return timerSplash_; }

    // A label shows the highlight (black background, green text).
    static bool IsHighlighted(const QLabel* l);

public slots:
    void splashEnd();
    void pressBack();
    void pressOk();
    void pressForward();
    // Leaves skin mode: closes, sets the unit captions, shows the main window.
    void exitSkinMode();
    // The link went down (or the no-data watchdog closes the displays).
    void linkLost();
    // One data refresh (also runs on every change of the engine values).
    void refreshData();

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void closing() override;
    void escapePressed() override { exitSkinMode(); }
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void build();
    void showState();
    void showDataParameterPage();
    void showInputOutputPage();
    void scheduleRefresh();

    ScannerHooks hooks_;
    ScannerMenu menu_;
    QImage skin_;
    QFrame* frSplash_ = nullptr;
    QFrame* frSelect_ = nullptr;
    QFrame* frSubMenu_ = nullptr;
    QFrame* frOption_ = nullptr;
    QFrame* frDATA_ = nullptr;
    std::array<QLabel*, ScannerMenu::SelectCount> selectItems_{};
    std::array<QLabel*, ScannerMenu::MenuCount> menuItems_{};
    std::array<QLabel*, ScannerMenu::OptionCount> optionItems_{};
    QLabel* lblTempValue_ = nullptr;
    QLabel* lblSpeedValue_ = nullptr;
    QLabel* lblStatus_ = nullptr;
    QLabel* lblESCExit_ = nullptr;
    std::array<QLabel*, kScannerLines> names_{};
    std::array<QLabel*, kScannerLines> values_{};
    std::array<QLabel*, kScannerLines> units_{};
    QPushButton* cmdBack_ = nullptr;
    QPushButton* cmdOk_ = nullptr;
    QPushButton* cmdForward_ = nullptr;
    QTimer timerSplash_;
    QTimer TimerDataPar;  // coalesces engine value changes into one refresh
    bool activated_ = false;
    bool exiting_ = false;
    bool dragging_ = false;
    QPointF pressPoint_;
};

}  // namespace tw
