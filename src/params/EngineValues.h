#pragma once
// The engine screen's value fields, switch indicators, caption labels
// (Label1 indices) and register status pictures (Image1, registers 00-24).
#include "params/ValueSet.h"

namespace tw {

namespace Eng {
enum Field : int {
    RPMpos, RPMref, MAF, MAFRH, Coolant, O2LH, O2RH, Speed, VBatt, TPS, Fuel, Intake, Exhaust,
    InjectLH, Timing, AirValve, AlphaLH, AlphaRH, LearnAlphaLH, LearnAlphaRH, Bank1LH, Bank1RH,
    InjectionRH,
    FieldCount
};
inline constexpr int SwitchCount = 14;    // Image3 0..13
inline constexpr int CaptionCount = 37;   // Label1 0..36
inline constexpr int PictureCount = 0x25; // Image1 0..0x24
}  // namespace Eng

class EngineValues : public ValueSet {
    Q_OBJECT
public:
    explicit EngineValues(QObject* parent = nullptr);

    // Label1 index of the caption beside a value field.
    static int CaptionOf(int field);

    // Puts the screen back to its no-data state: every field "N/A" and
    // disabled, their captions disabled, every switch indicator off. Status
    // pictures, unit captions and colours stay as they are.
    void ResetEngineScreen();
};

}  // namespace tw
