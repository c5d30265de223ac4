#include "params/TransDecoders.h"

#include "common/NumberFormat.h"
#include "params/ParamCatalogue.h"

namespace tw {

// Every value is a whole number of units of its pattern, worked out with
// integer arithmetic: the texts are those of the patterns applied to the
// floating-point formulas (checked for every byte by the tests).

namespace {

void SetField(AppState& state, int field, const FixedChars& text) {
    state.Trans.setText(field, text.view(), text.number);
}

// Speed registers: the byte is km/h. "KPH" shows the byte as it came, "MPH"
// x * 0.621 as a whole number; any other unit text changes nothing.
void SpeedRule(AppState& state, const RegisterBytes& in, int field) {
    const auto x = in.first();
    if (!x) return;
    if (state.Settings.SpeedUnit == QLatin1String("KPH")) SetField(state, field, FixedUnits(*x, 0));
    if (state.Settings.SpeedUnit == QLatin1String("MPH")) SetField(state, field, FixedUnits(DivRound(*x * 621LL, 1000), 0));
}

// Lights exactly the lamps in `lit` (indices into the group starting at
// `first`), darkens the other lamps of the six-lamp group.
void SetLampGroup(AppState& state, int first, std::initializer_list<int> lit) {
    ValueSet::Batch batch(state.Trans);
    for (int i = 0; i < 6; ++i) {
        bool on = false;
        for (int l : lit) on = on || l == i;
        state.Trans.setLamp(first + i, on);
    }
}

}  // namespace

void DecodeTransSpeedAT(AppState& state, const RegisterBytes& in) { SpeedRule(state, in, Trans::VehicleAT); }
void DecodeTransSpeedMTR(AppState& state, const RegisterBytes& in) { SpeedRule(state, in, Trans::VehicleMT); }
void DecodeTransVehicleSpeed(AppState& state, const RegisterBytes& in) { SpeedRule(state, in, Trans::Speed); }

// x / 50 volts, pattern "0.00": 2x hundredths.
void DecodeTransTpsVolts(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Trans::TpsVolts, FixedUnits(*x * 2LL, 2));
}

// Sensor volts, not a temperature: the temperature unit does not apply.
void DecodeTransFluidTempVolts(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Trans::FluidTemp, FixedUnits(*x * 2LL, 2));
}

// x * 8 / 100 volts, pattern "0.00".
void DecodeTransBatteryVolts(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Trans::Battery, FixedUnits(*x * 8LL, 2));
}

// x * 32 RPM.
void DecodeTransEngineSpeed(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Trans::RPM, FixedUnits(*x * 32LL, 0));
}

void DecodeTransReg08Bits(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    if (!x) return;
    ValueSet::Batch batch(state.Trans);
    for (int bit = 0; bit < 8; ++bit) state.Trans.setSwitch(bit, (*x >> bit) & 1);
}

// Bits 0x10 to 0x80 are not shown.
void DecodeTransReg09Bits(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    if (!x) return;
    ValueSet::Batch batch(state.Trans);
    for (int bit = 0; bit < 4; ++bit) state.Trans.setSwitch(8 + bit, (*x >> bit) & 1);
}

// The highest of the bits 0x80..0x10 that is set decides; the low nibble is
// ignored. No bit of this register lights the R lamp.
void DecodeTransReg0APosition(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    if (!x) return;
    constexpr int P = 0, N = 2, D = 3, Second = 4, First = 5;
    if (*x & 0x80) SetLampGroup(state, Trans::Park1, {P, N});
    else if (*x & 0x40) SetLampGroup(state, Trans::Park1, {D});
    else if (*x & 0x20) SetLampGroup(state, Trans::Park1, {Second});
    else if (*x & 0x10) SetLampGroup(state, Trans::Park1, {First});
    else SetLampGroup(state, Trans::Park1, {});
}

void DecodeTransGear(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Trans::Gear, FixedUnits(*x + 1, 0));
}

// The whole byte is matched against five values; anything else is all dark.
void DecodeTransReg0DPosition(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    if (!x) return;
    constexpr int P = 0, R = 1, N = 2, D = 3, Second = 4, First = 5;
    switch (*x) {
    case 0x83: SetLampGroup(state, Trans::Park, {P, N}); break;
    case 0x82: SetLampGroup(state, Trans::Park, {First}); break;
    case 0x81: SetLampGroup(state, Trans::Park, {Second}); break;
    case 0x80: SetLampGroup(state, Trans::Park, {D}); break;
    case 0x87: SetLampGroup(state, Trans::Park, {R}); break;
    default: SetLampGroup(state, Trans::Park, {}); break;
    }
}

// x / 2.55 percent, pattern "0": 20x / 51.
void DecodeTransTps(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Trans::Tps, FixedUnits(DivRound(*x * 20LL, 51), 0));
}

// x * 64 / 100 percent, pattern "0".
void DecodeTransLinePressureDuty(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Trans::LinePress, FixedUnits(DivRound(*x * 64LL, 100), 0));
}

// The byte as it came.
void DecodeTransTccDuty(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Trans::Tcc, FixedUnits(*x, 0));
}

Decoder TransDecoderFor(int reg) {
    const ParamInfo* p = ParamByRegister(EcuKind::Trans, reg);
    return p ? p->decoder : nullptr;
}

}  // namespace tw
