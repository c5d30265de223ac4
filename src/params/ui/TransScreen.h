#pragma once
// frmTrans: the A/T data screen. Value rows of the A/T registers, the
// switch indicators of registers 08 and 09, the position lamps of registers
// 0D and 0A, the gear, RECORDER and MIN/MAX.
#include "params/ui/DataScreen.h"

class QPushButton;

namespace tw {

class ArrowLamp;

class TransScreen : public DataScreen {
    Q_OBJECT
public:
    TransScreen(MainWindow& main, ModuleMenu* menu);

protected:
    void resetScreen() override;
    void applyPlaybackMode() override;
    void closeRequested() override;

private:
    QPushButton* cmdRecorder_ = nullptr;
    QPushButton* cmdMinMax_ = nullptr;
};

// The factory the module menu uses for "TRANS".
DataScreen* CreateTransScreen(MainWindow& main, ModuleMenu* menu);

}  // namespace tw
