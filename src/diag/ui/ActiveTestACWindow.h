#pragma once
// The A/C active-test window ("ACTIVE TEST (A/C)"): the clutch, intake
// door, mode door, blower, set temperature (wheel -32..32) and air mix
// (wheel 127 COOL .. 801 HOT) commands; each button sends at once, then the
// A/C stream request. Closing sends 30 and the A/C stream request (30
// alone when the stream ends with the window) and enables the main window
// again.
#include <array>

#include "diag/ui/ActiveTestWindow.h"

namespace tw {

class ActiveTestACWindow : public ActiveTestFrameWindow {
    Q_OBJECT
public:
    ActiveTestACWindow(std::unique_ptr<CommandWire> wire, QWidget* disableWhileOpen = nullptr);
    ~ActiveTestACWindow() override;

    // Over the stream port with RequestACStream (`ending` as for the engine
    // window); deletes itself when closed.
    static ActiveTestACWindow* Create(AppState& state, SerialLink& port, QWidget* mainWindow,
                                      StreamEndingFn ending = {});

    QPushButton* button(ACButton b) const { return buttons_[std::size_t(b)]; }
    Wheel* setTempWheel() const { return slider1_; }
    Wheel* airMixWheel() const { return slider2_; }
    QLabel* setTempLabel() const { return lblSetTemp_; }
    QLabel* airMixLabel() const { return lblAirMix_; }
    QPushButton* setTempStart() const { return cmdSetTemp_; }
    QPushButton* airMixStart() const { return cmdAirMix_; }
    QPushButton* exitButton() const { return cmdExit_; }

private:
    void build();

    std::array<QPushButton*, kACButtonCount> buttons_{};
    Wheel* slider1_ = nullptr;
    Wheel* slider2_ = nullptr;
    QLabel* lblSetTemp_ = nullptr;
    QLabel* lblAirMix_ = nullptr;
    QPushButton* cmdSetTemp_ = nullptr;
    QPushButton* cmdAirMix_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
};

}  // namespace tw
