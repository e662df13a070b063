#include "smallblocks.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace mtc::platform::detail {

namespace smallblocks {

// Enough for the notifications of a large burst waiting in the pool at once.
constexpr uint32_t kBlocks = 8192;
constexpr uint32_t kNone = UINT32_MAX;

// The free blocks as a stack of indices. The head's upper half counts every
// change, so that a head popped and pushed back between a reader's load and
// its exchange is not taken for the one it read. A free block holds the
// index of the next one in its first bytes: the thread that gives a block
// back writes a line it has just used, and the one that takes it reads the
// line it is about to fill (a table of links beside the blocks was one more
// line passed between the two threads for every block). Only the owner of a
// chain reads its links: takeAll takes the whole stack without reading one.
// Blocks never used yet come from `fresh`, so that none is touched before
// it is needed.
struct Blocks {
  struct alignas(64) Block {
    unsigned char bytes[kSmallBlockSize];
  };
  static_assert(sizeof(Block) % 64 == 0, "blocks share no cache line");
  std::unique_ptr<Block[]> blocks{new Block[kBlocks]};
  alignas(64) std::atomic<uint64_t> head{kNone};
  alignas(64) std::atomic<uint32_t> fresh{0};

  uint32_t link(uint32_t index) const {
    uint32_t next;
    std::memcpy(&next, blocks[index].bytes, sizeof next);
    return next;
  }
  void setLink(uint32_t index, uint32_t next) { std::memcpy(blocks[index].bytes, &next, sizeof next); }

  // A block never used yet, or kNone.
  uint32_t takeFresh() {
    if (fresh.load(std::memory_order_relaxed) >= kBlocks) return kNone;
    const uint32_t index = fresh.fetch_add(1, std::memory_order_relaxed);
    return index < kBlocks ? index : kNone;
  }

  // All free blocks at once (none: kNone): the caller owns the chain.
  uint32_t takeAll() {
    uint64_t h = head.load(std::memory_order_acquire);
    for (;;) {
      if (static_cast<uint32_t>(h) == kNone) return kNone;
      const uint64_t changed = (((h >> 32) + 1) << 32) | kNone;
      if (head.compare_exchange_weak(h, changed, std::memory_order_acq_rel, std::memory_order_acquire)) {
        return static_cast<uint32_t>(h);
      }
    }
  }

  bool owns(const void* p) const {
    const auto* b = static_cast<const unsigned char*>(p);
    const auto* first = blocks[0].bytes;
    return b >= first && b < first + sizeof(Block) * kBlocks;
  }

  uint32_t indexOf(void* p) const {
    return static_cast<uint32_t>((static_cast<unsigned char*>(p) - blocks[0].bytes) /
                                 static_cast<ptrdiff_t>(sizeof(Block)));
  }

  void give(uint32_t index) {
    uint64_t h = head.load(std::memory_order_relaxed);
    for (;;) {
      setLink(index, static_cast<uint32_t>(h));
      const uint64_t changed = (((h >> 32) + 1) << 32) | index;
      if (head.compare_exchange_weak(h, changed, std::memory_order_release, std::memory_order_relaxed)) return;
    }
  }
};

// Never destroyed: blocks are given back until the process ends.
Blocks& blocks() {
  static Blocks* b = new Blocks;
  return *b;
}

}  // namespace smallblocks

using smallblocks::Blocks;
using smallblocks::blocks;
using smallblocks::kNone;

namespace smallblocks {

// The chain a thread took from the shared list: it takes from it without
// touching the shared head, which the threads that give blocks back write.
// What is left when the thread ends goes back.
struct Taken {
  uint32_t first = kNone;
  ~Taken() {
    Blocks& b = blocks();
    while (first != kNone) {
      const uint32_t index = first;
      first = b.link(index);
      b.give(index);
    }
  }
};
thread_local Taken t_taken;

}  // namespace smallblocks

void* SmallBlockTake(size_t size) {
  if (size <= kSmallBlockSize) {
    Blocks& b = blocks();
    smallblocks::Taken& taken = smallblocks::t_taken;
    if (taken.first == kNone) taken.first = b.takeAll();
    if (taken.first != kNone) {
      const uint32_t index = taken.first;
      taken.first = b.link(index);
      // The next block was given back on another thread: its line is
      // fetched for writing now, while this one is filled.
      if (taken.first != kNone) __builtin_prefetch(b.blocks[taken.first].bytes, 1);
      return b.blocks[index].bytes;
    }
    const uint32_t index = b.takeFresh();
    if (index != kNone) return b.blocks[index].bytes;
  }
  return ::operator new(size);
}

namespace mediumblocks {

constexpr size_t kClasses = 8;  // 512 B .. 64 KB
static_assert((kMediumBlockMin << (kClasses - 1)) == kMediumBlockMax);

// A kept block holds the link to the next one in its first bytes.
struct Free {
  Free* next;
};

// The kept blocks of one size: a stack that a giver pushes onto and a taker
// empties at once (its whole chain then belongs to the taking thread, which
// takes from it without touching the shared top; a taker never pops a single
// block from the shared stack, so a block taken and given back meanwhile
// cannot be mistaken for the top it read).
struct Class {
  alignas(64) std::atomic<Free*> top{nullptr};
  alignas(64) std::atomic<size_t> kept{0};  // on the stack and in the takers' chains
};

Class* Classes() {
  static Class* classes = new Class[kClasses];  // never destroyed: threads give back until the end
  return classes;
}

size_t SizeOf(size_t c) { return kMediumBlockMin << c; }

// The smallest size that holds `size` bytes.
size_t ClassOf(size_t size) {
  size_t c = 0;
  while (SizeOf(c) < size) ++c;
  return c;
}

void Push(Class& cls, void* p) {
  Free* block = ::new (p) Free{cls.top.load(std::memory_order_relaxed)};
  while (!cls.top.compare_exchange_weak(block->next, block, std::memory_order_release, std::memory_order_relaxed)) {
  }
}

// The chains a thread took, one per size; what is left when the thread
// ends goes back.
struct Taken {
  Free* first[kClasses] = {};
  ~Taken() {
    for (size_t c = 0; c < kClasses; ++c) {
      while (first[c] != nullptr) {
        Free* block = first[c];
        first[c] = block->next;
        Push(Classes()[c], block);
      }
    }
  }
};
thread_local Taken t_taken;

}  // namespace mediumblocks

void* MediumBlockTake(size_t size, size_t* blockSize) {
  using namespace mediumblocks;
  if (size <= kSmallBlockSize || size > kMediumBlockMax) return nullptr;
  const size_t c = ClassOf(size);
  *blockSize = SizeOf(c);
  Class& cls = Classes()[c];
  Free*& mine = t_taken.first[c];
  if (mine == nullptr && cls.top.load(std::memory_order_relaxed) != nullptr) {
    mine = cls.top.exchange(nullptr, std::memory_order_acquire);
  }
  if (mine != nullptr) {
    Free* block = mine;
    mine = block->next;
    cls.kept.fetch_sub(1, std::memory_order_relaxed);
    return block;
  }
  return ::operator new(*blockSize);
}

void MediumBlockGive(void* p, size_t blockSize) noexcept {
  using namespace mediumblocks;
  if (p == nullptr) return;
  const size_t c = ClassOf(blockSize);
  Class& cls = Classes()[c];
  if (cls.kept.fetch_add(1, std::memory_order_relaxed) >= kMediumKeptBytes / blockSize) {
    cls.kept.fetch_sub(1, std::memory_order_relaxed);
    ::operator delete(p);
    return;
  }
  Push(cls, p);
}

void SmallBlockGive(void* p) noexcept {
  if (p == nullptr) return;
  Blocks& b = blocks();
  if (b.owns(p)) {
    b.give(b.indexOf(p));
  } else {
    ::operator delete(p);
  }
}

}  // namespace mtc::platform::detail
