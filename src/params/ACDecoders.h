#pragma once
// The AC value decoders: each reads DecodeState and the unit settings and
// writes a field or switch indicators of state.AC. The two-byte registers
// read ACWordText (first byte x 256 + second byte), the one-byte registers
// (41, 43, 47) and the raw / sunload registers ValueDec entry 0. A decoder
// whose input is empty or not a number leaves state.AC unchanged.
#include "params/EngineDecoders.h"

namespace tw {

// Decoder of a AC register (20..2F, 40..43, 47), or nullptr when it has none.
Decoder ACDecoderFor(int reg);

void DecodeACAmbient(AppState&);          // 20
void DecodeACInCarHead(AppState&);        // 21
void DecodeACInCarFoot(AppState&);        // 22
void DecodeACDefrostDuct(AppState&);      // 23
void DecodeACVentDuct(AppState&);         // 24
void DecodeACFloorDuct(AppState&);        // 25
void DecodeACSunload(AppState&);          // 26
void DecodeACCoolant(AppState&);          // 27
void DecodeACModeDoorPrb(AppState&);      // 28
void DecodeACObjTempHead(AppState&);      // 29
void DecodeACObjTempFoot(AppState&);      // 2A
void DecodeACAirMixDoor1(AppState&);      // 2B
void DecodeACAirMixDoor2(AppState&);      // 2C
void DecodeACModeDoorAngle(AppState&);    // 2D
void DecodeACIntakeDoorAngle(AppState&);  // 2E
void DecodeACBlowerMotor(AppState&);      // 2F: volts, never a temperature
void DecodeACTempAdjust(AppState&);       // 40
void DecodeACCompressor(AppState&);       // 41
void DecodeACUserSetTemp(AppState&);      // 42
void DecodeACReg43Bits(AppState&);        // 43
void DecodeACReg47Bits(AppState&);        // 47

}  // namespace tw
