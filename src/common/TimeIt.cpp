/*
 * A stopwatch that reads an injectable nanosecond clock at Start and StopNow; Result turns the
 * difference into seconds rounded to four decimals.
 */
#include "common/TimeIt.h"

#include <QElapsedTimer>
#include <cmath>

namespace tw {

qint64 cTimeIt::MonotonicNanos() {
    // Started on the first call and shared by all callers, so every reading counts from that
    // moment.
    static QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    // +1 so a reading is never 0: a zero stop count means "not stopped".
    return origin.nsecsElapsed() + 1;
}

cTimeIt::cTimeIt() : clock_(&cTimeIt::MonotonicNanos) {}
cTimeIt::cTimeIt(Clock clock) : clock_(std::move(clock)) {}

void cTimeIt::Start() {
    start_ = clock_();
    stop_ = 0;
    stopped_ = false;
}

void cTimeIt::StopNow() {
    stop_ = clock_();
    stopped_ = true;
}

double cTimeIt::Result() const {
    if (!stopped_) return -1;
    const double seconds = double(stop_ - start_) / 1e9;
    // For example, 1234567 ns is 0.001234567 s; times 10000 that rounds to 12, giving 0.0012.
    return std::round(seconds * 10000.0) / 10000.0;
}

}  // namespace tw
