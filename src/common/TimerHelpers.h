#pragma once
// Timer semantics of the link: "restart" runs the full interval anew;
// "enable" leaves a running timer's count alone. An interval below 1 ms would
// make a QTimer fire continuously, so it is refused (the timer stays stopped).
#include <QTimer>

namespace tw {

inline bool ValidTimerInterval(int ms) { return ms >= 1; }

// Disable then enable: the whole interval runs from now.
inline void RestartTimer(QTimer& t) {
    t.stop();
    if (ValidTimerInterval(t.interval())) t.start();
}

// Enable: starts a stopped timer; a running one keeps its count.
inline void EnableIfIdle(QTimer& t) {
    if (!t.isActive() && ValidTimerInterval(t.interval())) t.start();
}

}  // namespace tw
