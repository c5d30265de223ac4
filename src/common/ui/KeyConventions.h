#pragma once
// The keyboard of every window of the program, in one place (an event filter
// on the application):
// - Enter (Return or the keypad's Enter) on a focused push button presses
//   that button, in a dialog or not; a window's default button, or a key
//   the window handles itself, takes Enter only where the focus is not on
//   another button. A held key presses once. A screen may keep Enter for
//   itself wherever the keyboard is in it (KeepEnterForScreen).
// - A button's access key (Alt and the underlined letter) presses it at
//   once, not a moment later: keys that waited while the program was busy
//   act one after the other, each on the window the key before left with
//   the keyboard. A held key presses once. An access key that a button of
//   the screen in front shares with a title of the window's menu bar is the
//   button's: the first press presses it, and no menu opens. One that
//   buttons of two windows inside one window share, one window over the
//   other (the custom data list over the engine screen), is the button's
//   of the window in front, at the first press. Two buttons of one screen
//   that share a key stay as Qt has them.
// - Tab and Shift+Tab leave a grid for the next or the previous control;
//   the arrow keys move inside it.
// - Left and Right move a horizontal scroll bar the way its left and right
//   arrow buttons do.
class QWidget;

namespace tw {

// Installs the filter on the application (once; later calls do nothing).
// Windows polished before the call keep Tab inside their grids.
void InstallKeyConventions();

// Enter (Return or the keypad's Enter) anywhere in `screen` is the screen's
// own, also where the keyboard is on one of its buttons: the screen's key
// handler (its default button) takes it, and a focused button never does.
void KeepEnterForScreen(QWidget* screen);

}  // namespace tw
