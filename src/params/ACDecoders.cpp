#include "params/ACDecoders.h"

#include "common/NumberFormat.h"
#include "params/DecodeInput.h"
#include "params/ParamCatalogue.h"

namespace tw {

namespace {

// The 16-bit value / 16 is degrees C: "C" shows it in its shortest form,
// "F" converted and rounded to a whole number; any other unit text changes
// nothing.
void TemperatureRule(AppState& state, int field) {
    const auto word = DecodedACWord(state);
    if (!word) return;
    const double t = *word / 16.0;
    if (state.Settings.TempUnit == QLatin1String("C")) state.AC.setText(field, FormatShortest(t));
    if (state.Settings.TempUnit == QLatin1String("F")) state.AC.setText(field, FormatFixed(t * 1.8 + 32, 0));
}

// The first byte's decimal text unchanged.
void RawRule(AppState& state, int field) {
    if (DecodedByte(state, 0)) state.AC.setText(field, state.Decode.ValueDec[0]);
}

// Writes the indicators of `masks` (indicator, mask) from the byte.
void BitRule(AppState& state, std::initializer_list<std::pair<int, int>> masks) {
    const auto x = DecodedByte(state, 0);
    if (!x) return;
    ValueSet::Batch batch(state.AC);
    for (const auto& [indicator, mask] : masks) state.AC.setSwitch(indicator, (*x & mask) != 0);
}

}  // namespace

void DecodeACAmbient(AppState& state) { TemperatureRule(state, AC::Ambient); }
void DecodeACInCarHead(AppState& state) { TemperatureRule(state, AC::ICH); }
void DecodeACInCarFoot(AppState& state) { TemperatureRule(state, AC::ICF); }
void DecodeACDefrostDuct(AppState& state) { TemperatureRule(state, AC::Defrost); }
void DecodeACVentDuct(AppState& state) { TemperatureRule(state, AC::VentDuct); }
void DecodeACFloorDuct(AppState& state) { TemperatureRule(state, AC::FloorDuct); }
void DecodeACCoolant(AppState& state) { TemperatureRule(state, AC::Coolant); }
void DecodeACObjTempHead(AppState& state) { TemperatureRule(state, AC::TempHead); }
void DecodeACObjTempFoot(AppState& state) { TemperatureRule(state, AC::FootTemp); }
void DecodeACAirMixDoor1(AppState& state) { TemperatureRule(state, AC::AMD1); }
void DecodeACAirMixDoor2(AppState& state) { TemperatureRule(state, AC::AMD2); }
void DecodeACTempAdjust(AppState& state) { TemperatureRule(state, AC::TempAdjust); }
void DecodeACUserSetTemp(AppState& state) { TemperatureRule(state, AC::UserSet); }

void DecodeACModeDoorPrb(AppState& state) { RawRule(state, AC::PRB); }
void DecodeACModeDoorAngle(AppState& state) { RawRule(state, AC::DoorAngle); }
void DecodeACIntakeDoorAngle(AppState& state) { RawRule(state, AC::IntakeDoor); }

// First byte / 160 as a whole number; the second byte plays no part.
void DecodeACSunload(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) state.AC.setText(AC::Sunload, FormatFixed(*x / 160.0, 0));
}

// Blower motor volts: the 16-bit value / 16 in its shortest form. The field's
// unit is volts, so the temperature unit never applies.
void DecodeACBlowerMotor(AppState& state) {
    if (const auto word = DecodedACWord(state)) state.AC.setText(AC::BlowerMotor, FormatShortest(*word / 16.0));
}

// Bit 0x01 set shows "ON", a zero byte "OFF"; any other byte keeps the text.
void DecodeACCompressor(AppState& state) {
    const auto x = DecodedByte(state, 0);
    if (!x) return;
    if (*x & 0x01) state.AC.setText(AC::Compressor, QStringLiteral("ON"));
    if (state.Decode.ValueDec[0] == QLatin1String("0")) state.AC.setText(AC::Compressor, QStringLiteral("OFF"));
}

// "AUTO MODE" .. "FAN LOW MODE"; bits 0x02 and 0x01 are not shown.
void DecodeACReg43Bits(AppState& state) {
    BitRule(state, {{7, 0x80}, {6, 0x40}, {5, 0x20}, {4, 0x10}, {3, 0x08}, {2, 0x04}});
}

// "TEMP UP SWITCH" and "TEMP DOWN SWITCH"; bits 0x80..0x04 are not shown.
void DecodeACReg47Bits(AppState& state) { BitRule(state, {{1, 0x02}, {0, 0x01}}); }

Decoder ACDecoderFor(int reg) {
    const ParamInfo* p = ParamByRegister(EcuKind::AC, reg);
    return p ? p->decoder : nullptr;
}

}  // namespace tw
