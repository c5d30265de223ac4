#pragma once
// The 21 engine values of the bar displays: which field feeds which bar, the
// limits and scaling of each bar, the panel grid, the scale texts and the
// rule that turns a value text into a bar position. Shared by the plain and
// the custom bar display.
#include <QString>
#include <array>

#include "params/EngineValues.h"

namespace tw {

inline constexpr int kBarCount = 21;

struct BarRow {
    const char* caption;      // frame caption at design
    int engineField;          // Eng::Field read from the engine value model
    const char* mirrorName;   // object name of the mirror label
    const char* barName;      // object name of the bar
    bool cleaned;             // "," reads as "." before the number is taken
    double lower;             // lower limit L
    double upper;             // upper limit U
    double offset;            // in-range value = (v + offset) * factor
    double factor;
    double barMax;            // the bar's upper bound
    const char* scaleLow;     // scale label texts (left, right)
    const char* scaleHigh;
};

// Rows 0..20 in mirror order (the mirror step copies them in this order).
const std::array<BarRow, kBarCount>& BarRows();

// Panel grid: the row index shown at grid row r (0..6), column c (0..2).
int BarGridRow(int gridRow, int column);

// The order in which the custom display applies its bar settings (row
// indices: pbRPMcas, pbMafLH, pbO2LH, ...).
const std::array<int, kBarCount>& BarSettingsOrder();

// The number a value field's text stands for: the leading number, "." as
// the decimal point, 0 when the text does not start with a number. Every
// display read of a value text goes through here.
double DisplayValueNumber(const QString& text);

// What one bar update does.
struct BarUpdate {
    double value = 0;       // the bar's new value
    bool inRange = false;   // step 6: the text is in range (the custom bar also takes it as its text)
};

// The bar update of one panel for the mirror text `text`, given the bar's
// own bounds (read from the bar, as the old screens did): "N/A" empties the
// bar, a value above the upper limit fills it to barMax, below the lower
// limit empties it to barMin, and in range gives (v + offset) * factor.
BarUpdate ComputeBarUpdate(const BarRow& row, const QString& text, double barMin, double barMax);
inline BarUpdate ComputeBarUpdate(const BarRow& row, const QString& text) {
    return ComputeBarUpdate(row, text, 0.0, row.barMax);
}

// The panel caption for the chosen units: rows with a temperature or speed
// unit follow "C"/"F" and "KPH"/"MPH" exactly; any other unit text keeps the
// design caption.
QString BarPanelCaption(int row, const QString& tempUnit, const QString& speedUnit);

// Round to four decimal places (the custom bar takes its value that way).
double RoundToFourDecimals(double v);

}  // namespace tw
