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
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace tw {

// An owned window with a minimise box of its own (the active tests, the
// playback controller): a normal window rather than a dialog, since the
// window managers of the GNOME and Xfce families offer no minimise on an
// owned dialog; as the main window's transient it still stays above it.
inline constexpr Qt::WindowFlags kOwnedWindowWithMinimise = Qt::Window | Qt::CustomizeWindowHint |
                                                           Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                                                           Qt::WindowMinimizeButtonHint;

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

// Gives the keyboard to the window the user sees in front: an open box or
// modal dialog, else the window in front of a held main window, else the
// main window itself. For a main window back from the icon: some window
// managers (metacity) activate nothing then, and keys would go nowhere
// until a click.
void ActivateWindowInFront(QWidget* mainWindow);

// The one place the program asks for the keyboard: every activation and
// every X focus request it makes goes through here. It asks only while the
// keyboard is the program's or on no window (WmKeyboardHolder): never while
// another program's window has it, whoever calls and whenever, so a window
// that closes late, a screen shown again or a watch never takes the
// keyboard from a program the user moved on to (nor raises a window over
// it). A key or click of the user's on the program leaves the keyboard the
// program's, so what answers it is asked for.
//   Activate: makes the window `window` lies in (a child screen's main
//     window; the screen's own place among its siblings is its caller's)
//     the active one, raised when it belongs to another window (a box, a
//     dialog, an owned window; the main window is left where it lies), asked through Qt and again stamped with the X
//     server's time now (WmAskActive): Qt's request carries the time of the
//     last event the program read, older than a focus the window manager
//     moved meanwhile by itself (twm as a window closes or maps), and the
//     server refuses a focus older than the one it has.
//   FocusIfShown: the X input focus alone, only while the window is on view
//     (WmFocusIfShown, for a window the window manager may be iconifying),
//     raised once the server has given it the focus.
// Answers Set when asked and taken (Activate: asked), NotShown when the
// server refused a window off view, Refused when the gate refused (the
// keyboard is another program's, or who has it cannot be told), Unknown
// otherwise. Offscreen, Qt alone is asked.
// Whether ActivateNow would ask now for what the program does by itself:
// the gate's one decision. The keyboard is the program's or on no window;
// never while another program has it, nor while the X server cannot tell
// (its answer did not come in time).
bool MayTakeKeyboard();

// Answers to the user. A key or click of the user's on a window of the
// program (a shortcut it sets off, the window manager's close box or
// minimise on one), while the program handles it, is an answer to the user:
// what the program asks for meanwhile is granted even while another program
// has the keyboard, since the window manager passes the keyboard on as the
// program hides the window it was typed in (SKIN MODE hides the main
// window). So is each window shown meanwhile, and a window the user
// minimised (it comes back at once), until it first comes on view: it then
// asks once more, and has the keyboard, or the window in front of it has.
// A click on a window of the program that no window manager manages (the
// skin) gives it the keyboard. The input is being handled until the event
// loop next runs what was queued (ahead of what the port or a timer queued
// before it), a timer fires or the port reads. What the program does by
// itself (a timer, the port, a box of its own, a window it closes, hides or
// shows, whatever Qt marks the event: Qt hands the program's own close on
// as a spontaneous event, so only the window manager's WM_DELETE_WINDOW
// makes a close the user's) is no answer: the gate decides as ever.
//   WatchUserInput: watches the program's input from now on; once is enough.
//   AnswersUser: whether a request for `window` now answers the user.
//   AnswerToUser: while it lives, what is asked answers the user (a step the
//     handling of the user's input left for later).
//   NoAnswerToUser: while it lives, nothing does (a loop of a box's own).
void WatchUserInput();
bool AnswersUser(const QWidget* window);
class AnswerToUser {
public:
    AnswerToUser();
    ~AnswerToUser();
    AnswerToUser(const AnswerToUser&) = delete;
    AnswerToUser& operator=(const AnswerToUser&) = delete;
};
class NoAnswerToUser {
public:
    NoAnswerToUser();
    ~NoAnswerToUser();
    NoAnswerToUser(const NoAnswerToUser&) = delete;
    NoAnswerToUser& operator=(const NoAnswerToUser&) = delete;

private:
    quint64 savedFloor_ = 0;
    int savedScopes_ = 0;
};

enum class KeyboardAsk { Activate, FocusIfShown };
enum class KeyboardAnswer { Set, NotShown, Refused, Unknown };
KeyboardAnswer ActivateNow(QWidget* window, KeyboardAsk how = KeyboardAsk::Activate);

// `window`, just shown in answer to the user (a window the registry opens,
// a box), asks for the keyboard once more as it first comes on view, through
// ActivateNow, stamped with the server's time: Qt asks as the window maps,
// with the time of the last event the program read, and the server refuses
// that request when the window manager moved the focus later by itself
// (twm, as the pointer rests on the main window). Only when the program had
// the keyboard as the window was shown, and only while the window that had
// it then, a held window or none has it still: never once the user has moved
// on to another window, of the program or not.
void ActivateOnView(QWidget* window);

// Keys go to a window or screen as soon as it shows (Esc closes it at once):
// the focus moves to the control the window has chosen for it (its focus
// widget, set while it was hidden or the last to have it) while that control
// takes the keyboard, else to its first control in tab order that takes it
// (shown there, ShowKeyboardOn), or to the window itself when it has none,
// unless it is inside already.
void GiveFocusInside(QWidget* window);

// A window of fixed size and place: the window manager offers neither
// minimise nor maximise (unless its flags ask for them), no resize and no
// move; its size is fixed as it first shows. Applied each time the window shows. A window manager that iconifies
// it all the same (openbox offers minimise on every window) sees it come
// back at once; so does an owned window without a minimise button.
void FixInPlace(QWidget* window);
bool IsFixedInPlace(const QWidget* window);

}  // namespace tw
