#pragma once
// Top-level windows that hold the main window while they are open (the
// log controllers, the speed trial, CONVERTING, the active tests, the
// balance test, the full-screen displays; common/ui/InputHold.h). They are
// windows without a parent; the main window owns them for the window
// manager (their transient parent), so they stay above it. Whenever the
// held main window is activated (a box or dialog
// of the main window has closed, a click on it, its close box) the newest
// of these windows takes the activation and the keyboard back, restored if
// it was minimised: a held main window never keeps the keyboard.
#include <QWidget>

namespace tw {

// Makes the main window the owner of `window`, a top-level window without a
// parent; shown again and again, it keeps its owner. Does nothing without
// either window.
void OwnByMainWindow(QWidget* window, QWidget* mainWindow);

// The window that a held main window hands the activation to: the newest
// shown window it owns; null when none is shown.
QWidget* OwnedWindowInFront(const QWidget* mainWindow);

// Gives the activation to the window in front of a held main window;
// false when there is none.
bool BringOwnedWindowToFront(QWidget* mainWindow);

// Keys go to a window as soon as it shows (Esc closes it at once): the focus
// moves to its first control that takes the keyboard, or to the window
// itself, unless it is inside the window already.
void GiveFocusInside(QWidget* window);

// A window of fixed size and place: the window manager offers neither
// minimise nor maximise (unless its flags ask for them), no resize and no
// move. Applied each time the window shows. A window manager that iconifies
// it all the same (openbox offers minimise on every window) sees it come
// back at once; so does an owned window without a minimise button.
void FixInPlace(QWidget* window);
bool IsFixedInPlace(const QWidget* window);

}  // namespace tw
