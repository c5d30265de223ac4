/*
 * Builds the engine screen's value set from a fixed list of widget names and keeps the table that
 * maps each value field to its caption label. The constructor passes the names plus the switch,
 * caption and picture counts to ValueSet, with zero lamps. ResetEngineScreen uses the same caption
 * table to grey the caption beside each field it blanks.
 */
#include "params/EngineValues.h"

namespace tw {

namespace {
// Listed in Eng::Field order: field f is widget kEngineFieldNames[f], and the 23 names match
// FieldCount.
const QStringList kEngineFieldNames = {
    QStringLiteral("lblRPMpos"), QStringLiteral("lblRPMref"), QStringLiteral("lblMAF"),
    QStringLiteral("lblMAFRH"), QStringLiteral("lblCoolant"), QStringLiteral("lblO2LH"),
    QStringLiteral("lblO2RH"), QStringLiteral("lblSpeed"), QStringLiteral("lblVBatt"),
    QStringLiteral("lblTPS"), QStringLiteral("lblFuel"), QStringLiteral("lblIntake"),
    QStringLiteral("lblExhaust"), QStringLiteral("lblInjectLH"), QStringLiteral("lblTiming"),
    QStringLiteral("lblAirValve"), QStringLiteral("lblAlphaLH"), QStringLiteral("lblAlphaRH"),
    QStringLiteral("lblLearnAlphaLH"), QStringLiteral("lblLearnAlphaRH"), QStringLiteral("lblBank1LH"),
    QStringLiteral("lblBank1RH"), QStringLiteral("lblInjectionRH"),
};
// Label1 index per field, in field order.
constexpr int kCaptions[Eng::FieldCount] = {36, 35, 0, 11, 5, 9, 8, 7, 6, 10, 4, 3, 17,
                                            2,  1,  16, 12, 13, 14, 15, 21, 20, 18};
}  // namespace

EngineValues::EngineValues(QObject* parent)
    : ValueSet(kEngineFieldNames, Eng::SwitchCount, Eng::CaptionCount, Eng::PictureCount, 0, parent) {}

// Any field outside 0..FieldCount-1 gives -1. For example, field 0 (RPMpos) gives Label1 index 36,
// and InjectionRH (22) gives 18.
int EngineValues::CaptionOf(int field) {
    return (field >= 0 && field < Eng::FieldCount) ? kCaptions[field] : -1;
}

void EngineValues::ResetEngineScreen() {
    Batch batch(*this);
    for (int f = 0; f < Eng::FieldCount; ++f) {
        setText(f, QStringLiteral("N/A"));
        setEnabled(f, false);
        setCaptionEnabled(kCaptions[f], false);
    }
    for (int s = 0; s < Eng::SwitchCount; ++s) setSwitch(s, false);
}

}  // namespace tw
