#pragma once
// The keyboard of every window of the program, in one place (an event filter
// on the application):
// - Enter (Return or the keypad's Enter) on a focused push button presses
//   that button, in a dialog or not; a window's default button, or a key
//   the window handles itself, takes Enter only where the focus is not on
//   another button. A held key presses once.
// - A button's access key (Alt and the underlined letter) presses it at
//   once, not a moment later: keys that waited while the program was busy
//   act one after the other, each on the window the key before left with
//   the keyboard. A held key presses once.
// - Tab and Shift+Tab leave a grid for the next or the previous control;
//   the arrow keys move inside it.
namespace tw {

// Installs the filter on the application (once; later calls do nothing).
// Windows polished before the call keep Tab inside their grids.
void InstallKeyConventions();

}  // namespace tw
