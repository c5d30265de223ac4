#pragma once
// The parameter catalogue: per ECU kind, every register of its stream in the
// order a frame carries them, with what the program knows about it - how
// many bytes it takes in a frame, the register that travels with it, the
// value field it fills, its caption, the kind of unit it is shown in and its
// decoder. The stream requests, the frame walk, the value sets' register
// maps, the data screens and the displays read it; nothing else keeps such a
// table. Display-specific scales (gauge ranges, bar limits) are not here.
#include <cstdint>
#include <span>

#include "common/EcuKind.h"
#include "params/DecodeInput.h"

namespace tw {

// What a value is measured in. Temperature and Speed follow the unit
// settings.
enum class UnitKind : unsigned char {
    None,         // no unit caption
    Rpm,
    Volts,
    Temperature,  // "C" / "F"
    Speed,        // "KPH" / "MPH"
    Milliseconds,
    DegreesBtdc,  // ignition timing
    Degrees,      // steering angle
    Percent,
    Amps,
    Raw,          // the byte as it came
    Gear,
    State,        // a word such as "ON" / "OFF", "LEAN" / "RICH"
    Switches,     // bit indicators, no value field
    Lamps,        // position lamps / arrows, no value field
};

struct ParamInfo {
    int reg;                  // register number
    int width;                // bytes the register takes in a frame: 1 or 2
    int partner;              // second register of a two-register value (requested with it), -1
    int field;                // value field of the kind's value set, -1 for bit registers
    int field2;               // a second field the register fills (engine 21), -1
    const char* caption;      // the data screen's caption, nullptr when it has none
    const char* listCaption;  // the custom data list's caption (engine), nullptr when hidden there
    UnitKind unit;
    Decoder decoder;          // nullptr when the register has none
    bool sent;                // false: never put into a stream request
};

// Every register of a kind in frame order (empty for the airbag kind).
std::span<const ParamInfo> ParamCatalogue(EcuKind kind);

// The entry of a register (the first register of a pair; a partner register
// has no entry of its own), or nullptr.
const ParamInfo* ParamByRegister(EcuKind kind, int reg);
// The entry that fills a value field (as field or field2), or nullptr.
const ParamInfo* ParamByField(EcuKind kind, int field);

// The value field of a register, -1 when it has none.
int FieldOfRegister(EcuKind kind, int reg);
// Whether a register is the first of a two-register value.
bool IsPairStart(EcuKind kind, int reg);

}  // namespace tw
