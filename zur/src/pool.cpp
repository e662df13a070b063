// Size-class memory pools with marked block headers.

#include "zur/pool.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "os_log.h"
#include "zur/os.h"

namespace {

struct StackHeader {
  uint32_t marker;
  uint32_t state;  // 1 free (listed or kept by a thread), 0 handed out
  StackHeader* prev;  // unused (zero): the header keeps its size and layout
  StackHeader* next;  // the next free block while listed or kept
};
static_assert(sizeof(StackHeader) == kZurStackHeaderSize, "the block header is 24 bytes");

constexpr uint32_t kOnFreeList = 1;

// Every message block is taken on the poster's task and given back on the
// receiver's, so the blocks of a pool pass between every task of the bus a
// few million times a second. Each thread keeps two chains of free blocks
// per pool that only it reads and writes:
//  - the blocks it gave back itself (the last given is taken first), up to
//    a pool's `keep`; one more lists the whole chain on the pool's shared
//    free list with one swap;
//  - the shared list as it took it last, whole, with one swap, when it
//    needed a block and had none of its own.
// A steady stream from one task to another thus costs the two a shared
// operation per chain and not per block, and a task that takes and gives
// as many (`dispatch`, which takes the block it forwards and gives back the
// one it received) reuses its own blocks without one. The largest blocks
// are not kept (their pools' `keep` is 0): they are taken from and given to
// the shared list one by one, as is every block of a thread that has ended
// (its chains went back to the shared list at its end).
//
// The shared list is a lock-free stack: its top (the first free block, and
// a count of the changes made to the top) is swapped as one 16-byte word.
// A task that read the top, and is overtaken by others that take that very
// block and give it back, finds the count moved and tries again instead of
// linking a stale `next` (the ABA case). The top is read as two plain 8-byte
// loads, count first: a pair torn by a change in between holds a count that
// is no longer the top's, and the swap fails. Blocks are freed to the
// system only by ZurStackRelease (the platform's stop, after its tasks) and
// by a thread that finds its chains from before such a release: reading
// `next` of a block another task has just taken is safe meanwhile.
struct FreeTop {
  StackHeader* block;
  uint64_t changes;
};
using TopWord = unsigned __int128;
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

// A counter written by one thread only and read by others (the counts that
// ZurMemShow adds up): a load and a store, no read-modify-write.
void Bump(std::atomic<uint64_t>& c) { c.store(c.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed); }

}  // namespace

struct ZurStackPool {
  // Read by every take and give, written only at load and by a release.
  alignas(64) uint64_t payload_size;
  uint32_t marker;
  uint32_t index;  // in the pool table
  uint32_t keep;   // blocks a thread keeps of those it gave back
  // Moved by every ZurStackRelease: chains a thread kept from before are no
  // longer counted, and that thread gives them back to the system.
  std::atomic<uint32_t> release_epoch;
  const char* label;  // as printed by ZurMemShow

  // The shared free list's top (see FreeTop): [0] the block, [1] the count
  // of changes; swapped as one word, read as two.
  alignas(64) uint64_t top[2];

  // Blocks obtained from the system and not given back to it.
  alignas(64) std::atomic<uint32_t> total_count;
  std::atomic<uint32_t> system_count;
  // The free blocks that no live thread's counts account for: those of
  // threads that have ended, of gives and takes made after a thread's end,
  // less those a release dropped (see FreeCount).
  std::atomic<int64_t> free_settled;
};

namespace {

TopWord* TopOf(ZurStackPool* pool) { return reinterpret_cast<TopWord*>(pool->top); }

TopWord LoadTop(ZurStackPool* pool) {
  const uint64_t changes = std::atomic_ref<uint64_t>(pool->top[1]).load(std::memory_order_acquire);
  const uint64_t block = std::atomic_ref<uint64_t>(pool->top[0]).load(std::memory_order_acquire);
  return (static_cast<TopWord>(changes) << 64) | block;
}
// Swaps `seen` for `next`; the top found (equal to `seen` when swapped).
TopWord SwapTop(ZurStackPool* pool, TopWord seen, FreeTop next) {
  return __sync_val_compare_and_swap(TopOf(pool), seen, Pack(next));
}

// The first free block, off the shared list; null when the list is empty.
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

// Lists the chain first .. last (linked through `next`) on the shared list.
void PushChain(ZurStackPool* pool, StackHeader* first, StackHeader* last) {
  TopWord seen = LoadTop(pool);
  for (;;) {
    const FreeTop t = Unpack(seen);
    SetNext(last, t.block);
    const TopWord found = SwapTop(pool, seen, FreeTop{first, t.changes + 1});
    if (found == seen) return;
    seen = found;
  }
}

// The whole shared list (null when empty): the caller owns the chain.
StackHeader* TakeAll(ZurStackPool* pool) {
  TopWord seen = LoadTop(pool);
  for (;;) {
    const FreeTop t = Unpack(seen);
    if (t.block == nullptr) return nullptr;
    const TopWord found = SwapTop(pool, seen, FreeTop{nullptr, t.changes + 1});
    if (found == seen) return t.block;
    seen = found;
  }
}

// Gives a chain of free blocks back to the system. A damaged block stops
// the walk: it and those behind it are left alone.
void FreeChain(ZurStackPool* pool, StackHeader* block) {
  while (block != nullptr) {
    if (block->marker != pool->marker) break;
    StackHeader* next = NextOf(block);
    std::free(block);
    pool->system_count.fetch_sub(1, std::memory_order_relaxed);
    block = next;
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

// What a thread keeps of the blocks it gave back: up to 64, at most 128 KB
// of payload; blocks above 16 KB are not kept (nor taken a chain at a time:
// a thread would hold on to large blocks that others then obtain anew).
constexpr uint64_t kKeepLargest = 16384;
constexpr uint32_t kKeepBlocks = 64;
constexpr uint64_t kKeepBytes = 131072;
constexpr uint32_t KeepOf(uint64_t size) {
  if (size > kKeepLargest) return 0;
  const uint64_t n = kKeepBytes / size;
  return n < kKeepBlocks ? static_cast<uint32_t>(n) : kKeepBlocks;
}

// The pool records exist from program load, before any component starts
// (function-local static: safe from other static constructors).
ZurStackPool* Pools() {
  static ZurStackPool* pools = [] {
    auto* p = new ZurStackPool[kPoolCount];
    for (int i = 0; i < kPoolCount; ++i) {
      p[i].payload_size = kPools[i].size;
      p[i].marker = kPools[i].marker;
      p[i].index = static_cast<uint32_t>(i);
      p[i].keep = KeepOf(kPools[i].size);
      p[i].release_epoch.store(0, std::memory_order_relaxed);
      p[i].label = kPools[i].label;
      p[i].top[0] = 0;
      p[i].top[1] = 0;
      p[i].total_count.store(0, std::memory_order_relaxed);
      p[i].system_count.store(0, std::memory_order_relaxed);
      p[i].free_settled.store(0, std::memory_order_relaxed);
    }
    return p;
  }();
  return pools;
}
const bool g_pools_at_load = Pools() != nullptr;

// One thread's chains of one pool (see above), and its counts of the
// blocks it took from and gave to the pool, wherever from and to.
struct Chains {
  StackHeader* given = nullptr;
  StackHeader* given_last = nullptr;  // the first given of them (the chain's end)
  uint32_t given_count = 0;
  uint32_t epoch = 0;  // the pool's release_epoch when the chains were begun
  StackHeader* taken = nullptr;
  std::atomic<uint64_t> gives{0};
  std::atomic<uint64_t> takes{0};
};

// A thread's part of the pools, from its first take or give to its end
// (on lines of its own: the counts are written by the thread only).
struct alignas(64) ThreadBlocks {
  Chains pools[kPoolCount];
  std::atomic<uint64_t> alloc_calls{0};  // successful ZurAllocMem calls
  std::atomic<uint64_t> free_calls{0};   // ZurFreeMem calls that found their pool
  ThreadBlocks* prev = nullptr;
  ThreadBlocks* next = nullptr;
};

// The live threads' parts. Its lock is taken when a thread begins and ends,
// by a release and to add the counts up, never by a take or a give.
struct Live {
  std::mutex mu;
  ThreadBlocks* first = nullptr;
  std::atomic<int64_t> alloc_settled{0};  // ZurAllocMem calls of ended threads and after a thread's end
  std::atomic<int64_t> free_settled{0};
};
Live& LiveThreads() {
  static Live* live = new Live;  // never destroyed: threads end until the process does
  return *live;
}

thread_local ThreadBlocks* t_blocks = nullptr;
thread_local bool t_blocks_ended = false;

// Chains kept from before a release of the pool are no longer counted as
// free: given back to the system, and the chains begun anew.
void DropIfReleased(Chains& c, ZurStackPool* pool) {
  const uint32_t epoch = pool->release_epoch.load(std::memory_order_acquire);
  if (c.epoch == epoch) return;
  FreeChain(pool, c.given);
  FreeChain(pool, c.taken);
  c.given = c.given_last = c.taken = nullptr;
  c.given_count = 0;
  c.epoch = epoch;
}

// Lists what a thread's chains hold on the shared list (its end). Under
// the lock of LiveThreads.
void ListChains(Chains& c, ZurStackPool* pool) {
  DropIfReleased(c, pool);
  if (c.given != nullptr) PushChain(pool, c.given, c.given_last);
  if (c.taken != nullptr) {
    StackHeader* last = c.taken;
    while (StackHeader* next = NextOf(last)) last = next;
    PushChain(pool, c.taken, last);
  }
  c.given = c.given_last = c.taken = nullptr;
  c.given_count = 0;
}

// At the thread's end its chains go to the shared lists and its counts to
// the settled ones; takes and gives after that (destructors of other
// thread-local objects) go straight to the shared lists.
struct ThreadEnd {
  ~ThreadEnd() {
    ThreadBlocks* tb = t_blocks;
    if (tb == nullptr) return;
    Live& live = LiveThreads();
    {
      std::lock_guard<std::mutex> lock(live.mu);
      for (int i = 0; i < kPoolCount; ++i) {
        Chains& c = tb->pools[i];
        ZurStackPool* pool = &Pools()[i];
        ListChains(c, pool);
        pool->free_settled.fetch_add(static_cast<int64_t>(c.gives.load(std::memory_order_relaxed) -
                                                          c.takes.load(std::memory_order_relaxed)),
                                     std::memory_order_relaxed);
      }
      live.alloc_settled.fetch_add(static_cast<int64_t>(tb->alloc_calls.load(std::memory_order_relaxed)),
                                   std::memory_order_relaxed);
      live.free_settled.fetch_add(static_cast<int64_t>(tb->free_calls.load(std::memory_order_relaxed)),
                                  std::memory_order_relaxed);
      if (tb->prev != nullptr) tb->prev->next = tb->next;
      if (tb->next != nullptr) tb->next->prev = tb->prev;
      if (live.first == tb) live.first = tb->next;
    }
    t_blocks = nullptr;
    t_blocks_ended = true;
    delete tb;
  }
};

ThreadBlocks* BeginThread() {
  if (t_blocks_ended) return nullptr;
  static thread_local ThreadEnd end;  // its destructor runs at the thread's end
  (void)end;
  auto* tb = new ThreadBlocks;
  Live& live = LiveThreads();
  {
    std::lock_guard<std::mutex> lock(live.mu);
    for (int i = 0; i < kPoolCount; ++i) {
      tb->pools[i].epoch = Pools()[i].release_epoch.load(std::memory_order_relaxed);
    }
    tb->next = live.first;
    if (live.first != nullptr) live.first->prev = tb;
    live.first = tb;
  }
  t_blocks = tb;
  return tb;
}

// This thread's part; null once the thread has ended.
inline ThreadBlocks* Mine() {
  ThreadBlocks* tb = t_blocks;
  if (__builtin_expect(tb != nullptr, 1)) return tb;
  return BeginThread();
}

// The free blocks of a pool: the settled count and every live thread's
// gives less its takes. Under the lock of LiveThreads.
int64_t FreeCount(ZurStackPool* pool) {
  int64_t n = pool->free_settled.load(std::memory_order_relaxed);
  for (ThreadBlocks* tb = LiveThreads().first; tb != nullptr; tb = tb->next) {
    const Chains& c = tb->pools[pool->index];
    n += static_cast<int64_t>(c.gives.load(std::memory_order_relaxed) - c.takes.load(std::memory_order_relaxed));
  }
  return n;
}

uint32_t FreeCountShown(ZurStackPool* pool) {
  const int64_t n = FreeCount(pool);
  return n < 0 ? 0u : static_cast<uint32_t>(n);  // a take counted before the give it took
}

[[noreturn]] void MarkerLost(const char* function) {
  std::fprintf(stderr, "zurstack_marker_lost (%s)\n", function);
  std::fflush(stderr);
  std::abort();
}

StackHeader* HeaderOf(void* payload) {
  return reinterpret_cast<StackHeader*>(static_cast<char*>(payload) - kZurStackHeaderSize);
}

// A free block for this thread: its own chains first, then the shared list.
StackHeader* TakeFree(ZurStackPool* pool, ThreadBlocks* tb) {
  if (tb == nullptr || pool->keep == 0) return PopFree(pool);
  Chains& c = tb->pools[pool->index];
  DropIfReleased(c, pool);
  if (StackHeader* block = c.given) {
    c.given = NextOf(block);
    if (--c.given_count == 0) c.given_last = nullptr;
    return block;
  }
  StackHeader* block = c.taken;
  if (block == nullptr) {
    block = TakeAll(pool);
    if (block == nullptr) return nullptr;
  }
  c.taken = NextOf(block);
  // Given back on another thread: the next one's line is fetched now,
  // while this one is used.
  if (c.taken != nullptr) __builtin_prefetch(c.taken, 1);
  return block;
}

void GiveFree(ZurStackPool* pool, ThreadBlocks* tb, StackHeader* block) {
  if (tb == nullptr || pool->keep == 0) {
    PushChain(pool, block, block);
    return;
  }
  Chains& c = tb->pools[pool->index];
  DropIfReleased(c, pool);
  SetNext(block, c.given);
  c.given = block;
  if (c.given_last == nullptr) c.given_last = block;
  if (++c.given_count > pool->keep) {
    PushChain(pool, c.given, c.given_last);
    c.given = c.given_last = nullptr;
    c.given_count = 0;
  }
}

void* Take(ZurStackPool* pool, ThreadBlocks* tb) {
  if (StackHeader* block = TakeFree(pool, tb)) {
    if (block->marker != pool->marker) MarkerLost("GetStack");
    if (tb != nullptr) {
      Bump(tb->pools[pool->index].takes);
    } else {
      pool->free_settled.fetch_sub(1, std::memory_order_relaxed);
    }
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
  pool->system_count.fetch_add(1, std::memory_order_relaxed);
  pool->total_count.fetch_add(1, std::memory_order_relaxed);
  return reinterpret_cast<char*>(block) + kZurStackHeaderSize;
}

void Give(ZurStackPool* pool, ThreadBlocks* tb, void* payload) {
  StackHeader* block = HeaderOf(payload);
  if (block->marker != pool->marker) MarkerLost("ReturnStack");
  // A block given back twice is listed once: the first give marks it.
  if (std::atomic_ref<uint32_t>(block->state).exchange(kOnFreeList, std::memory_order_acq_rel) == kOnFreeList) return;
  if (tb != nullptr) {
    Bump(tb->pools[pool->index].gives);
  } else {
    pool->free_settled.fetch_add(1, std::memory_order_relaxed);
  }
  GiveFree(pool, tb, block);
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
  return Take(pool, Mine());
}

void ReturnStack(ZurStackPool* pool, void* payload) {
  if (!pool || !payload) return;
  Give(pool, Mine(), payload);
}

void ZurStackRelease(ZurStackPool* pool) {
  // At the platform's stop, after its tasks: nothing takes or gives blocks.
  // The chains live threads keep are theirs: each gives its own back to the
  // system at its next take or give, or at its end.
  if (!pool) return;
  Live& live = LiveThreads();
  std::lock_guard<std::mutex> lock(live.mu);
  pool->release_epoch.fetch_add(1, std::memory_order_acq_rel);
  FreeChain(pool, TakeAll(pool));
  // Free and total counted from zero again.
  pool->free_settled.store(pool->free_settled.load(std::memory_order_relaxed) - FreeCount(pool),
                           std::memory_order_relaxed);
  pool->total_count.store(0, std::memory_order_relaxed);
}

void ZurStackReleaseAll() {
  for (int i = 0; i < kPoolCount; ++i) ZurStackRelease(&Pools()[i]);
}

void* ZurAllocMem(uint64_t len) {
  if (len > kZurMaxAllocSize) return nullptr;
  int index = kFirstGeneral;
  while (kPools[index].size < len) ++index;
  ThreadBlocks* tb = Mine();
  void* p = Take(&Pools()[index], tb);
  if (!p) return nullptr;
  if (tb != nullptr) {
    Bump(tb->alloc_calls);
  } else {
    LiveThreads().alloc_settled.fetch_add(1, std::memory_order_relaxed);
  }
  return p;
}

void ZurFreeMem(void* payload) {
  if (!payload) return;
  const uint32_t marker = HeaderOf(payload)->marker;
  for (int i = kFirstGeneral; i < kPoolCount; ++i) {
    if (kPools[i].marker == marker) {
      ThreadBlocks* tb = Mine();
      if (tb != nullptr) {
        Bump(tb->free_calls);
      } else {
        LiveThreads().free_settled.fetch_add(1, std::memory_order_relaxed);
      }
      Give(&Pools()[i], tb, payload);
      return;
    }
  }
  if (&ZurTrcPrintf != nullptr) {
    ZurTrcPrintf(1, 1, "MemError : ZurFreeMem Find no stack !\n");
  } else {
    std::printf("MemError : ZurFreeMem Find no stack !\n");
    std::fflush(stdout);
  }
}

namespace {

// The successful ZurAllocMem calls (alloc) or the ZurFreeMem calls that
// found their pool, of every thread. Under the lock of LiveThreads.
int64_t CallCount(bool alloc) {
  Live& live = LiveThreads();
  int64_t n = (alloc ? live.alloc_settled : live.free_settled).load(std::memory_order_relaxed);
  for (ThreadBlocks* tb = live.first; tb != nullptr; tb = tb->next) {
    n += static_cast<int64_t>((alloc ? tb->alloc_calls : tb->free_calls).load(std::memory_order_relaxed));
  }
  return n;
}

}  // namespace

void ZurMemShow() {
  ZurStackPool* p = Pools();
  // Counted first, printed after: the print may take blocks itself.
  uint32_t freeNum[kPoolCount];
  uint32_t totalNum[kPoolCount];
  int32_t allocs;
  int32_t frees;
  {
    std::lock_guard<std::mutex> lock(LiveThreads().mu);
    for (int i = 0; i < kPoolCount; ++i) {
      freeNum[i] = FreeCountShown(&p[i]);
      totalNum[i] = p[i].total_count.load(std::memory_order_relaxed);
    }
    allocs = static_cast<int32_t>(CallCount(true));
    frees = static_cast<int32_t>(CallCount(false));
  }
  ZUR_OS_PRINT("Zur System Stack Info\n");
  ZUR_OS_PRINT("  TimerStackNum Free %d, Total %d\n", static_cast<int>(freeNum[0]), static_cast<int>(totalNum[0]));
  ZUR_OS_PRINT("  InstTimeStackNum Free %d, Total %d\n", static_cast<int>(freeNum[1]), static_cast<int>(totalNum[1]));
  ZUR_OS_PRINT("Zur: call <ZurAllocMem> times %d <ZurFreeMem> times %d\n", static_cast<int>(allocs),
               static_cast<int>(frees));
  for (int i = kFirstGeneral; i < kPoolCount; ++i) {
    ZUR_OS_PRINT("  %sStackNum Free %d, Total %d\n", p[i].label, static_cast<int>(freeNum[i]),
                 static_cast<int>(totalNum[i]));
  }
}

ZurStackStat ZurStackGetStat(const ZurStackPool* pool) {
  if (!pool) return ZurStackStat{};
  auto* p = const_cast<ZurStackPool*>(pool);
  std::lock_guard<std::mutex> lock(LiveThreads().mu);
  return ZurStackStat{FreeCountShown(p), p->total_count.load(std::memory_order_relaxed), p->payload_size, p->marker,
                      p->system_count.load(std::memory_order_relaxed)};
}

int32_t ZurAllocMemCount() {
  std::lock_guard<std::mutex> lock(LiveThreads().mu);
  return static_cast<int32_t>(CallCount(true));
}
int32_t ZurFreeMemCount() {
  std::lock_guard<std::mutex> lock(LiveThreads().mu);
  return static_cast<int32_t>(CallCount(false));
}
