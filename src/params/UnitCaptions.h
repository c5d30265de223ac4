#pragma once
// Unit captions of the data screens: which small captions beside the
// temperature and speed fields are rewritten for the chosen units.
#include <QList>
#include <QString>

#include "common/EcuKind.h"

namespace tw {

// Object name of element `index` of a control array ("lblDegree_4").
QString ControlArrayName(const QString& base, int index);

// "Deg {F}" for "F", "Deg {C}" for "C", empty for anything else (the
// comparison is exact).
QString TemperatureCaption(const QString& tempUnit);
// "MPH" / "KPH", empty for anything else.
QString SpeedCaption(const QString& speedUnit);

struct UnitCaptionTarget {
    QString objectName;  // caption label on the screen
    QString text;
};

// What SetUnitCaptions writes for a kind: the data screen's object name and
// its captions, temperature before speed. Empty for kinds without captions
// (ENGINE2, AIRBAG) and for unit texts that are not exactly known.
struct UnitCaptionPlan {
    QString screen;
    QList<UnitCaptionTarget> captions;
};
UnitCaptionPlan PlanUnitCaptions(EcuKind module, const QString& tempUnit, const QString& speedUnit);

}  // namespace tw
