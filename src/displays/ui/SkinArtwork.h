#pragma once
// The skin-mode picture: a hand-held scan tool with its display face and
// three keys, drawn on a plain magenta background (the background colour
// also fills the top-left corner, so it is taken as the transparent
// colour), and the window shape cut from a picture.
#include <QImage>
#include <QRegion>
#include <QString>

namespace tw {

inline constexpr QRgb kSkinKeyColour = 0xFFFF00FF;

// The scan tool drawn at its natural size (800 x 600 pixels).
QImage DrawScannerSkin();

// The bytes of `picture` as a Windows bitmap file (empty when it cannot be
// encoded).
QByteArray BitmapFileBytes(const QImage& picture);

// Writes the drawn skin as a Windows bitmap at `path` when no file is there
// (SaveFileIfMissing). False when it is missing and cannot be written, with
// why in `error` ("The picture file Scanner1.bmp could not be written: ...").
bool EnsureScannerSkin(const QString& path, QString* error = nullptr);

// The window shape of `picture`: its whole rectangle less every pixel of the
// colour `key` (alpha ignored), holes included.
QRegion SkinWindowRegion(const QImage& picture, QRgb key);

// The picture with every pixel of `key` made fully transparent (drawn where
// the platform cannot shape windows).
QImage SkinWithTransparency(const QImage& picture, QRgb key);

}  // namespace tw
