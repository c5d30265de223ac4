#pragma once
// A window or screen held while another window works over it: the main
// window under the log controllers, the speed trial, CONVERTING, the active
// tests, the balance test and the full-screen displays; a data screen under
// the display that covers it or the custom data list.
//
// A held widget takes no input: no click, key, wheel, touch, tablet, drag,
// context menu, menu, access key or shortcut reaches it or any control
// inside it, and a control inside it that the keyboard lands on (a click, a
// Tab from a window beside it) hands the keyboard straight back to the
// control that had it. Its menus' shortcuts match nothing, even while the
// window manager makes the held window the active one for a moment. Its
// controls' access keys are out of play: a window beside it that has the
// same access key (the custom data list's CANCEL over the engine screen's
// MONITOR CENTER) has it alone. It is drawn as it was: values, lamps in
// colour, captions, status bar and menu bar keep their look, because
// nothing in it is disabled. Controls disabled one by one still look
// disabled. Windows of their own that belong to it (its message boxes) are
// not held with it.
//
// A widget may be held by several windows at once (two windows over the
// main window, a custom data list and the recorder over the engine screen):
// it stays held until the last of them lets go, or is gone.
//
// When the last hold ends and its holder has closed, the keyboard goes back
// to the control it was on when the first hold began (not where a click on
// a held control put it meanwhile), and its window becomes the active one
// when no window of the program is. A holder that lets go and stays open
// (the custom data list after a refused OK) gives it back so when it
// closes, unless the user has taken the keyboard elsewhere meanwhile. A key typed while a widget was held
// that the program reads only after the hold ended (it was busy as the
// hold ended) is dropped: the key's time tells when it was typed. Once a
// key or click typed after the end has been read, the end is forgotten.
//
// The program reads whether a window takes input with TakesInput (or
// IsInputHeld), never with QWidget::isEnabled alone.
#include <QWidget>

namespace tw {

// What a hold takes with the widget: the windows that lie beside it and
// belong to it (HeldWithScreen), or the widget alone, for a holder that
// stands in for a screen it hid and leaves those windows in view (MIN/MAX
// in place of the engine screen, the custom data list open beside it: the
// list is a window of its own and goes on working).
enum class HoldReach { WithCompanions, WidgetAlone };

// `holder` (the window that works over `widget`) holds `widget` from input
// or lets it go. A holder holds a widget once: holding it again, or letting
// go of it when it does not hold it, changes nothing. Holding moves the
// keyboard out of it, as disabling it would.
void HoldInput(QWidget* widget, bool held, QObject* holder, HoldReach reach = HoldReach::WithCompanions);

// `window` lies beside `screen` and belongs to it (the custom data list of
// the engine screen): any other window that holds `screen` (a display that
// covers it) holds `window` as well, for as long as it holds the screen,
// unless it holds the screen alone (HoldReach::WidgetAlone).
void HeldWithScreen(QWidget* window, QWidget* screen);

// The one way back for the keyboard once a window has closed. `window` was
// opened by `control` (the button pressed, which had the keyboard; read
// before anything hid its screen): once `window` has closed, the keyboard
// goes back to `control`, as at the end of a hold, whether or not `window`
// holds the screen `control` lies in, and whether that screen hid (the
// module menu, MIN/MAX, SPEED TRIAL, BALANCE TEST) or the main window hid
// (skin mode) meanwhile: hiding moved the keyboard on, to a window beside
// it or to none, not the place it comes back to. Without a control to go
// back to (none, or it is gone or hidden by then) the keyboard goes to the
// window in front of `mainWindow` (ActivateWindowInFront): twm gives it to
// no window when a window closes over a pointer that rests on another.
// Either only while the program had the keyboard as `window` closed.
void KeyboardBackOnClose(QWidget* control, QWidget* window, QWidget* mainWindow = nullptr);

// The keyboard on `control`, and the user sees it there: Qt's styles draw
// the focus frame only in a window that has seen the keyboard move by a key
// (Tab, an access key); a click, a focus set by the program, or the window
// hidden meanwhile leaves the control with the keyboard and no frame. Every
// way the program puts the keyboard on a control goes through here.
void ShowKeyboardOn(QWidget* control, Qt::FocusReason reason = Qt::OtherFocusReason);

// The control inside `screen` (or `screen` itself) that has its window's
// keyboard, or null: the button pressed, read before `screen` hides.
QWidget* KeyboardIn(const QWidget* screen);

// True while `widget`, or a widget it lies in within its own window, is held.
bool IsInputHeld(const QWidget* widget);

// Enabled and not held.
bool TakesInput(const QWidget* widget);

}  // namespace tw
