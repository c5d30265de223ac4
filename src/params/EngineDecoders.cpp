#include "params/EngineDecoders.h"

#include <cstdint>

#include "common/NumberFormat.h"
#include "params/ParamCatalogue.h"

namespace tw {

// The decoders run for every register of every engine frame, so the texts are
// built in a small stack buffer with exact integer arithmetic: every value is
// a whole number of hundredths or thousandths, which gives the same text as
// the patterns "0" / "0.00" / "0.000" (a half rounds away from zero, "." is
// the separator) without going through floating point. A field whose text
// does not change is not touched, so a steady value costs no allocation.

namespace {

FixedChars WholeText(long long v) { return FixedUnits(v, 0); }

void WriteField(ValueSet& set, int field, const FixedChars& t) { set.setText(field, t.view(), t.number); }

// Temperature rule: "C" x - 50 as a whole number, "F" (x - 50) * 1.8 + 32 with
// pattern "0"; any other unit text leaves the field unchanged.
void Temperature(AppState& state, const RegisterBytes& in, int field) {
    const auto x = in.first();
    if (!x) return;
    const QString& unit = state.Settings.TempUnit;
    if (unit == QLatin1String("C")) WriteField(state.Engine, field, WholeText(*x - 50));
    if (unit == QLatin1String("F")) WriteField(state.Engine, field, WholeText(DivRound((*x - 50) * 18LL + 320, 10)));
}

// Volts and similar: x * factor thousandths, shown with `decimals` decimals.
void ScaledByte(AppState& state, const RegisterBytes& in, int field, long long thousandthsPerUnit, int decimals) {
    const auto x = in.first();
    if (!x) return;
    const long long thousandths = *x * thousandthsPerUnit;
    const long long units = decimals == 3 ? thousandths : DivRound(thousandths, decimals == 2 ? 10 : 1000);
    WriteField(state.Engine, field, FixedUnits(units, decimals));
}

// The byte's decimal value as it is.
void AlphaText(AppState& state, const RegisterBytes& in, int field) {
    if (const auto x = in.first()) WriteField(state.Engine, field, WholeText(*x));
}

// Switch rule: each listed bit of the byte sets its indicator on or off, in
// table order.
struct SwitchBit {
    int mask;
    int indicator;
};

template <std::size_t N>
void Switches(AppState& state, const RegisterBytes& in, const SwitchBit (&table)[N]) {
    const auto x = in.first();
    if (!x) return;
    ValueSet::Batch batch(state.Engine);
    for (const SwitchBit& b : table) state.Engine.setSwitch(b.indicator, (*x & b.mask) != 0);
}

constexpr SwitchBit kReg13[] = {{0x10, 0}, {0x08, 1}, {0x04, 2}, {0x02, 3}, {0x01, 4}};
constexpr SwitchBit kReg1E[] = {{0x80, 5}, {0x40, 6}, {0x20, 7}, {0x02, 8}, {0x01, 9}};
constexpr SwitchBit kReg1F[] = {{0x40, 10}, {0x20, 11}, {0x08, 12}, {0x01, 13}};

}  // namespace

// w * 12.5 RPM, pattern "0".
void DecodeCasPosition(AppState& state, const RegisterBytes& in) {
    if (const auto w = in.word()) WriteField(state.Engine, Eng::RPMpos, WholeText(DivRound(*w * 125LL, 10)));
}

// w * 8 RPM.
void DecodeCasReference(AppState& state, const RegisterBytes& in) {
    if (const auto w = in.word()) WriteField(state.Engine, Eng::RPMref, WholeText(*w * 8LL));
}

// (w * 5) * 0.001 volts, pattern "0.00".
void DecodeMafLH(AppState& state, const RegisterBytes& in) {
    if (const auto w = in.word()) WriteField(state.Engine, Eng::MAF, FixedUnits(DivRound(*w * 5LL, 10), 2));
}

void DecodeMafRH(AppState& state, const RegisterBytes& in) {
    if (const auto w = in.word()) WriteField(state.Engine, Eng::MAFRH, FixedUnits(DivRound(*w * 5LL, 10), 2));
}

void DecodeCoolantTemp(AppState& state, const RegisterBytes& in) { Temperature(state, in, Eng::Coolant); }

// (x * 10) * 0.001 volts, pattern "0.000".
void DecodeO2LH(AppState& state, const RegisterBytes& in) { ScaledByte(state, in, Eng::O2LH, 10, 3); }
void DecodeO2RH(AppState& state, const RegisterBytes& in) { ScaledByte(state, in, Eng::O2RH, 10, 3); }

// Speed rule: "KPH" x + x, "MPH" (x + x) * 0.621, pattern "0"; any other unit
// text leaves the field unchanged.
void DecodeVehicleSpeed(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    if (!x) return;
    const QString& unit = state.Settings.SpeedUnit;
    if (unit == QLatin1String("KPH")) WriteField(state.Engine, Eng::Speed, WholeText(*x + *x));
    if (unit == QLatin1String("MPH"))
        WriteField(state.Engine, Eng::Speed, WholeText(DivRound((*x + *x) * 621LL, 1000)));
}

// (x * 80) * 0.001 volts, pattern "0.00".
void DecodeBatteryVolts(AppState& state, const RegisterBytes& in) { ScaledByte(state, in, Eng::VBatt, 80, 2); }

// (x * 20) * 0.001 volts, pattern "0.00".
void DecodeTpsVolts(AppState& state, const RegisterBytes& in) { ScaledByte(state, in, Eng::TPS, 20, 2); }

void DecodeFuelTemp(AppState& state, const RegisterBytes& in) { Temperature(state, in, Eng::Fuel); }
void DecodeIntakeTemp(AppState& state, const RegisterBytes& in) { Temperature(state, in, Eng::Intake); }

// The exhaust sensor's volts, (x * 20) * 0.001, pattern "0.00".
void DecodeExhaustTempVolts(AppState& state, const RegisterBytes& in) { ScaledByte(state, in, Eng::Exhaust, 20, 2); }

void DecodeReg13Bits(AppState& state, const RegisterBytes& in) { Switches(state, in, kReg13); }

// w / 100 milliseconds, pattern "0.00".
void DecodeInjectionTimeLH(AppState& state, const RegisterBytes& in) {
    if (const auto w = in.word()) WriteField(state.Engine, Eng::InjectLH, FixedUnits(*w, 2));
}

// 110 - x degrees before top dead centre, a whole number.
void DecodeIgnitionTiming(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) WriteField(state.Engine, Eng::Timing, WholeText(110 - *x));
}

// x / 2 percent, pattern "0".
void DecodeIdleAirValve(AppState& state, const RegisterBytes& in) {
    if (const auto x = in.first()) WriteField(state.Engine, Eng::AirValve, WholeText(DivRound(*x, 2)));
}

void DecodeAlphaLH(AppState& state, const RegisterBytes& in) { AlphaText(state, in, Eng::AlphaLH); }
void DecodeAlphaRH(AppState& state, const RegisterBytes& in) { AlphaText(state, in, Eng::AlphaRH); }
void DecodeLearnAlphaLH(AppState& state, const RegisterBytes& in) { AlphaText(state, in, Eng::LearnAlphaLH); }
void DecodeLearnAlphaRH(AppState& state, const RegisterBytes& in) { AlphaText(state, in, Eng::LearnAlphaRH); }

void DecodeReg1EBits(AppState& state, const RegisterBytes& in) { Switches(state, in, kReg1E); }
void DecodeReg1FBits(AppState& state, const RegisterBytes& in) { Switches(state, in, kReg1F); }

// Bank 1 LH from bit 0x80, RH from bit 0x40: "LEAN" when set, "RICH" when clear.
void DecodeMixtureMonitor(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    if (!x) return;
    const QLatin1StringView lean("LEAN"), rich("RICH");
    ValueSet::Batch batch(state.Engine);
    state.Engine.setText(Eng::Bank1LH, (*x & 0x80) ? lean : rich);
    state.Engine.setText(Eng::Bank1RH, (*x & 0x40) ? lean : rich);
}

void DecodeInjectionTimeRH(AppState& state, const RegisterBytes& in) {
    if (const auto w = in.word()) WriteField(state.Engine, Eng::InjectionRH, FixedUnits(*w, 2));
}

// ENGINE2: the byte as two hex characters ("HEX") or in decimal
// ("DECIMAL") in the register's field; any other base writes nothing.
void DecodeEngine2Raw(AppState& state, const RegisterBytes& in) {
    const auto x = in.first();
    if (!x || in.field < 0) return;
    if (state.RawDisplayBase == QLatin1String("HEX")) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        const char hex[2] = {kDigits[(*x >> 4) & 0xF], kDigits[*x & 0xF]};
        state.Engine2.setText(in.field, QLatin1StringView(hex, 2));
    } else if (state.RawDisplayBase == QLatin1String("DECIMAL")) {
        const FixedChars t = FixedUnits(*x, 0);
        state.Engine2.setText(in.field, t.view(), t.number);
    }
}

Decoder EngineDecoderFor(int reg) {
    const ParamInfo* p = ParamByRegister(EcuKind::Engine, reg);
    return p ? p->decoder : nullptr;
}

}  // namespace tw
