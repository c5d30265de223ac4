#include "params/ACDecoders.h"

namespace tw {

Decoder ACDecoderFor(int) { return nullptr; }

}  // namespace tw
