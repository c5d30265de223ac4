#include "common/ui/Prompter.h"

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

QString WidgetPrompter::saveFileNameWithFilter(QWidget* parent, const QString& title, const QString& folder,
                                              const QString& filter, QString* selectedFilter) {
    return QFileDialog::getSaveFileName(parent, title, folder, filter, selectedFilter);
}

}  // namespace tw
