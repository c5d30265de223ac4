#include "shell/ConnectionLog.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <unistd.h>

#include "common/UserFiles.h"

namespace tw {

ConnectionLog::ConnectionLog(DateSource today) : today_(std::move(today)) {}

ConnectionLog::~ConnectionLog() { close(); }

bool ConnectionLog::open(const QString& path, QString* error) {
    close();
    if (stopped_) {
        // the write that failed is why
        if (error) *error = error_;
        return false;
    }
    error_.clear();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return OpenUserFileForWriting(file_, path, QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered, error);
}

void ConnectionLog::close() {
    if (file_.isOpen()) file_.close();
}

void ConnectionLog::WriteEntry(const QString& text) {
    if (!file_.isOpen()) return;
    QByteArray line;
    line.reserve(text.size() + 4);
    line.append('"');
    line.append(text.toLatin1());
    line.append("\"\r\n");
    // An entry the system does not take whole (a full disk) is taken out
    // again and the log closes until the program starts again: the
    // connection screen goes on without it, as after a failed open, and
    // nothing half is left in the file.
    const off_t before = ::lseek(file_.handle(), 0, SEEK_END);
    if (WriteAllToFile(file_, -1, line, &error_)) return;
    if (before >= 0 && ::ftruncate(file_.handle(), before) != 0) error_ += QStringLiteral("; ") + qt_error_string(errno);
    stopped_ = true;
    close();
}

void ConnectionLog::WriteHeader() {
    const QDate date = today_ ? today_() : QDate::currentDate();
    WriteEntry(QStringLiteral("\r\n\r\n"));
    WriteEntry(StarLine());
    WriteEntry(QStringLiteral("DATE:  ") + DateText(date));
    WriteEntry(QStringLiteral("SOFTWARE VERSION:  1.32"));
}

QString ConnectionLog::DateText(const QDate& date) {
    return QStringLiteral("%1 %2 %3")
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString ConnectionLog::StarLine() { return QString(62, QLatin1Char('*')); }
QString ConnectionLog::DashLine() { return QString(28, QLatin1Char('-')); }

QString ConnectionLogPath(const QString& twsystemFolder) {
    return twsystemFolder + QStringLiteral("/log.dat");
}

}  // namespace tw
