#pragma once
// Every message box and file/colour dialog goes through one prompter, so
// tests can answer them without blocking in exec().
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tw {

class Prompter {
public:
    enum class Icon { None, Information, Exclamation, Critical, Question };

    struct Message {
        QString text;
        QString title;
        Icon icon = Icon::None;
    };

    virtual ~Prompter() = default;

    // The window that boxes and dialogs belong to: the main window, which
    // sets itself and outlives every screen that asks.
    virtual void setOwner(QWidget* owner) { (void)owner; }

    // Shows a message box; returns the button pressed.
    virtual QMessageBox::StandardButton message(QWidget* parent, const Message& m,
                                                QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                                QMessageBox::StandardButton defaultButton = QMessageBox::NoButton) = 0;
    // File dialogs; an empty result means cancelled.
    virtual QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) = 0;
    virtual QString saveFileName(QWidget* parent, const QString& title, const QString& folder,
                                 const QString& filter) = 0;
    // The colour dialog, shown fully open; `initial` and the result are
    // colour numbers (red + 256 * green + 65536 * blue). Nothing = cancelled.
    virtual std::optional<qint64> colour(QWidget* parent, qint64 initial) = 0;
    // A save dialog that also reports the filter chosen in it (left empty
    // when the prompter cannot tell).
    virtual QString saveFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                           const QString& filter, QString* selectedFilter) {
        if (selectedFilter) selectedFilter->clear();
        return saveFileName(parent, title, folder, filter);
    }
    // An open dialog that starts on `initialFilter`, one entry of `filter`.
    virtual QString openFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                           const QString& filter, const QString& initialFilter) {
        Q_UNUSED(initialFilter);
        return openFileName(parent, title, folder, filter);
    }
};

// Real dialogs. Each box and dialog is made on the heap and belongs to the
// owner (the main window, which outlives every screen), never to the window
// that asks: the watchdog or a lost port may close that window while its box
// waits. While a box runs no window is deleted (ModalLoop.h), so the caller
// finds its window alive, if closed, when the box returns. `parent` of the
// calls below names the asking window: the box or dialog closes with it
// (ExecForWindow), as cancelled (a box answers NoButton, a file dialog no
// name). File and colour dialogs are Qt's own on every desktop, never a
// platform theme's native one. A message box is wide enough for its whole
// title in the window manager's title bar.
class WidgetPrompter : public Prompter {
public:
    explicit WidgetPrompter(QWidget* owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget* owner) override { owner_ = owner; }

    QMessageBox::StandardButton message(QWidget* parent, const Message& m, QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override;
    QString openFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override;
    QString saveFileName(QWidget* parent, const QString& title, const QString& folder,
                         const QString& filter) override;
    std::optional<qint64> colour(QWidget* parent, qint64 initial) override;
    QString saveFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                   const QString& filter, QString* selectedFilter) override;
    QString openFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                   const QString& filter, const QString& initialFilter) override;

private:
    QString fileName(QWidget* parent, bool save, const QString& title, const QString& folder,
                     const QString& filter, QString* selectedFilter);

    QPointer<QWidget> owner_;
};

// For tests: records every message and answers from a queue (default Ok).
class RecordingPrompter : public Prompter {
public:
    QList<Message> messages;
    QList<QMessageBox::StandardButton> answers;
    QStringList fileAnswers;
    QList<std::optional<qint64>> colourAnswers;  // default: cancelled
    QStringList filterAnswers;  // the filter each save dialog reports (default none)
    QStringList initialFilters;  // the filter each open dialog with one started on
    std::function<void(const Message&)> onMessage;
    // Runs while an open or save dialog is up, before it is answered (what
    // happens meanwhile in a real dialog's event loop).
    std::function<void()> onFileDialog;

    QMessageBox::StandardButton message(QWidget*, const Message& m, QMessageBox::StandardButtons,
                                        QMessageBox::StandardButton) override {
        messages << m;
        if (onMessage) onMessage(m);
        return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
        if (onFileDialog) onFileDialog();
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
        if (onFileDialog) onFileDialog();
        return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
    }
    std::optional<qint64> colour(QWidget*, qint64) override {
        return colourAnswers.isEmpty() ? std::nullopt : colourAnswers.takeFirst();
    }
    QString saveFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                   const QString& filter, QString* selectedFilter) override {
        if (selectedFilter) *selectedFilter = filterAnswers.isEmpty() ? QString() : filterAnswers.takeFirst();
        return saveFileName(parent, title, folder, filter);
    }
    QString openFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                   const QString& filter, const QString& initialFilter) override {
        initialFilters << initialFilter;
        return openFileName(parent, title, folder, filter);
    }
};

}  // namespace tw
