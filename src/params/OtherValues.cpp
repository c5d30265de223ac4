/*
 * Builds the A/T, HICAS, A/C and engine-part-2 value sets from literal widget-name lists, and
 * gives each set a register-to-field lookup and a no-data reset. Every register lookup defers to
 * the parameter catalogue's FieldOfRegister for its own ECU kind, so the field indices come from
 * the catalogue entries. The HICAS, A/C and engine-part-2 resets share one helper. The A/T reset
 * is separate because it also greys captions, darkens lamps and leaves the gear field's enabled
 * state alone.
 */
#include "params/OtherValues.h"

#include "params/ParamCatalogue.h"

namespace tw {

namespace {
// Converts Latin-1 literals into a QStringList in the order given, and that order becomes the
// set's field order, matching the enums in the header.
QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list) out << QString::fromLatin1(n);
    return out;
}

// The no-data state of a screen without captions to grey: every field "N/A"
// and disabled, every switch off.
void ResetFieldsAndSwitches(ValueSet& set) {
    ValueSet::Batch batch(set);
    for (int f = 0; f < set.fieldCount(); ++f) set.setText(f, QStringLiteral("N/A"));
    // The loops use the set's own fieldCount and switchCount, so one helper serves any set.
    // Engine2Values, built with zero switches, simply skips the switch loop.
    for (int f = 0; f < set.fieldCount(); ++f) set.setEnabled(f, false);
    for (int s = 0; s < set.switchCount(); ++s) set.setSwitch(s, false);
}
}  // namespace

TransValues::TransValues(QObject* parent)
    : ValueSet(names({"lblVehicleAT", "lblVehicleMT", "lblTpsVolts", "lblFluidTemp", "lblBattery", "lblRPM",
                      "lblSpeed", "lblTps", "lblLinePress", "lblTcc", "lblGear"}),
               Trans::SwitchCount, Trans::CaptionCount, Trans::PictureCount, Trans::LampCount, parent) {}

HicasValues::HicasValues(QObject* parent)
    : ValueSet(names({"lblSpeed", "lblSteerAng1", "lblSteerAng2", "lblHicasSolenoid", "lblPS"}),
               Hicas::SwitchCount, Hicas::CaptionCount, Hicas::PictureCount, Hicas::LampCount, parent) {}

// The A/C set has switch indicators but no captions, pictures or lamps: the last three counts are
// 0.
ACValues::ACValues(QObject* parent)
    : ValueSet(names({"lblAmbient", "lblICH", "lblICF", "lblDefrost", "lblVentDuct", "lblFloorDuct",
                      "lblSunload", "lblCoolant", "lblPRB", "lblTempHead", "lblFootTemp", "lblAMD1",
                      "lblAMD2", "lblDoorAngle", "lblIntakeDoor", "lblBlowerMotor", "lblTempAdjust",
                      "lblCompressor", "lblUserSet"}),
               AC::SwitchCount, 0, 0, 0, parent) {}

// Engine-part-2 values are shown raw, so the set is built with no switches, captions, pictures or
// lamps.
Engine2Values::Engine2Values(QObject* parent)
    : ValueSet(names({"lblPurgeValve", "lblTankTemp", "lblFPCM", "lblWasteGate", "lblTurboBoost",
                      "lblEngineMount", "lblPositionCounter", "lblFuelGauge", "lblO2FR1", "lblO2FR2",
                      "lblIgnitionSW", "lblCal", "lblFuelSchedule", "lblO2RR1", "lblO2RR2", "lblTPS",
                      "lblMaf", "lblEvapPress"}),
               0, 0, 0, 0, parent) {}

int TransValues::FieldOfRegister(int reg) { return tw::FieldOfRegister(EcuKind::Trans, reg); }

int TransValues::CaptionOf(int field) {
    // Label1 index per field, in field order.
    static constexpr int kCaptions[Trans::FieldCount] = {36, 35, 0, 11, 10, 9, 8, 7, 6, 5, 1};
    // Fields outside 0..FieldCount-1 give -1. For example, Trans::Gear (10) gives Label1 index 1
    // and VehicleAT (0) gives 36.
    return (field >= 0 && field < Trans::FieldCount) ? kCaptions[field] : -1;
}

void TransValues::ResetTransScreen() {
    Batch batch(*this);
    for (int f = 0; f < Trans::FieldCount; ++f) setText(f, QStringLiteral("N/A"));
    // Because f stays inside 0..FieldCount-1, CaptionOf never returns -1 here.
    for (int f = 0; f < Trans::FieldCount; ++f) setCaptionEnabled(CaptionOf(f), false);
    for (int l = 0; l < Trans::LampCount; ++l) setLamp(l, false);
    for (int f = 0; f < Trans::FieldCount; ++f)
        if (f != Trans::Gear) setEnabled(f, false);
    for (int s = 0; s < Trans::SwitchCount; ++s) setSwitch(s, false);
}

int HicasValues::FieldOfRegister(int reg) { return tw::FieldOfRegister(EcuKind::Hicas, reg); }

void HicasValues::ResetHicasScreen() { ResetFieldsAndSwitches(*this); }

int ACValues::FieldOfRegister(int reg) { return tw::FieldOfRegister(EcuKind::AC, reg); }

void ACValues::ResetACScreen() { ResetFieldsAndSwitches(*this); }

int Engine2Values::FieldOfRegister(int reg) { return tw::FieldOfRegister(EcuKind::Engine2, reg); }

void Engine2Values::ResetEngineExtendedScreen() { ResetFieldsAndSwitches(*this); }  // no switches

}  // namespace tw
