/*
 * Converts value texts into needle positions and readout texts for the two gauge screen styles. A
 * field text passes through GaugeWorkingText, then GaugeScaleValue maps its number to dial units
 * between 0 and the style's full scale. NeedleGeometry::place turns those units into an angle and
 * the needle's end point; setUp must run before place, because place reads the stored centre and
 * length. GaugeScaleOf builds the per-style scale tables once, on first use. GaugeReadout and
 * DigitalTileText format the same texts for display, and the draw-mode and fill-colour functions
 * read the gauge colour settings.
 */
#include "displays/GaugeScale.h"

#include <cmath>

#include "common/NumberFormat.h"
#include "params/EngineValues.h"

namespace tw {

// ---- Reading value texts -----------------------------------------------------

namespace {

// The whole text (spaces aside) is one number.
std::optional<double> WholeNumber(const QString& text) {
    // Unlike LeadingNumber, any trailing text other than spaces or tabs rejects the number: "12.5
    // " gives 12.5, but "12.5V" gives none.
    qsizetype end = 0;
    const auto v = ReadLeadingNumber(text, &end);
    if (!v) return std::nullopt;
    for (qsizetype i = end; i < text.size(); ++i)
        if (text[i] != u' ' && text[i] != u'\t') return std::nullopt;
    return v;
}

}  // namespace

QString CommaToPoint(QString text) { return text.replace(u',', u'.'); }

// ---- Dial scales -------------------------------------------------------------

namespace {

QString Num(double v, int decimals) { return FormatFixed(v, decimals); }

// Nine (plain) or seven (skinned) numbers evenly over the dial.
GaugeScaleInfo Even(double low, double high, GaugeStyle style, int decimals, const char* firstText = nullptr) {
    // The two value-initialised members leave every numberUnits slot at zero, so a skinned scale's
    // slots 7 and 8 stay 0.
    GaugeScaleInfo s{low, high, {}, {}};
    const int count = style == GaugeStyle::Plain ? 9 : 7;
    const double full = GaugeFullScale(style);
    for (int i = 0; i < count; ++i) {
        // Example, plain coolant from -50 to 350 over nine numbers: steps of 50, printed at units
        // 0, 5, ..., 40.
        const double v = low + (high - low) * i / (count - 1);
        s.numbers << Num(v, decimals);
        s.numberUnits[i] = full * i / (count - 1);
    }
    // This replaces only the printed text, e.g. TPS "0.0" becomes "0"; the unit position is
    // unchanged.
    if (firstText) s.numbers[0] = QString::fromLatin1(firstText);
    return s;
}

GaugeScaleInfo Iacv(GaugeStyle style) {
    GaugeScaleInfo s{0, 100, {}, {}};
    const double full = GaugeFullScale(style);
    // Five numbers 0, 25, ..., 100 at quarters of the full scale, for both styles.
    for (int i = 0; i < 5; ++i) {
        s.numbers << QString::number(25 * i);
        s.numberUnits[i] = full * i / 4;
    }
    return s;
}

GaugeScaleInfo O2(GaugeStyle style) {
    GaugeScaleInfo s = Even(0, style == GaugeStyle::Plain ? 1.6 : 1.2, style, 2, "0");
    // Drops the leading zero, so "0.20" becomes ".20"; "1.60" and the replaced first text "0" keep
    // theirs.
    for (QString& t : s.numbers)
        if (t.startsWith(QLatin1String("0."))) t.remove(0, 1);
    return s;
}

std::array<GaugeScaleInfo, 12> BuildScales(GaugeStyle st) {
    using K = GaugeScaleKind;
    std::array<GaugeScaleInfo, 12> a;
    const bool p = st == GaugeStyle::Plain;
    a[int(K::Coolant)] = Even(-50, p ? 350 : 250, st, 0);
    a[int(K::TPS)] = Even(0, p ? 8 : 6, st, 1, "0");
    a[int(K::Intake)] = Even(-40, p ? 120 : 200, st, 0);
    a[int(K::Timing)] = Even(0, 120, st, 0);
    a[int(K::Injection)] = Even(0, p ? 40 : 60, st, 0);
    a[int(K::IACV)] = Iacv(st);
    a[int(K::Alpha)] = Even(50, p ? 210 : 170, st, 0);
    a[int(K::Speed)] = Even(0, p ? 160 : 120, st, 0);
    a[int(K::O2)] = O2(st);
    a[int(K::MAF)] = Even(0, p ? 8 : 6, st, 1, "0");
    a[int(K::RPM)] = Even(0, p ? 8000 : 12000, st, 0);
    a[int(K::Battery)] = Even(p ? 8 : 10, 16, st, 0);
    // RPM numbers are printed in hundreds (plain) or thousands (skinned).
    GaugeScaleInfo& rpm = a[int(K::RPM)];
    // Replaces the texts that Even printed but keeps their positions: plain 0..8000 becomes 0, 10,
    // ..., 80 and skinned 0..12000 becomes 0, 2, ..., 12.
    for (int i = 0; i < rpm.numbers.size(); ++i)
        rpm.numbers[i] = QString::number(int(std::lround((p ? 10.0 : 2.0) * i)));
    return a;
}

}  // namespace

double GaugeFullScale(GaugeStyle style) { return style == GaugeStyle::Plain ? 40.0 : 60.0; }

const GaugeScaleInfo& GaugeScaleOf(GaugeStyle style, GaugeScaleKind kind) {
    // Both tables are built once, on the first call, and shared afterwards. Each slot is filled
    // and read by its GaugeScaleKind value.
    static const std::array<GaugeScaleInfo, 12> plain = BuildScales(GaugeStyle::Plain);
    static const std::array<GaugeScaleInfo, 12> skinned = BuildScales(GaugeStyle::Skinned);
    return (style == GaugeStyle::Plain ? plain : skinned)[int(kind)];
}

double GaugeScaleValue(GaugeStyle style, GaugeScaleKind kind, const QString& text) {
    const double v = LeadingNumber(text);
    // A fixed-point value with four decimals (half to even, as the
    // conversion it stands for rounds).
    const double r = std::nearbyint(v * 10000.0) / 10000.0;
    // Only the limit test uses the rounded r; the formulas use v. So 350.00004 on the plain
    // coolant dial passes the high limit and gives 40.000004.
    const GaugeScaleInfo& s = GaugeScaleOf(style, kind);
    if (r < s.low) return 0.0;
    if (r > s.high) return GaugeFullScale(style);
    using K = GaugeScaleKind;
    if (style == GaugeStyle::Plain) {
        switch (kind) {
            // Each formula maps the scale's low limit to 0 and its high limit to the full scale;
            // for example, plain coolant 100 gives 100 / 10 + 5 = 15.
            case K::Coolant: return v / 10 + 5;
            case K::TPS: return v * 5;
            case K::Intake: return v / 4 + 10;
            case K::Timing: return v / 3;
            case K::Injection: return v;
            case K::IACV: return v * 0.4;
            case K::Alpha: return (v - 50) / 4;
            case K::Speed: return v / 4;
            case K::O2: return v / 0.04;
            case K::MAF: return v * 5;
            case K::RPM: return v / 200;
            case K::Battery: return (v - 8) * 5;
        }
    } else {
        switch (kind) {
            // Skinned coolant: -50 gives 0, and 250 gives (250 + 50) * 0.2 = 60.
            case K::Coolant: return (v + 50) * 0.2;
            case K::TPS: return v * 10;
            case K::Intake: return (v + 40) * 0.25;
            case K::Timing: return v / 2;
            case K::Injection: return v;
            case K::IACV: return v * 0.6;
            case K::Alpha: return (v - 50) / 2;
            case K::Speed: return v / 2;
            case K::O2: return v * 50;
            case K::MAF: return v * 10;
            case K::RPM: return v * 0.005;
            case K::Battery: return (v - 10) * 10;
        }
    }
    // Reached only for a kind outside the enum's twelve values.
    return 0.0;
}

// ---- Needle geometry ---------------------------------------------------------

void NeedleGeometry::setUp(double x1, double y1, double x2, double y2) {
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // The start point becomes the centre and the line's length becomes the needle length. For the
    // plain design the line runs (-840, 840), about 1187.9 twips.
    NeedleLength = float(std::sqrt(dx * dx + dy * dy));
    NeedleCentreX = float(x1);
    NeedleCentreY = float(y1);
}

float GaugeNeedleAngle(GaugeStyle style, double units) {
    // Plain: 0 units gives 2.36 radians and the full scale of 40 gives about 7.066. Skinned: 60
    // units gives about 6.801.
    return style == GaugeStyle::Plain ? float(units / 8.5 + 2.36) : float(units / 14.35 + 2.62);
}

QPointF NeedleGeometry::place(GaugeStyle style, double units) {
    // The angle is stored in single precision before the cosine and sine are taken, so the end
    // point follows the stored float rather than the double formula.
    NeedleAngle = GaugeNeedleAngle(style, units);
    const double a = double(NeedleAngle);
    return {double(NeedleCentreX) + double(NeedleLength) * std::cos(a),
            double(NeedleCentreY) + double(NeedleLength) * std::sin(a)};
}

NeedleDesign GaugeNeedleDesign(GaugeStyle style) {
    return style == GaugeStyle::Plain ? NeedleDesign{1920, 1920, 1080, 2760} : NeedleDesign{1920, 1920, 615, 2760};
}

NeedleGeometry GaugeNeedleSetUp(GaugeStyle style) {
    NeedleGeometry g;
    const NeedleDesign d = GaugeNeedleDesign(style);
    // Every needle line of a screen has the same design position; each
    // overwrites the one before.
    for (int i = 0; i < 12; ++i) g.setUp(d.x1, d.y1, d.x2, d.y2);
    return g;
}

// ---- The twelve dials ----------------------------------------------------------

const std::array<GaugeDialInfo, 12>& GaugeDials() {
    using K = GaugeScaleKind;
    using P = ReadoutPattern;
    static const std::array<GaugeDialInfo, 12> dials{{
        {0, 1, 3, "TPS", nullptr, Eng::TPS, -1, P::TwoDecimals, K::TPS, 2, 134, -1, 10},
        {1, 1, 2, "MAF (LH)", "MAF (RH)", Eng::MAF, Eng::MAFRH, P::TwoDecimals, K::MAF, 1, 133, -1, 43},
        {2, 3, 1, "RPM", nullptr, Eng::RPMpos, -1, P::Whole, K::RPM, 8, 138, -1, 39},
        {3, 1, 4, "IGNITION", nullptr, Eng::Timing, -1, P::Whole, K::Timing, 3, 143, -1, 11},
        {4, 2, 4, "O2S (LH)", "O2S (RH)", Eng::O2LH, Eng::O2RH, P::ThreeNoLeadingZero, K::O2, 7, 142, -1, 54},
        {5, 2, 3, "SPEED", nullptr, Eng::Speed, -1, P::Whole, K::Speed, 6, 137, 55, 65},
        {6, 2, 2, "INTAKE", nullptr, Eng::Intake, -1, P::Whole, K::Intake, 5, 136, 66, 76},
        {7, 3, 4, "A/F (LH)", "A/F (RH)", Eng::AlphaLH, Eng::AlphaRH, P::Whole, K::Alpha, 11, 141, -1, 77},
        {8, 3, 3, "IACV", nullptr, Eng::AirValve, -1, P::Whole, K::IACV, 10, 140, -1, 88},
        {9, 3, 2, "INJ (LH)", "INJ (RH)", Eng::InjectLH, Eng::InjectionRH, P::OneDecimal, K::Injection, 9, 139, -1, 99},
        {10, 2, 1, "COOLANT", nullptr, Eng::Coolant, -1, P::Whole, K::Coolant, 4, 135, 120, 110},
        {11, 1, 1, "BATT", nullptr, Eng::VBatt, -1, P::OneDecimal, K::Battery, 0, 132, -1, 121},
    }};
    return dials;
}

QString GaugeUnitCaption(GaugeStyle style, int step, const QString& tempUnit, const QString& speedUnit) {
    switch (step) {
        // Steps match the dial steps in GaugeDials: 0 TPS, 1 MAF, 4 O2 and 11 battery read volts.
        // Any step outside 0..11 gives an empty caption.
        case 0: case 1: case 4: case 11: return QStringLiteral("VOLTS");
        case 2: return style == GaugeStyle::Plain ? QStringLiteral("X 100") : QStringLiteral("X 1000");
        case 3: return QStringLiteral("DEGREE");
        case 5:
            if (speedUnit == QLatin1String("KPH")) return QStringLiteral("KPH");
            return QStringLiteral("MPH");
        case 6: case 10:
            if (tempUnit == QLatin1String("C")) return QStringLiteral("DEG C");
            return QStringLiteral("DEG F");
        case 7: case 8: return QStringLiteral("%");
        case 9: return QStringLiteral("mS");
        default: return {};
    }
}

namespace {
// Declared ahead so that GaugeReadout can call it; the definition comes after GaugeReadout.
QString FormatPattern(ReadoutPattern pattern, double v);
}  // namespace

QString GaugeReadout(ReadoutPattern pattern, const QString& fieldText) {
    // Commas become points before the whole-text test, so "12,345" with TwoDecimals is shown as
    // 12.345 formatted to two places. "N/A" and "12V" come back unchanged.
    const auto v = WholeNumber(CommaToPoint(fieldText));
    if (!v) return fieldText;
    return FormatPattern(pattern, *v);
}

namespace {
QString FormatPattern(ReadoutPattern pattern, double v) {
    switch (pattern) {
        case ReadoutPattern::Whole: return FormatFixed(v, 0);
        case ReadoutPattern::OneDecimal: return FormatFixed(v, 1);
        case ReadoutPattern::TwoDecimals: return FormatFixed(v, 2);
        case ReadoutPattern::ThreeNoLeadingZero: {
            QString t = FormatFixed(v, 3);
            // "0.456" becomes ".456" and "-0.456" becomes "-.456"; a value of 1 or more keeps
            // every digit.
            if (t.startsWith(QLatin1String("0."))) t.remove(0, 1);
            else if (t.startsWith(QLatin1String("-0."))) t.remove(1, 1);
            return t;
        }
    }
    return {};
}
}  // namespace

std::optional<QString> DigitalTileText(ReadoutPattern pattern, const QString& fieldText) {
    if (fieldText == QLatin1String("N/A")) return std::nullopt;
    // Unlike GaugeReadout, this takes only the leading number, so "12.3V" still gives a tile text.
    const auto v = ReadLeadingNumber(CommaToPoint(fieldText));
    if (!v) return std::nullopt;
    return FormatPattern(pattern, *v);
}

QString GaugeWorkingText(GaugeScaleKind kind, const QString& fieldText) {
    // Only the intake and coolant dials replace N/A. Other dials pass it on, and GaugeScaleValue
    // then reads it as 0.
    if (fieldText == QLatin1String("N/A")) {
        if (kind == GaugeScaleKind::Intake) return QStringLiteral("-40");
        if (kind == GaugeScaleKind::Coolant) return QStringLiteral("-50");
    }
    return CommaToPoint(fieldText);
}

// ---- Gauge colour settings -----------------------------------------------------

const QStringList& GaugeDrawModeNames() {
    static const QStringList names{QStringLiteral("NOT MERGE PEN"), QStringLiteral("MASK NOT PEN"),
                                   QStringLiteral("MASK PEN NOT"),  QStringLiteral("XOR PEN"),
                                   QStringLiteral("MASK PEN"),      QStringLiteral("NOT XOR PEN"),
                                   QStringLiteral("MERGE NOT PEN"), QStringLiteral("MERGE PEN NOT"),
                                   QStringLiteral("MERGE PEN")};
    return names;
}

int GaugeDrawModeCode(const QString& name) {
    // Parallel to GaugeDrawModeNames: the name at position i has code codes[i]. The fallback 9 is
    // the same code as "MASK PEN".
    static const int codes[] = {2, 3, 5, 7, 9, 10, 12, 14, 15};
    const int i = int(GaugeDrawModeNames().indexOf(name));
    return i >= 0 ? codes[i] : 9;
}

quint32 GaugeFillColour(const QString& text) {
    const auto v = ReadLeadingNumber(text);
    if (!v) return 0;
    const double r = std::nearbyint(*v);
    // A colour number is a 32-bit value; negative numbers name system colours.
    if (r < -2147483648.0 || r > 4294967295.0) return 0;
    return r < 0 ? quint32(qint32(r)) : quint32(r);
}

}  // namespace tw
