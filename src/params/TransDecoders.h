#pragma once
// The Trans value decoders: each reads DecodeState and the unit settings and
// writes a field, switch indicators or lamps of state.Trans. Every A/T
// register is one byte: the decoders read ValueDec entry 0 only. A decoder
// whose input is empty or not a byte value leaves state.Trans unchanged.
#include "params/EngineDecoders.h"

namespace tw {

// Decoder of a Trans register, or nullptr when it has none (05, 07, 0B and
// anything above 11).
Decoder TransDecoderFor(int reg);

void DecodeTransSpeedAT(AppState&);           // 00
void DecodeTransSpeedMTR(AppState&);          // 01
void DecodeTransTpsVolts(AppState&);          // 02
void DecodeTransFluidTempVolts(AppState&);    // 03
void DecodeTransBatteryVolts(AppState&);      // 04
void DecodeTransEngineSpeed(AppState&);       // 06
void DecodeTransReg08Bits(AppState&);         // 08
void DecodeTransReg09Bits(AppState&);         // 09
void DecodeTransReg0APosition(AppState&);     // 0A
void DecodeTransGear(AppState&);              // 0C
void DecodeTransReg0DPosition(AppState&);     // 0D
void DecodeTransVehicleSpeed(AppState&);      // 0E
void DecodeTransTps(AppState&);               // 0F
void DecodeTransLinePressureDuty(AppState&);  // 10
void DecodeTransTccDuty(AppState&);           // 11

}  // namespace tw
