#pragma once
// Fills a file dialog as a user does: the name typed into its name box, then
// its Save or Open button pressed.
//
// QFileDialog::selectFile is no way to do it: it leaves the name box as it
// is while that box has the keyboard, and whether it has it yet depends on
// timing. A dialog may also not take a press (its button stays disabled
// until it has read the name): call again, from a timer, until it has.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>

namespace twtest {

// The file dialog on top (the innermost modal window), while it shows.
inline QFileDialog* FileDialogOnTop() {
    auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    return d && d->isVisible() ? d : nullptr;
}

// Types `name` (a name in the dialog's folder, or a whole path) over what the
// name box holds and presses the dialog's accept button, from the event loop
// (so that a question the dialog then asks runs in a loop of its own, and
// the caller's timer goes on meanwhile). Returns whether the press is on its
// way; the dialog may still stay open (its button was not yet enabled, a
// folder named is opened, a question comes): the caller calls again until
// what it waits for comes.
inline bool TypeFileName(QFileDialog* d, const QString& name) {
    if (!d || !d->isVisible()) return false;
    // one press at a time: a press on its way (or whose question is up) is not repeated
    static const char* const kPressing = "twtestPressing";
    if (d->property(kPressing).toBool()) return true;
    auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = d->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!edit || !buttons) return false;
    // Nothing chosen in the folder's list: the dialog takes a chosen entry
    // over the name box (and keeps entries that a name typed so far named
    // while the box has no keyboard).
    if (auto* list = d->findChild<QAbstractItemView*>(QStringLiteral("listView"))) list->clearSelection();
    // The name put in at once, as pasted: typed key by key, each prefix
    // that names an entry ("/", "/tmp") would choose it on the way.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
    edit->insert(name);
    // The name box offers completions in a popup of its own; a user passes it by.
    if (QCompleter* c = edit->completer(); c && c->popup() && c->popup()->isVisible()) c->popup()->hide();
    QAbstractButton* accept = buttons->button(d->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                           : QDialogButtonBox::Open);
    if (!accept || !accept->isEnabled() || edit->text() != name) return false;
    d->setProperty(kPressing, true);
    QMetaObject::invokeMethod(
        d,
        [dialog = QPointer<QFileDialog>(d), button = QPointer<QAbstractButton>(accept)] {
            if (button) button->click();
            if (dialog) dialog->setProperty(kPressing, false);
        },
        Qt::QueuedConnection);
    return true;
}

}  // namespace twtest
