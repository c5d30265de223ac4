#include "params/HicasDecoders.h"

#include "common/NumberFormat.h"
#include "params/DecodeInput.h"
#include "params/ParamCatalogue.h"

namespace tw {

void DecodeHicasSpeed(AppState& state) {
    const auto x = DecodedByte(state, 0);
    if (!x) return;
    if (state.Settings.SpeedUnit == QLatin1String("KPH"))
        state.Hicas.setText(Hicas::Speed, state.Decode.ValueDec[0]);
    if (state.Settings.SpeedUnit == QLatin1String("MPH"))
        state.Hicas.setText(Hicas::Speed, FormatFixed(*x * 0.621, 0));
}

void DecodeHicasSteerAngle1(AppState& state) {
    const auto x = DecodedByte(state, 0);
    const auto y = DecodedByte(state, 1);
    if (!x || !y) return;
    state.Hicas.setText(Hicas::SteerAng1, FormatFixed((*x * 256 + *y) / 2.0, 0));
}

void DecodeHicasSteerAngle2(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) state.Hicas.setText(Hicas::SteerAng2, FormatFixed(*x / 2.0, 0));
}

// Bits 0x80 and 0x40 are ignored. Exactly one of the two engine-speed
// indicators and one of the two steering arrows is lit afterwards.
void DecodeHicasReg04Bits(AppState& state) {
    const auto x = DecodedByte(state, 0);
    if (!x) return;
    ValueSet::Batch batch(state.Hicas);
    const bool above1500 = *x & 0x20;
    state.Hicas.setSwitch(4, above1500);   // "ENGINE SPEED > 1500"
    state.Hicas.setSwitch(5, !above1500);  // "ENGINE SPEED < 1500"
    state.Hicas.setSwitch(3, *x & 0x10);   // "WOT/P-SWITCH"
    state.Hicas.setSwitch(2, *x & 0x08);   // "PKB/CLUTCH SWITCH"
    state.Hicas.setSwitch(1, *x & 0x04);   // "STOP LAMP SWITCH"
    state.Hicas.setSwitch(0, *x & 0x02);   // "NEUTRAL SIGNAL"
    const bool right = *x & 0x01;
    state.Hicas.setLamp(Hicas::RightSteer, right);
    state.Hicas.setLamp(Hicas::LeftSteer, !right);
}

void DecodeHicasSolenoid(AppState& state) {
    if (const auto x = DecodedByte(state, 0))
        state.Hicas.setText(Hicas::HicasSolenoid, FormatFixed(*x * 8 / 500.0, 2));
}

void DecodeHicasPsSolenoid(AppState& state) {
    if (const auto x = DecodedByte(state, 0)) state.Hicas.setText(Hicas::PS, FormatFixed(*x * 8 / 500.0, 2));
}

Decoder HicasDecoderFor(int reg) {
    const ParamInfo* p = ParamByRegister(EcuKind::Hicas, reg);
    return p ? p->decoder : nullptr;
}

}  // namespace tw
