#pragma once
// A window or screen held while another window works over it: the main
// window under the log controllers, the speed trial, CONVERTING, the active
// tests, the balance test and the full-screen displays; a data screen under
// the display that covers it or the custom data list.
//
// A held widget takes no input: no click, key, wheel, touch, tablet, drag,
// context menu, menu, access key or shortcut reaches it or any control
// inside it, and a control inside it that the keyboard lands on (a click, a
// Tab from a window beside it) hands the keyboard straight back. It is drawn
// as it was: values, lamps in colour, captions, status bar and menu bar keep
// their look, because nothing in it is disabled. Controls disabled one by
// one still look disabled. Windows of their own that belong to it (its
// message boxes) are not held with it.
//
// The program reads whether a window takes input with TakesInput (or
// IsInputHeld), never with QWidget::isEnabled alone.
#include <QWidget>

namespace tw {

// Holds `widget` from input or lets it go. Holding moves the keyboard out of
// it, as disabling it would.
void HoldInput(QWidget* widget, bool held);

// True while `widget`, or a widget it lies in within its own window, is held.
bool IsInputHeld(const QWidget* widget);

// Enabled and not held.
bool TakesInput(const QWidget* widget);

}  // namespace tw
