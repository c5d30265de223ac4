#pragma once
// The Hicas value decoders: each reads its register's byte and the unit
// settings and writes a field, switch indicators or lamps of state.Hicas. A
// decoder given no byte leaves state.Hicas unchanged.
#include "params/EngineDecoders.h"

namespace tw {

// Decoder of a Hicas register (01..06), or nullptr when it has none.
Decoder HicasDecoderFor(int reg);

void DecodeHicasSpeed(AppState&, const RegisterBytes&);        // 01
// 02: its own byte is the high byte, the frame byte that follows it (the
// walk's look-ahead, the second byte) the low byte. Without a second byte
// the field is left unchanged.
void DecodeHicasSteerAngle1(AppState&, const RegisterBytes&);
void DecodeHicasSteerAngle2(AppState&, const RegisterBytes&);  // 03
void DecodeHicasReg04Bits(AppState&, const RegisterBytes&);    // 04: switches and steering arrows
void DecodeHicasSolenoid(AppState&, const RegisterBytes&);     // 05
void DecodeHicasPsSolenoid(AppState&, const RegisterBytes&);   // 06

}  // namespace tw
