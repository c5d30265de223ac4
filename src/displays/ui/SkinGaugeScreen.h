#pragma once
// The skinned gauge screen: the twelve dials of the analogue gauge screen on
// faces taken from the skin picture "\Skins\Gauge2.bmp" of the data folder,
// with the skinned scales (0 to 60 dial units). No tint.
#include "displays/ui/GaugeScreen.h"

namespace tw {

class SkinGaugeScreen : public GaugeScreen {
    Q_OBJECT
public:
    // `writeMissingSkin`: draw and save the skin picture first when the file
    // is missing. Without a readable picture the dials show the plain
    // background and work as usual.
    SkinGaugeScreen(AppState& state, ValueSet& engine, QWidget* mainWindow, bool writeMissingSkin = true,
                    QWidget* parent = nullptr);

    bool skinLoaded() const { return skinLoaded_; }

private:
    static QImage LoadSkin(AppState& state, bool writeMissing);
    bool skinLoaded_ = false;
};

}  // namespace tw
