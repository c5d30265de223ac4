#pragma once
// The road into skin mode: loads the skin picture, sizes a fresh scanner
// window to it, takes the transparent colour from the picture's top-left
// pixel (0, 0) (the unscaled picture's), shapes the window and shows it.
// Any failure is reported and the main window comes back.
#include <QImage>
#include <QPointer>
#include <QString>

#include "displays/ui/ScannerWindow.h"

namespace tw {

class Prompter;

class SkinLoader {
public:
    SkinLoader(AppState& state, Prompter& prompter, ScannerHooks hooks);

    // "\Skins\Scanner1.bmp" in the data folder.
    static QString SkinPath(const AppState& state);

    // Loads, shapes and shows the scanner window. Returns it (it deletes
    // itself when it closes), or null after a failure (message shown, main
    // window shown again).
    ScannerWindow* LoadPic_Click();
    // A failure on the road: `error` in a box with the critical icon, the
    // main window shown again; null.
    ScannerWindow* fail(const QString& error);

    // What the last load produced (for checks): the preview and the
    // transparent colour.
    const QImage& preview() const { return preview_; }
    QRgb transparentColour() const { return key_; }

private:
    bool LoadSkinPicture(const QString& path, QString& error);
    void BuildTransparentRegion();

    AppState& state_;
    Prompter& prompter_;
    ScannerHooks hooks_;
    QImage picture_;   // PicTmp
    QImage preview_;   // PicShow
    QRgb key_ = 0;
    QPointer<ScannerWindow> scanner_;
};

// The SKIN MODE button's whole road: the drawn skin is written when the file
// is missing (a write that fails is the failure said), then the loader
// runs. The caller has stopped the no-data watchdog and hidden the main
// window.
ScannerWindow* EnterSkinMode(AppState& state, Prompter& prompter, ScannerHooks hooks);

}  // namespace tw
