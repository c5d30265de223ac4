#pragma once
// frmEngineExtended: the raw bytes of the engine ECU's second register set,
// in DECIMAL or HEX. The frame dispatcher writes the fields itself; this
// screen chooses the base (RawDisplayBase).
#include <QPointer>

#include "params/ui/DataScreen.h"

class QRadioButton;
class QWindow;

namespace tw {

class EngineExtendedScreen : public DataScreen {
    Q_OBJECT
public:
    EngineExtendedScreen(ScreenHost& host, ModuleSession* session);

protected:
    void resetScreen() override;
    void showEvent(QShowEvent* event) override;

private:
    // The screen became the active window: DECIMAL is chosen again and takes
    // the keyboard focus.
    void activated();
    void focusWindowChanged(QWindow* now);

    QRadioButton* optDecimal_ = nullptr;
    QRadioButton* optHex_ = nullptr;
    QPointer<QWindow> lastFocusWindow_;
};

// Creates the data screen (not loaded) for "ENGINE2".
DataScreen* CreateEngineExtendedScreen(ScreenHost& host, ModuleSession* session);

}  // namespace tw
