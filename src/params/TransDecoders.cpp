#include "params/TransDecoders.h"

#include "common/NumberFormat.h"
#include "params/DecodeInput.h"
#include "params/ParamCatalogue.h"

namespace tw {

namespace {

void SetField(AppState& state, int field, const QString& text) { state.Trans.setText(field, text); }

// Speed registers: the byte is km/h. "KPH" shows the byte text as it came,
// "MPH" the converted whole number; any other unit text changes nothing.
void SpeedRule(AppState& state, int field) {
    const auto x = DecodedByte(state, 0);
    if (!x) return;
    if (state.Settings.SpeedUnit == QLatin1String("KPH")) SetField(state, field, state.Decode.ValueDec[0]);
    if (state.Settings.SpeedUnit == QLatin1String("MPH")) SetField(state, field, FormatFixed(*x * 0.621, 0));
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

void DecodeTransSpeedAT(AppState& state) { SpeedRule(state, Trans::VehicleAT); }
void DecodeTransSpeedMTR(AppState& state) { SpeedRule(state, Trans::VehicleMT); }
void DecodeTransVehicleSpeed(AppState& state) { SpeedRule(state, Trans::Speed); }

void DecodeTransTpsVolts(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) SetField(state, Trans::TpsVolts, FormatFixed(*x / 50.0, 2));
}

// Sensor volts, not a temperature: the temperature unit does not apply.
void DecodeTransFluidTempVolts(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) SetField(state, Trans::FluidTemp, FormatFixed(*x / 50.0, 2));
}

void DecodeTransBatteryVolts(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) SetField(state, Trans::Battery, FormatFixed(*x * 8 / 100.0, 2));
}

void DecodeTransEngineSpeed(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) SetField(state, Trans::RPM, FormatFixed(*x * 32.0, 0));
}

void DecodeTransReg08Bits(AppState& state) {
    const auto x = DecodedByte(state, 0);
    if (!x) return;
    ValueSet::Batch batch(state.Trans);
    for (int bit = 0; bit < 8; ++bit) state.Trans.setSwitch(bit, (*x >> bit) & 1);
}

// Bits 0x10 to 0x80 are not shown.
void DecodeTransReg09Bits(AppState& state) {
    const auto x = DecodedByte(state, 0);
    if (!x) return;
    ValueSet::Batch batch(state.Trans);
    for (int bit = 0; bit < 4; ++bit) state.Trans.setSwitch(8 + bit, (*x >> bit) & 1);
}

// The highest of the bits 0x80..0x10 that is set decides; the low nibble is
// ignored. No bit of this register lights the R lamp.
void DecodeTransReg0APosition(AppState& state) {
    const auto x = DecodedByte(state, 0);
    if (!x) return;
    constexpr int P = 0, N = 2, D = 3, Second = 4, First = 5;
    if (*x & 0x80) SetLampGroup(state, Trans::Park1, {P, N});
    else if (*x & 0x40) SetLampGroup(state, Trans::Park1, {D});
    else if (*x & 0x20) SetLampGroup(state, Trans::Park1, {Second});
    else if (*x & 0x10) SetLampGroup(state, Trans::Park1, {First});
    else SetLampGroup(state, Trans::Park1, {});
}

void DecodeTransGear(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) SetField(state, Trans::Gear, QString::number(*x + 1));
}

// The whole byte is matched against five values; anything else is all dark.
void DecodeTransReg0DPosition(AppState& state) {
    const auto x = DecodedByte(state, 0);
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

void DecodeTransTps(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) SetField(state, Trans::Tps, FormatFixed(*x / 2.55, 0));
}

void DecodeTransLinePressureDuty(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) SetField(state, Trans::LinePress, FormatFixed(*x * 64 / 100.0, 0));
}

void DecodeTransTccDuty(AppState& state) {
    if (DecodedByte(state, 0)) SetField(state, Trans::Tcc, state.Decode.ValueDec[0]);
}

Decoder TransDecoderFor(int reg) {
    const ParamInfo* p = ParamByRegister(EcuKind::Trans, reg);
    return p ? p->decoder : nullptr;
}

}  // namespace tw
