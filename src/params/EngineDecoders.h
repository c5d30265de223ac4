#pragma once
// The engine value decoders: each reads its register's bytes and the unit
// settings and writes one field (or switch indicators) of state.Engine.
#include "common/AppState.h"
#include "params/DecodeInput.h"

namespace tw {

// Decoder of an engine register (00..23), or nullptr when it has none.
Decoder EngineDecoderFor(int reg);

void DecodeCasPosition(AppState&, const RegisterBytes&);
void DecodeCasReference(AppState&, const RegisterBytes&);
void DecodeMafLH(AppState&, const RegisterBytes&);
void DecodeMafRH(AppState&, const RegisterBytes&);
void DecodeCoolantTemp(AppState&, const RegisterBytes&);
void DecodeO2LH(AppState&, const RegisterBytes&);
void DecodeO2RH(AppState&, const RegisterBytes&);
void DecodeVehicleSpeed(AppState&, const RegisterBytes&);
void DecodeBatteryVolts(AppState&, const RegisterBytes&);
void DecodeTpsVolts(AppState&, const RegisterBytes&);
void DecodeFuelTemp(AppState&, const RegisterBytes&);
void DecodeIntakeTemp(AppState&, const RegisterBytes&);
void DecodeExhaustTempVolts(AppState&, const RegisterBytes&);
void DecodeReg13Bits(AppState&, const RegisterBytes&);
void DecodeInjectionTimeLH(AppState&, const RegisterBytes&);
void DecodeIgnitionTiming(AppState&, const RegisterBytes&);
void DecodeIdleAirValve(AppState&, const RegisterBytes&);
void DecodeAlphaLH(AppState&, const RegisterBytes&);
void DecodeAlphaRH(AppState&, const RegisterBytes&);
void DecodeLearnAlphaLH(AppState&, const RegisterBytes&);
void DecodeLearnAlphaRH(AppState&, const RegisterBytes&);
void DecodeReg1EBits(AppState&, const RegisterBytes&);
void DecodeReg1FBits(AppState&, const RegisterBytes&);
void DecodeMixtureMonitor(AppState&, const RegisterBytes&);
void DecodeInjectionTimeRH(AppState&, const RegisterBytes&);

// ENGINE2 registers are shown raw, in the base of RawDisplayBase.
void DecodeEngine2Raw(AppState&, const RegisterBytes&);

}  // namespace tw
