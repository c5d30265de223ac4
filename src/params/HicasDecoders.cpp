#include "params/HicasDecoders.h"

#include "common/NumberFormat.h"
#include "params/ParamCatalogue.h"

namespace tw {

namespace {
void SetField(AppState& state, int field, const FixedChars& text) {
    state.Hicas.setText(field, text.view(), text.number);
}
}  // namespace

// The byte is km/h: "KPH" shows it as it came, "MPH" x * 0.621 as a whole
// number; any other unit text changes nothing.
void DecodeHicasSpeed(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    if (!x) return;
    if (state.Settings.SpeedUnit == QLatin1String("KPH")) SetField(state, Hicas::Speed, FixedUnits(*x, 0));
    if (state.Settings.SpeedUnit == QLatin1String("MPH"))
        SetField(state, Hicas::Speed, FixedUnits(DivRound(*x * 621LL, 1000), 0));
}

// (x * 256 + y) / 2 degrees, pattern "0"; y is the frame byte after 02.
void DecodeHicasSteerAngle1(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    const auto y = in.second();
    if (!x || !y) return;
    SetField(state, Hicas::SteerAng1, FixedUnits(DivRound(*x * 256LL + *y, 2), 0));
}

void DecodeHicasSteerAngle2(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Hicas::SteerAng2, FixedUnits(DivRound(*x, 2), 0));
}

// Bits 0x80 and 0x40 are ignored. Exactly one of the two engine-speed
// indicators and one of the two steering arrows is lit afterwards.
void DecodeHicasReg04Bits(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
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

// x * 8 / 500 amps, pattern "0.00": 8x / 5 hundredths.
void DecodeHicasSolenoid(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Hicas::HicasSolenoid, FixedUnits(DivRound(*x * 8LL, 5), 2));
}

void DecodeHicasPsSolenoid(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) SetField(state, Hicas::PS, FixedUnits(DivRound(*x * 8LL, 5), 2));
}

Decoder HicasDecoderFor(int reg) {
    const ParamInfo* p = ParamByRegister(EcuKind::Hicas, reg);
    return p ? p->decoder : nullptr;
}

}  // namespace tw
