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
    TransScreen(ScreenHost& host, ModuleSession* session);

protected:
    void resetScreen() override;
    void applyPlaybackMode() override;
    void closeRequested() override;

private:
    QPushButton* cmdRecorder_ = nullptr;
    QPushButton* cmdMinMax_ = nullptr;
};

// Creates the data screen (not loaded) for "TRANS".
DataScreen* CreateTransScreen(ScreenHost& host, ModuleSession* session);

}  // namespace tw
