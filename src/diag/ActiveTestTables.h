#pragma once
// The commands of the engine and A/C active-test windows and of the
// cylinder cut, as test id, value bytes and pacing form.
#include <QString>
#include <QStringList>

#include "diag/ActiveTestCommand.h"

namespace tw {

// ---- Engine ------------------------------------------------------------------

// The five adjustable tests (wheel, START), in the order of the wheels
// Slider1 .. Slider5.
enum class EngineAdjust { Coolant, FuelInjection, Timing, IdleAirAac, IdleAir };
inline constexpr int kEngineAdjustCount = 5;

struct EngineAdjustInfo {
    QString frame;      // "COOLANT TEMP."
    int min = 0, max = 0, start = 0;
    quint8 id = 0;
    Pacing pacing = Pacing::A;
};
const EngineAdjustInfo& EngineAdjustTest(EngineAdjust test);
// The command for a wheel value (timing in two's complement).
ActiveTestCommand EngineAdjustCommand(EngineAdjust test, int value);

// The ten ON/OFF tests by cycle number 1..10.
struct EngineSwitchInfo {
    int cycleNo = 0;
    QString frame;  // "COOLANT FAN HIGH"
    quint8 id = 0;
};
inline constexpr int kEngineSwitchCount = 10;
const EngineSwitchInfo& EngineSwitchTest(int cycleNo);  // 1..10
// ON sends 01, OFF 00; form A, form B for COOLANT FAN HIGH ON.
ActiveTestCommand EngineSwitchCommand(int cycleNo, bool on);

// Cylinder cut (id 88, form A). cylinder 0 = ALL CYLINDER (00); 1..8 cut
// that cylinder: the bit mask 1 << (n - 1), or with the second method the
// number n itself.
inline constexpr quint8 kCylinderCutId = 0x88;
quint8 CylinderCutValue(int cylinder, bool secondMethod);
ActiveTestCommand CylinderCutCommand(int cylinder, bool secondMethod = false);
// All cylinders on: 88 00.
ActiveTestCommand AllCylindersOnCommand();

// One AUTO SCROLL SCALE step before a START: `direction` is "UP", "DOWN" or
// empty (counts as down). When the wheel stands at the end it would go past,
// the direction turns and nothing is sent (send false); otherwise the new
// wheel value is one step on.
struct AutoScrollStep {
    bool send = true;
    int value = 0;          // the wheel's new value (when send)
    QString direction;      // the direction afterwards
};
AutoScrollStep AutoScroll(const QString& direction, int value, int min, int max);

// ---- A/C ---------------------------------------------------------------------

// The fixed buttons of the A/C window in table order.
enum class ACButton {
    ClutchOn, ClutchOff,
    IntakeIn, IntakeInOut, IntakeOut,
    ModeVent, ModeBL, ModeHeat, ModeDefrost,
    Blower0, Blower3, Blower6, Blower9, Blower12
};
inline constexpr int kACButtonCount = 14;
ActiveTestCommand ACButtonCommand(ACButton button);
QString ACButtonCaption(ACButton button);  // "ON", "IN/OUT", "12 V", ...

inline constexpr int kSetTempMin = -32, kSetTempMax = 32, kSetTempStart = 0;
inline constexpr int kAirMixMin = 127, kAirMixMax = 801, kAirMixStart = 128;
// Set temperature (id 40, form C): 16-bit two's complement, high byte first.
ActiveTestCommand ACSetTempCommand(int value);
// Air mix (id 2B, form C): 128..800 as 16-bit high byte first; 127 COOL
// (E0 C0), 801 HOT (1F 40).
ActiveTestCommand ACAirMixCommand(int value);
// The air-mix label: "COOL", "HOT" or the number.
QString ACAirMixText(int value);

}  // namespace tw
