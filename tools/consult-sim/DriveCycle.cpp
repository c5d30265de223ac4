#include "DriveCycle.h"

#include <algorithm>
#include <cmath>

namespace consultsim {

namespace {

// Pulling away: the speed nears kTerminalKph with this time constant, so the
// car does 0-100 km/h in about 9 s and needs about 25 s to 180.
constexpr double kTerminalKph = 215;
constexpr double kPullTauSec = 14;
constexpr double kBrakeKphPerSec = 9;
// Engine speed per km/h in gears 1 to 5.
constexpr double kRpmPerKph[6] = {0, 118, 70, 48, 36, 28};
// The clutch slips up to this engine speed while the car pulls away.
constexpr double kLaunchRpm = 2200;
constexpr double kCruiseThrottle = 0.35;
// How quickly the idle speed follows a cut or a restored cylinder.
constexpr double kCutLagSec = 0.1;
// The idle speed each cylinder (1 to 8) holds up; the cut takes it off.
constexpr double kCylinderRpm[8] = {120, 105, 130, 95, 115, 125, 100, 110};
// Cutting more cylinders at once never takes the idle below 300 rpm.
constexpr double kMostDropRpm = DriveCycle::kIdleRpm - 300;

int gearPullingAway(double kph) {
    if (kph < 50) return 1;
    if (kph < 85) return 2;
    if (kph < 125) return 3;
    if (kph < 165) return 4;
    return 5;
}

// Changing down while braking; the clutch goes down below 25 km/h.
int gearBraking(double kph) {
    if (kph >= 130) return 5;
    if (kph >= 90) return 4;
    if (kph >= 55) return 3;
    if (kph >= 25) return 2;
    return 0;
}

}  // namespace

double DriveCycle::accelerateSeconds() { return kPullTauSec * std::log(kTerminalKph / (kTerminalKph - kTopKph)); }

double DriveCycle::brakeSeconds() { return kTopKph / kBrakeKphPerSec; }

double DriveCycle::cycleSeconds() { return kStandSec + accelerateSeconds() + kCruiseSec + brakeSeconds(); }

DriveCycle::Now DriveCycle::profileAt(double cycleSec) {
    double t = std::fmod(cycleSec, cycleSeconds());
    if (t < 0) t += cycleSeconds();
    Now n;
    n.rpm = kIdleRpm;
    if (t < kStandSec) return n;
    t -= kStandSec;
    if (t < accelerateSeconds()) {
        n.speedKph = kTerminalKph * (1 - std::exp(-t / kPullTauSec));
        n.gear = gearPullingAway(n.speedKph);
        n.throttle = std::min(1.0, t / 0.3);
        n.rpm = n.speedKph * kRpmPerKph[n.gear];
        if (n.gear == 1) n.rpm = std::max(n.rpm, kIdleRpm + (kLaunchRpm - kIdleRpm) * std::min(1.0, t / 0.4));
        return n;
    }
    t -= accelerateSeconds();
    if (t < kCruiseSec) {
        n.speedKph = kTopKph;
        n.gear = 5;
        n.throttle = kCruiseThrottle;
        n.rpm = n.speedKph * kRpmPerKph[n.gear];
        return n;
    }
    t -= kCruiseSec;
    n.speedKph = std::max(0.0, kTopKph - kBrakeKphPerSec * t);
    n.gear = gearBraking(n.speedKph);
    if (n.gear > 0) n.rpm = n.speedKph * kRpmPerKph[n.gear];
    return n;
}

double DriveCycle::cutDropRpm(quint8 mask) {
    double drop = 0;
    for (int c = 0; c < 8; ++c)
        if (mask & (1u << c)) drop += kCylinderRpm[c];
    return std::min(drop, kMostDropRpm);
}

void DriveCycle::advance(double seconds) {
    if (!(seconds > 0)) return;
    engineSec_ += seconds;
    settle(seconds);
    if (cut_ != 0) holdSec_ = kHoldSec;
    if (holdSec_ > 0) {
        holdSec_ = std::max(0.0, holdSec_ - seconds);
        return;
    }
    cycleSec_ = std::fmod(cycleSec_ + seconds, cycleSeconds());
}

void DriveCycle::settle(double seconds) {
    if (!(seconds > 0)) return;
    const double target = cutDropRpm(cut_);
    dropRpm_ = target + (dropRpm_ - target) * std::exp(-seconds / kCutLagSec);
}

void DriveCycle::cylinderCut(quint8 mask) {
    cut_ = mask;
    holdSec_ = kHoldSec;
    if (cycleSec_ >= kStandSec) cycleSec_ = 0;  // pulled over: standing at idle from now on
}

void DriveCycle::setClock(double cycleSec) {
    cycleSec_ = std::fmod(cycleSec, cycleSeconds());
    if (cycleSec_ < 0) cycleSec_ += cycleSeconds();
}

DriveCycle::Now DriveCycle::now() const {
    Now n = profileAt(cycleSec_);
    if (n.gear == 0) n.rpm += 8 * std::sin(engineSec_ * 4.8);  // an idle is never quite even
    n.rpm = std::max(0.0, n.rpm - dropRpm_);
    return n;
}

}  // namespace consultsim
