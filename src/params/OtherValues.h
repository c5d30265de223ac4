#pragma once
// Value sets of the A/T, HICAS, A/C and engine-part-2 screens. Field order is
// the order of the names below; use fieldIndex() or the enums.
#include "params/ValueSet.h"

namespace tw {

namespace Trans {
enum Field : int { VehicleAT, VehicleMT, TpsVolts, FluidTemp, Battery, RPM, Speed, Tps, LinePress, Tcc, Gear, FieldCount };
inline constexpr int SwitchCount = 12;   // Image3 0..11
inline constexpr int CaptionCount = 37;  // Label1
inline constexpr int PictureCount = 18;  // Image1 0..17
// Position lamps: register 0D group then register 0A group, each P R N D 2 1.
enum Lamp : int { Park, Reverse, Neutral, Drive, Second, First,
                  Park1, Reverse1, Neutral1, Drive1, Second1, First1, LampCount };
}  // namespace Trans

namespace Hicas {
enum Field : int { Speed, SteerAng1, SteerAng2, HicasSolenoid, PS, FieldCount };
inline constexpr int SwitchCount = 6;
inline constexpr int CaptionCount = 37;
inline constexpr int PictureCount = 7;   // Image1 0..6
enum Lamp : int { LeftSteer, RightSteer, LampCount };
}  // namespace Hicas

namespace AC {
enum Field : int { Ambient, ICH, ICF, Defrost, VentDuct, FloorDuct, Sunload, Coolant, PRB, TempHead,
                   FootTemp, AMD1, AMD2, DoorAngle, IntakeDoor, BlowerMotor, TempAdjust, Compressor,
                   UserSet, FieldCount };
inline constexpr int SwitchCount = 8;
}  // namespace AC

namespace Eng2 {
enum Field : int { PurgeValve, TankTemp, FPCM, WasteGate, TurboBoost, EngineMount, PositionCounter,
                   FuelGauge, O2FR1, O2FR2, IgnitionSW, Cal, FuelSchedule, O2RR1, O2RR2, TPS, Maf,
                   EvapPress, FieldCount };
}  // namespace Eng2

class TransValues : public ValueSet {
    Q_OBJECT
public:
    explicit TransValues(QObject* parent = nullptr);
};

class HicasValues : public ValueSet {
    Q_OBJECT
public:
    explicit HicasValues(QObject* parent = nullptr);
};

class ACValues : public ValueSet {
    Q_OBJECT
public:
    explicit ACValues(QObject* parent = nullptr);
};

class Engine2Values : public ValueSet {
    Q_OBJECT
public:
    explicit Engine2Values(QObject* parent = nullptr);
};

}  // namespace tw
