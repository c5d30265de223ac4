#pragma once
// Dial scales and needle geometry of the two analogue gauge screens, and the
// readings of value texts that the displays of this area share.
#include <QPointF>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "common/NumberFormat.h"

namespace tw {

// ---- Reading value texts -----------------------------------------------------

// Every display of this area reads a value field's number with
// ReadLeadingNumber / LeadingNumber (common/NumberFormat.h).

// The text with every "," replaced by ".".
QString CommaToPoint(QString text);

// ---- Dial scales -------------------------------------------------------------

enum class GaugeStyle { Plain, Skinned };

enum class GaugeScaleKind { Coolant, TPS, Intake, Timing, Injection, IACV, Alpha, Speed, O2, MAF, RPM, Battery };

struct GaugeScaleInfo {
    double low;
    double high;
    // Printed numbers and the dial units each stands at.
    QStringList numbers;
    std::array<double, 9> numberUnits;
};

// Full scale of a dial: 40 units plain, 60 skinned.
double GaugeFullScale(GaugeStyle style);

// Limits and printed scale numbers of one dial.
const GaugeScaleInfo& GaugeScaleOf(GaugeStyle style, GaugeScaleKind kind);

// Dial units of a value text ("," already replaced by "."): the leading
// number v (0 when there is none) rounded to four decimals is compared with
// the inclusive limits; below the low limit gives 0, above the high limit
// the full scale, otherwise the dial's formula applied to v itself.
double GaugeScaleValue(GaugeStyle style, GaugeScaleKind kind, const QString& text);

// ---- Needle geometry ---------------------------------------------------------

// Shared needle state of one screen, in twips inside a dial picture. The
// single-precision fields are kept in single precision on purpose: the
// needle end follows from them exactly as stored.
struct NeedleGeometry {
    float NeedleCentreX = 0;
    float NeedleCentreY = 0;
    float NeedleLength = 0;
    float NeedleAngle = 0;

    // Set-up from a needle line's design position (start and end).
    void setUp(double x1, double y1, double x2, double y2);
    // Sets NeedleAngle for `units` and returns the needle's end point.
    QPointF place(GaugeStyle style, double units);
};

// Design position of the needle lines: start (1920, 1920), end (1080, 2760)
// plain or (615, 2760) skinned, in twips.
struct NeedleDesign {
    double x1, y1, x2, y2;
};
NeedleDesign GaugeNeedleDesign(GaugeStyle style);
// A freshly set-up needle state of a screen.
NeedleGeometry GaugeNeedleSetUp(GaugeStyle style);

// Angle in radians for `units`, single precision: units / 8.5 + 2.36 plain,
// units / 14.35 + 2.62 skinned.
float GaugeNeedleAngle(GaugeStyle style, double units);

// ---- The twelve dials of a gauge screen ---------------------------------------

// Readout patterns of the dials.
enum class ReadoutPattern { Whole, OneDecimal, TwoDecimals, ThreeNoLeadingZero };

struct GaugeDialInfo {
    int step;              // the dial's place in the update order (= needle index)
    int row, column;       // 1-based grid place
    const char* titleLH;   // title, LH caption for a dual dial
    const char* titleRH;   // RH caption, nullptr for a single dial
    int fieldLH;           // engine value field (Eng::Field)
    int fieldRH;           // -1 for a single dial
    ReadoutPattern pattern;
    GaugeScaleKind scale;
    int tintIndex;         // Shape13 index
    int titleLabel, unitLabel, readoutLabel;  // Label1 indexes (-1 when unnamed)
};

// The twelve dials in step order 0..11.
const std::array<GaugeDialInfo, 12>& GaugeDials();

// Unit caption of a dial: fixed texts, "DEG C"/"DEG F" for the temperature
// dials and "KPH"/"MPH" for speed; any other unit setting keeps the design
// captions "DEG F" and "MPH". RPM reads "X 100" plain and "X 1000" skinned.
QString GaugeUnitCaption(GaugeStyle style, int step, const QString& tempUnit, const QString& speedUnit);

// A dial's readout for a field text: a text that is a number is shown with
// the dial's pattern ("0", "0.0", "0.00", or ".000" without the leading
// zero); anything else is shown unchanged.
QString GaugeReadout(ReadoutPattern pattern, const QString& fieldText);

// A digital tile's new text for a field text: empty (the tile keeps what it
// shows) when the field reads "N/A" or holds no number; otherwise the
// leading number ("," read as ".") with the tile's pattern.
std::optional<QString> DigitalTileText(ReadoutPattern pattern, const QString& fieldText);

// The working text of a dial for a field text: "," becomes "."; for the
// intake and coolant dials "N/A" becomes the scale minimum ("-40", "-50"),
// so that a missing value rests the needle at the scale start.
QString GaugeWorkingText(GaugeScaleKind kind, const QString& fieldText);

// ---- Gauge colour settings -----------------------------------------------------

// Pen raster operation code of a draw-mode name ("MASK PEN" -> 9, ...);
// exact, case-sensitive; any other text gives 9.
int GaugeDrawModeCode(const QString& name);
// The nine draw-mode names, in the order of their codes.
const QStringList& GaugeDrawModeNames();
// The tint colour (0x00BBGGRR) of a GaugeFill text: its leading number
// rounded half to even; 0 when the text is no number or out of range.
quint32 GaugeFillColour(const QString& text);

}  // namespace tw
