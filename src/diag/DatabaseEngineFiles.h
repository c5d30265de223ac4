#pragma once
// The database engine opens files of its own by name: beside a database its
// rollback journal ("<name>-journal"), its write-ahead log and shared index
// ("<name>-wal", "<name>-shm"), and their folder, to bring a removal to the
// disk. It opens them blocking and removes what it takes for a journal of
// its own, so a named pipe there would hold the program for good, and a
// device node or a link there would be written to or removed.
#include <QString>

namespace tw {

// Makes the program's own file layer the engine's default for every
// connection of this process (the database driver's among them: it loads
// the same engine library). It does its work through the system's own
// layer, but first refuses, as a file that cannot be opened: a database
// that is no regular file, nor nothing yet (a link to nothing included:
// nothing is made through one); beside it, any link and anything but a
// regular file or nothing. A removal takes only a regular file. Every
// failure of a file is remembered with its cause, for
// DatabaseFileFailureOf. Once, before the first connection; later calls do
// nothing.
void GuardDatabaseEngineFiles();

// The last failure of a file of the database `path` (the database, its
// journal, write-ahead log or index): which file, and the cause in the
// system's words ("No space left on device", "File too large", "Is a named
// pipe, not a file"). Empty `cause` when none since ForgetDatabaseFileFailure.
struct DatabaseFileFailure {
    QString file;
    QString cause;
    // the file itself failed: the layer refused it for what it is, or the
    // system could not open it (a journal in a folder that may not be
    // written); the user is told its name rather than the database's
    bool named = false;
};
DatabaseFileFailure DatabaseFileFailureOf(const QString& path);
void ForgetDatabaseFileFailure(const QString& path);

// The files the engine keeps beside the database `path`: the first that
// holds something other than a regular file or nothing at all (a link,
// even to a regular file: the engine never opens them through one), as
// "<its path>: <why>" ("Is a link, not a file"); empty when none.
QString DatabaseCompanionProblem(const QString& path);

}  // namespace tw
