#include "params/HicasDecoders.h"

namespace tw {

Decoder HicasDecoderFor(int) { return nullptr; }

}  // namespace tw
