#include "diag/CodeDatabase.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <sqlite3.h>
#include <unistd.h>

#include "common/UserFiles.h"
#include "diag/DatabaseEngineFiles.h"

namespace tw {

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

QString NewConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("tw-codes-%1").arg(counter.fetchAndAddRelaxed(1));
}

void SetError(QString* error, const QString& text) {
    if (error) *error = text;
}

// The engine's answers that mean a file of the database failed.
bool IsFileFailure(const QSqlError& e) {
    switch (e.nativeErrorCode().toInt() & 0xFF) {
    case SQLITE_FULL:
    case SQLITE_IOERR:
    case SQLITE_READONLY:
    case SQLITE_CANTOPEN:
    case SQLITE_PERM: return true;
    default: return false;
    }
}

// The file of the database `database` that failed, and the cause in the
// system's words: what the file layer saw, or what the engine's answer
// stands for when the layer saw nothing (a file the engine opened for
// reading only because it may not be written).
DatabaseFileFailure FileFailureOf(const QString& database, const QSqlError& e) {
    DatabaseFileFailure f = DatabaseFileFailureOf(database);
    if (f.file.isEmpty()) f.file = database;
    if (!f.cause.isEmpty()) return f;
    switch (e.nativeErrorCode().toInt() & 0xFF) {
    case SQLITE_FULL: f.cause = qt_error_string(ENOSPC); break;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        f.cause = qt_error_string(::access(QFile::encodeName(database).constData(), W_OK) == 0 ? EACCES : errno);
        break;
    default: f.cause = qt_error_string(EIO); break;
    }
    return f;
}

// The engine's words for a refusal as one sentence ("File is not a
// database."): its own text, not the driver's ("Unable to execute
// statement") run on after it.
QString EngineSentence(const QSqlError& e) {
    QString text = e.databaseText().trimmed();
    if (text.isEmpty()) text = e.driverText().trimmed();
    if (text.isEmpty()) return text;
    text[0] = text[0].toUpper();
    if (!text.endsWith(u'.') && !text.endsWith(u'!') && !text.endsWith(u'?')) text += u'.';
    return text;
}

// What the user is told of a change of `database` that failed: a failed
// file as "The database file <name> could not be written: <cause>." (the
// database, or the file beside it that failed itself: refused for what it
// is, or not to be opened), any other refusal in the engine's words.
QString ChangeFailure(const QString& database, const QSqlError& e) {
    if (!IsFileFailure(e)) return EngineSentence(e);
    const DatabaseFileFailure f = FileFailureOf(database, e);
    return FileWriteFailure(QStringLiteral("database"), f.named ? f.file : database, f.cause);
}

bool Exec(QSqlQuery& q, QString* error) {
    if (q.exec()) return true;
    SetError(error, EngineSentence(q.lastError()));
    return false;
}

// A statement that changes `database`: a failure says the file and the
// cause.
bool ExecChange(QSqlQuery& q, const QString& database, QString* error) {
    ForgetDatabaseFileFailure(database);
    if (q.exec()) return true;
    SetError(error, ChangeFailure(database, q.lastError()));
    return false;
}

// Runs a statement that must change exactly one record (an update or a
// removal by rowid); none changed means the record has gone.
bool ExecOnOneRecord(QSqlQuery& q, const QString& database, QString* error) {
    if (!ExecChange(q, database, error)) return false;
    if (q.numRowsAffected() != 1) {
        SetError(error, QStringLiteral("The code is no longer in the database."));
        return false;
    }
    return true;
}

// False with the error when no database is open.
bool CheckOpen(bool open, QString* error) {
    if (!open) SetError(error, QStringLiteral("No database is open."));
    return open;
}

// `sql` prepared on the connection `connection` with `values` bound in order.
template <typename... Values>
QSqlQuery Statement(const QString& connection, const QString& sql, const Values&... values) {
    QSqlQuery q(QSqlDatabase::database(connection, false));
    q.prepare(sql);
    (q.addBindValue(QVariant(values)), ...);
    return q;
}

bool ReadRecords(QSqlQuery& q, QList<CodeRecord>& out, QString* error) {
    if (!Exec(q, error)) return false;
    out.clear();
    while (q.next()) out.append({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()});
    return true;
}

// What the user is told of a database that could not be opened: a failed
// file as "<its path>: <cause>", any other refusal in the engine's words.
QString OpenFailure(const QString& database, const QSqlError& e) {
    if (!IsFileFailure(e)) return EngineSentence(e);
    const DatabaseFileFailure f = FileFailureOf(database, e);
    return QDir::toNativeSeparators(f.file) + QStringLiteral(": ") + f.cause;
}

// Opens `db` and runs `sql` on it; false with the error when either fails.
// The statement is finished when it returns.
bool OpenAndRun(QSqlDatabase& db, const QString& sql, QString* error) {
    const QString database = db.databaseName();
    ForgetDatabaseFileFailure(database);
    if (!db.open()) {
        SetError(error, OpenFailure(database, db.lastError()));
        return false;
    }
    QSqlQuery q(db);
    const bool ok = q.exec(sql);
    if (!ok) SetError(error, OpenFailure(database, q.lastError()));
    return ok;
}

// The bytes of a new, empty code database (the code table, no record),
// built in memory: the only file a creation writes is the one it saves, so
// a disk that refuses it says so in the system's words, and no journal or
// file of the driver's own is ever made beside the target.
bool NewDatabaseBytes(QByteArray& out, QString* error) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_exec(db, "CREATE TABLE tbldata (CodeName TEXT, DescriptionName TEXT)", nullptr, nullptr, nullptr);
    sqlite3_int64 size = 0;
    unsigned char* image = rc == SQLITE_OK ? sqlite3_serialize(db, "main", &size, 0) : nullptr;
    const bool ok = image != nullptr && size > 0;
    if (ok) out = QByteArray(reinterpret_cast<const char*>(image), qsizetype(size));
    else SetError(error, db ? QString::fromUtf8(sqlite3_errmsg(db)) : qt_error_string(ENOMEM));
    sqlite3_free(image);
    sqlite3_close(db);
    return ok;
}

// The members of a pattern list (its "!" taken off) as the inside of a
// GLOB list that means the same. In a pattern list only "!" negates, "^" is
// a member like any other, and "-" between two members makes a range (a
// "-" first, last or right after a range is itself a member). In a GLOB
// list a "^" first negates and a "-" between members makes a range, so the
// members are written with a "-" member first, then the ranges and the
// other members in their order, and a "^" member last; a range from "^"
// becomes "^" and the range from the character after it. A range written
// high to low ("Z-A") holds no character and is left out (a GLOB would take
// its first character). Gives "^" when "^" is the only member (no GLOB list
// holds it alone) and nothing when the list has no member at all.
QString GlobListMembers(const QString& list) {
    bool dash = false, caret = false;
    QString middle;
    qsizetype single = -1;  // where in `middle` the last single member is
    for (qsizetype k = 0; k < list.size(); ++k) {
        const QChar c = list[k];
        if (c == u'-' && single >= 0 && k + 1 < list.size()) {
            // a range from the single member before it to the next one
            const QChar from = middle[single];
            const QChar to = list[++k];
            middle.truncate(single);
            single = -1;
            if (from > to) continue;  // no character lies in it
            if (from == u'^') {
                caret = true;
                if (to == u'^') continue;
                middle += u'_';  // the one after "^"
            } else {
                middle += from;
            }
            middle += u'-';
            middle += to;
            continue;
        }
        if (c == u'-') {
            dash = true;
            single = -1;
            continue;
        }
        single = middle.size();
        middle += c;
    }
    // the "^" members go last (one is enough); a "^" ending a range stays
    for (qsizetype k = 0; k < middle.size(); ++k) {
        const bool inRange = (k + 1 < middle.size() && middle[k + 1] == u'-') || (k > 0 && middle[k - 1] == u'-');
        if (middle[k] == u'^' && !inRange) {
            middle.remove(k--, 1);
            caret = true;
        }
    }
    QString out;
    if (dash) out += u'-';
    out += middle;
    if (caret) out += u'^';
    return out;
}

}  // namespace

std::optional<QString> CodePatternGlob(const QString& pattern) {
    // Letters match without regard to case: the pattern is upper-cased here
    // and the code by SQLite's upper(), both for ASCII letters only.
    auto upper = [](QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 'a' + 'A') : c; };
    QString glob;
    glob.reserve(pattern.size() + 8);
    bool matchesNothing = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'#') {
            glob += QStringLiteral("[0-9]");
            continue;
        }
        if (c != u'[') {
            // "*" and "?" mean the same in a GLOB; everything else, "%", "_",
            // "\\" and "]" among them, matches itself there.
            glob += upper(c);
            continue;
        }
        const qsizetype close = pattern.indexOf(u']', i + 1);
        if (close < 0) return std::nullopt;  // a list without its end
        QString list = pattern.mid(i + 1, close - i - 1);
        i = close;
        const bool negated = list.startsWith(u'!');
        if (negated) list.remove(0, 1);
        if (list.isEmpty()) return std::nullopt;
        for (QChar& l : list) l = upper(l);
        const QString members = GlobListMembers(list);
        if (members.isEmpty()) {
            // only ranges written high to low: no character is in the list,
            // every character is outside it
            if (!negated) matchesNothing = true;
            glob += u'?';
            continue;
        }
        if (members == u"^") {
            // "^" alone: outside a list it is a plain character
            glob += negated ? QStringLiteral("[^^]") : QStringLiteral("^");
            continue;
        }
        glob += u'[';
        if (negated) glob += u'^';
        glob += members;
        glob += u']';
    }
    // a list that no character matches: the pattern matches no code (a list
    // left open further on still fails, above)
    if (matchesNothing) return QString();
    return glob;
}

CodeDatabase::CodeDatabase() : connection_(NewConnectionName()) { GuardDatabaseEngineFiles(); }

CodeDatabase::~CodeDatabase() { close(); }

QString CodeDatabase::Extension() { return QStringLiteral("sqlite"); }

QString CodeDatabase::FileFilter() { return QStringLiteral("Database (*.sqlite);;All files (*)"); }

bool CodeDatabase::Create(const QString& path, QString* error) {
    const QFileInfo target(path);
    if (!target.dir().exists()) {
        SetError(error, QStringLiteral("The folder %1 does not exist.").arg(QDir::toNativeSeparators(target.absolutePath())));
        return false;
    }
    // A pipe, a device or a folder of that name is left as it is.
    QString why;
    if (!CheckUserFile(path, FileRule::FileOrNew, &why)) {
        SetError(error, why);
        return false;
    }
    // Built in memory, then saved whole over the name: a failure leaves an
    // existing file whole.
    QByteArray bytes;
    if (!NewDatabaseBytes(bytes, error)) return false;
    if (!SaveWholeFile(path, bytes, &why)) {
        SetError(error, FileWriteFailure(QStringLiteral("database"), path, why));
        return false;
    }
    return true;
}

bool CodeDatabase::open(const QString& path, Mode mode, QString* error) {
    close();
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        SetError(error, QStringLiteral("%1 was not found.").arg(QDir::toNativeSeparators(path)));
        return false;
    }
    // The driver opens the path itself and would wait on a pipe for ever:
    // it is given regular files only.
    QString why;
    if (!CheckUserFile(path, FileRule::ExistingFile, &why)) {
        SetError(error, QDir::toNativeSeparators(path) + QStringLiteral(": ") + why);
        return false;
    }
    // Nor does it find anything but its own files beside it.
    if (const QString problem = DatabaseCompanionProblem(info.absoluteFilePath()); !problem.isEmpty()) {
        SetError(error, problem);
        return false;
    }
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, connection_);
        db.setDatabaseName(info.absoluteFilePath());
        if (mode == Mode::ReadOnly) db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        // The code table must be there with both columns.
        ok = OpenAndRun(db, QStringLiteral("SELECT CodeName, DescriptionName FROM tbldata LIMIT 1"), error);
        if (!ok) db.close();
    }
    if (!ok) {
        QSqlDatabase::removeDatabase(connection_);
        return false;
    }
    path_ = info.absoluteFilePath();
    open_ = true;
    return true;
}

void CodeDatabase::close() {
    if (!QSqlDatabase::contains(connection_)) {
        open_ = false;
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    open_ = false;
    path_.clear();
}

std::optional<QString> CodeDatabase::describe(const QString& code) const {
    if (!open_) return std::nullopt;
    QSqlQuery q = Statement(
        connection_, QStringLiteral("SELECT DescriptionName FROM tbldata WHERE CodeName = ? ORDER BY rowid LIMIT 1"),
        code);
    if (!q.exec() || !q.next()) return std::nullopt;
    return q.value(0).toString();
}

bool CodeDatabase::records(QList<CodeRecord>& out, QString* error) const { return search(QString(), out, error); }

bool CodeDatabase::search(const QString& pattern, QList<CodeRecord>& out, QString* error) const {
    if (!CheckOpen(open_, error)) return false;
    if (pattern.isEmpty()) {
        QSqlQuery q =
            Statement(connection_, QStringLiteral("SELECT rowid, CodeName, DescriptionName FROM tbldata ORDER BY rowid"));
        return ReadRecords(q, out, error);
    }
    const std::optional<QString> glob = CodePatternGlob(pattern);
    if (!glob) {
        SetError(error, QStringLiteral("%1 is not a search pattern: a list [...] is empty or has no end.").arg(pattern));
        return false;
    }
    if (glob->isEmpty()) {  // a list that no character matches
        out.clear();
        return true;
    }
    // The pattern followed by any run of characters: the codes that begin so.
    QSqlQuery q = Statement(connection_,
                            QStringLiteral("SELECT rowid, CodeName, DescriptionName FROM tbldata "
                                           "WHERE upper(CodeName) GLOB ? ORDER BY rowid"),
                            *glob + u'*');
    return ReadRecords(q, out, error);
}

std::optional<CodeRecord> CodeDatabase::record(qint64 rowid) const {
    if (!open_) return std::nullopt;
    QSqlQuery q = Statement(connection_,
                            QStringLiteral("SELECT rowid, CodeName, DescriptionName FROM tbldata WHERE rowid = ?"), rowid);
    if (!q.exec() || !q.next()) return std::nullopt;
    return CodeRecord{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString()};
}

bool CodeDatabase::add(const QString& code, const QString& description, qint64* rowid, QString* error) {
    if (!CheckOpen(open_, error)) return false;
    QSqlQuery q = Statement(connection_, QStringLiteral("INSERT INTO tbldata (CodeName, DescriptionName) VALUES (?, ?)"),
                            code, description);
    if (!ExecChange(q, path_, error)) return false;
    if (rowid) *rowid = q.lastInsertId().toLongLong();
    return true;
}

bool CodeDatabase::update(qint64 rowid, const QString& code, const QString& description, QString* error) {
    if (!CheckOpen(open_, error)) return false;
    QSqlQuery q = Statement(connection_,
                            QStringLiteral("UPDATE tbldata SET CodeName = ?, DescriptionName = ? WHERE rowid = ?"), code,
                            description, rowid);
    return ExecOnOneRecord(q, path_, error);
}

bool CodeDatabase::remove(qint64 rowid, QString* error) {
    if (!CheckOpen(open_, error)) return false;
    QSqlQuery q = Statement(connection_, QStringLiteral("DELETE FROM tbldata WHERE rowid = ?"), rowid);
    return ExecOnOneRecord(q, path_, error);
}

}  // namespace tw
