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

// Runs `dialog` modally under a DeletionHold. The dialog may be deleted
// meanwhile (its owner went): the result is then QDialog::Rejected.
int ExecHoldingDeletions(QDialog* dialog);

// Runs `dialog` (a box or dialog that `asker` opened) as ExecHoldingDeletions
// does, and closes it with `asker`: when `asker`, or a widget it lies in,
// closes or goes while the dialog is open, the dialog closes too and the
// result is `whenClosed` (a cancel). No dialog outlives the window that
// asked, to take a name or an answer that nothing can use any more. Without
// an asker the dialog runs until answered.
int ExecForWindow(QDialog* dialog, QWidget* asker, int whenClosed);

}  // namespace tw
