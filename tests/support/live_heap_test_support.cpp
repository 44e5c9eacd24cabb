#include "support/live_heap_test_support.h"

#if defined(__SANITIZE_ADDRESS__)
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();

namespace vingurkas::testing {
// AddressSanitizer owns the allocator and counts for itself.
std::size_t LiveHeapBytes() { return __sanitizer_get_current_allocated_bytes(); }
}  // namespace vingurkas::testing

#else
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

// The allocator's own figures count the blocks that it keeps cached for reuse as in
// use, which blurs a leak of a few bytes a run; so this program counts its own, every
// block by its usable size, through the replaceable allocation functions.
namespace {
std::atomic<std::size_t> live_bytes{0};
}  // namespace

void* operator new(std::size_t size) {
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  live_bytes += malloc_usable_size(block);
  return block;
}

void operator delete(void* block) noexcept {
  if (block == nullptr) return;
  live_bytes -= malloc_usable_size(block);
  std::free(block);
}

void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace vingurkas::testing {
std::size_t LiveHeapBytes() { return live_bytes; }
}  // namespace vingurkas::testing
#endif
