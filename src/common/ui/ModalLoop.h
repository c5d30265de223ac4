#pragma once
// Modal loops and the windows that close under them. A dialog's exec() runs
// an event loop of its own inside the code that opened it; meanwhile the
// no-data watchdog or a lost port may close the window that code belongs to.
// While such a loop runs, every widget whose deletion is asked for
// (deleteLater, a close with WA_DeleteOnClose) stays alive, closed; it is
// deleted once the outermost loop has returned and the code that opened the
// loop has unwound. So no window is deleted while a loop of its own runs, and
// a caller finds its window still there (closed) when its dialog returns.
#include <QDialog>

namespace tw {

// Holds back the deletion of widgets while it lives (nestable).
class DeletionHold {
public:
    DeletionHold();
    ~DeletionHold();
    DeletionHold(const DeletionHold&) = delete;
    DeletionHold& operator=(const DeletionHold&) = delete;
};

// Runs `dialog` (a box or dialog that `asker` opened) modally under a
// DeletionHold, and closes it with `asker`: when `asker`, or a widget it lies
// in, closes or goes while the dialog is open, the dialog closes too, with
// every box it opened (a file dialog's replace question), and the result is
// `whenClosed` (a cancel), whatever the dialog's own code does after. No
// dialog or box outlives the window that asked, to take a name or an answer
// that nothing can use any more. Without an asker the dialog runs until
// answered. The dialog may be deleted meanwhile (its owner went): the result
// is then QDialog::Rejected.
//
// Once it has closed, the keyboard goes back to the window, and the control
// in it, that had it as the dialog opened (or, when that window has gone, to
// the window in front of the main window), so that the next key is not lost
// under a window manager that gives it to no window; only when the program
// had the keyboard as the dialog closed.
//
// A box that comes while another program has the keyboard, with no key or
// click of the user's behind it (MayTakeKeyboard refuses: the watchdog's
// box, a lost link's, one a timer opened), comes on view without taking it
// and without bringing a window of the program up over that program; it
// asks for the user's attention, holds the program's other windows from
// input as a modal box does, and takes the keyboard once the user comes
// back to the program.
int ExecForWindow(QDialog* dialog, QWidget* asker, int whenClosed);

// The box or dialog in front, which the keyboard belongs with: Qt's active
// modal widget, or a box shown so without Qt's modality (above) that came
// after it. Null when there is none.
QWidget* BoxInFront();

}  // namespace tw
