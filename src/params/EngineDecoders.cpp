#include "params/EngineDecoders.h"

#include <cstdint>

#include "common/BitOperations.h"
#include "params/ParamCatalogue.h"

namespace tw {

// The decoders run for every register of every engine frame, so the texts are
// built in a small stack buffer with exact integer arithmetic: every value is
// a whole number of hundredths or thousandths, which gives the same text as
// the patterns "0" / "0.00" / "0.000" (a half rounds away from zero, "." is
// the separator) without going through floating point. A field whose text
// does not change is not touched, so a steady value costs no allocation.

namespace {

struct TextBuf {
    char data[32];
    int len = 0;
};

// Whole number, a half away from zero: num / den for den > 0.
std::int64_t DivRound(std::int64_t num, std::int64_t den) {
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

// `units` counts 10^-decimals; writes e.g. 1200 with 2 decimals as "12.00".
TextBuf FixedText(std::int64_t units, int decimals) {
    TextBuf out;
    char rev[24];
    int n = 0;
    const bool negative = units < 0;
    std::uint64_t v = negative ? std::uint64_t(-units) : std::uint64_t(units);
    do {
        rev[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0 || n <= decimals);
    if (negative) out.data[out.len++] = '-';
    for (int i = n - 1; i >= 0; --i) {
        out.data[out.len++] = rev[i];
        if (i == decimals && decimals > 0) out.data[out.len++] = '.';
    }
    return out;
}

TextBuf WholeText(std::int64_t v) { return FixedText(v, 0); }

void WriteField(ValueSet& set, int field, const TextBuf& t) {
    if (set.text(field) == QLatin1StringView(t.data, t.len)) return;
    set.setText(field, QString::fromLatin1(t.data, t.len));
}

// x: the first byte as a number, taken from ValueDec(0). False when the text
// is empty (the decoder then changes nothing) or not a whole number.
bool FirstByte(const AppState& state, std::int64_t& x) {
    const QString& t = state.Decode.ValueDec[0];
    const qsizetype n = t.size();
    if (n == 0 || n > 12) return false;
    qsizetype i = 0;
    bool negative = false;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+')) {
        negative = t[0] == QLatin1Char('-');
        if (++i == n) return false;
    }
    std::int64_t v = 0;
    for (; i < n; ++i) {
        const char16_t c = t[i].unicode();
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    x = negative ? -v : v;
    return true;
}

// w = 256 * first byte + second byte from the four hex digits of ValueHex(0)
// and ValueHex(1), weighted 4096, 256, 16, 1; a missing digit counts 0.
// False when ValueHex(0) is empty.
bool Word(const AppState& state, std::int64_t& w) {
    const QString& hi = state.Decode.ValueHex[0];
    const QString& lo = state.Decode.ValueHex[1];
    if (hi.isEmpty()) return false;
    auto digit = [](const QString& s, qsizetype i) -> std::int64_t {
        if (i >= s.size()) return 0;
        const int d = HexDigitValue(s[i]);
        return d < 0 ? 0 : d;
    };
    w = digit(hi, 0) * 4096 + digit(hi, 1) * 256 + digit(lo, 0) * 16 + digit(lo, 1);
    return true;
}

// Temperature rule: "C" x - 50 as a whole number, "F" (x - 50) * 1.8 + 32 with
// pattern "0"; any other unit text leaves the field unchanged.
void Temperature(AppState& state, int field) {
    std::int64_t x;
    if (!FirstByte(state, x)) return;
    const QString& unit = state.Settings.TempUnit;
    if (unit == QLatin1String("C")) WriteField(state.Engine, field, WholeText(x - 50));
    if (unit == QLatin1String("F")) WriteField(state.Engine, field, WholeText(DivRound((x - 50) * 18 + 320, 10)));
}

// Volts and similar: x * factor thousandths, shown with `decimals` decimals.
void ScaledByte(AppState& state, int field, std::int64_t thousandthsPerUnit, int decimals) {
    std::int64_t x;
    if (!FirstByte(state, x)) return;
    const std::int64_t thousandths = x * thousandthsPerUnit;
    const std::int64_t units = decimals == 3 ? thousandths : DivRound(thousandths, decimals == 2 ? 10 : 1000);
    WriteField(state.Engine, field, FixedText(units, decimals));
}

void AlphaText(AppState& state, int field) {
    const QString& t = state.Decode.ValueDec[0];
    if (t.isEmpty()) return;
    state.Engine.setText(field, t);
}

// Switch rule: each listed bit of the whole number of ValueDec(0) sets its
// indicator on or off, in table order.
struct SwitchBit {
    int mask;
    int indicator;
};

template <std::size_t N>
void Switches(AppState& state, const SwitchBit (&table)[N]) {
    std::int64_t x;
    if (!FirstByte(state, x)) return;
    ValueSet::Batch batch(state.Engine);
    for (const SwitchBit& b : table) state.Engine.setSwitch(b.indicator, (x & b.mask) != 0);
}

constexpr SwitchBit kReg13[] = {{0x10, 0}, {0x08, 1}, {0x04, 2}, {0x02, 3}, {0x01, 4}};
constexpr SwitchBit kReg1E[] = {{0x80, 5}, {0x40, 6}, {0x20, 7}, {0x02, 8}, {0x01, 9}};
constexpr SwitchBit kReg1F[] = {{0x40, 10}, {0x20, 11}, {0x08, 12}, {0x01, 13}};

}  // namespace

// w * 12.5 RPM, pattern "0".
void DecodeCasPosition(AppState& state) {
    std::int64_t w;
    if (Word(state, w)) WriteField(state.Engine, Eng::RPMpos, WholeText(DivRound(w * 125, 10)));
}

// w * 8 RPM.
void DecodeCasReference(AppState& state) {
    std::int64_t w;
    if (Word(state, w)) WriteField(state.Engine, Eng::RPMref, WholeText(w * 8));
}

// (w * 5) * 0.001 volts, pattern "0.00".
void DecodeMafLH(AppState& state) {
    std::int64_t w;
    if (Word(state, w)) WriteField(state.Engine, Eng::MAF, FixedText(DivRound(w * 5, 10), 2));
}

void DecodeMafRH(AppState& state) {
    std::int64_t w;
    if (Word(state, w)) WriteField(state.Engine, Eng::MAFRH, FixedText(DivRound(w * 5, 10), 2));
}

void DecodeCoolantTemp(AppState& state) { Temperature(state, Eng::Coolant); }

// (x * 10) * 0.001 volts, pattern "0.000".
void DecodeO2LH(AppState& state) { ScaledByte(state, Eng::O2LH, 10, 3); }
void DecodeO2RH(AppState& state) { ScaledByte(state, Eng::O2RH, 10, 3); }

// Speed rule: "KPH" x + x, "MPH" (x + x) * 0.621, pattern "0"; any other unit
// text leaves the field unchanged.
void DecodeVehicleSpeed(AppState& state) {
    std::int64_t x;
    if (!FirstByte(state, x)) return;
    const QString& unit = state.Settings.SpeedUnit;
    if (unit == QLatin1String("KPH")) WriteField(state.Engine, Eng::Speed, WholeText(x + x));
    if (unit == QLatin1String("MPH")) WriteField(state.Engine, Eng::Speed, WholeText(DivRound((x + x) * 621, 1000)));
}

// (x * 80) * 0.001 volts, pattern "0.00".
void DecodeBatteryVolts(AppState& state) { ScaledByte(state, Eng::VBatt, 80, 2); }

// (x * 20) * 0.001 volts, pattern "0.00".
void DecodeTpsVolts(AppState& state) { ScaledByte(state, Eng::TPS, 20, 2); }

void DecodeFuelTemp(AppState& state) { Temperature(state, Eng::Fuel); }
void DecodeIntakeTemp(AppState& state) { Temperature(state, Eng::Intake); }

// The exhaust sensor's volts, (x * 20) * 0.001, pattern "0.00".
void DecodeExhaustTempVolts(AppState& state) { ScaledByte(state, Eng::Exhaust, 20, 2); }

void DecodeReg13Bits(AppState& state) { Switches(state, kReg13); }

// w / 100 milliseconds, pattern "0.00".
void DecodeInjectionTimeLH(AppState& state) {
    std::int64_t w;
    if (Word(state, w)) WriteField(state.Engine, Eng::InjectLH, FixedText(w, 2));
}

// 110 - x degrees before top dead centre, a whole number.
void DecodeIgnitionTiming(AppState& state) {
    std::int64_t x;
    if (FirstByte(state, x)) WriteField(state.Engine, Eng::Timing, WholeText(110 - x));
}

// x / 2 percent, pattern "0".
void DecodeIdleAirValve(AppState& state) {
    std::int64_t x;
    if (FirstByte(state, x)) WriteField(state.Engine, Eng::AirValve, WholeText(DivRound(x, 2)));
}

void DecodeAlphaLH(AppState& state) { AlphaText(state, Eng::AlphaLH); }
void DecodeAlphaRH(AppState& state) { AlphaText(state, Eng::AlphaRH); }
void DecodeLearnAlphaLH(AppState& state) { AlphaText(state, Eng::LearnAlphaLH); }
void DecodeLearnAlphaRH(AppState& state) { AlphaText(state, Eng::LearnAlphaRH); }

void DecodeReg1EBits(AppState& state) { Switches(state, kReg1E); }
void DecodeReg1FBits(AppState& state) { Switches(state, kReg1F); }

// Bank 1 LH from bit 0x80, RH from bit 0x40: "LEAN" when set, "RICH" when clear.
void DecodeMixtureMonitor(AppState& state) {
    std::int64_t x;
    if (!FirstByte(state, x)) return;
    static const QString lean = QStringLiteral("LEAN");
    static const QString rich = QStringLiteral("RICH");
    ValueSet::Batch batch(state.Engine);
    state.Engine.setText(Eng::Bank1LH, (x & 0x80) ? lean : rich);
    state.Engine.setText(Eng::Bank1RH, (x & 0x40) ? lean : rich);
}

void DecodeInjectionTimeRH(AppState& state) {
    std::int64_t w;
    if (Word(state, w)) WriteField(state.Engine, Eng::InjectionRH, FixedText(w, 2));
}

Decoder EngineDecoderFor(int reg) {
    const ParamInfo* p = ParamByRegister(EcuKind::Engine, reg);
    return p ? p->decoder : nullptr;
}

}  // namespace tw
