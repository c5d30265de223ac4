#include "displays/ui/SkinGaugeScreen.h"

#include "common/AppState.h"
#include "common/UserFiles.h"
#include "displays/ui/GaugeFaces.h"

namespace tw {

QImage SkinGaugeScreen::LoadSkin(AppState& state, bool writeMissing) {
    const QString path = SkinGaugeFacePath(state.dataFolder());
    if (writeMissing) EnsureSkinGaugeFace(path);
    // The picture is read from the opened file: a pipe or a folder of that
    // name is refused, never waited on, and leaves the dials plain.
    QFile file;
    if (!OpenUserFileForReading(file, path, nullptr)) return {};
    QImage img;
    if (!img.load(&file, nullptr)) return {};
    // Only a picture of sensible size is taken (drawn at its own size from
    // the top-left corner of each dial).
    if (img.width() > 4096 || img.height() > 4096) return {};
    return img;
}

SkinGaugeScreen::SkinGaugeScreen(AppState& state, ValueSet& engine, QWidget* mainWindow, bool writeMissingSkin,
                                 QWidget* parent)
    : GaugeScreen(state, engine, mainWindow, GaugeStyle::Skinned, LoadSkin(state, writeMissingSkin), parent) {
    skinLoaded_ = dial(0)->hasFace();
}

}  // namespace tw
