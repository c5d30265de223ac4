/*
 * Runs the code-database editor as a state machine over Closed, Open, Selected, Adding and
 * Editing. It holds the open CodeDatabase, the listed records and the selected record. Opening
 * builds a fresh database object and swaps it in only when it opens. After a save, cancel or
 * delete, backToOpen empties the boxes and selection, clears the search and reloads the whole
 * table. Each action first checks the state predicates, so a call in the wrong state returns
 * without effect.
 */
#include "diag/CodeEditorModel.h"

#include <QFileInfo>
#include <algorithm>

namespace tw {

namespace {
const QString kCaption = QStringLiteral("NISSAN CODE DATABASE - ");
}

CodeEditorModel::CodeEditorModel(MessageSink sink) : sink_(std::move(sink)), db_(std::make_unique<CodeDatabase>()) {}

CodeEditorModel::~CodeEditorModel() = default;

QString CodeEditorModel::caption() const { return kCaption + fileName_; }

// With an empty sink, messages are dropped and the model still works.
void CodeEditorModel::show(const Message& m) const {
    if (sink_) sink_(m);
}

void CodeEditorModel::clearEditor() {
    descriptionBox_.clear();
    codeBox_.clear();
    search_.clear();
    list_.clear();
    selected_.reset();
}

// QString's < compares UTF-16 code units, so "102" sorts before "21". The stable sort keeps two
// records of one code in the order they arrived.
void CodeEditorModel::setList(QList<CodeRecord> records) {
    // Text order of the codes; equal codes keep table order.
    std::stable_sort(records.begin(), records.end(),
                     [](const CodeRecord& a, const CodeRecord& b) { return a.code < b.code; });
    list_ = std::move(records);
}

void CodeEditorModel::fillFromTable() {
    list_.clear();
    QList<CodeRecord> records;
    // The result of records is ignored, so a failed read leaves `records` empty and is reported
    // like an empty table.
    db_->records(records);
    if (records.isEmpty()) {
        show({QStringLiteral("No Codes Found In Database"), QString::fromLatin1(kEditorTitle), Message::Icon::None});
        return;
    }
    setList(std::move(records));
}

bool CodeEditorModel::openDatabase(const QString& path) {
    // The new connection opens before the old one is touched, so a failed open leaves the previous
    // database, list and state as they were.
    auto fresh = std::make_unique<CodeDatabase>();
    QString error;
    if (!fresh->open(path, CodeDatabase::Mode::ReadWrite, &error)) {
        show({QStringLiteral("Cannot Open Database %1\n%2").arg(QFileInfo(path).fileName(), error),
              QStringLiteral("ERROR"), Message::Icon::Exclamation});
        return false;
    }
    // Replacing db_ destroys the previous CodeDatabase object.
    db_ = std::move(fresh);
    fileName_ = QFileInfo(path).fileName();
    clearEditor();
    state_ = State::Open;
    fillFromTable();
    return true;
}

void CodeEditorModel::closeDatabase() {
    db_->close();
    clearEditor();
    fileName_.clear();
    state_ = State::Closed;
}

void CodeEditorModel::setSearchText(const QString& text) {
    // The text is cut to kSearchMaxLength characters before it is stored and searched, so a
    // twelve-character entry searches with its first ten.
    search_ = text.left(kSearchMaxLength);
    if (!db_->isOpen()) return;
    QList<CodeRecord> records;
    // A pattern CodePatternGlob refuses, or one with no matches, keeps the current list rather
    // than emptying it.
    if (!db_->search(search_, records) || records.isEmpty()) return;
    setList(std::move(records));
}

void CodeEditorModel::select(int index) {
    if (editing() || !db_->isOpen() || index < 0 || index >= list_.size()) return;
    // The record is read again by the rowid in the list, so the boxes show the row as stored now,
    // not the list's copy.
    const std::optional<CodeRecord> rec = db_->record(list_[index].rowid);
    if (!rec) return;
    selected_ = rec;
    codeBox_ = rec->code;
    descriptionBox_ = rec->description;
    state_ = State::Selected;
}

void CodeEditorModel::beginAdd() {
    if (!addEnabled()) return;
    codeBox_.clear();
    descriptionBox_.clear();
    state_ = State::Adding;
}

void CodeEditorModel::beginEdit() {
    // selected_ is kept as it is; its rowid is what save later passes to update.
    if (!editDeleteEnabled() || !selected_) return;
    state_ = State::Editing;
}

void CodeEditorModel::backToOpen() {
    codeBox_.clear();
    descriptionBox_.clear();
    selected_.reset();
    state_ = State::Open;
    // The empty search lists all records, then fillFromTable replaces that list and has the final
    // say, including the empty-table notice.
    setSearchText(QString());
    fillFromTable();
}

bool CodeEditorModel::save(const QString& code, const QString& description) {
    if (!editing()) return false;
    // The boxes take the typed text before the check, so a refused save still shows what was
    // typed.
    codeBox_ = code;
    descriptionBox_ = description;
    if (code.isEmpty() || description.isEmpty()) {
        show({QStringLiteral("All Fields Must Contain Data"), QStringLiteral("Error"), Message::Icon::Critical});
        return false;
    }
    QString error;
    const bool ok = state_ == State::Adding ? db_->add(code, description, nullptr, &error)
                                            : db_->update(selected_->rowid, code, description, &error);
    if (!ok) {
        show({error, QStringLiteral("ERROR"), Message::Icon::Exclamation});
        return false;
    }
    backToOpen();
    return true;
}

void CodeEditorModel::cancel() {
    if (!editing()) return;
    backToOpen();
}

bool CodeEditorModel::deleteSelected() {
    if (!editDeleteEnabled() || !selected_) return false;
    QString error;
    if (!db_->remove(selected_->rowid, &error)) {
        show({error, QStringLiteral("ERROR"), Message::Icon::Exclamation});
        return false;
    }
    backToOpen();
    return true;
}

QString CodeDatabaseTarget(const QString& codeFolder, const QString& chosen) {
    QString name = QFileInfo(chosen).fileName();
    // "/any/dir/codes" becomes codeFolder + "/codes.sqlite", while "codes.db" keeps its own
    // extension.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".") + CodeDatabase::Extension();
    return codeFolder + QStringLiteral("/") + name;
}

}  // namespace tw
