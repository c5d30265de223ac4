#pragma once
// The engine value decoders: each reads DecodeState and the unit settings and
// writes one field (or switch indicators) of state.Engine.
#include "common/AppState.h"
#include "params/DecodeInput.h"

namespace tw {

// Decoder of an engine register (00..23), or nullptr when it has none.
Decoder EngineDecoderFor(int reg);

void DecodeCasPosition(AppState&);
void DecodeCasReference(AppState&);
void DecodeMafLH(AppState&);
void DecodeMafRH(AppState&);
void DecodeCoolantTemp(AppState&);
void DecodeO2LH(AppState&);
void DecodeO2RH(AppState&);
void DecodeVehicleSpeed(AppState&);
void DecodeBatteryVolts(AppState&);
void DecodeTpsVolts(AppState&);
void DecodeFuelTemp(AppState&);
void DecodeIntakeTemp(AppState&);
void DecodeExhaustTempVolts(AppState&);
void DecodeReg13Bits(AppState&);
void DecodeInjectionTimeLH(AppState&);
void DecodeIgnitionTiming(AppState&);
void DecodeIdleAirValve(AppState&);
void DecodeAlphaLH(AppState&);
void DecodeAlphaRH(AppState&);
void DecodeLearnAlphaLH(AppState&);
void DecodeLearnAlphaRH(AppState&);
void DecodeReg1EBits(AppState&);
void DecodeReg1FBits(AppState&);
void DecodeMixtureMonitor(AppState&);
void DecodeInjectionTimeRH(AppState&);

}  // namespace tw
