#include "params/OtherValues.h"

namespace tw {

namespace {
QStringList names(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* n : list) out << QString::fromLatin1(n);
    return out;
}
}  // namespace

TransValues::TransValues(QObject* parent)
    : ValueSet(names({"lblVehicleAT", "lblVehicleMT", "lblTpsVolts", "lblFluidTemp", "lblBattery", "lblRPM",
                      "lblSpeed", "lblTps", "lblLinePress", "lblTcc", "lblGear"}),
               Trans::SwitchCount, Trans::CaptionCount, Trans::PictureCount, Trans::LampCount, parent) {}

HicasValues::HicasValues(QObject* parent)
    : ValueSet(names({"lblSpeed", "lblSteerAng1", "lblSteerAng2", "lblHicasSolenoid", "lblPS"}),
               Hicas::SwitchCount, Hicas::CaptionCount, Hicas::PictureCount, Hicas::LampCount, parent) {}

ACValues::ACValues(QObject* parent)
    : ValueSet(names({"lblAmbient", "lblICH", "lblICF", "lblDefrost", "lblVentDuct", "lblFloorDuct",
                      "lblSunload", "lblCoolant", "lblPRB", "lblTempHead", "lblFootTemp", "lblAMD1",
                      "lblAMD2", "lblDoorAngle", "lblIntakeDoor", "lblBlowerMotor", "lblTempAdjust",
                      "lblCompressor", "lblUserSet"}),
               AC::SwitchCount, 0, 0, 0, parent) {}

Engine2Values::Engine2Values(QObject* parent)
    : ValueSet(names({"lblPurgeValve", "lblTankTemp", "lblFPCM", "lblWasteGate", "lblTurboBoost",
                      "lblEngineMount", "lblPositionCounter", "lblFuelGauge", "lblO2FR1", "lblO2FR2",
                      "lblIgnitionSW", "lblCal", "lblFuelSchedule", "lblO2RR1", "lblO2RR2", "lblTPS",
                      "lblMaf", "lblEvapPress"}),
               0, 0, 0, 0, parent) {}

}  // namespace tw
