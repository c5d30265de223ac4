#pragma once
// The Trans value decoders: each reads DecodeState and the unit settings and
// writes a field, switch indicators or lamps of state.Trans.
#include "params/EngineDecoders.h"

namespace tw {

// Decoder of a Trans register, or nullptr when it has none.
Decoder TransDecoderFor(int reg);

}  // namespace tw
