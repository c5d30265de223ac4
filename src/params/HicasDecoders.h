#pragma once
// The Hicas value decoders: each reads DecodeState and the unit settings and
// writes a field, switch indicators or lamps of state.Hicas.
#include "params/EngineDecoders.h"

namespace tw {

// Decoder of a Hicas register, or nullptr when it has none.
Decoder HicasDecoderFor(int reg);

}  // namespace tw
