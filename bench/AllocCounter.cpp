// Interposes malloc, calloc and realloc in front of glibc's allocator and
// counts the calls; every shared library of the process (Qt included) comes
// through here. memalign and friends are rare enough to leave uncounted.
#include "AllocCounter.h"

#include <atomic>
#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#define TW_NO_ALLOC_COUNTER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TW_NO_ALLOC_COUNTER 1
#endif
#endif

namespace {
std::atomic<std::uint64_t> g_allocs{0};
}

namespace twbench {

#ifdef TW_NO_ALLOC_COUNTER
bool AllocCounterAvailable() { return false; }
#else
bool AllocCounterAvailable() { return true; }
#endif

std::uint64_t AllocCount() { return g_allocs.load(std::memory_order_relaxed); }

}  // namespace twbench

#ifndef TW_NO_ALLOC_COUNTER
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t n, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);

void* malloc(std::size_t size) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(std::size_t n, std::size_t size) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, size);
}

void* realloc(void* p, std::size_t size) noexcept {
    g_allocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
#endif
