#pragma once
// The Trans value decoders: each reads its register's byte and the unit
// settings and writes a field, switch indicators or lamps of state.Trans.
// Every A/T register is one byte. A decoder given no byte leaves state.Trans
// unchanged.
#include "params/EngineDecoders.h"

namespace tw {

// Decoder of a Trans register, or nullptr when it has none (05, 07, 0B and
// anything above 11).
Decoder TransDecoderFor(int reg);

void DecodeTransSpeedAT(AppState&, const RegisterBytes&);           // 00
void DecodeTransSpeedMTR(AppState&, const RegisterBytes&);          // 01
void DecodeTransTpsVolts(AppState&, const RegisterBytes&);          // 02
void DecodeTransFluidTempVolts(AppState&, const RegisterBytes&);    // 03
void DecodeTransBatteryVolts(AppState&, const RegisterBytes&);      // 04
void DecodeTransEngineSpeed(AppState&, const RegisterBytes&);       // 06
void DecodeTransReg08Bits(AppState&, const RegisterBytes&);         // 08
void DecodeTransReg09Bits(AppState&, const RegisterBytes&);         // 09
void DecodeTransReg0APosition(AppState&, const RegisterBytes&);     // 0A
void DecodeTransGear(AppState&, const RegisterBytes&);              // 0C
void DecodeTransReg0DPosition(AppState&, const RegisterBytes&);     // 0D
void DecodeTransVehicleSpeed(AppState&, const RegisterBytes&);      // 0E
void DecodeTransTps(AppState&, const RegisterBytes&);               // 0F
void DecodeTransLinePressureDuty(AppState&, const RegisterBytes&);  // 10
void DecodeTransTccDuty(AppState&, const RegisterBytes&);           // 11

}  // namespace tw
