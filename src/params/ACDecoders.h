#pragma once
// The AC value decoders: each reads its register's bytes and the unit
// settings and writes a field or switch indicators of state.AC. The two-byte
// registers read the word (first byte x 256 + second byte), the one-byte
// registers (41, 43, 47) and the raw / sunload registers the first byte. A
// decoder given no byte leaves state.AC unchanged.
#include "params/EngineDecoders.h"

namespace tw {

// Decoder of a AC register (20..2F, 40..43, 47), or nullptr when it has none.
Decoder ACDecoderFor(int reg);

void DecodeACAmbient(AppState&, const RegisterBytes&);          // 20
void DecodeACInCarHead(AppState&, const RegisterBytes&);        // 21
void DecodeACInCarFoot(AppState&, const RegisterBytes&);        // 22
void DecodeACDefrostDuct(AppState&, const RegisterBytes&);      // 23
void DecodeACVentDuct(AppState&, const RegisterBytes&);         // 24
void DecodeACFloorDuct(AppState&, const RegisterBytes&);        // 25
void DecodeACSunload(AppState&, const RegisterBytes&);          // 26
void DecodeACCoolant(AppState&, const RegisterBytes&);          // 27
void DecodeACModeDoorPrb(AppState&, const RegisterBytes&);      // 28
void DecodeACObjTempHead(AppState&, const RegisterBytes&);      // 29
void DecodeACObjTempFoot(AppState&, const RegisterBytes&);      // 2A
void DecodeACAirMixDoor1(AppState&, const RegisterBytes&);      // 2B
void DecodeACAirMixDoor2(AppState&, const RegisterBytes&);      // 2C
void DecodeACModeDoorAngle(AppState&, const RegisterBytes&);    // 2D
void DecodeACIntakeDoorAngle(AppState&, const RegisterBytes&);  // 2E
void DecodeACBlowerMotor(AppState&, const RegisterBytes&);      // 2F: volts, never a temperature
void DecodeACTempAdjust(AppState&, const RegisterBytes&);       // 40
void DecodeACCompressor(AppState&, const RegisterBytes&);       // 41
void DecodeACUserSetTemp(AppState&, const RegisterBytes&);      // 42
void DecodeACReg43Bits(AppState&, const RegisterBytes&);        // 43
void DecodeACReg47Bits(AppState&, const RegisterBytes&);        // 47

}  // namespace tw
