/*
 * Converts the program's priority classes to nice values and back, applies a class by setting the
 * nice value of each thread, and reads the class back for the status message. Setting goes from
 * class to nice and reading from nice to class, so a nice value set outside the program can read
 * back as one of the two in-between classes.
 */
#include "shell/Priority.h"

#include <QDir>
#include <cerrno>
#include <sys/resource.h>

namespace tw {

bool NiceForPriorityClass(qint32 priorityClass, int& nice) {
    switch (priorityClass) {
        case kPriorityNormal: nice = 0; return true;
        case kPriorityIdle: nice = 19; return true;
        case kPriorityHigh: nice = -10; return true;
        default: return false;  // real-time and unknown classes are refused
    }
}

qint32 PriorityClassForNice(int nice) {
    if (nice == 0) return kPriorityNormal;
    // Reading uses bands around the values the setter uses: 19 reads back as Idle and -10 as High,
    // while 5 reads as BelowNormal and -3 as AboveNormal.
    if (nice >= 15) return kPriorityIdle;
    if (nice <= -10) return kPriorityHigh;
    return nice > 0 ? kPriorityBelowNormal : kPriorityAboveNormal;
}

QString PriorityClassName(qint32 priorityClass) {
    switch (priorityClass) {
        case kPriorityNormal: return QStringLiteral("Normal");
        case kPriorityIdle: return QStringLiteral("Idle");
        case kPriorityHigh: return QStringLiteral("High");
        case kPriorityRealtime: return QStringLiteral("Realtime");
        // BelowNormal and AboveNormal end up here, so GetPriorityName gives an empty name for
        // them.
        default: return QString();
    }
}

bool SetProcessPriority(qint32 priorityClass) {
    int nice = 0;
    if (!NiceForPriorityClass(priorityClass, nice)) return false;
    // On Linux a nice value belongs to a thread: set every thread of the
    // process, the calling one first.
    if (setpriority(PRIO_PROCESS, 0, nice) != 0) return false;
    bool ok = true;
    const QStringList tasks = QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& t : tasks) {
        bool isNumber = false;
        const int tid = t.toInt(&isNumber);
        if (!isNumber) continue;
        // ESRCH means the thread ended between the listing and this call, so it does not count as
        // a failure. The calling thread is in the list too and is simply set again.
        if (setpriority(PRIO_PROCESS, id_t(tid), nice) != 0 && errno != ESRCH) ok = false;
    }
    return ok;
}

qint32 GetProcessPriority() {
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, 0);
    // getpriority can return -1 as a real nice value, so only errno, cleared first, marks an
    // error. On error 0 is returned, which matches no class and so gives an empty name.
    if (nice == -1 && errno != 0) return 0;
    return PriorityClassForNice(nice);
}

QString GetPriorityName() { return PriorityClassName(GetProcessPriority()); }

QString PriorityMessageText(bool success) {
    return (success ? QStringLiteral("Priority Set!") : QStringLiteral("Unable to set Priority!")) +
           QStringLiteral("\nCurrent Priority is ") + GetPriorityName();
}

}  // namespace tw
