#pragma once
// The code-database editor without its widgets: the open database, the list
// of codes, the selected record, add and edit modes and what each state
// enables. Messages go out through a sink so the window shows them with
// its prompter.
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "diag/CodeDatabase.h"

namespace tw {

class CodeEditorModel {
public:
    enum class State { Closed, Open, Selected, Adding, Editing };

    struct Message {
        enum class Icon { None, Information, Exclamation, Critical };
        QString text;
        QString title;
        Icon icon = Icon::None;
    };
    using MessageSink = std::function<void(const Message&)>;

    static constexpr int kCodeMaxLength = 4;
    static constexpr int kDescriptionMaxLength = 50;
    static constexpr int kSearchMaxLength = 10;

    explicit CodeEditorModel(MessageSink sink);
    ~CodeEditorModel();

    State state() const { return state_; }
    // "NISSAN CODE DATABASE - " and the open file's name.
    QString caption() const;
    // The codes listed, in ascending text order ("102" before "21").
    const QList<CodeRecord>& list() const { return list_; }
    // The record shown in the boxes while one is selected.
    std::optional<CodeRecord> selected() const { return selected_; }
    // What the code and description boxes show after the last action.
    QString codeBox() const { return codeBox_; }
    QString descriptionBox() const { return descriptionBox_; }
    QString searchText() const { return search_; }
    const CodeDatabase& database() const { return *db_; }

    // Enabled controls of each state.
    bool listEnabled() const { return !editing(); }
    bool boxesEnabled() const { return editing(); }
    bool searchEnabled() const { return state_ != State::Closed; }
    bool addEnabled() const { return state_ == State::Open || state_ == State::Selected; }
    bool editDeleteEnabled() const { return state_ == State::Selected; }
    bool saveCancelEnabled() const { return editing(); }
    bool fileMenuEnabled() const { return !editing(); }

    // Opens a database file; a failure shows a message and changes nothing.
    bool openDatabase(const QString& path);
    void closeDatabase();
    // Lists the codes that begin with what `text` matches, its pattern
    // characters acting as such (CodePatternGlob; all for ""); a search
    // that finds nothing or fails leaves the list as it was.
    void setSearchText(const QString& text);
    // Selects entry `index` of list(): the boxes show that very record.
    void select(int index);
    void beginAdd();
    // Edit the selected record; the record stays the one selected now,
    // whatever the search does meanwhile.
    void beginEdit();
    // SAVE: adds or updates. Empty boxes or a failed write show a message
    // and keep the mode.
    bool save(const QString& code, const QString& description);
    void cancel();
    // Deletes the selected record (the caller asked first).
    bool deleteSelected();

    // Normalised description text: upper case.
    static QString DescriptionText(const QString& typed) { return typed.toUpper(); }

private:
    bool editing() const { return state_ == State::Adding || state_ == State::Editing; }
    void show(const Message& m) const;
    void clearEditor();
    void backToOpen();
    // Whole table into the list; "No Codes Found In Database" when empty.
    void fillFromTable();
    void setList(QList<CodeRecord> records);

    MessageSink sink_;
    std::unique_ptr<CodeDatabase> db_;
    State state_ = State::Closed;
    QString fileName_;
    QList<CodeRecord> list_;
    std::optional<CodeRecord> selected_;
    QString codeBox_, descriptionBox_, search_;
};

// Title of the editor's notices.
inline constexpr const char* kEditorTitle = "OBD TARNWELL NISSAN";

// Where Create Database puts a file chosen as `chosen`: the code-database
// folder and the chosen name without its folder; a name without an
// extension takes the code-database extension.
QString CodeDatabaseTarget(const QString& codeFolder, const QString& chosen);

}  // namespace tw
