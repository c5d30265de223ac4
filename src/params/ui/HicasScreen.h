#pragma once
// frmHicas: the HICAS data screen. Five value fields, the switch indicators
// and steering arrows of register 04, and SIMULATED DRIVE.
#include "params/ui/DataScreen.h"

class QPushButton;

namespace tw {

class HicasScreen : public DataScreen {
    Q_OBJECT
public:
    HicasScreen(ScreenHost& host, ModuleSession* session);

    // SIMULATED DRIVE: stop byte, the active test 0A 01 01 (each byte
    // followed by the byte delay), then the HICAS stream request again.
    void SimulatedDrive();

protected:
    void resetScreen() override;
    void closeRequested() override;

private:
    QPushButton* cmdSimulatedActive_ = nullptr;
};

// Creates the data screen (not loaded) for "HICAS".
DataScreen* CreateHicasScreen(ScreenHost& host, ModuleSession* session);

}  // namespace tw
