#include "common/ui/Prompter.h"

#include <QColorDialog>
#include <QFileDialog>

namespace tw {

QMessageBox::StandardButton WidgetPrompter::message(QWidget* parent, const Message& m,
                                                    QMessageBox::StandardButtons buttons,
                                                    QMessageBox::StandardButton defaultButton) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (m.icon) {
        case Icon::Information: icon = QMessageBox::Information; break;
        case Icon::Exclamation: icon = QMessageBox::Warning; break;
        case Icon::Critical: icon = QMessageBox::Critical; break;
        case Icon::Question: icon = QMessageBox::Question; break;
        case Icon::None: break;
    }
    QMessageBox box(icon, m.title, m.text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

QString WidgetPrompter::openFileName(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter) {
    return QFileDialog::getOpenFileName(parent, title, folder, filter);
}

QString WidgetPrompter::saveFileName(QWidget* parent, const QString& title, const QString& folder,
                                     const QString& filter) {
    return QFileDialog::getSaveFileName(parent, title, folder, filter);
}

std::optional<qint64> WidgetPrompter::colour(QWidget* parent, qint64 initial) {
    const QColor start = initial >= 0 ? QColor(int(initial & 0xFF), int((initial >> 8) & 0xFF), int((initial >> 16) & 0xFF))
                                      : QColor(Qt::white);
    const QColor c = QColorDialog::getColor(start, parent);
    if (!c.isValid()) return std::nullopt;
    return qint64(c.blue()) * 65536 + c.green() * 256 + c.red();
}

QString WidgetPrompter::saveFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                              const QString& filter, QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, title, folder, filter, selectedFilter);
}

QString WidgetPrompter::openFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                              const QString& filter, const QString& initialFilter) {
    QString selected = initialFilter;
    return QFileDialog::getOpenFileName(parent, title, folder, filter, &selected);
}

}  // namespace tw
