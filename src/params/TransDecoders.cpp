#include "params/TransDecoders.h"

namespace tw {

Decoder TransDecoderFor(int) { return nullptr; }

}  // namespace tw
