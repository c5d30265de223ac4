#pragma once
// frmAbout: the program's name, version, display requirement and the
// driving notice. No command of its own; the user closes it.
#include <QDialog>

namespace tw {

class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* parent = nullptr);
};

}  // namespace tw
