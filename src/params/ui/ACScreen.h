#pragma once
// frmAC: the A/C data screen. Nineteen value fields, the mode and switch
// indicators of registers 43 and 47, and ACTIVE TEST.
#include "params/ui/DataScreen.h"

class QPushButton;

namespace tw {

class ACScreen : public DataScreen {
    Q_OBJECT
public:
    ACScreen(ScreenHost& host, ModuleSession* session);

protected:
    void resetScreen() override;
    void closeRequested() override;

private:
    QPushButton* cmdActive_ = nullptr;
};

// Creates the data screen (not loaded) for "AC".
DataScreen* CreateACScreen(ScreenHost& host, ModuleSession* session);

}  // namespace tw
