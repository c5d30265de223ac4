#pragma once
// Counts heap allocations of the whole process (malloc, calloc, realloc and
// everything built on them, operator new and Qt's containers included).
// Not available under AddressSanitizer, which owns malloc itself; then
// Available() is false and the count stays 0.
#include <cstdint>

namespace twbench {

bool AllocCounterAvailable();
std::uint64_t AllocCount();

}  // namespace twbench
