#pragma once
// What the engine active-test window does apart from showing its controls:
// the adjustable tests, the ON/OFF tests with solenoid cycling, the cylinder
// cut and the closing message. Every command goes out through a
// CommandWire whose stream request is the engine one.
//
// Cycling: an ON or OFF press with CYCLE SOLENOIDS checked sends at once and
// then sends the opposite action of the same test one cycle interval
// (1000 ms) after the end of each command, until stopCycle() or close().
// STOP sends nothing.
//
// No cylinder stays cut when the window closes, whatever closes it.
#include <QObject>
#include <QTimer>

#include "diag/ActiveTestTables.h"

namespace tw {

class EngineActiveTests : public QObject {
    Q_OBJECT
public:
    explicit EngineActiveTests(CommandWire& wire, QObject* parent = nullptr);
    ~EngineActiveTests() override;

    // START of an adjustable test with the wheel's value.
    void sendAdjust(EngineAdjust test, int value);
    // ON or OFF of test `cycleNo` (1..10); with `cycle` the test starts (or
    // goes on) cycling with the opposite action next.
    void pressSwitch(int cycleNo, bool on, bool cycle);
    // Cylinder button: 0 = ALL CYLINDER, 1..8 = cut that cylinder.
    void pressCylinder(int cylinder, bool secondMethod);
    // STOP: cycling ends, nothing is sent.
    void stopCycle();
    // The window closes: cycling ends, then the closing message (30 and the
    // stream request, or 30 alone while the stream is ending; nothing when
    // the port is closed). When a cylinder cut went out and ALL CYLINDER has
    // not undone it since, all cylinders are switched on (88 00, form A) just
    // before the closing message. Runs once; later calls do nothing.
    void close();
    // A cylinder cut was sent (or began to go out) and not undone.
    bool cutInForce() const { return cutInForce_; }

    bool cycling() const { return cycleTest_ != 0; }
    int cycleTest() const { return cycleTest_; }     // 0 when none
    int cycleNextAction() const { return nextAction_; }  // 1 = ON, 2 = OFF
    QTimer& cycleTimer() { return timer_; }
    void setCycleIntervalMs(int ms);

signals:
    void commandSent(const tw::ActiveTestCommand& command);
    // Cycling started (true) or ended (false): the window disables or
    // enables its test buttons and STOP.
    void cyclingChanged(bool cycling);

private:
    void onCycleTick();
    void send(const ActiveTestCommand& command);

    CommandWire& wire_;
    QTimer timer_;
    int cycleTest_ = 0;
    int nextAction_ = 1;
    bool closed_ = false;
    bool cutInForce_ = false;
};

}  // namespace tw
