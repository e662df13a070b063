#pragma once
// Counts the program's allocations (all, and those of a megabyte or more)
// through a replaced operator new (the other forms of operator new end here
// or in aligned_alloc, and free releases both). Include it in exactly one source of the program
// that counts: a test program or a benchmark. A test may also look at each
// block operator delete frees, just before it goes (what freed memory keeps).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace ctrltest {
inline constexpr size_t kLargeAllocation = size_t{1} << 20;
inline std::atomic<uint64_t> g_largeAllocations{0};
inline std::atomic<uint64_t> g_allocations{0};  // of any size
// Called with each block (its usable bytes) operator delete is about to free;
// none by default.
inline std::atomic<void (*)(const void*, size_t)> g_beforeFree{nullptr};

inline void FreeBlock(void* p) noexcept {
  if (p != nullptr) {
    if (auto look = g_beforeFree.load(std::memory_order_acquire)) look(p, malloc_usable_size(p));
  }
  std::free(p);
}
}  // namespace ctrltest

void* operator new(size_t size) {
  ctrltest::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (size >= ctrltest::kLargeAllocation) ctrltest::g_largeAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// The compiler pairs the new-expressions it sees with these: they are ours.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { ctrltest::FreeBlock(p); }
void operator delete(void* p, size_t) noexcept { ctrltest::FreeBlock(p); }
#pragma GCC diagnostic pop
