#pragma once
// The AC value decoders: each reads DecodeState and the unit settings and
// writes a field, switch indicators or lamps of state.AC.
#include "params/EngineDecoders.h"

namespace tw {

// Decoder of a AC register, or nullptr when it has none.
Decoder ACDecoderFor(int reg);

}  // namespace tw
