#pragma once
// The database engine opens files of its own by name: beside a database its
// rollback journal ("<name>-journal"), its write-ahead log and shared index
// ("<name>-wal", "<name>-shm"), and their folder, to bring a removal to the
// disk. It opens them blocking and removes what it takes for a journal of
// its own, so a named pipe there would hold the program for good, and a
// device node or a link there would be written to or removed.
#include <QString>

namespace tw {

// Puts every file the engine opens in this process under the files rule:
// opened without waiting, and anything but a regular file (or a folder
// opened for reading) refused as if it could not be opened; a name that is
// no regular file, nor a link to one, is never removed. Once, before the
// first connection; later calls do nothing.
void GuardDatabaseEngineFiles();

// The files the engine keeps beside the database `path`: the first that
// holds something other than a regular file or nothing at all, as
// "<its path>: <why>" ("Is a named pipe, not a file"); empty when none.
QString DatabaseCompanionProblem(const QString& path);

}  // namespace tw
