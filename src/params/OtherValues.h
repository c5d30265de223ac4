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

    // Value field of a register (00..11), -1 for 05, 07, 08, 09, 0A, 0B, 0D
    // and anything else.
    static int FieldOfRegister(int reg);
    // Label1 index of the caption of a value field, -1 when unknown.
    static int CaptionOf(int field);

    // No-data state: the eleven fields "N/A", the eleven captions disabled,
    // all twelve position lamps dark, the ten fields other than the gear
    // disabled (the gear keeps its enabled state), every switch off.
    // Register pictures are not touched.
    void ResetTransScreen();
};

class HicasValues : public ValueSet {
    Q_OBJECT
public:
    explicit HicasValues(QObject* parent = nullptr);

    // Value field of a register (01, 02, 03, 05, 06), -1 otherwise.
    static int FieldOfRegister(int reg);

    // No-data state: the five fields "N/A" and disabled, every switch off.
    // The steering arrows, captions and register pictures are not touched.
    void ResetHicasScreen();
};

class ACValues : public ValueSet {
    Q_OBJECT
public:
    explicit ACValues(QObject* parent = nullptr);

    // Value field of a register (20..2F, 40, 41, 42), -1 otherwise (43, 47
    // are switch registers).
    static int FieldOfRegister(int reg);

    // No-data state: the nineteen fields "N/A" and disabled, every switch off.
    void ResetACScreen();
};

class Engine2Values : public ValueSet {
    Q_OBJECT
public:
    explicit Engine2Values(QObject* parent = nullptr);

    // Value field of a register (25..39), -1 for 2B, 2C, 2D and others.
    static int FieldOfRegister(int reg);

    // No-data state: the eighteen fields "N/A" and disabled.
    void ResetEngineExtendedScreen();
};

}  // namespace tw
