// Size-class memory pools with marked block headers.

#include "zur/pool.h"

#include <pthread.h>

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
  StackHeader* prev;
  StackHeader* next;
};
static_assert(sizeof(StackHeader) == kZurStackHeaderSize, "the block header is 24 bytes");

constexpr uint32_t kOnFreeList = 1;

}  // namespace

struct ZurStackPool {
  uint32_t free_count;
  uint32_t total_count;
  uint64_t payload_size;
  StackHeader* head;
  StackHeader* tail;
  // Guards the list and the counts. A plain mutex, not a platform
  // semaphore: every message block is taken and given back through it (on
  // the poster's and the receiver's task), and it is held for a few list
  // operations only; a take and a give of a semaphore cost twice as many
  // atomic operations, and the give its own mutex besides.
  pthread_mutex_t mutex;
  uint32_t marker;
  const char* label;  // as printed by ZurMemShow
};

namespace {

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
      p[i].free_count = 0;
      p[i].total_count = 0;
      p[i].payload_size = kPools[i].size;
      p[i].head = nullptr;
      p[i].tail = nullptr;
      p[i].marker = kPools[i].marker;
      p[i].label = kPools[i].label;
      // Held for a few instructions: a brief spin costs less than a sleep.
      pthread_mutexattr_t attr;
      pthread_mutexattr_init(&attr);
      pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_ADAPTIVE_NP);
      pthread_mutex_init(&p[i].mutex, &attr);
      pthread_mutexattr_destroy(&attr);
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

class PoolLock {
 public:
  explicit PoolLock(ZurStackPool* pool) : mutex_(&pool->mutex) { pthread_mutex_lock(mutex_); }
  ~PoolLock() { pthread_mutex_unlock(mutex_); }
  PoolLock(const PoolLock&) = delete;
  PoolLock& operator=(const PoolLock&) = delete;

 private:
  pthread_mutex_t* mutex_;
};

}  // namespace

ZurStackPool* ZurTimerStackPool() { return &Pools()[0]; }
ZurStackPool* ZurInstTimerStackPool() { return &Pools()[1]; }
ZurStackPool* ZurGeneralStackPool(int index) {
  if (index < 0 || index >= kZurGeneralPoolCount) return nullptr;
  return &Pools()[kFirstGeneral + index];
}

void* GetStack(ZurStackPool* pool) {
  if (!pool) return nullptr;
  {
    PoolLock lock(pool);
    if (StackHeader* block = pool->head) {
      pool->head = block->next;
      if (pool->head) {
        pool->head->prev = nullptr;
      } else {
        pool->tail = nullptr;
      }
      if (block->marker != pool->marker) MarkerLost("GetStack");
      block->state = 0;
      block->prev = nullptr;
      block->next = nullptr;
      --pool->free_count;
      return reinterpret_cast<char*>(block) + kZurStackHeaderSize;
    }
  }
  // None free: a new block, made outside the lock.
  auto* block = static_cast<StackHeader*>(std::malloc(kZurStackHeaderSize + pool->payload_size));
  if (!block) return nullptr;
  block->marker = pool->marker;
  block->state = 0;
  block->prev = nullptr;
  block->next = nullptr;
  std::memset(block + 1, 0, pool->payload_size);
  {
    PoolLock lock(pool);
    ++pool->total_count;
  }
  return reinterpret_cast<char*>(block) + kZurStackHeaderSize;
}

void ReturnStack(ZurStackPool* pool, void* payload) {
  if (!pool || !payload) return;
  StackHeader* block = HeaderOf(payload);
  PoolLock lock(pool);
  if (block->marker != pool->marker) MarkerLost("ReturnStack");
  if (block->state != kOnFreeList) {
    block->state = kOnFreeList;
    block->prev = nullptr;
    block->next = pool->head;
    if (pool->head) {
      pool->head->prev = block;
    } else {
      pool->tail = block;
    }
    pool->head = block;
    ++pool->free_count;
  }
}

void ZurStackRelease(ZurStackPool* pool) {
  if (!pool) return;
  PoolLock lock(pool);
  while (pool->head && pool->head->marker == pool->marker) {
    StackHeader* block = pool->head;
    pool->head = block->next;
    std::free(block);
  }
  pool->free_count = 0;
  pool->total_count = 0;
  pool->head = nullptr;
  pool->tail = nullptr;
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
  ZUR_OS_PRINT("  TimerStackNum Free %d, Total %d\n", static_cast<int>(p[0].free_count),
               static_cast<int>(p[0].total_count));
  ZUR_OS_PRINT("  InstTimeStackNum Free %d, Total %d\n", static_cast<int>(p[1].free_count),
               static_cast<int>(p[1].total_count));
  ZUR_OS_PRINT("Zur: call <ZurAllocMem> times %d <ZurFreeMem> times %d\n", static_cast<int>(g_alloc_count.load()),
               static_cast<int>(g_free_count.load()));
  for (int i = kFirstGeneral; i < kPoolCount; ++i) {
    ZUR_OS_PRINT("  %sStackNum Free %d, Total %d\n", p[i].label, static_cast<int>(p[i].free_count),
                 static_cast<int>(p[i].total_count));
  }
}

ZurStackStat ZurStackGetStat(const ZurStackPool* pool) {
  if (!pool) return ZurStackStat{};
  auto* p = const_cast<ZurStackPool*>(pool);
  PoolLock lock(p);
  return ZurStackStat{p->free_count, p->total_count, p->payload_size, p->marker};
}

int32_t ZurAllocMemCount() { return g_alloc_count.load(); }
int32_t ZurFreeMemCount() { return g_free_count.load(); }
