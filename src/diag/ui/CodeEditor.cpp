/*
 * Shows a modal editor for a database of codes and descriptions, with all the logic in
 * CodeEditorModel. Each button, menu item and list click calls the model and then refresh(), which
 * rereads the caption, the list, the box texts and every enabled flag from the model. The model
 * reports its messages through the callback given at construction, and showMessage puts them up
 * through the Prompter. The window has no close box and refuses every close request until
 * exitEditor sets exiting_. exiting_ is checked again after each modal prompt, because the editor
 * can be ended while a box is open.
 */
#include "diag/ui/CodeEditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "common/ui/ScreenPlacement.h"
#include "common/AppState.h"
#include "common/UserFiles.h"
#include "diag/CodeDatabase.h"
#include "common/ui/Prompter.h"

namespace tw {

namespace {

// 8190 and 4185 twips become 546 by 279 pixels, and the fixed size adds 40 to each, giving 586 by
// 319.
constexpr int kTwipsPerPixel = 15;

Prompter::Icon ToPrompterIcon(CodeEditorModel::Message::Icon icon) {
    switch (icon) {
    case CodeEditorModel::Message::Icon::Information: return Prompter::Icon::Information;
    case CodeEditorModel::Message::Icon::Exclamation: return Prompter::Icon::Exclamation;
    case CodeEditorModel::Message::Icon::Critical: return Prompter::Icon::Critical;
    case CodeEditorModel::Message::Icon::None: break;
    }
    // None, and any value outside the listed cases, shows no icon.
    return Prompter::Icon::None;
}

QLabel* PlainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Plain text means a label's text is shown as written and never read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

CodeEditor::CodeEditor(AppState& state, Prompter& prompter, QWidget* parent)
    : QDialog(parent), state_(state), prompter_(prompter), codeFolder_(state.dataPath(QStringLiteral("Code Database"))) {
    setObjectName(QStringLiteral("frmAddCode"));
    // No close box (and no minimise or maximise box): File > Exit closes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The model must exist before buildUi, which reads its caption.
    model_ = std::make_unique<CodeEditorModel>([this](const CodeEditorModel::Message& m) { showMessage(m); });
    buildUi();
    refresh();
}

CodeEditor::~CodeEditor() = default;

void CodeEditor::buildUi() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 0, 6, 6);

    auto* menuBar = new QMenuBar(this);
    QMenu* file = menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    mnuFileNew_ = file->addAction(QStringLiteral("&Create Database..."), this, &CodeEditor::createDatabase);
    mnuFileOpen_ = file->addAction(QStringLiteral("&Open Database..."), this, &CodeEditor::openDatabase);
    mnuFileClose_ = file->addAction(QStringLiteral("Clo&se Database"), this, &CodeEditor::closeDatabase);
    file->addSeparator();
    mnuFileExit_ = file->addAction(QStringLiteral("E&xit"), this, &CodeEditor::exitEditor);
    mnuFileExit_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_X));
    mnuFileExit_->setShortcutContext(Qt::WindowShortcut);
    // The action is also added to the dialog itself, so Ctrl+X works while the menu is closed.
    addAction(mnuFileExit_);
    mnuFileNew_->setObjectName(QStringLiteral("mnuFileNew"));
    mnuFileOpen_->setObjectName(QStringLiteral("mnuFileOpen"));
    mnuFileClose_->setObjectName(QStringLiteral("mnuFileClose"));
    mnuFileExit_->setObjectName(QStringLiteral("mnuFileExit"));
    outer->setMenuBar(menuBar);

    auto* listFrame = new QGroupBox(QStringLiteral("DATABASE LIST:"), this);
    auto* listLayout = new QHBoxLayout(listFrame);
    lstCode_ = new QListWidget(listFrame);
    lstCode_->setObjectName(QStringLiteral("lstCode"));
    lstCode_->setFixedWidth(110);
    listLayout->addWidget(lstCode_);

    auto* right = new QVBoxLayout;
    auto* boxes = new QGroupBox(listFrame);
    auto* g = new QGridLayout(boxes);
    g->addWidget(PlainLabel(QStringLiteral("CODE NUMBER:"), boxes), 0, 0);
    txtCodeNumber_ = new QLineEdit(boxes);
    txtCodeNumber_->setObjectName(QStringLiteral("txtCodeNumber"));
    txtCodeNumber_->setMaxLength(CodeEditorModel::kCodeMaxLength);
    // Only digits are accepted, at most four of them.
    txtCodeNumber_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")),
                                                                 txtCodeNumber_));
    txtCodeNumber_->setFixedWidth(70);
    g->addWidget(txtCodeNumber_, 0, 1, Qt::AlignLeft);
    g->addWidget(PlainLabel(QStringLiteral("DESCRIPTION:"), boxes), 1, 0);
    txtDescription_ = new QLineEdit(boxes);
    txtDescription_->setObjectName(QStringLiteral("txtDescription"));
    txtDescription_->setMaxLength(CodeEditorModel::kDescriptionMaxLength);
    g->addWidget(txtDescription_, 1, 1);
    right->addWidget(boxes);

    auto* searchFrame = new QGroupBox(QStringLiteral("SEARCH:"), listFrame);
    auto* s = new QHBoxLayout(searchFrame);
    txtSearch_ = new QLineEdit(searchFrame);
    txtSearch_->setObjectName(QStringLiteral("txtSearch"));
    txtSearch_->setMaxLength(CodeEditorModel::kSearchMaxLength);
    txtSearch_->setFixedWidth(120);
    s->addWidget(txtSearch_);
    s->addStretch(1);
    right->addWidget(searchFrame);
    right->addStretch(1);
    listLayout->addLayout(right, 1);
    outer->addWidget(listFrame, 1);

    auto* buttons = new QHBoxLayout;
    auto make = [this, buttons](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromLatin1(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        buttons->addWidget(b);
    };
    make(cmdAdd_, "cmdAdd", "&ADD CODE");
    make(cmdEdit_, "cmdEdit", "&EDIT");
    make(cmdDelete_, "cmdDelete", "&DELETE");
    make(cmdSave_, "cmdsave", "&SAVE");
    make(cmdCancel_, "cmdcancel", "&CANCEL");
    outer->addLayout(buttons);

    // "End": out of sight but reachable with the keyboard.
    cmdEnd_ = new QPushButton(QStringLiteral("End"), this);
    cmdEnd_->setObjectName(QStringLiteral("cmdend"));
    cmdEnd_->setAutoDefault(false);
    cmdEnd_->setFlat(true);
    // At one pixel and flat, the button cannot be seen but can still get the focus by Tab and be
    // pressed with the keyboard; pressing it ends the editor.
    cmdEnd_->setFixedSize(1, 1);
    outer->addWidget(cmdEnd_);

    // The filter lets Ctrl+X in these boxes exit instead of cutting text; see eventFilter.
    for (QLineEdit* box : {txtCodeNumber_, txtDescription_, txtSearch_}) box->installEventFilter(this);

    setFixedSize(8190 / kTwipsPerPixel + 40, 4185 / kTwipsPerPixel + 40);
    FrameFit::centre(this);  // centred on the screen, its frame included
    setWindowTitle(model_->caption());

    connect(cmdEnd_, &QPushButton::clicked, this, &CodeEditor::exitEditor);
    connect(cmdAdd_, &QPushButton::clicked, this, [this] {
        model_->beginAdd();
        refresh();
        txtCodeNumber_->setFocus();
    });
    connect(cmdEdit_, &QPushButton::clicked, this, [this] {
        model_->beginEdit();
        refresh();
    });
    connect(cmdSave_, &QPushButton::clicked, this, [this] {
        // SAVE goes to add() or edit() according to the model's state, and does nothing in any
        // other state.
        if (model_->state() == CodeEditorModel::State::Adding) add();
        else if (model_->state() == CodeEditorModel::State::Editing) edit();
    });
    connect(cmdCancel_, &QPushButton::clicked, this, [this] {
        model_->cancel();
        refresh();
    });
    connect(cmdDelete_, &QPushButton::clicked, this, [this] {
        if (!model_->editDeleteEnabled()) return;
        const auto answer = prompter_.message(
            this, {QStringLiteral("Are You Sure You Want To Delete This Code"), QStringLiteral("DELETE CODE"),
                   Prompter::Icon::None},
            QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
        // The editor may have been ended while the box was open.
        if (answer != QMessageBox::Yes || exiting_) return;
        model_->deleteSelected();
        refresh();
    });
    connect(lstCode_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The row number is the model's index, because refreshList adds the items in the order of
        // model_->list().
        model_->select(lstCode_->row(item));
        refresh();
    });
    connect(txtSearch_, &QLineEdit::textChanged, this, [this](const QString& text) {
        model_->setSearchText(text);
        // Only the list is rebuilt, so the boxes, and the caret in the search box, are left alone
        // while the user types.
        refreshList();
    });
    connect(txtDescription_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString upper = CodeEditorModel::DescriptionText(text);
        // Returning when the text is already upper case also ends the loop, because setText emits
        // textChanged again with text that then matches.
        if (upper == text) return;
        const int caret = txtDescription_->cursorPosition();
        txtDescription_->setText(upper);
        // setText moves the caret to the end, so it is put back where the user was typing.
        txtDescription_->setCursorPosition(caret);
    });
}

void CodeEditor::showMessage(const CodeEditorModel::Message& m) {
    prompter_.message(this, {m.text, m.title, ToPrompterIcon(m.icon)});
}

void CodeEditor::refreshList() {
    // Signals are blocked, so clearing the list and marking the row do not count as user
    // selections.
    const QSignalBlocker block(lstCode_);
    lstCode_->clear();
    for (const CodeRecord& r : model_->list()) {
        auto* item = new QListWidgetItem(r.code.isEmpty() ? QStringLiteral("(no code)") : r.code, lstCode_);
        // The rowid is kept on each item, so the selection is found by record and not by row,
        // which shifts when a search filters the list.
        item->setData(Qt::UserRole, r.rowid);
    }
    // keep the selected record marked when it is listed
    if (const auto sel = model_->selected()) {
        for (int i = 0; i < lstCode_->count(); ++i)
            if (lstCode_->item(i)->data(Qt::UserRole).toLongLong() == sel->rowid) lstCode_->setCurrentRow(i);
    }
}

void CodeEditor::refresh() {
    const CodeEditorModel& m = *model_;
    setWindowTitle(m.caption());
    refreshList();
    {
        // Blocking the three boxes keeps these setText calls from reaching the search and
        // upper-case handlers.
        const QSignalBlocker b1(txtCodeNumber_), b2(txtDescription_), b3(txtSearch_);
        txtCodeNumber_->setText(m.codeBox());
        txtDescription_->setText(m.descriptionBox());
        // The search text is set only when it differs, so an unchanged search keeps its caret.
        if (txtSearch_->text() != m.searchText()) txtSearch_->setText(m.searchText());
    }
    lstCode_->setEnabled(m.listEnabled());
    txtCodeNumber_->setEnabled(m.boxesEnabled());
    txtDescription_->setEnabled(m.boxesEnabled());
    txtSearch_->setEnabled(m.searchEnabled());
    cmdAdd_->setEnabled(m.addEnabled());
    cmdEdit_->setEnabled(m.editDeleteEnabled());
    cmdDelete_->setEnabled(m.editDeleteEnabled());
    cmdSave_->setEnabled(m.saveCancelEnabled());
    cmdCancel_->setEnabled(m.saveCancelEnabled());
    for (QAction* a : {mnuFileNew_, mnuFileOpen_, mnuFileClose_, mnuFileExit_}) a->setEnabled(m.fileMenuEnabled());
    // The hidden End button follows the same flag as the File menu, so Exit and End are offered in
    // the same states.
    cmdEnd_->setEnabled(m.fileMenuEnabled());
}

void CodeEditor::createDatabase() {
    // This guard, and the same one in openDatabase and closeDatabase, makes a call in a state
    // where the menu is disabled do nothing.
    if (!model_->fileMenuEnabled()) return;
    const QString chosen =
        prompter_.saveFileName(this, QStringLiteral("Database"), codeFolder_, CodeDatabase::FileFilter());
    // An empty name means the dialog was cancelled.
    if (chosen.isEmpty() || exiting_) return;
    // The target is the file in the code folder that the chosen name stands for; from here on only
    // the target is checked, created and reported.
    const QString target = CodeDatabaseTarget(codeFolder_, chosen);
    const QString name = QFileInfo(target).fileName();
    QString error;
    // a name that is no file is refused before any question about it
    if (!CheckUserFile(target, FileRule::FileOrNew, &error)) {
        prompter_.message(this, {error, QStringLiteral("ERROR"), Prompter::Icon::Exclamation});
        return;
    }
    if (QFileInfo::exists(target)) {
        // The save dialog has asked already about replacing the file it
        // named; a file of the code folder that it did not name (a name
        // chosen in another folder, or given without its extension) is asked
        // about here. One question per file.
        if (!IsSameFile(chosen, target)) {
            const auto answer = prompter_.message(
                this,
                {QStringLiteral("%1 Already Exists In %2\nDo You Want To Replace It?")
                     .arg(name, QDir::toNativeSeparators(codeFolder_)),
                 QStringLiteral("Database"), Prompter::Icon::Exclamation},
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
            if (answer != QMessageBox::Yes || exiting_) return;
        }
        // The open database is being replaced (by its own name, a link to
        // it or a hard link: the file itself counts): close it first.
        if (model_->database().isOpen() && IsSameFile(model_->database().path(), target)) {
            model_->closeDatabase();
            refresh();
        }
    }
    // Create reports through error; on failure the database is left closed if it was closed above.
    if (!CodeDatabase::Create(target, &error)) {
        prompter_.message(this, {error, QStringLiteral("ERROR"), Prompter::Icon::Exclamation});
        return;
    }
    prompter_.message(this, {name + QStringLiteral(" Has Been Created Successfully In ") +
                                 QDir::toNativeSeparators(codeFolder_),
                             QString::fromLatin1(kEditorTitle), Prompter::Icon::Information});
}

void CodeEditor::openDatabase() {
    if (!model_->fileMenuEnabled()) return;
    const QString path =
        prompter_.openFileName(this, QStringLiteral("Database"), codeFolder_, CodeDatabase::FileFilter());
    // An empty path means the dialog was cancelled; the model reports any failure to open.
    if (path.isEmpty() || exiting_) return;
    model_->openDatabase(path);
    refresh();
}

void CodeEditor::closeDatabase() {
    if (!model_->fileMenuEnabled()) return;
    model_->closeDatabase();
    refresh();
}

void CodeEditor::exitEditor() {
    // The database is closed and exiting_ is set before done() and close(), because closeEvent
    // accepts only once exiting_ is true. This path is not guarded by fileMenuEnabled.
    model_->closeDatabase();
    exiting_ = true;
    done(QDialog::Accepted);
    close();
}

void CodeEditor::add() {
    if (model_->state() != CodeEditorModel::State::Adding) return;
    // The model checks the texts and reports any error itself; refresh then shows whatever state
    // it ends in.
    model_->save(txtCodeNumber_->text(), txtDescription_->text());
    refresh();
}

void CodeEditor::edit() {
    if (model_->state() != CodeEditorModel::State::Editing) return;
    model_->save(txtCodeNumber_->text(), txtDescription_->text());
    refresh();
}

bool CodeEditor::eventFilter(QObject* watched, QEvent* event) {
    // ShortcutOverride is accepted as well as KeyPress, so the line edit's own Ctrl+X cut never
    // runs. The exit is triggered only on the KeyPress, so a single key press exits once.
    if (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // When Exit is disabled, the key falls through and the box cuts as usual.
        if (key->key() == Qt::Key_X && key->modifiers() == Qt::ControlModifier && mnuFileExit_->isEnabled()) {
            if (event->type() == QEvent::KeyPress) mnuFileExit_->trigger();
            event->accept();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CodeEditor::closeEvent(QCloseEvent* event) {
    // A close request from any source other than exitEditor is refused, so the window closes only
    // through File > Exit, Ctrl+X or End.
    if (exiting_) event->accept();
    else event->ignore();
}

}  // namespace tw
