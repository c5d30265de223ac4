#pragma once
// The Hicas value decoders: each reads DecodeState and the unit settings and
// writes a field, switch indicators or lamps of state.Hicas. A decoder whose
// input is empty or not a byte value leaves state.Hicas unchanged.
#include "params/EngineDecoders.h"

namespace tw {

// Decoder of a Hicas register (01..06), or nullptr when it has none.
Decoder HicasDecoderFor(int reg);

void DecodeHicasSpeed(AppState&);        // 01
// 02: its own byte (ValueDec entry 0) is the high byte, the frame byte that
// follows it (entry 1, the dispatcher's look-ahead) the low byte. An empty
// entry 1 (no byte after it in the frame) leaves the field unchanged.
void DecodeHicasSteerAngle1(AppState&);
void DecodeHicasSteerAngle2(AppState&);  // 03
void DecodeHicasReg04Bits(AppState&);    // 04: switches and steering arrows
void DecodeHicasSolenoid(AppState&);     // 05
void DecodeHicasPsSolenoid(AppState&);   // 06

}  // namespace tw
