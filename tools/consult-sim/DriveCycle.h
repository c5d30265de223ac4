#pragma once
// The car of the "drive" scenario: a road test that repeats, in simulator
// time. Simulator time is what the frames take on a 9600-baud line (the
// ECU protocol moves it on frame by frame), so the cycle keeps the pace of a
// real line whatever registers are asked for, fast mode runs it quicker,
// and a test can step it one frame at a time.
//
// One cycle:
//  - the car stands with the engine at idle (about 760 rpm);
//  - it pulls away at full throttle through five gears to 180 km/h
//    (112 mph), holds that speed for a moment at part throttle,
//  - then brakes with the throttle shut, changing down, back to a stop.
// A cylinder cut (engine test 88, its value a mask: bit n-1 for cylinder n)
// pulls the car over at once: it stands at idle while a cylinder is cut
// and for a while after the last cut command, so a power balance test runs
// on a steady idle. Each cut cylinder takes its own drop off the idle
// speed, reached within a fraction of a second; the speed comes back the
// same way when the cylinder is switched on again.
#include <QtGlobal>

namespace consultsim {

class DriveCycle {
public:
    struct Now {
        double speedKph = 0;
        double rpm = 0;
        double throttle = 0;  // 0 shut .. 1 wide open
        int gear = 0;         // 0: clutch down (standing or rolling to a stop)
    };

    // Seconds of one whole cycle, and of its parts.
    static constexpr double kStandSec = 20;
    static constexpr double kCruiseSec = 3;
    static constexpr double kTopKph = 180;
    static constexpr double kIdleRpm = 760;
    static double accelerateSeconds();
    static double brakeSeconds();
    static double cycleSeconds();
    // After a cylinder-cut command the car stands this long (simulator
    // seconds) before it drives on; longer than any phase of the balance test.
    static constexpr double kHoldSec = 15;

    // The car at `cycleSec` seconds into the cycle (taken modulo the
    // cycle), with no cylinder cut and a steady idle.
    static Now profileAt(double cycleSec);
    // What cutting the cylinders of `mask` takes off the idle speed.
    static double cutDropRpm(quint8 mask);

    // Simulator time moves on by `seconds`.
    void advance(double seconds);
    // The engine alone runs on by `seconds` of real time while the ECU does
    // not stream (simulator time stands still): the speed settles after a
    // cut as it does while streaming.
    void settle(double seconds);
    // The engine took the cylinder-cut value `mask` (00: all on).
    void cylinderCut(quint8 mask);
    // Puts the car at `cycleSec` seconds into the cycle.
    void setClock(double cycleSec);
    double clock() const { return cycleSec_; }
    // Simulator time since the start, in seconds.
    double seconds() const { return engineSec_; }
    // The car now: the cycle's point, the idle's small unevenness and the
    // drop of the cut cylinders.
    Now now() const;
    // What the cut cylinders take off the engine speed now (following the
    // cut as now() does); every scenario's engine loses it.
    double cutDropNow() const { return dropRpm_; }

private:
    double cycleSec_ = 0;   // where the car is on the cycle
    double engineSec_ = 0;  // simulator time since start, for the idle's unevenness
    double holdSec_ = 0;    // the car stands while this runs down
    quint8 cut_ = 0;
    double dropRpm_ = 0;    // the cut's present drop, following its target
};

}  // namespace consultsim
