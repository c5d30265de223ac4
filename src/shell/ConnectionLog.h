#pragma once
// The connection log "TWsystem/log.dat": a text transcript of connection
// attempts. Every entry is one quoted value: a double quote, the text
// unchanged (quotes inside are not doubled), a double quote and CR LF. The
// file is opened for appending and stays open between entries; the program
// never reads it back.
#include <QDate>
#include <QFile>
#include <QString>
#include <functional>

#include "link/ConnectionScan.h"

namespace tw {

class ConnectionLog : public EntryLog {
public:
    using DateSource = std::function<QDate()>;

    // `today` gives the date of the header (the current date when empty).
    explicit ConnectionLog(DateSource today = {});
    ~ConnectionLog();
    ConnectionLog(const ConnectionLog&) = delete;
    ConnectionLog& operator=(const ConnectionLog&) = delete;

    void setDateSource(DateSource today) { today_ = std::move(today); }

    // Closes the log when open, then opens `path` for appending (created when
    // missing, with its folder). Returns false when it cannot be opened or
    // is no regular file (a pipe, a device: refused at once, never waited
    // on), with why in `error`; and once a write has failed (stopped()):
    // the log then stays off until the program starts again.
    bool open(const QString& path, QString* error = nullptr);
    void close();
    bool isOpen() const { return file_.isOpen(); }
    QString path() const { return file_.fileName(); }

    // Writes one entry; does nothing while the log is closed. An entry that
    // cannot be written whole is taken out and the log is closed for good
    // (nothing further is written to it, and it opens no more, until the
    // program starts again); errorString() says why.
    void WriteEntry(const QString& text) override;
    QString errorString() const { return error_; }
    // Whether a write has failed: the log is off for the rest of the run.
    bool stopped() const { return stopped_; }

    // The four header entries written whenever the connection screen loads:
    // two line breaks, 62 "*", "DATE:  MM DD YYYY", "SOFTWARE VERSION:  1.32".
    void WriteHeader();

    // "MM DD YYYY", built from the numbers of the date.
    static QString DateText(const QDate& date);
    // 62 "*": header line and closing line.
    static QString StarLine();
    // 28 "-": ends the transcript of an initialisation or a scan.
    static QString DashLine();

private:
    DateSource today_;
    QFile file_;
    QString error_;
    bool stopped_ = false;
};

// The log file of a data folder: "<data>/TWsystem/log.dat".
QString ConnectionLogPath(const QString& twsystemFolder);

}  // namespace tw
