#include "common/ui/Prompter.h"

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

#include "common/UserFiles.h"
#include "common/ui/ModalLoop.h"

namespace tw {

namespace {

// Room beside a title in a title bar: the window's icon, its close button
// (and any other) and the margins.
constexpr int kTitleBarAllowance = 128;

// A box of the owner stays answerable while a window that covers the main
// window has disabled it.
template <class Dialog>
Dialog* Answerable(Dialog* dialog) {
    dialog->setEnabled(true);
    return dialog;
}

// The save dialog asks whether to replace an existing name only when the
// name may be saved over: a pipe or a device of that name (or a link to
// one) is handed back without the question, and the save refuses it with
// its own box. A folder opens as it always does.
class FileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override {
        if (acceptMode() == AcceptSave) {
            const QString path = selectedFiles().value(0);
            if (!path.isEmpty() && QFileInfo::exists(path) && !QFileInfo(path).isDir() &&
                !CheckUserFile(path, FileRule::FileOrNew, nullptr)) {
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

// A box is at least as wide as its title needs in the window manager's
// title bar (a bold caption beside the icon and the buttons), so that the
// title is never shortened.
void FitTitle(QMessageBox* box) {
    auto* grid = qobject_cast<QGridLayout*>(box->layout());
    if (!grid || box->windowTitle().isEmpty()) return;
    QFont caption = QApplication::font();
    caption.setBold(true);
    const int width = QFontMetrics(caption).horizontalAdvance(box->windowTitle()) + kTitleBarAllowance;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

}  // namespace

QMessageBox::StandardButton WidgetPrompter::message(QWidget* parent, const Message& m, QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (m.icon) {
        case Icon::Information: icon = QMessageBox::Information; break;
        case Icon::Exclamation: icon = QMessageBox::Warning; break;
        case Icon::Critical: icon = QMessageBox::Critical; break;
        case Icon::Question: icon = QMessageBox::Question; break;
        case Icon::None: break;
    }
    QPointer<QMessageBox> box = Answerable(new QMessageBox(icon, m.title, m.text, buttons, owner_));
    if (defaultButton != QMessageBox::NoButton) box->setDefaultButton(defaultButton);
    FitTitle(box);
    // A box that went with its owner, or closed with the window that
    // asked, answers NoButton.
    const int answer = ExecForWindow(box, parent, QMessageBox::NoButton);
    delete box.data();
    return QMessageBox::StandardButton(answer);
}

QString WidgetPrompter::fileName(QWidget* parent, bool save, const QString& title, const QString& folder,
                                 const QString& filter, QString* selectedFilter) {
    QPointer<QFileDialog> dialog = Answerable(new FileDialog(owner_, title, folder, filter));
    // Qt's own dialog on every desktop: a platform theme's native dialog
    // asks its own questions (a replace question for a named pipe) and
    // knows nothing of the save rules above
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (selectedFilter && !selectedFilter->isEmpty()) dialog->selectNameFilter(*selectedFilter);
    QString path;
    if (ExecForWindow(dialog, parent, QDialog::Rejected) == QDialog::Accepted && dialog) {
        path = dialog->selectedFiles().value(0);
        if (selectedFilter) *selectedFilter = dialog->selectedNameFilter();
    }
    delete dialog.data();
    return path;
}

QString WidgetPrompter::openFileName(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter) {
    return fileName(parent, false, title, folder, filter, nullptr);
}

QString WidgetPrompter::saveFileName(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter) {
    return fileName(parent, true, title, folder, filter, nullptr);
}

std::optional<qint64> WidgetPrompter::colour(QWidget* parent, qint64 initial) {
    const QColor start = initial >= 0 ? QColor(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF))
                                      : QColor(Qt::white);
    QPointer<QColorDialog> dialog = Answerable(new QColorDialog(start, owner_));
    dialog->setOption(QColorDialog::DontUseNativeDialog);
    QColor c;
    if (ExecForWindow(dialog, parent, QDialog::Rejected) == QDialog::Accepted && dialog) c = dialog->selectedColor();
    delete dialog.data();
    if (!c.isValid()) return std::nullopt;
    return qint64(c.blue()) * 65536 + c.green() * 256 + c.red();
}

QString WidgetPrompter::saveFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                              const QString& filter, QString* selectedFilter) {
    return fileName(parent, true, title, folder, filter, selectedFilter);
}

QString WidgetPrompter::openFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                              const QString& filter, const QString& initialFilter) {
    QString selected = initialFilter;
    return fileName(parent, false, title, folder, filter, &selected);
}

}  // namespace tw
