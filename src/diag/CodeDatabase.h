#pragma once
// A trouble-code database: an SQLite file with one table "tbldata" of two
// text columns, "CodeName" and "DescriptionName". Table order is rowid
// order; several records may share a code. Every statement binds its values.
//
// Each object owns a connection of its own (a unique connection name), so a
// screen that opens a database never disturbs another screen's.
#include <QList>
#include <QString>
#include <optional>

namespace tw {

struct CodeRecord {
    qint64 rowid = 0;
    QString code;
    QString description;
};

class CodeDatabase {
public:
    enum class Mode { ReadOnly, ReadWrite };

    CodeDatabase();
    ~CodeDatabase();
    CodeDatabase(const CodeDatabase&) = delete;
    CodeDatabase& operator=(const CodeDatabase&) = delete;

    // File extension of code databases, and the filter of the file dialogs.
    static QString Extension();  // "sqlite"
    static QString FileFilter();

    // Builds a new, empty code database at `path`. An existing file there
    // (or the one a link there names) is replaced only when the new one has
    // been built completely; a failure leaves it as it was. A name that is no
    // regular file (a pipe, a device, a folder, a link to one) is refused and
    // left. Returns false with `error` set on failure: a write that fails as
    // "The database file X could not be written: <cause>." (FileWriteFailure).
    static bool Create(const QString& path, QString* error = nullptr);

    // Opens an existing code database (a missing file is an error and is
    // not created) and checks that it holds the code table. On failure the
    // object stays closed and `error` says why: a file that failed as
    // "<its path>: <cause>", a journal, write-ahead log or index beside it
    // that is anything but a regular file or nothing (a link included) so.
    bool open(const QString& path, Mode mode, QString* error = nullptr);
    void close();
    bool isOpen() const { return open_; }
    QString path() const { return path_; }

    // The description of the first record (table order) whose code equals
    // `code` exactly; nothing when there is none or the read fails.
    std::optional<QString> describe(const QString& code) const;

    // Every record, in table order.
    bool records(QList<CodeRecord>& out, QString* error = nullptr) const;
    // The records whose code begins with what `pattern` matches (see
    // CodePatternGlob), in table order. An empty pattern gives all; a
    // pattern with an empty or unfinished list fails with `error`.
    bool search(const QString& pattern, QList<CodeRecord>& out, QString* error = nullptr) const;
    std::optional<CodeRecord> record(qint64 rowid) const;

    // A change that a file of the database fails (a full disk, a size
    // limit, a read-only file, a journal that is no regular file) says so
    // in `error` as "The database file <name> could not be written:
    // <cause>." (the system's words); any other refusal in the engine's.
    bool add(const QString& code, const QString& description, qint64* rowid = nullptr, QString* error = nullptr);
    // False (with `error`) also when no record has that rowid.
    bool update(qint64 rowid, const QString& code, const QString& description, QString* error = nullptr);
    bool remove(qint64 rowid, QString* error = nullptr);

private:
    QString connection_;
    QString path_;
    bool open_ = false;
};

// A search pattern of the code editor as an SQLite GLOB pattern. The
// pattern characters are those of the database engine the code databases
// were first kept with: "*" any run of characters, "?" any one character,
// "#" any one digit, "[list]" one character of the list (ranges as "1-5"),
// "[!list]" one character not in it (only "!" negates: "^" is a member
// like any other, so "[^-]" is "^" or "-"); every other character, "%" and "_"
// among them, matches itself, letters without regard to case (the GLOB is
// upper-cased, to be matched against upper(code)). A range written high to
// low ("[Z-A]") holds no character; a pattern with a list that no character
// matches gives an empty text: it matches no code. Nothing for a list
// without its "]" or an empty list.
std::optional<QString> CodePatternGlob(const QString& pattern);

}  // namespace tw
