#pragma once
// The caption strip that child screens of the main window show in place of a
// title bar, with the window's close box at its right end.
#include <QLabel>

namespace tw {

// A caption strip in the style of a window's title bar (object name
// "captionBar"). With `closes` set it carries a close box ("captionClose")
// that closes that window exactly as Esc does (close() and its closeEvent).
QLabel* MakeCaptionBar(const QString& caption, QWidget* parent, QWidget* closes = nullptr);

// A child screen that takes the whole of its parent (the main window's
// client area) on a face of its own, not the workspace grey, and keeps doing
// so as the parent is resized.
void FillParentArea(QWidget* screen);

}  // namespace tw
