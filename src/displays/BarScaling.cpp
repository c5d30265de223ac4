/*
 * Holds the fixed table of the 21 bar rows and the lookups the bar displays make into it. The
 * panel grid maps a grid cell to a row index, the settings order lists row indices in the custom
 * display's order, and the caption function picks a row's caption for the chosen units.
 * ComputeBarUpdate turns one value text into a bar position from that row's lower and upper
 * limits, offset and factor. Every row index these functions take or return is a position in
 * kRows, so the kRow constants and both order tables depend on the table's order.
 */
#include "displays/BarScaling.h"

#include <cmath>

#include "common/NumberFormat.h"
#include "link/ModuleSession.h"

namespace tw {

namespace {
// clang-format off
const std::array<BarRow, kBarCount> kRows = {{
    {"CAS POSITION (RPM)",                 Eng::RPMpos,       "lblRPMCas",    "pbRPMcas",    false, 0,   10000,  0,  1,   10000, "0",    "10000"},
    {"INTAKE AIR TEMPERATURE (Deg F)",     Eng::Intake,       "lblIntake",    "pbIntake",    false, -40, 120,    40, 1,   160,   "-40",  "120"},
    {"COOLANT TEMPERATURE (Deg F)",        Eng::Coolant,      "lblCoolant",   "pbCoolant",   false, -50, 350,    50, 1,   400,   "-50",  "350"},
    {"FUEL TEMPERATURE (Deg F)",           Eng::Fuel,         "lblFuel",      "pbFuelTemp",  false, -40, 120,    40, 1,   160,   "-40",  "120"},
    {"A/F ALPHA - LH (%)",                 Eng::AlphaLH,      "lblAlphaLH",   "pbAlphaLH",   false, 0,   255,    0,  1,   255,   "0",    "255"},
    {"A/F ALPHA - RH (%)",                 Eng::AlphaRH,      "lblAlphaRH",   "pbAlphaRH",   false, 0,   255,    0,  1,   255,   "0",    "255"},
    {"A/F ALPHA - LH (SELF LEARN) (%)",    Eng::LearnAlphaLH, "lblAFAlphaLH", "pbAFAlphaLH", false, 0,   255,    0,  1,   255,   "0",    "255"},
    {"A/F ALPHA - RH (SERF LEARN) (%)",    Eng::LearnAlphaRH, "lblAFAlphaRH", "pbAFAlphaRH", false, 0,   255,    0,  1,   255,   "0",    "255"},
    {"BATTERY VOLTAGE (VOLTS)",            Eng::VBatt,        "lblBatt",      "pbBatt",      true,  0,   20.401, 0,  100, 2040,  "0",    "20.40"},
    {"TPS (VOLTS)",                        Eng::TPS,          "lblTPS",       "pbTPS",       true,  0,   5.1,    0,  100, 510,   "0.00", "5.10"},
    {"VEHICLE SPEED (MPH)",                Eng::Speed,        "lblVS",        "pbVS",        false, 0,   160,    0,  1,   160,   "0",    "160"},
    {"O2 SENSOR - LH (VOLTS)",             Eng::O2LH,         "lblO2LH",      "pbO2LH",      true,  0,   1.6,    0,  100, 160,   "0.00", "1.60"},
    {"O2 SENSOR - RH (VOLTS)",             Eng::O2RH,         "lblO2RH",      "pbO2RH",      true,  0,   1.6,    0,  100, 160,   "0",    "1.60"},
    {"EXHAUST GAS TEMPERATURE (VOLTS)",    Eng::Exhaust,      "lblExhaust",   "pbExhaust",   true,  0,   5.1,    0,  100, 510,   "0",    "5.10"},
    {"INJECTION TIME - LH (mSec)",         Eng::InjectLH,     "lblInjectLH",  "pbInjectLH",  true,  0,   55,     0,  1,   55,    "0",    "55"},
    {"INJECTION TIME - RH (mSec)",         Eng::InjectionRH,  "lblInjectRH",  "pbInjectRH",  true,  0,   55,     0,  1,   55,    "0",    "55"},
    {"IGNITION TIMING (Deg)",              Eng::Timing,       "lblTiming",    "pbTiming",    false, 0,   100,    0,  1,   100,   "0",    "100"},
    {"MAF - LH (VOLTS)",                   Eng::MAF,          "lblMafLH",     "pbMafLH",     true,  0,   5.1,    0,  100, 510,   "0.00", "5.10"},
    {"MAF - RH (VOLTS)",                   Eng::MAFRH,        "lblMafrH",     "pbMafRH",     true,  0,   5.1,    0,  100, 510,   "0",    "5.10"},
    {"CAS REFERENCE (RPM)",                Eng::RPMref,       "lblRPMRef",    "pbRpmREF",    false, 0,   10000,  0,  1,   10000, "0",    "10000"},
    {"IDLE AIR VALVE (%)",                 Eng::AirValve,     "lblIdle",      "pbIdle",      false, 0,   100,    0,  1,   100,   "0",    "100"},
}};
// clang-format on

// Table rows are numbered 1..21 in the layout; stored 0-based.
constexpr int kGrid[7][3] = {
    {1, 4, 21}, {18, 19, 10}, {12, 13, 9}, {7, 8, 2}, {5, 6, 11}, {15, 16, 17}, {3, 20, 14},
};

// Positions in kRows of the rows whose captions follow the unit settings; they must move with the
// table if rows are reordered.
constexpr int kRowIntake = 1, kRowCoolant = 2, kRowFuel = 3, kRowSpeed = 10;
}  // namespace

const std::array<BarRow, kBarCount>& BarRows() { return kRows; }

// Converts the 1-based table numbers to 0-based indices, and cells outside the 7 by 3 grid give
// -1. Example: grid row 0, column 2 holds 21, so it returns 20, the idle air valve row.
int BarGridRow(int gridRow, int column) {
    if (gridRow < 0 || gridRow >= 7 || column < 0 || column >= 3) return -1;
    return kGrid[gridRow][column] - 1;
}

// Each entry is an index into kRows, so 17 names the MAF LH row and 1 the intake row; every index
// from 0 to 20 appears exactly once.
const std::array<int, kBarCount>& BarSettingsOrder() {
    // pbRPMcas, pbMafLH, pbO2LH, pbAFAlphaLH, pbAlphaLH, pbInjectLH, pbCoolant,
    // pbFuelTemp, pbMafRH, pbO2RH, pbAFAlphaRH, pbAlphaRH, pbInjectRH,
    // pbRpmREF, pbIdle, pbTPS, pbBatt, pbIntake, pbVS, pbTiming, pbExhaust
    static const std::array<int, kBarCount> order = {0, 17, 11, 6, 4, 14, 2, 3, 18, 12, 7,
                                                     5, 15, 19, 20, 9, 8, 1, 10, 16, 13};
    return order;
}

double DisplayValueNumber(const QString& text) { return LeadingNumber(text); }

BarUpdate ComputeBarUpdate(const BarRow& row, const QString& text, double barMin, double barMax) {
    // N/A is tested on the raw text and gives 0, not barMin.
    if (text == QLatin1String("N/A")) return {0.0, false};
    QString s = text;
    // Only rows marked cleaned take a comma as the decimal point: battery "12,5" becomes 12.5,
    // which is in range and gives (12.5 + 0) * 100 = 1250.
    if (row.cleaned) s.replace(QLatin1Char(','), QLatin1Char('.'));
    const double v = DisplayValueNumber(s);
    // The upper limit is tested first and is inclusive, so a value equal to upper still takes the
    // formula.
    if (v > row.upper) return {barMax, false};
    // Intake example: -40 gives (-40 + 40) * 1 = 0 and 120 gives 160, so the in-range span maps
    // onto 0..barMax. A text with no number reads as 0, which is in range for every row whose
    // lower limit is 0 or below.
    if (v >= row.lower) return {(v + row.offset) * row.factor, true};
    return {barMin, false};
}

QString BarPanelCaption(int row, const QString& tempUnit, const QString& speedUnit) {
    if (row < 0 || row >= kBarCount) return {};
    QString base;
    // Only the three temperature rows and the speed row have unit-dependent captions. Units must
    // match exactly, so "c" or an empty unit falls through to the design caption in kRows.
    if (row == kRowCoolant) base = QStringLiteral("COOLANT TEMPERATURE");
    else if (row == kRowFuel) base = QStringLiteral("FUEL TEMPERATURE");
    else if (row == kRowIntake) base = QStringLiteral("INTAKE AIR TEMPERATURE");
    if (!base.isEmpty()) {
        if (tempUnit == QLatin1String("F")) return base + QStringLiteral(" (Deg F)");
        if (tempUnit == QLatin1String("C")) return base + QStringLiteral(" (Deg C)");
    } else if (row == kRowSpeed) {
        if (speedUnit == QLatin1String("MPH")) return QStringLiteral("VEHICLE SPEED (MPH)");
        if (speedUnit == QLatin1String("KPH")) return QStringLiteral("VEHICLE SPEED (KPH)");
    }
    return QString::fromLatin1(kRows[std::size_t(row)].caption);
}

double RoundToFourDecimals(double v) {
    // Non-finite input gives 0. Example: 3.14159 scales to 31415.9, rounds to 31416 and gives
    // 3.1416; std::round takes halves away from zero.
    if (!std::isfinite(v)) return 0.0;
    return std::round(v * 10000.0) / 10000.0;
}

}  // namespace tw
