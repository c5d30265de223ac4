/*
 * Holds one constant table of register descriptions per ECU kind and answers lookups into them by
 * register or by value field. Each entry ties a register to its byte count, an optional low-byte
 * partner register, up to two value fields, a screen caption and a list caption, a unit kind, a
 * decoder and a requested flag. Small constexpr builders fill in the common shapes. Every lookup
 * scans the chosen table in order and returns the first match. Airbag has no table, so every
 * lookup for it finds nothing.
 */
#include "params/ParamCatalogue.h"

#include "params/ACDecoders.h"
#include "params/EngineDecoders.h"
#include "params/EngineValues.h"
#include "params/HicasDecoders.h"
#include "params/OtherValues.h"
#include "params/TransDecoders.h"

namespace tw {

namespace {

using U = UnitKind;

// One-byte register with a value field.
constexpr ParamInfo One(int reg, int field, const char* caption, U unit, Decoder decoder,
                        const char* listCaption = nullptr) {
    // Positional order, as the hand-written 0x21 entry also shows: register, byte count, partner
    // register (-1 for none), value field, second value field, screen caption, list caption, unit,
    // decoder, requested flag.
    return {reg, 1, -1, field, -1, caption, listCaption, unit, decoder, true};
}
// Two-register value: `reg` carries the high byte, reg + 1 the low byte.
constexpr ParamInfo Pair(int reg, int field, const char* caption, U unit, Decoder decoder,
                         const char* listCaption) {
    // Example: Pair(0x00, Eng::RPMpos, ...) sets partner 0x01, so IsPairStart(Engine, 0x00) is
    // true. Register 0x01 gets no entry of its own, so looking it up by register finds nothing and
    // it has no decoder.
    return {reg, 2, reg + 1, field, -1, caption, listCaption, unit, decoder, true};
}
// One register whose answer is two bytes (A/C).
constexpr ParamInfo Word(int reg, int field, const char* caption, U unit, Decoder decoder) {
    // Unlike Pair, both bytes come from the one register, so partner stays -1 and IsPairStart
    // returns false for it.
    return {reg, 2, -1, field, -1, caption, nullptr, unit, decoder, true};
}
// Bit register: switch indicators or lamps, no value field.
constexpr ParamInfo Bits(int reg, U unit, Decoder decoder, const char* listCaption = nullptr) {
    // The field stays -1, so FieldOfRegister returns -1 for it and ParamByField can never reach
    // it. The decoder writes switches or lamps instead of a field.
    return {reg, 1, -1, -1, -1, nullptr, listCaption, unit, decoder, true};
}
// A register the walk steps over when a frame carries it: nothing decoded.
constexpr ParamInfo Blank(int reg, bool sent = true) {
    // The entry still takes its place in the table, so a register lookup finds it, but it has no
    // field and a null decoder. With sent false it marks a register that is not requested.
    return {reg, 1, -1, -1, -1, nullptr, nullptr, U::None, nullptr, sent};
}

// Registers 00..23. 0E, 10, 18, 19 and 20 are never requested.
constexpr ParamInfo kEngine[] = {
    Pair(0x00, Eng::RPMpos, "CAS POSITION (RPM)", U::Rpm, &DecodeCasPosition, "CAS POSITION (RPM)"),
    Pair(0x02, Eng::RPMref, "CAS REFERENCE (RPM)", U::Rpm, &DecodeCasReference, "CAS REFERENCE (RPM)"),
    Pair(0x04, Eng::MAF, "MAF - LH", U::Volts, &DecodeMafLH, "MAF (LH)"),
    Pair(0x06, Eng::MAFRH, "MAF - RH", U::Volts, &DecodeMafRH, "MAF (RH)"),
    One(0x08, Eng::Coolant, "COOLANT TEMPERATURE", U::Temperature, &DecodeCoolantTemp, "COOLANT TEMPERATURE"),
    One(0x09, Eng::O2LH, "O2 SENSOR - LH", U::Volts, &DecodeO2LH, "O2 SENSOR VOLTAGE (LH)"),
    One(0x0A, Eng::O2RH, "O2 SENSOR - RH", U::Volts, &DecodeO2RH, "O2 SENSOR VOLTAGE (RH)"),
    One(0x0B, Eng::Speed, "VEHICLE SPEED", U::Speed, &DecodeVehicleSpeed, "VEHICLE SPEED"),
    One(0x0C, Eng::VBatt, "BATTERY", U::Volts, &DecodeBatteryVolts, "BATTERY"),
    One(0x0D, Eng::TPS, "TPS", U::Volts, &DecodeTpsVolts, "TPS"),
    Blank(0x0E, false),
    One(0x0F, Eng::Fuel, "FUEL TEMPERATURE", U::Temperature, &DecodeFuelTemp, "FUEL TEMPERATURE SENSOR"),
    Blank(0x10, false),
    One(0x11, Eng::Intake, "INTAKE AIR TEMPERATURE", U::Temperature, &DecodeIntakeTemp, "INTAKE AIR TEMPERATURE"),
    One(0x12, Eng::Exhaust, "EXHAUST GAS TEMPERATURE", U::Volts, &DecodeExhaustTempVolts,
        "EXHAUST GAS TEMPERATURE"),
    Bits(0x13, U::Switches, &DecodeReg13Bits, "REGISTER 13"),
    Pair(0x14, Eng::InjectLH, "INJECTION TIME - LH", U::Milliseconds, &DecodeInjectionTimeLH, "INJECTION TIME (LH)"),
    One(0x16, Eng::Timing, "IGNITION TIMING", U::DegreesBtdc, &DecodeIgnitionTiming, "IGNITION TIMING"),
    One(0x17, Eng::AirValve, "IDLE AIR VALVE", U::Percent, &DecodeIdleAirValve, "AAC VALVE"),
    Blank(0x18, false),
    Blank(0x19, false),
    One(0x1A, Eng::AlphaLH, "A/F ALPHA - LH", U::Percent, &DecodeAlphaLH, "A/F ALPHA (LH)"),
    One(0x1B, Eng::AlphaRH, "A/F ALPHA - RH", U::Percent, &DecodeAlphaRH, "A/F ALPHA (RH)"),
    One(0x1C, Eng::LearnAlphaLH, "A/F ALPHA - LH (SELF LEARN)", U::Percent, &DecodeLearnAlphaLH,
        "A/F ALPHA SELF LEARN (LH)"),
    One(0x1D, Eng::LearnAlphaRH, "A/F ALPHA - RH (SELF LEARN)", U::Percent, &DecodeLearnAlphaRH,
        "A/F ALPHA SELF LEARN (RH)"),
    Bits(0x1E, U::Switches, &DecodeReg1EBits, "REGISTER 1E"),
    Bits(0x1F, U::Switches, &DecodeReg1FBits, "REGISTER 1F"),
    Blank(0x20, false),
    {0x21, 1, -1, Eng::Bank1LH, Eng::Bank1RH, "M/R F/C MNT", "M/R F/C MNT", U::State, &DecodeMixtureMonitor, true},
    Pair(0x22, Eng::InjectionRH, "INJECTION TIME - RH", U::Milliseconds, &DecodeInjectionTimeRH,
         "INJECTOR TIME (RH)"),
};

// Registers 00..11, one byte each.
constexpr ParamInfo kTrans[] = {
    One(0x00, Trans::VehicleAT, "VEHICLE/S SE-A/T", U::Speed, &DecodeTransSpeedAT),
    One(0x01, Trans::VehicleMT, "VEHICLE/S SE-MTR", U::Speed, &DecodeTransSpeedMTR),
    One(0x02, Trans::TpsVolts, "TPS", U::Volts, &DecodeTransTpsVolts),
    One(0x03, Trans::FluidTemp, "FLUID TEMPERATURE", U::Volts, &DecodeTransFluidTempVolts),
    One(0x04, Trans::Battery, "BATTERY VOLTAGE", U::Volts, &DecodeTransBatteryVolts),
    Blank(0x05),
    One(0x06, Trans::RPM, "ENGINE SPEED", U::Rpm, &DecodeTransEngineSpeed),
    Blank(0x07),
    Bits(0x08, U::Switches, &DecodeTransReg08Bits),
    Bits(0x09, U::Switches, &DecodeTransReg09Bits),
    Bits(0x0A, U::Lamps, &DecodeTransReg0APosition),
    Blank(0x0B),
    One(0x0C, Trans::Gear, "GEAR", U::Gear, &DecodeTransGear),
    Bits(0x0D, U::Lamps, &DecodeTransReg0DPosition),
    One(0x0E, Trans::Speed, "VEHICLE SPEED", U::Speed, &DecodeTransVehicleSpeed),
    One(0x0F, Trans::Tps, "TPS", U::Percent, &DecodeTransTps),
    One(0x10, Trans::LinePress, "LINE PRESSURE DUTY", U::Percent, &DecodeTransLinePressureDuty),
    One(0x11, Trans::Tcc, "TCC S/V DUTY", U::Percent, &DecodeTransTccDuty),
};

// Registers 01..06, one byte each; 02 is read with the byte after it.
constexpr ParamInfo kHicas[] = {
    One(0x01, Hicas::Speed, "VEHICLE SPEED", U::Speed, &DecodeHicasSpeed),
    One(0x02, Hicas::SteerAng1, "STEERING ANGLE", U::Degrees, &DecodeHicasSteerAngle1),
    One(0x03, Hicas::SteerAng2, "STEERING ANGLE", U::Degrees, &DecodeHicasSteerAngle2),
    Bits(0x04, U::Switches, &DecodeHicasReg04Bits),
    One(0x05, Hicas::HicasSolenoid, "HICAS SOLENOID", U::Amps, &DecodeHicasSolenoid),
    One(0x06, Hicas::PS, "POWER STEERING SOLENOID", U::Amps, &DecodeHicasPsSolenoid),
};

// Registers 20..2F, 40..43 and 47; two bytes each but 41, 43 and 47.
constexpr ParamInfo kAC[] = {
    Word(0x20, AC::Ambient, "AMBIENT TEMP", U::Temperature, &DecodeACAmbient),
    Word(0x21, AC::ICH, "IN CAR - HEAD", U::Temperature, &DecodeACInCarHead),
    Word(0x22, AC::ICF, "IN CAR - FOOT", U::Temperature, &DecodeACInCarFoot),
    Word(0x23, AC::Defrost, "DEFROST DUCT", U::Temperature, &DecodeACDefrostDuct),
    Word(0x24, AC::VentDuct, "VENT DUCT", U::Temperature, &DecodeACVentDuct),
    Word(0x25, AC::FloorDuct, "FLOOR DUCT", U::Temperature, &DecodeACFloorDuct),
    Word(0x26, AC::Sunload, "SUNLOAD", U::None, &DecodeACSunload),
    Word(0x27, AC::Coolant, "COOLANT TEMP", U::Temperature, &DecodeACCoolant),
    Word(0x28, AC::PRB, "MODE DOOR PRB", U::Raw, &DecodeACModeDoorPrb),
    Word(0x29, AC::TempHead, "OBJECTIVE TEMP HEAD", U::Temperature, &DecodeACObjTempHead),
    Word(0x2A, AC::FootTemp, "OBJECTIVE TEMP FOOT", U::Temperature, &DecodeACObjTempFoot),
    Word(0x2B, AC::AMD1, "AIR MIX DOOR 1", U::Temperature, &DecodeACAirMixDoor1),
    Word(0x2C, AC::AMD2, "AIR MIX DOOR 2", U::Temperature, &DecodeACAirMixDoor2),
    Word(0x2D, AC::DoorAngle, "MODE DOOR ANGLE", U::Raw, &DecodeACModeDoorAngle),
    Word(0x2E, AC::IntakeDoor, "INTAKE DOOR ANGLE", U::Raw, &DecodeACIntakeDoorAngle),
    Word(0x2F, AC::BlowerMotor, "BLOWER MOTOR", U::Volts, &DecodeACBlowerMotor),
    Word(0x40, AC::TempAdjust, "TEMP ADJUST", U::Temperature, &DecodeACTempAdjust),
    One(0x41, AC::Compressor, "COMPRESSOR", U::State, &DecodeACCompressor),
    Word(0x42, AC::UserSet, "USER SET TEMP", U::Temperature, &DecodeACUserSetTemp),
    Bits(0x43, U::Switches, &DecodeACReg43Bits),
    Bits(0x47, U::Switches, &DecodeACReg47Bits),
};

// Registers 25..39, one byte each, shown raw; 2B, 2C and 2D are never
// requested.
constexpr ParamInfo kEngine2[] = {
    One(0x25, Eng2::PurgeValve, "PURGE VOL. CONTROL VALVE", U::Raw, &DecodeEngine2Raw),
    One(0x26, Eng2::TankTemp, "TANK FUEL TEMPERATURE", U::Raw, &DecodeEngine2Raw),
    One(0x27, Eng2::FPCM, "FPCM DR", U::Raw, &DecodeEngine2Raw),
    One(0x28, Eng2::WasteGate, "WASTE GATE SOLENOID", U::Raw, &DecodeEngine2Raw),
    One(0x29, Eng2::TurboBoost, "TURBO BOOST SENSOR", U::Raw, &DecodeEngine2Raw),
    One(0x2A, Eng2::EngineMount, "ENGINE MOUNT", U::Raw, &DecodeEngine2Raw),
    Blank(0x2B, false),
    Blank(0x2C, false),
    Blank(0x2D, false),
    One(0x2E, Eng2::PositionCounter, "POSITION COUNTER", U::Raw, &DecodeEngine2Raw),
    One(0x2F, Eng2::FuelGauge, "FUEL GAUGE", U::Raw, &DecodeEngine2Raw),
    One(0x30, Eng2::O2FR1, "FR O2 HEATER B1", U::Raw, &DecodeEngine2Raw),
    One(0x31, Eng2::O2FR2, "FR O2 HEATER B2", U::Raw, &DecodeEngine2Raw),
    One(0x32, Eng2::IgnitionSW, "IGNITION SWITCH", U::Raw, &DecodeEngine2Raw),
    One(0x33, Eng2::Cal, "CAL/LD VALUE", U::Raw, &DecodeEngine2Raw),
    One(0x34, Eng2::FuelSchedule, "B/FUEL SCHEDULE", U::Raw, &DecodeEngine2Raw),
    One(0x35, Eng2::O2RR1, "RR O2 SENSOR B1", U::Raw, &DecodeEngine2Raw),
    One(0x36, Eng2::O2RR2, "RR O2 SENSOR B2", U::Raw, &DecodeEngine2Raw),
    One(0x37, Eng2::TPS, "ABSOLUTE TPS", U::Raw, &DecodeEngine2Raw),
    One(0x38, Eng2::Maf, "MAF", U::Raw, &DecodeEngine2Raw),
    One(0x39, Eng2::EvapPress, "EVAP SYSTEM PRESSURE", U::Raw, &DecodeEngine2Raw),
};

}  // namespace

// The tables have static storage, so the returned span stays valid for the whole program.
std::span<const ParamInfo> ParamCatalogue(EcuKind kind) {
    switch (kind) {
    case EcuKind::Engine: return kEngine;
    case EcuKind::Trans: return kTrans;
    case EcuKind::Hicas: return kHicas;
    case EcuKind::AC: return kAC;
    case EcuKind::Engine2: return kEngine2;
    case EcuKind::Airbag: break;
    }
    // Reached for Airbag or for a value outside the listed enumerators. The empty span makes every
    // lookup below return nullptr or -1.
    return {};
}

// Returns a pointer into the static table, or nullptr when no entry carries that register. The low
// halves of Pair entries, such as engine 0x01 and 0x15, are not in any table, so they give
// nullptr.
const ParamInfo* ParamByRegister(EcuKind kind, int reg) {
    // Each table lists a register only once, so the first match is the only match.
    for (const ParamInfo& p : ParamCatalogue(kind))
        if (p.reg == reg) return &p;
    return nullptr;
}

const ParamInfo* ParamByField(EcuKind kind, int field) {
    // Entries without a value field hold -1 in field or field2 and would otherwise match a request
    // for -1, which is why negative fields are refused first.
    if (field < 0) return nullptr;
    // Matches either value field, so both Eng::Bank1LH and Eng::Bank1RH lead to the register 0x21
    // entry.
    for (const ParamInfo& p : ParamCatalogue(kind))
        if (p.field == field || p.field2 == field) return &p;
    return nullptr;
}

// Returns only the first value field. For engine 0x21 that is Bank1LH; bit registers, Blank
// entries and unknown registers give -1.
int FieldOfRegister(EcuKind kind, int reg) {
    const ParamInfo* p = ParamByRegister(kind, reg);
    return p ? p->field : -1;
}

// True only for the high register of a Pair, which means engine 00, 02, 04, 06, 14 and 22. Word
// entries also read two bytes but keep partner -1, so they return false.
bool IsPairStart(EcuKind kind, int reg) {
    const ParamInfo* p = ParamByRegister(kind, reg);
    return p && p->partner >= 0;
}

}  // namespace tw
