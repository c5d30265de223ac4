#pragma once
// Reading the dispatcher's hand-over record in the decoders of the A/T,
// HICAS and A/C register sets. A decoder whose input is missing or not a
// number leaves its field as it is.
#include <optional>

#include "common/AppState.h"

namespace tw {

// A register's decoder: reads the hand-over record and the unit settings and
// writes the value set of its kind.
using Decoder = void (*)(AppState&);

// Entry `entry` (0 or 1) of ValueDec as a byte value 0..255; nothing when the
// text is empty, not a whole number or out of range.
inline std::optional<int> DecodedByte(const AppState& state, int entry) {
    if (entry < 0 || entry > 1) return std::nullopt;
    bool ok = false;
    const int v = state.Decode.ValueDec[std::size_t(entry)].toInt(&ok);
    if (!ok || v < 0 || v > 255) return std::nullopt;
    return v;
}

// ACWordText as an unsigned 16-bit value; nothing when missing or invalid.
inline std::optional<int> DecodedACWord(const AppState& state) {
    bool ok = false;
    const int v = state.Decode.ACWordText.toInt(&ok);
    if (!ok || v < 0 || v > 0xFFFF) return std::nullopt;
    return v;
}

}  // namespace tw
