// Small blocks shared by every thread, for what one thread makes and another
// lets go: a notification's dictionary and its small boxes are made where the
// event arrives and released on the pool worker that delivered it. From the
// general allocator each such pair met at the allocator's lock (a free on
// one thread, a new block on the other, many times a millisecond); these
// blocks come from and go back to one lock-free list instead.
//
// A block holds at most kSmallBlockSize bytes. When every block is in use,
// or for a larger size, SmallBlockTake falls back on operator new, and
// SmallBlockGive tells the two apart by address.
#pragma once

#include <cstddef>
#include <new>

namespace mtc::platform::detail {

inline constexpr size_t kSmallBlockSize = 256;

void* SmallBlockTake(size_t size);
void SmallBlockGive(void* p) noexcept;

// Medium blocks: what is larger than a small block and smaller than
// kMediumBlockMax (a whiteboard stroke's 24 KB record, a list page) comes in
// sizes of powers of two from 512 bytes, and a block let go is kept for the
// next one of its size, whichever thread takes it: made on the posting
// thread and released on the pool worker, each such record met the other
// thread at the allocator's lock and paid for its pages again when the heap
// was trimmed. At most kMediumKeptBytes of each size are kept; past that a
// block goes back to the allocator.
inline constexpr size_t kMediumBlockMin = 512;
inline constexpr size_t kMediumBlockMax = 64 * 1024;
inline constexpr size_t kMediumKeptBytes = 512 * 1024;

// A block of at least `size` bytes (kSmallBlockSize < size <= kMediumBlockMax)
// and its whole size in *blockSize (give it back with that size); nullptr for
// a size outside that range.
void* MediumBlockTake(size_t size, size_t* blockSize);
// A block MediumBlockTake gave, with the size it said.
void MediumBlockGive(void* p, size_t blockSize) noexcept;

// An allocator over the blocks (std::allocate_shared).
template <class T>
struct SmallBlockAllocator {
  using value_type = T;
  SmallBlockAllocator() noexcept = default;
  template <class U>
  SmallBlockAllocator(const SmallBlockAllocator<U>&) noexcept {}  // NOLINT(google-explicit-constructor)
  T* allocate(size_t n) {
    static_assert(alignof(T) <= alignof(std::max_align_t));
    return static_cast<T*>(SmallBlockTake(n * sizeof(T)));
  }
  void deallocate(T* p, size_t) noexcept { SmallBlockGive(p); }
  template <class U>
  bool operator==(const SmallBlockAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace mtc::platform::detail
