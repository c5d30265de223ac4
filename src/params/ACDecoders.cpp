#include "params/ACDecoders.h"

#include "common/NumberFormat.h"
#include "params/ParamCatalogue.h"

namespace tw {

namespace {

void SetField(AppState& state, int field, const FixedChars& text) {
    state.AC.setText(field, text.view(), text.number);
}

// v / 16 in its shortest decimal form: at most four decimals, trailing
// zeros dropped ("23.25", "74", "4095.9375").
FixedChars Sixteenths(int v) {
    FixedChars t = FixedUnits(static_cast<long long>(v) * 625, 4);  // ten-thousandths
    while (t.len > 0 && t.data[t.len - 1] == '0') --t.len;
    if (t.len > 0 && t.data[t.len - 1] == '.') --t.len;
    return t;
}

// The 16-bit value / 16 is degrees C: "C" shows it in its shortest form,
// "F" converted and rounded to a whole number; any other unit text changes
// nothing.
void TemperatureRule(AppState& state, const RegisterBytes& in, int field) {
    const auto word = in.word();
    if (!word) return;
    if (state.Settings.TempUnit == QLatin1String("C")) SetField(state, field, Sixteenths(*word));
    // (w / 16) * 1.8 + 32 = (9w + 2560) / 80
    if (state.Settings.TempUnit == QLatin1String("F"))
        SetField(state, field, FixedUnits(DivRound(*word * 9LL + 2560, 80), 0));
}

// The first byte's decimal value.
void RawRule(AppState& state, const RegisterBytes& in, int field) {
    if (const auto x = in.first()) SetField(state, field, FixedUnits(*x, 0));
}

// Writes the indicators of `masks` (indicator, mask) from the byte.
void BitRule(AppState& state, const RegisterBytes& in, std::initializer_list<std::pair<int, int>> masks) {
    const auto x = in.first();
    if (!x) return;
    ValueSet::Batch batch(state.AC);
    for (const auto& [indicator, mask] : masks) state.AC.setSwitch(indicator, (*x & mask) != 0);
}

}  // namespace

void DecodeACAmbient(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::Ambient); }
void DecodeACInCarHead(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::ICH); }
void DecodeACInCarFoot(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::ICF); }
void DecodeACDefrostDuct(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::Defrost); }
void DecodeACVentDuct(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::VentDuct); }
void DecodeACFloorDuct(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::FloorDuct); }
void DecodeACCoolant(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::Coolant); }
void DecodeACObjTempHead(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::TempHead); }
void DecodeACObjTempFoot(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::FootTemp); }
void DecodeACAirMixDoor1(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::AMD1); }
void DecodeACAirMixDoor2(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::AMD2); }
void DecodeACTempAdjust(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::TempAdjust); }
void DecodeACUserSetTemp(AppState& state, const RegisterBytes& in) { TemperatureRule(state, in, AC::UserSet); }

void DecodeACModeDoorPrb(AppState& state, const RegisterBytes& in) { RawRule(state, in, AC::PRB); }
void DecodeACModeDoorAngle(AppState& state, const RegisterBytes& in) { RawRule(state, in, AC::DoorAngle); }
void DecodeACIntakeDoorAngle(AppState& state, const RegisterBytes& in) { RawRule(state, in, AC::IntakeDoor); }

// First byte / 160 as a whole number; the second byte plays no part.
void DecodeACSunload(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, AC::Sunload, FixedUnits(DivRound(*x, 160), 0));
}

// Blower motor volts: the 16-bit value / 16 in its shortest form. The field's
// unit is volts, so the temperature unit never applies.
void DecodeACBlowerMotor(AppState& state, const RegisterBytes& in) {
    if (const auto word = in.word()) SetField(state, AC::BlowerMotor, Sixteenths(*word));
}

// Bit 0x01 set shows "ON", a zero byte "OFF"; any other byte keeps the text.
void DecodeACCompressor(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    if (!x) return;
    if (*x & 0x01) state.AC.setText(AC::Compressor, QLatin1StringView("ON"));
    if (*x == 0) state.AC.setText(AC::Compressor, QLatin1StringView("OFF"));
}

// "AUTO MODE" .. "FAN LOW MODE"; bits 0x02 and 0x01 are not shown.
void DecodeACReg43Bits(AppState& state, const RegisterBytes& in) {
    BitRule(state, in, {{7, 0x80}, {6, 0x40}, {5, 0x20}, {4, 0x10}, {3, 0x08}, {2, 0x04}});
}

// "TEMP UP SWITCH" and "TEMP DOWN SWITCH"; bits 0x80..0x04 are not shown.
void DecodeACReg47Bits(AppState& state, const RegisterBytes& in) { BitRule(state, in, {{1, 0x02}, {0, 0x01}}); }

Decoder ACDecoderFor(int reg) {
    const ParamInfo* p = ParamByRegister(EcuKind::AC, reg);
    return p ? p->decoder : nullptr;
}

}  // namespace tw
