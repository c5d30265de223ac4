#pragma once
// The code-database editor window: create, open, search and edit code
// databases in the code-database folder. The state machine lives in
// CodeEditorModel; this window shows it and passes the user's actions on.
#include <QDialog>
#include <memory>

#include "diag/CodeEditorModel.h"

class QAction;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tw {

class AppState;
class Prompter;

class CodeEditor : public QDialog {
    Q_OBJECT
public:
    // The code-database folder is the data folder's "Code Database".
    CodeEditor(AppState& state, Prompter& prompter, QWidget* parent = nullptr);
    ~CodeEditor() override;

    const CodeEditorModel& model() const { return *model_; }
    QString codeFolder() const { return codeFolder_; }

public slots:
    void createDatabase();
    void openDatabase();
    void closeDatabase();
    // Exit and End: the database closed, the window closed.
    void exitEditor();
    // SAVE in add mode and in edit mode.
    void add();
    void edit();

protected:
    // The title-bar close box does nothing; Exit closes the window.
    void closeEvent(QCloseEvent* event) override;
    // Esc does not close the editor.
    void reject() override {}
    // Ctrl+X is File > Exit even in the text boxes (while the menu is on).
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildUi();
    void refresh();
    void refreshList();
    void showMessage(const CodeEditorModel::Message& m);

    AppState& state_;
    Prompter& prompter_;
    QString codeFolder_;
    std::unique_ptr<CodeEditorModel> model_;
    bool exiting_ = false;

    QAction* mnuFileNew_ = nullptr;
    QAction* mnuFileOpen_ = nullptr;
    QAction* mnuFileClose_ = nullptr;
    QAction* mnuFileExit_ = nullptr;
    QListWidget* lstCode_ = nullptr;
    QLineEdit* txtCodeNumber_ = nullptr;
    QLineEdit* txtDescription_ = nullptr;
    QLineEdit* txtSearch_ = nullptr;
    QPushButton* cmdAdd_ = nullptr;
    QPushButton* cmdEdit_ = nullptr;
    QPushButton* cmdDelete_ = nullptr;
    QPushButton* cmdSave_ = nullptr;
    QPushButton* cmdCancel_ = nullptr;
    QPushButton* cmdEnd_ = nullptr;
};

}  // namespace tw
