#pragma once
// Files the user names: ROM and memory images, logs, code databases, skin
// pictures, the alarm sound. A path may name anything: a named pipe, a
// folder, a device, a socket. An open() of a pipe without a writer waits for
// one, and a read of a device may wait for ever (as does a writer's open of
// a pipe without a reader); so every reader, and every writer that streams
// into such a file, takes regular files only (a link to one is fine) and
// never waits.
#include <QByteArrayView>
#include <QFile>
#include <QString>

#include "common/FunctionRef.h"

namespace tw {

// Opens `path` into `file` for reading: the path is opened without
// waiting, the opened file itself is checked, and anything but a regular
// file is refused, so even a path swapped for a pipe between a check and the
// open cannot block. The file is opened by its handle (its fileName() is
// empty: a caller that names the file in a message keeps `path`). False
// with the failure's description in `error` ("No such file or directory",
// "Is a directory", "Is a named pipe, not a file", ...), the file closed.
bool OpenUserFileForReading(QFile& file, const QString& path, QString* error);

// Opens `path` into `file` for writing with `mode` (WriteOnly or ReadWrite,
// with Truncate, Append, Unbuffered as asked), made if it does not exist: as for
// reading, anything but a regular file is refused at once (a pipe's open
// for writing would wait for a reader), and Truncate empties only a regular
// file. The file is opened by its handle (its fileName() is empty).
bool OpenUserFileForWriting(QFile& file, const QString& path, QIODevice::OpenMode mode, QString* error);

// How a name may stand for a regular file: what each use takes of a link and
// of a name that holds nothing.
enum class FileRule {
    // A regular file, or a link to one, that is there now: for readers that
    // open the path themselves (the sound player, the database driver).
    ExistingFile,
    // Also nothing there yet, or a link to nothing (the save writes through
    // it): for whole-file saves.
    FileOrNew,
    // Also nothing there at all, but a link to nothing is something ("Is a
    // link to nothing, not a file"): for files a library opens by name and
    // may remove or replace (lock files, its own state).
    FileOrNothing,
    // Also nothing there at all, but no link of any kind ("Is a link, not a
    // file"): for the files the database engine keeps beside a database,
    // which it never opens through a link.
    FileOrNothingNoLinks,
};

// Whether `path` holds what `rule` takes now. False with the readers' text
// ("No such file or directory", "Is a named pipe, not a file", "Is a
// device, not a file", "Is a directory", or the system's own, as for a name
// whose folder is no folder: "Not a directory").
bool CheckUserFile(const QString& path, FileRule rule, QString* error);

// Whether `a` and `b` name the same file now (the same device and inode,
// links followed): a link, a hard link or another spelling of a path to a
// file is that file. False when either names nothing.
bool IsSameFile(const QString& a, const QString& b);

}  // namespace tw

class QSaveFile;

namespace tw {

// Writes all of `bytes` through the handle of the opened `file` (what the
// file's own buffer holds goes first), at `offset`, or at the file's
// position for `offset` < 0 (its end for a file opened to append). A write
// the system takes only in part goes on with the rest; false with the
// system's words for the cause ("No space left on device", "File too
// large") when it takes no more. The bytes it took stay.
bool WriteAllToFile(QFileDevice& file, qint64 offset, QByteArrayView bytes, QString* cause);

// Brings what was written to `fd` to the disk (fdatasync), asked again when
// a signal interrupts it. A file system that has no sync of its own (EINVAL,
// ENOTSUP, EROFS: nothing more to do here) has stored what it took: that is
// no failure of the data. False with the system's words for any other cause
// (a write's error met only now: "No space left on device",
// "Input/output error").
bool SyncToDisk(int fd, QString* cause);

// What the user is told about a file a writer could not write: "The
// <what> file <name> could not be written: <cause>." (the file's name
// without its folder).
QString FileWriteFailure(const QString& what, const QString& path, const QString& cause);

// ---- Whole-file saves (ROM and memory images, the CSV, a new code database,
// the pictures and the sound made at first use). QSaveFile writes a file of
// its own beside the target and renames it over the name at the end: it
// would replace a pipe or a device node (or the one a link names) with a
// regular file, so each save asks CheckUserFile (FileRule::FileOrNew) first
// and refuses the rest.

// Commits `file`, a save into `path`: its bytes are brought to the disk, the
// name is checked again (a pipe put in its place meanwhile is refused and
// left), then the file takes the name. False with the cause, nothing of the
// file left behind and whatever had the name as it was.
bool CommitSaveFile(QSaveFile& file, const QString& path, QString* error);

// A whole-file save of `bytes` into `path`: the check, then the commit. False with
// the cause; the name keeps what it held.
bool SaveWholeFile(const QString& path, const QByteArray& bytes, QString* error);

// Makes the file the program keeps at `path` (a picture, the alert sound)
// when nothing has the name yet: its folder first, then the bytes `make`
// gives, saved whole. True when something is there already (what the user
// put there is kept) or the file was written; false with what the user is
// told, FileWriteFailure(what, path, cause).
bool SaveFileIfMissing(const QString& what, const QString& path, FunctionRef<QByteArray()> make, QString* error);

}  // namespace tw
