#pragma once
// Waiting on the simulated ECU by condition rather than by a fixed time. The
// simulator answers from a thread of its own; on a slow or busy machine that
// thread may run late, so set-up steps and reads wait for what they need (up
// to a generous limit) instead of assuming the answer is there after a few
// milliseconds. A fast machine returns as soon as the condition holds.
#include <QByteArray>
#include <QDeadlineTimer>
#include <algorithm>
#include <functional>

#include "TestSupport.h"
#include "link/SerialLink.h"

namespace twtest {

// Reads everything arriving on `port` into `got` until `done(got)` holds
// (true) or `timeoutMs` passes (false).
inline bool ReadUntil(tw::SerialLink& port, QByteArray& got, const std::function<bool(const QByteArray&)>& done,
                      int timeoutMs = kPatientMs) {
    const QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        port.Poll();
        got += port.Input();
        if (done(got)) return true;
        if (deadline.hasExpired() || !port.PortOpen() || port.Broken()) return false;
        port.WaitForData(int(std::clamp<qint64>(deadline.remainingTime(), 1, 50)));
    }
}

// Wakes the simulated ECU on an open port: FF FF `third`, then waits for its
// answer 255 - `third`, which is read. Unlike the program's handshake this
// gives the ECU all the time it needs, so a test's set-up does not fail
// because the simulator's thread ran late.
inline bool WakeEcu(tw::SerialLink& port, quint8 third, int timeoutMs = kPatientMs) {
    for (quint8 b : {quint8(0xFF), quint8(0xFF), third})
        if (!port.Output(b)) return false;
    QByteArray got;
    const char answer = char(255 - third);
    return ReadUntil(port, got, [answer](const QByteArray& g) { return g.contains(answer); }, timeoutMs);
}

}  // namespace twtest
