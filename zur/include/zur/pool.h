#pragma once
// Platform memory pools. Blocks carry a 24-byte header whose marker names
// their pool; a pool keeps every block it ever obtained until the platform
// stops, on a free list shared by all threads or in a chain of the thread
// that gave it back (a thread is handed the block it returned last first).
// Works from program load, before platform start-up.

#include <cstdint>

struct ZurStackPool;  // one pool record

inline constexpr uint32_t kZurStackHeaderSize = 24;
inline constexpr uint64_t kZurMaxAllocSize = 33554432;  // 32 MB
inline constexpr int kZurGeneralPoolCount = 20;          // 64 B .. 32 MB

// The two timer pools (80-byte and 24-byte payloads).
ZurStackPool* ZurTimerStackPool();
ZurStackPool* ZurInstTimerStackPool();
// General pool i (0: 64 B ... 19: 32 MB), null outside 0..19.
ZurStackPool* ZurGeneralStackPool(int index);

// Take a block (payload address; fresh blocks are zero-filled, reused ones
// keep their old contents), or null when the heap is exhausted.
void* GetStack(ZurStackPool* pool);
// Give a block back to its pool; a block returned twice stays listed once.
// A foreign or damaged block stops the process ("zurstack_marker_lost").
void ReturnStack(ZurStackPool* pool, void* payload);
// Gives every free block of the pool back to the system (platform stop) and
// counts free and total from zero again. A live thread's chain is its own:
// the thread gives it back to the system at its next take or give from the
// pool, or at its end.
void ZurStackRelease(ZurStackPool* pool);
void ZurStackReleaseAll();

// At least len bytes from the smallest fitting general pool; null above 32 MB.
void* ZurAllocMem(uint64_t len);
// Returns a ZurAllocMem block to its pool; anything else is refused with
// "MemError : ZurFreeMem Find no stack !" and left alone.
void ZurFreeMem(void* payload);

void ZurMemShow();

struct ZurStackStat {
  uint32_t free_count;   // blocks not handed out (listed, or kept by a thread)
  uint32_t total_count;  // blocks obtained since the pool's last release
  uint64_t payload_size;
  uint32_t marker;
  uint32_t system_count;  // blocks obtained from the system and not given back to it
};
ZurStackStat ZurStackGetStat(const ZurStackPool* pool);
// Successful ZurAllocMem calls and ZurFreeMem calls that found their pool.
int32_t ZurAllocMemCount();
int32_t ZurFreeMemCount();
