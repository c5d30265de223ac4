#pragma once
// High-resolution stopwatch on a monotonic clock. Results are seconds with
// four decimals; -1 until StopNow() has been called.
#include <QtGlobal>
#include <functional>

namespace tw {

class cTimeIt {
public:
    // Nanosecond tick source; the default is QElapsedTimer's monotonic clock.
    using Clock = std::function<qint64()>;

    cTimeIt();
    explicit cTimeIt(Clock clock);

    void Start();
    void StopNow();
    // Elapsed seconds between Start and the last StopNow, rounded to 0.0001,
    // or -1 when not stopped.
    double Result() const;
    // Counts per second / 10000 (the tick source counts nanoseconds).
    double Frequency() const { return 1e9 / 10000.0; }

    static qint64 MonotonicNanos();

private:
    Clock clock_;
    qint64 start_ = 0;
    qint64 stop_ = 0;
    bool stopped_ = false;
};

}  // namespace tw
