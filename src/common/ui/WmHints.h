#pragma once
// What the window manager lets the user do with a window, where the window
// flags cannot say it: on X11 the Motif hints of a window that cannot be
// moved. On other platforms (offscreen tests included) nothing is done.
#include <Qt>

class QWindow;

namespace tw {

// Tells the window manager that the window cannot be moved or resized; it
// offers closing, minimising and maximising only as `flags` ask. False when
// the platform has no such hint or the window has no native window yet.
bool SetWmFixedInPlace(QWindow* window, Qt::WindowFlags flags);

}  // namespace tw
