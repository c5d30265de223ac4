#pragma once
// Dial faces of the two gauge screens, drawn by this program.
#include <QImage>
#include <QString>

namespace tw {

// The plain dial face, 252 x 252 pixels: a dark round face with a bezel,
// 41 white tick marks (one per dial unit) along the needle's arc between
// about 66 and 79 pixels from the pivot at (128, 128), and a small readout
// window below the pivot.
QImage DrawPlainGaugeFace();

// The skin picture of the skinned gauge screen, 256 x 255 pixels: a dial
// face with the pivot at (128, 128) and its scale arc from 150 degrees (lower
// left) clockwise over the top to 30 degrees (lower right).
QImage DrawSkinGaugeFace();

// Path of "\Skins\Gauge2.bmp" below `dataFolder`.
QString SkinGaugeFacePath(const QString& dataFolder);
// Writes the skin picture as a BMP file when it is missing
// (SaveFileIfMissing). False when the file is missing and cannot be
// written: the dials then stay plain, as with any picture that cannot be
// read, and nothing is said.
bool EnsureSkinGaugeFace(const QString& path);

}  // namespace tw
