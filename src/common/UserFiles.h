#pragma once
// Files the user names: ROM and memory images, logs, code databases, skin
// pictures, the alarm sound. A path may name anything: a named pipe, a
// folder, a device, a socket. An open() of a pipe without a writer waits for
// one, and a read of a device may wait for ever (as does a writer's open of
// a pipe without a reader); so every reader, and every writer that streams
// into such a file, takes regular files only (a link to one is fine) and
// never waits.
#include <QFile>
#include <QString>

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

// For readers that open the path themselves (the sound player, the database
// driver): whether `path` names a regular file now, or a link to one. False
// with the description in `error`, as OpenUserFileForReading gives it.
bool IsRegularUserFile(const QString& path, QString* error);

}  // namespace tw

namespace tw {

// Writes all of `bytes` through the handle of the opened `file` (past any
// buffer of the QFile: open it Unbuffered when it also reads), at `offset`,
// or at the file's end for a file opened to append (`offset` < 0). A write
// the system takes only in part goes on with the rest; false with the
// system's words for the cause ("No space left on device", "File too
// large") when it takes no more. The bytes it took stay.
bool WriteAllToFile(QFile& file, qint64 offset, const QByteArray& bytes, QString* cause);

// What the user is told about a file a writer could not write: "The
// <what> file <name> could not be written: <cause>." (the file's name
// without its folder).
QString FileWriteFailure(const QString& what, const QString& path, const QString& cause);

}  // namespace tw
