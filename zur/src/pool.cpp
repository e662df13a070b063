// Size-class memory pools with marked block headers.

#include "zur/pool.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os_log.h"
#include "zur/os.h"

namespace {

struct StackHeader {
  uint32_t marker;
  uint32_t state;  // 1 on the free list, 0 handed out
  StackHeader* prev;  // unused (zero): the header keeps its size and layout
  StackHeader* next;  // the next free block while on the free list
};
static_assert(sizeof(StackHeader) == kZurStackHeaderSize, "the block header is 24 bytes");

constexpr uint32_t kOnFreeList = 1;

// Every message block is taken on the poster's task and given back on the
// receiver's, so a pool's free list is shared by every task of the bus and
// changes a few million times a second. It is a lock-free stack: its top
// (the first free block, and a count of the changes made to the top) is
// read and swapped as one 16-byte word. A task that read the top, and is
// overtaken by others that take that very block and give it back, finds the
// count moved and tries again instead of linking a stale `next` (the ABA
// case). Blocks are only freed to the system when the platform stops, after
// its tasks: reading `next` of a block another task has just taken is safe.
using TopWord = unsigned __int128;

struct FreeTop {
  StackHeader* block;
  uint64_t changes;
};

TopWord Pack(FreeTop t) {
  return (static_cast<TopWord>(t.changes) << 64) | reinterpret_cast<uintptr_t>(t.block);
}
FreeTop Unpack(TopWord w) {
  return FreeTop{reinterpret_cast<StackHeader*>(static_cast<uintptr_t>(w)), static_cast<uint64_t>(w >> 64)};
}

// The links are read by a taker while a giver may write them (a block taken
// and given back under the taker's feet; its swap then fails): atomically.
StackHeader* NextOf(StackHeader* b) {
  return std::atomic_ref<StackHeader*>(b->next).load(std::memory_order_relaxed);
}
void SetNext(StackHeader* b, StackHeader* next) {
  std::atomic_ref<StackHeader*>(b->next).store(next, std::memory_order_relaxed);
}

}  // namespace

struct ZurStackPool {
  // The free list's top (see FreeTop); every access is a full-barrier
  // compare-and-swap of the whole word.
  alignas(16) TopWord top;
  std::atomic<uint32_t> free_count;
  std::atomic<uint32_t> total_count;
  uint64_t payload_size;
  uint32_t marker;
  const char* label;  // as printed by ZurMemShow
};

namespace {

TopWord LoadTop(ZurStackPool* pool) {
  // A swap of zero for zero: the current top, read atomically.
  return __sync_val_compare_and_swap(&pool->top, TopWord{0}, TopWord{0});
}
// Swaps `seen` for `next`; the top found (equal to `seen` when swapped).
TopWord SwapTop(ZurStackPool* pool, TopWord seen, FreeTop next) {
  return __sync_val_compare_and_swap(&pool->top, seen, Pack(next));
}

// The first free block, off the list; null when the list is empty.
StackHeader* PopFree(ZurStackPool* pool) {
  TopWord seen = LoadTop(pool);
  for (;;) {
    const FreeTop t = Unpack(seen);
    if (t.block == nullptr) return nullptr;
    const TopWord found = SwapTop(pool, seen, FreeTop{NextOf(t.block), t.changes + 1});
    if (found == seen) return t.block;
    seen = found;
  }
}

void PushFree(ZurStackPool* pool, StackHeader* block) {
  TopWord seen = LoadTop(pool);
  for (;;) {
    const FreeTop t = Unpack(seen);
    SetNext(block, t.block);
    const TopWord found = SwapTop(pool, seen, FreeTop{block, t.changes + 1});
    if (found == seen) return;
    seen = found;
  }
}

struct PoolDef {
  uint64_t size;
  uint32_t marker;
  const char* label;
};

constexpr int kPoolCount = 2 + kZurGeneralPoolCount;
constexpr PoolDef kPools[kPoolCount] = {
    {80, 0xAEEFAEEF, "Timer"},
    {24, 0xDEEFDEEF, "InstTime"},
    {64, 0x1FFD1FFD, "64BYTE"},
    {128, 0x2FFD2FFD, "128BYTE"},
    {256, 0x3FFD3FFD, "256BYTE"},
    {512, 0x4FFD4FFD, "512BYTE"},
    {1024, 0x5FFD5FFD, "1KBYTE"},
    {2048, 0x6FFD6FFD, "2KBYTE"},
    {4096, 0x7FFD7FFD, "4KBYTE"},
    {8192, 0x8FFD8FFD, "8KBYTE"},
    {16384, 0x9FFD9FFD, "16KBYTE"},
    {32768, 0xAFFDAFFD, "32KBYTE"},
    {65536, 0xBFFDBFFD, "64KBYTE"},
    {131072, 0xCFFDCFFD, "128KBYTE"},
    {262144, 0xDFFDDFFD, "256KBYTE"},
    {524288, 0xEFFDEFFD, "512KBYTE"},
    {1048576, 0xFFFDFFFD, "1MBYTE"},
    {2097152, 0x1DDF1DDF, "2MBYTE"},
    {4194304, 0x2DDF2DDF, "4MBYTE"},
    {8388608, 0x3DDF3DDF, "8MBYTE"},
    {16777216, 0x4DDF4DDF, "16MBYTE"},
    {33554432, 0x5DDF5DDF, "32MBYTE"},
};
static_assert(kPools[kPoolCount - 1].size == kZurMaxAllocSize);

constexpr int kFirstGeneral = 2;

std::atomic<int32_t> g_alloc_count{0};
std::atomic<int32_t> g_free_count{0};

// The pool records exist from program load, before any component starts
// (function-local static: safe from other static constructors).
ZurStackPool* Pools() {
  static ZurStackPool* pools = [] {
    auto* p = new ZurStackPool[kPoolCount];
    for (int i = 0; i < kPoolCount; ++i) {
      p[i].top = 0;
      p[i].free_count.store(0, std::memory_order_relaxed);
      p[i].total_count.store(0, std::memory_order_relaxed);
      p[i].payload_size = kPools[i].size;
      p[i].marker = kPools[i].marker;
      p[i].label = kPools[i].label;
    }
    return p;
  }();
  return pools;
}
const bool g_pools_at_load = Pools() != nullptr;

[[noreturn]] void MarkerLost(const char* function) {
  std::fprintf(stderr, "zurstack_marker_lost (%s)\n", function);
  std::fflush(stderr);
  std::abort();
}

StackHeader* HeaderOf(void* payload) {
  return reinterpret_cast<StackHeader*>(static_cast<char*>(payload) - kZurStackHeaderSize);
}

void AddCount(std::atomic<int32_t>& c, int32_t d) {
  c.store(c.load(std::memory_order_relaxed) + d, std::memory_order_relaxed);
}

}  // namespace

ZurStackPool* ZurTimerStackPool() { return &Pools()[0]; }
ZurStackPool* ZurInstTimerStackPool() { return &Pools()[1]; }
ZurStackPool* ZurGeneralStackPool(int index) {
  if (index < 0 || index >= kZurGeneralPoolCount) return nullptr;
  return &Pools()[kFirstGeneral + index];
}

void* GetStack(ZurStackPool* pool) {
  if (!pool) return nullptr;
  if (StackHeader* block = PopFree(pool)) {
    if (block->marker != pool->marker) MarkerLost("GetStack");
    pool->free_count.fetch_sub(1, std::memory_order_relaxed);
    std::atomic_ref<uint32_t>(block->state).store(0, std::memory_order_relaxed);
    SetNext(block, nullptr);
    return reinterpret_cast<char*>(block) + kZurStackHeaderSize;
  }
  // None free: a new block.
  auto* block = static_cast<StackHeader*>(std::malloc(kZurStackHeaderSize + pool->payload_size));
  if (!block) return nullptr;
  block->marker = pool->marker;
  block->state = 0;
  block->prev = nullptr;
  block->next = nullptr;
  std::memset(block + 1, 0, pool->payload_size);
  pool->total_count.fetch_add(1, std::memory_order_relaxed);
  return reinterpret_cast<char*>(block) + kZurStackHeaderSize;
}

void ReturnStack(ZurStackPool* pool, void* payload) {
  if (!pool || !payload) return;
  StackHeader* block = HeaderOf(payload);
  if (block->marker != pool->marker) MarkerLost("ReturnStack");
  // A block given back twice is listed once: the first give marks it.
  if (std::atomic_ref<uint32_t>(block->state).exchange(kOnFreeList, std::memory_order_acq_rel) == kOnFreeList) return;
  pool->free_count.fetch_add(1, std::memory_order_relaxed);
  PushFree(pool, block);
}

void ZurStackRelease(ZurStackPool* pool) {
  // At the platform's stop, after its tasks: nothing takes or gives blocks.
  if (!pool) return;
  while (StackHeader* block = PopFree(pool)) {
    if (block->marker != pool->marker) break;  // damaged: left alone, as before
    std::free(block);
  }
  pool->free_count.store(0, std::memory_order_relaxed);
  pool->total_count.store(0, std::memory_order_relaxed);
}

void ZurStackReleaseAll() {
  for (int i = 0; i < kPoolCount; ++i) ZurStackRelease(&Pools()[i]);
}

void* ZurAllocMem(uint64_t len) {
  if (len > kZurMaxAllocSize) return nullptr;
  int index = kFirstGeneral;
  while (kPools[index].size < len) ++index;
  void* p = GetStack(&Pools()[index]);
  if (!p) return nullptr;
  AddCount(g_alloc_count, 1);
  return p;
}

void ZurFreeMem(void* payload) {
  if (!payload) return;
  AddCount(g_free_count, 1);
  const uint32_t marker = HeaderOf(payload)->marker;
  for (int i = kFirstGeneral; i < kPoolCount; ++i) {
    if (kPools[i].marker == marker) {
      ReturnStack(&Pools()[i], payload);
      return;
    }
  }
  AddCount(g_free_count, -1);
  if (&ZurTrcPrintf != nullptr) {
    ZurTrcPrintf(1, 1, "MemError : ZurFreeMem Find no stack !\n");
  } else {
    std::printf("MemError : ZurFreeMem Find no stack !\n");
    std::fflush(stdout);
  }
}

void ZurMemShow() {
  ZurStackPool* p = Pools();
  ZUR_OS_PRINT("Zur System Stack Info\n");
  ZUR_OS_PRINT("  TimerStackNum Free %d, Total %d\n", static_cast<int>(p[0].free_count.load()),
               static_cast<int>(p[0].total_count.load()));
  ZUR_OS_PRINT("  InstTimeStackNum Free %d, Total %d\n", static_cast<int>(p[1].free_count.load()),
               static_cast<int>(p[1].total_count.load()));
  ZUR_OS_PRINT("Zur: call <ZurAllocMem> times %d <ZurFreeMem> times %d\n", static_cast<int>(g_alloc_count.load()),
               static_cast<int>(g_free_count.load()));
  for (int i = kFirstGeneral; i < kPoolCount; ++i) {
    ZUR_OS_PRINT("  %sStackNum Free %d, Total %d\n", p[i].label, static_cast<int>(p[i].free_count.load()),
                 static_cast<int>(p[i].total_count.load()));
  }
}

ZurStackStat ZurStackGetStat(const ZurStackPool* pool) {
  if (!pool) return ZurStackStat{};
  return ZurStackStat{pool->free_count.load(std::memory_order_relaxed), pool->total_count.load(std::memory_order_relaxed),
                      pool->payload_size, pool->marker};
}

int32_t ZurAllocMemCount() { return g_alloc_count.load(); }
int32_t ZurFreeMemCount() { return g_free_count.load(); }
