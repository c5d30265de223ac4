/*
 * Turns the chosen temperature and speed unit texts into a list of caption rewrites for one kind's
 * data screen. The two caption helpers map only the exact unit texts to display text.
 * PlanUnitCaptions names the screen and adds one entry per control-array index, skipping a whole
 * unit group when its caption comes back empty.
 */
#include "params/UnitCaptions.h"

namespace tw {

QString ControlArrayName(const QString& base, int index) {
    return base + QLatin1Char('_') + QString::number(index);
}

QString TemperatureCaption(const QString& tempUnit) {
    if (tempUnit == QLatin1String("F")) return QStringLiteral("Deg {F}");
    if (tempUnit == QLatin1String("C")) return QStringLiteral("Deg {C}");
    return {};
}

QString SpeedCaption(const QString& speedUnit) {
    if (speedUnit == QLatin1String("MPH")) return QStringLiteral("MPH");
    if (speedUnit == QLatin1String("KPH")) return QStringLiteral("KPH");
    return {};
}

UnitCaptionPlan PlanUnitCaptions(EcuKind module, const QString& tempUnit, const QString& speedUnit) {
    UnitCaptionPlan plan;
    const QString temp = TemperatureCaption(tempUnit);
    const QString speed = SpeedCaption(speedUnit);
    // An empty text adds nothing, so a unit text such as "kph" (lower case) leaves the speed
    // captions out of the plan entirely.
    auto add = [&plan](const QString& base, std::initializer_list<int> indices, const QString& text) {
        if (text.isEmpty()) return;
        for (int i : indices) plan.captions.append({ControlArrayName(base, i), text});
    };
    switch (module) {
    case EcuKind::Engine:
        plan.screen = QStringLiteral("frmEngine");
        // With "F" and "MPH" the Engine plan is lblDegree_4, lblDegree_3 and lblDegree_2 set to
        // "Deg {F}", then lblKph_7 set to "MPH", in that order.
        add(QStringLiteral("lblDegree"), {4, 3, 2}, temp);
        add(QStringLiteral("lblKph"), {7}, speed);
        break;
    case EcuKind::Trans:
        plan.screen = QStringLiteral("frmTrans");
        add(QStringLiteral("lblMilesS"), {13, 12, 6}, speed);
        break;
    case EcuKind::Hicas:
        plan.screen = QStringLiteral("frmHicas");
        add(QStringLiteral("lblMilesS"), {13}, speed);
        break;
    case EcuKind::AC:
        plan.screen = QStringLiteral("frmAC");
        add(QStringLiteral("lblTemp"), {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, temp);
        break;
    // These kinds return an empty screen name and no captions.
    case EcuKind::Engine2:
    case EcuKind::Airbag: break;
    }
    return plan;
}

}  // namespace tw
