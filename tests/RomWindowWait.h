#pragma once
// What the ROM window tests look at (the button states of a read, the halt
// on a short reply, the cells filled) and how they wait on a read.
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTableView>
#include <QTimer>
#include <functional>

#include "memtools/RomGrid.h"
#include "memtools/ui/RomWindow.h"

namespace twtest {

// Idle: START on, STOP off, the file buttons and the grid on.
inline bool RomIdle(const tw::RomWindow* w) {
    return w->cmdStartRom->isEnabled() && !w->cmdStopRom->isEnabled() && w->cmdOpen->isEnabled() &&
           w->cmdSave->isEnabled() && w->cmdClearRom->isEnabled() && w->cmdCompare->isEnabled() &&
           w->GridECURom->isEnabled();
}

// Reading: STOP on, everything else off.
inline bool RomReadingButtons(const tw::RomWindow* w) {
    return !w->cmdStartRom->isEnabled() && w->cmdStopRom->isEnabled() && !w->cmdOpen->isEnabled() &&
           !w->cmdSave->isEnabled() && !w->cmdClearRom->isEnabled() && !w->cmdCompare->isEnabled() &&
           !w->GridECURom->isEnabled();
}

// A short reply halted the read ("ERROR AT:  " and the address).
inline bool RomHalted(const tw::RomWindow* w) {
    return w->lblRomPos->text().startsWith(QStringLiteral("ERROR AT:"));
}

// The address the position label shows (the last one read or being read),
// -1 when it shows none.
inline int RomPosition(const tw::RomWindow* w) {
    const QStringList parts = w->lblRomPos->text().split(QLatin1Char(' '));
    if (parts.size() != 2) return -1;
    bool hiOk = false, loOk = false;
    const int hi = parts[0].toInt(&hiOk, 16), lo = parts[1].toInt(&loOk, 16);
    return hiOk && loOk ? hi << 8 | lo : -1;
}

// Idle after a read that reached the end of its range (not halted, nor
// stopped on its way by the ROM watchdog).
inline bool RomReadDone(const tw::RomWindow* w) {
    bool ok = false;
    const int end = w->txtRom2->text().toInt(&ok, 16);
    return RomIdle(w) && !RomHalted(w) && ok && RomPosition(w) == end;
}

// The grid's cells that hold a value.
inline int RomFilled(tw::RomWindow* w) {
    int n = 0;
    for (const QString& c : w->grid().cells()) n += !c.isEmpty();
    return n;
}

// Turns the event loop until `done` holds (true) or `timeoutMs` has passed
// (false). With `resume`, START is pressed again (from the failed address,
// as a user would) after every short-reply halt once the ROM watchdog has
// stopped the read, and after the ROM watchdog stopped a read short of its
// end (from the last address shown); `resumes` (when given) counts those
// presses. A reply that is late on a busy machine is such a short reply,
// and a machine that stalls the read for longer than the watchdog's
// interval has it stopped.
// (An event loop of its own: QTest's waits sleep 10 ms between turns, which
// would stretch every 1 ms pause of the read.)
inline bool RunRomRead(tw::RomWindow* w, const std::function<bool()>& done, bool resume, int timeoutMs = 120000,
                       int* resumes = nullptr) {
    QEventLoop loop;
    QTimer tick;
    QDeadlineTimer deadline(timeoutMs);
    bool ok = false;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done()) {
            ok = true;
            loop.quit();
        } else if (deadline.hasExpired()) {
            loop.quit();
        } else if (resume && RomIdle(w) && (RomHalted(w) || !RomReadDone(w))) {
            if (!RomHalted(w) && RomPosition(w) >= 0) w->txtRom1->setText(tw::RomAddressText(RomPosition(w)));
            if (resumes) ++*resumes;
            w->cmdStartRom->click();
        }
    });
    tick.start(2);
    loop.exec();
    return ok;
}

}  // namespace twtest
