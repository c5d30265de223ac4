#pragma once
// What the frame walk hands a register's decoder: the register, its value
// field and its bytes as they came in the frame.
#include <cstdint>
#include <optional>

#include "common/AppState.h"

namespace tw {

struct RegisterBytes {
    int reg = -1;
    int field = -1;                // the register's value field, -1 for bit registers
    std::uint8_t byte[2] = {0, 0};
    int count = 0;                 // bytes present: 0 (none), 1, or 2

    // The first byte; nothing when the register brought none.
    std::optional<int> first() const {
        if (count < 1) return std::nullopt;
        return byte[0];
    }
    // The second byte (the low byte of a word, or the HICAS look-ahead).
    std::optional<int> second() const {
        if (count < 2) return std::nullopt;
        return byte[1];
    }
    // First byte * 256 + second byte; a missing second byte counts 0.
    std::optional<int> word() const {
        if (count < 1) return std::nullopt;
        return byte[0] * 256 + (count >= 2 ? byte[1] : 0);
    }
};

// Bytes for a decoder called by hand (tests, playback).
inline RegisterBytes OneByte(int x, int reg = -1) { return {reg, -1, {std::uint8_t(x), 0}, 1}; }
inline RegisterBytes TwoBytes(int first, int second, int reg = -1) {
    return {reg, -1, {std::uint8_t(first), std::uint8_t(second)}, 2};
}
inline RegisterBytes WordBytes(int w, int reg = -1) { return TwoBytes((w >> 8) & 0xFF, w & 0xFF, reg); }

// A register's decoder: reads the register's bytes and the unit settings and
// writes the value set of its kind. Bytes that are missing leave the values
// as they are.
using Decoder = void (*)(AppState&, const RegisterBytes&);

}  // namespace tw
