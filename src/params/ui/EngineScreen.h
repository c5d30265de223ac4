#pragma once
// frmEngine: the engine data screen. The 23 value fields with their caption,
// register status picture and unit caption; the 14 switch indicators of
// registers 13, 1E and 1F; the lean/rich monitor of register 21; the legend;
// and a column of 14 launch buttons that open the engine displays, tests and
// tools (a button whose window does not exist in this build is disabled).
#include <QPushButton>
#include <QVector>

#include "params/ui/DataScreen.h"

namespace tw {

class EngineScreen : public DataScreen {
    Q_OBJECT
public:
    EngineScreen(ScreenHost& host, ModuleSession* session);

    // The launch buttons in their column order.
    // (Whether the watchdog stops or this screen hides when a window opens
    // is the window kind's trait in the registry.)
    struct Launch {
        const char* button;       // object name ("cmdMultGuage")
        const char* caption;      // "&GAUGES 1"
        WindowKind window;        // window opened
    };
    static const QVector<Launch>& Launches();

    QPushButton* launchButton(const QString& name) const;

protected:
    void resetScreen() override;
    void applyPlaybackMode() override;
    bool startsWatchdogOnLoad() const override { return true; }
    void closeRequested() override;
    void finalClose() override;

private:
    void buildLayout();
    void launch(int index);
    WindowKind windowOf(int index) const;

    QVector<QPushButton*> buttons_;
};

}  // namespace tw
