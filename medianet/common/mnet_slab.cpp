/*
 * Hands out fixed-size blocks from size classes, each class cutting its blocks out of larger heap
 * units. mnet_mem_pool_init makes the class records and mnet_init_memory sets up a class, which
 * must happen before that class can serve allocations. An allocation moves a block from the free
 * list to the used list, adding a unit when none is free; a free finds the pool through the
 * block's head and moves the block back. Units return to the heap only on a decrease or a destroy.
 * The pool's mutex guards lists and counters, and the _held calls expect the caller to own it.
 */
#include "common/mnet_slab.h"

#include "common/mnet_log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace mnet_slab {

// A broken bookkeeping condition is a programming error: stop the process
// with the condition's text. Always on, whatever NDEBUG says.
[[noreturn]] void assert_fail(const char* cond, int line) {
  std::fprintf(stderr, "%s:%d: Assertion `%s' failed.\n", "source/common/mnet_slab_memory", line, cond);
  std::fflush(stderr);
  std::abort();
}

#define MNET_MEM_CHECK(cond)                        \
  do {                                              \
    if (!(cond)) mnet_slab::assert_fail(#cond, __LINE__); \
  } while (0)

// Lists are circular with the head as sentinel: an empty one points at itself, and adding or
// deleting needs no null case. A zeroed head is not a valid list, so list_init must come first.
inline void list_init(mnet_mem_link_t* h) { h->next = h->prev = h; }
inline bool list_empty(const mnet_mem_link_t* h) { return h->next == h; }
inline void list_add_tail(mnet_mem_link_t* n, mnet_mem_link_t* h) {
  n->prev = h->prev;
  n->next = h;
  h->prev->next = n;
  h->prev = n;
}
inline void list_del(mnet_mem_link_t* n) {
  n->prev->next = n->next;
  n->next->prev = n->prev;
  // Linked to itself, a node can be deleted again without touching any list.
  n->next = n->prev = n;
}

// Both casts hold only while link is the first member of its record.
inline mnet_mem_block_t* link2block(mnet_mem_link_t* l) { return reinterpret_cast<mnet_mem_block_t*>(l); }
inline mnet_mem_au_t* link2au(mnet_mem_link_t* l) { return reinterpret_cast<mnet_mem_au_t*>(l); }

inline mnet_mem_block_t* user2block(void* p) {
  return reinterpret_cast<mnet_mem_block_t*>(static_cast<u8*>(p) - MNET_MEM_BLOCK_HEAD_SIZE);
}

// Bytes from one block head to the next: the head and the block, rounded up
// to 8 bytes so that every head and user area is aligned for the records
// kept in them (a 1844-byte packet block would leave every second one off
// by 4 bytes).
inline u64 block_stride(u64 block_size) { return (block_size + MNET_MEM_BLOCK_HEAD_SIZE + 7) & ~static_cast<u64>(7); }

inline mnet_mem_block_t* au_block(mnet_mem_au_t* au, u32 block_size, u32 i) {
  return reinterpret_cast<mnet_mem_block_t*>(reinterpret_cast<u8*>(au) + MNET_MEM_AU_FIXED_SIZE +
                                             static_cast<size_t>(i) * block_stride(block_size));
}

// The inverse of au_block: steps back block_id strides and the unit's own head. It needs the
// class's block size, not the requested size, or it lands on the wrong address.
inline mnet_mem_au_t* block2au(mnet_mem_block_t* b, u32 block_size) {
  return reinterpret_cast<mnet_mem_au_t*>(reinterpret_cast<u8*>(b) -
                                          static_cast<size_t>(b->block_id) * block_stride(block_size) -
                                          MNET_MEM_AU_FIXED_SIZE);
}

// The class a size maps to, or a negative result code.
s32 class_of(mnet_mem_pool_t* pool, u32 size, s32* index) {
  // A pool that was not set up, or was destroyed, gets its own code, apart from a size that maps
  // to no class.
  if (!pool->var_m || !pool->size_to_index || pool->count <= 0) return MNET_ENOTINITED;
  s32 i = pool->size_to_index(size);
  if (i < 0 || i >= pool->count) return MNET_ENOTSUPP;
  *index = i;
  return MNET_OK;
}

// Adds one unit to the class; false when the limit or the heap refuses it.
bool grow_class(mnet_mem_pool_t* mpool, s32 index) {
  mnet_mem_var_t* v = &mpool->var_m[index];
  MNET_MEM_CHECK(list_empty(&mpool->var_m[index].free_list));
  // With no block free, used_blocks is the class's whole stock. At a limit of 10 and units of 2, 8
  // used blocks allow one more unit, while 10 would make 12 and are refused.
  if (v->max_blocks < v->used_blocks + v->alloc_unit_block) {
    MNET_LOG_E(nullptr, -1, "max_blocks %lu alloced+new %lu blocksize %lu\n", static_cast<unsigned long>(v->max_blocks),
               static_cast<unsigned long>(v->used_blocks) + v->alloc_unit_block,
               static_cast<unsigned long>(v->alloc_unit_size));
    return false;
  }
  // The zeroing matters: the unit's used_blocks has to start at 0 and is not set below.
  void* mem = std::calloc(1, v->alloc_unit_size);
  if (!mem) return false;
  auto* au = static_cast<mnet_mem_au_t*>(mem);
  au->flags = MNET_MEM_FLAG_ALLOCED;
  list_add_tail(&au->link, &v->unit_list);
  for (u32 i = 0; i < v->alloc_unit_block; i++) {
    // block_id is stored in one byte, and block2au needs it exact to find the unit.
    MNET_MEM_CHECK(i <= 255);
    mnet_mem_block_t* block = au_block(au, v->block_size, i);
    block->block_id = static_cast<u8>(i);
    block->flags = MNET_MEM_FLAG_ALLOCED;
    block->class_index = static_cast<u8>(index);
    list_add_tail(&block->link, &v->free_list);
  }
  v->free_blocks += v->alloc_unit_block;
  return true;
}

// Frees every unit of the class whose blocks are all free, oldest first,
// until `count` blocks were released (all such units for count 0xFFFFFFFF).
void release_units(mnet_mem_pool_t* mpool, s32 index, u32 count) {
  mnet_mem_var_t* v = &mpool->var_m[index];
  u32 released = 0;
  mnet_mem_link_t* l = v->unit_list.next;
  while (l != &v->unit_list && released < count) {
    // Read now, because the unit that holds this link may be freed below.
    mnet_mem_link_t* next = l->next;
    mnet_mem_au_t* au = link2au(l);
    MNET_MEM_CHECK(au->flags & MNET_MEM_FLAG_ALLOCED);
    if (au->used_blocks == 0) {
      // The blocks' links live inside the unit, so each block must leave the free list before the
      // memory goes; otherwise the list would run through freed memory.
      for (u32 i = 0; i < v->alloc_unit_block; i++) {
        mnet_mem_block_t* block = au_block(au, v->block_size, i);
        MNET_MEM_CHECK(block->flags & MNET_MEM_FLAG_ALLOCED);
        MNET_MEM_CHECK(block->block_id == i);
        MNET_MEM_CHECK(!list_empty(&mpool->var_m[index].free_list));
        list_del(&block->link);
        block->flags = 0;
        v->free_blocks--;
      }
      au->flags = 0;
      list_del(&au->link);
      std::free(au);
      // Only whole units go, so the total can pass count: a count of 3 with units of 2 releases 4
      // blocks.
      released += v->alloc_unit_block;
    }
    l = next;
  }
}

}  // namespace mnet_slab

using namespace mnet_slab;

s32 mnet_mem_pool_init(mnet_mem_pool_t* pool, s32 count, mnet_mem_size_to_index_fn fn) {
  if (!pool || !fn || count <= 0) return MNET_EINVAL;
  // The old contents are wiped unread, so the record must be new or destroyed; a live pool would
  // lose its mutex and units.
  std::memset(pool, 0, sizeof(*pool));
  pool->mutex = mnet_os_mutex_create();
  if (!pool->mutex) return MNET_ENOMEM;
  // The class records are written on every allocation: a cache line of
  // their own, so that pools used by different threads do not share one.
  size_t bytes = (static_cast<size_t>(count) * sizeof(mnet_mem_var_t) + 63) & ~static_cast<size_t>(63);
  // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding: 100 bytes
  // become 128. It does not clear the memory, and a block_size of 0 is what marks a class as not
  // set up.
  pool->var_m = static_cast<mnet_mem_var_t*>(std::aligned_alloc(64, bytes));
  if (pool->var_m) std::memset(pool->var_m, 0, bytes);
  if (!pool->var_m) {
    mnet_os_mutex_destroy(pool->mutex);
    pool->mutex = nullptr;
    return MNET_ENOMEM;
  }
  // Set last, so that a pool whose set-up failed keeps a count of 0.
  pool->count = count;
  pool->size_to_index = fn;
  return MNET_OK;
}

s32 mnet_init_memory(mnet_mem_pool_t* pool, u32 size, u32 count) {
  if (!pool || size == 0) return MNET_EINVAL;
  s32 index = 0;
  s32 rc = class_of(pool, size, &index);
  if (rc != MNET_OK) return rc;
  mnet_os_mutex_lock(pool->mutex);
  mnet_mem_var_t* v = &pool->var_m[index];
  // Setting up a class again with the same size succeeds and leaves its limit alone. Another size
  // is refused, because the unit layout depends on the first one.
  if (v->block_size != 0) {
    rc = v->block_size == size ? MNET_OK : MNET_EMISMATCH;
    mnet_os_mutex_unlock(pool->mutex);
    return rc;
  }
  // A unit is 4096 bytes, or 4096 plus the block's whole 4096-byte pages
  // for a larger block; one that would then hold no block (sizes just below
  // a multiple of 4096) takes 4096 bytes more until it holds one.
  u64 unit = MNET_MEM_UNIT_MIN_SIZE;
  // A size of 5000 gives 4096 + 4096 = 8192 bytes. 8190 starts at 8192 too, but the unit's own
  // head leaves no room for the block, so the loop adds another 4096.
  if (size > MNET_MEM_UNIT_MIN_SIZE) unit += static_cast<u64>(size / MNET_MEM_UNIT_MIN_SIZE) * MNET_MEM_UNIT_MIN_SIZE;
  while ((unit - MNET_MEM_AU_FIXED_SIZE) / block_stride(size) < 1)
    unit += MNET_MEM_UNIT_MIN_SIZE;
  if (unit > 0xFFFFFFFFull) {
    mnet_os_mutex_unlock(pool->mutex);
    return MNET_EINVAL;
  }
  u32 block_num = static_cast<u32>((unit - MNET_MEM_AU_FIXED_SIZE) / block_stride(size));
  MNET_MEM_CHECK(size + MNET_MEM_AU_FIXED_SIZE <= unit);
  MNET_MEM_CHECK(block_num > 0);
  MNET_MEM_CHECK(block_num <= 256);
  list_init(&v->free_list);
  list_init(&v->used_list);
  list_init(&v->unit_list);
  v->block_size = size;
  v->alloc_unit_size = static_cast<u32>(unit);
  v->alloc_unit_block = block_num;
  // Above one unit's worth, the limit is count cut down to whole units plus one unit: with units
  // of 2, a count of 5 gives 6 and a count of 6 gives 8. Nothing is allocated yet; the first
  // allocation adds a unit.
  if (count <= block_num) {
    v->max_blocks = block_num;
  } else {
    u64 m = static_cast<u64>(block_num) * ((static_cast<u64>(count) + block_num) / block_num);
    v->max_blocks = m > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(m);
  }
  v->free_blocks = 0;
  v->used_blocks = 0;
  mnet_os_mutex_unlock(pool->mutex);
  return MNET_OK;
}

namespace mnet_slab {

// The set-up class of `size` for a resize, or a negative result code.
s32 resize_class(mnet_mem_pool_t* pool, u32 size, u32 count, s32* index) {
  if (!pool || size == 0 || count == 0) return MNET_EINVAL;
  s32 rc = class_of(pool, size, index);
  if (rc != MNET_OK) return rc;
  return MNET_OK;
}

}  // namespace mnet_slab

s32 mnet_increase_memory(mnet_mem_pool_t* pool, u32 size, u32 count) {
  s32 index = 0;
  s32 rc = resize_class(pool, size, count, &index);
  if (rc != MNET_OK) return rc;
  mnet_os_mutex_lock(pool->mutex);
  mnet_mem_var_t* v = &pool->var_m[index];
  // The size must equal the block size, not just map to the class. A class not set up has
  // block_size 0 and is refused here too, since size is not 0.
  if (v->block_size != size) {
    mnet_os_mutex_unlock(pool->mutex);
    return MNET_EMISMATCH;
  }
  // Added in 64 bits and capped, as a wrapped sum would turn a raise into a small limit.
  u64 m = static_cast<u64>(v->max_blocks) + count;
  v->max_blocks = m > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<u32>(m);
  // peak is the highest limit reached by a raise, not the most blocks in use; it stays 0 until the
  // first raise.
  if (v->max_blocks > v->peak) v->peak = v->max_blocks;
  mnet_os_mutex_unlock(pool->mutex);
  return MNET_OK;
}

s32 mnet_decrease_memory(mnet_mem_pool_t* pool, u32 size, u32 count) {
  s32 index = 0;
  s32 rc = resize_class(pool, size, count, &index);
  if (rc != MNET_OK) return rc;
  mnet_os_mutex_lock(pool->mutex);
  mnet_mem_var_t* v = &pool->var_m[index];
  if (v->block_size != size) {
    mnet_os_mutex_unlock(pool->mutex);
    return MNET_EMISMATCH;
  }
  // The limit falls by the full count even when few units are idle. Blocks in use stay valid, and
  // the class adds no unit until the used blocks plus a unit fit the limit again.
  v->max_blocks = v->max_blocks > count ? v->max_blocks - count : 0;
  release_units(pool, index, count);
  mnet_os_mutex_unlock(pool->mutex);
  return MNET_OK;
}

void* mem_pool_alloc(mnet_mem_pool_t* pool, u32 size) {
  if (!pool || !pool->mutex) return nullptr;
  mnet_os_mutex_lock(pool->mutex);
  void* p = mem_pool_alloc_held(pool, size);
  mnet_os_mutex_unlock(pool->mutex);
  return p;
}

void* mem_pool_alloc_held(mnet_mem_pool_t* pool, u32 size) {
  if (!pool || size == 0 || !pool->var_m || !pool->size_to_index || pool->count <= 0) return nullptr;
  s32 index = pool->size_to_index(size);
  if (index < 0 || index >= pool->count) return nullptr;
  mnet_mem_pool_t* mpool = pool;
  mnet_mem_var_t* v = &mpool->var_m[index];
  // A class not set up stops here, before its null list links are reached.
  if (v->block_size == 0 || v->block_size < size) return nullptr;
  if (v->free_blocks == 0 && !grow_class(mpool, index)) return nullptr;
  MNET_MEM_CHECK(!list_empty(&mpool->var_m[index].free_list));
  // Taken from the front while frees append at the back, so the block that has been free longest
  // goes first. Its contents are not cleared.
  mnet_mem_block_t* block = link2block(v->free_list.next);
  MNET_MEM_CHECK(block->flags & MNET_MEM_FLAG_ALLOCED);
  mnet_mem_au_t* a = block2au(block, v->block_size);
  MNET_MEM_CHECK(a->flags & MNET_MEM_FLAG_ALLOCED);
  MNET_MEM_CHECK(a->used_blocks < mpool->var_m[index].alloc_unit_block);
  // A count above 0 keeps release_units from freeing the unit while one of its blocks is out.
  a->used_blocks++;
  block->pool = mpool;
  block->flags |= MNET_MEM_FLAG_INUSE;
  list_del(&block->link);
  list_add_tail(&block->link, &v->used_list);
  v->free_blocks--;
  v->used_blocks++;
  return reinterpret_cast<u8*>(block) + MNET_MEM_BLOCK_HEAD_SIZE;
}

namespace mnet_slab {

inline mnet_mem_pool_t* checked_pool_of(void* ptr, u32 size) {
  MNET_MEM_CHECK(ptr != nullptr);
  MNET_MEM_CHECK(size != 0);
  // The pool pointer stays in the head after a free, so a second return of the block still finds
  // the pool and gets MNET_EBUSY, as long as its unit exists.
  mnet_mem_pool_t* mpool = user2block(ptr)->pool;
  MNET_MEM_CHECK(mpool != nullptr && mpool->var_m != nullptr && mpool->size_to_index != nullptr);
  return mpool;
}

}  // namespace mnet_slab

s32 mem_pool_free(void* ptr, u32 size) {
  // Read before locking, since the mutex is reached through the pool.
  mnet_mem_pool_t* mpool = checked_pool_of(ptr, size);
  mnet_os_mutex_lock(mpool->mutex);
  s32 rc = mem_pool_free_held(ptr, size);
  mnet_os_mutex_unlock(mpool->mutex);
  return rc;
}

s32 mem_pool_free_held(void* ptr, u32 size) {
  mnet_mem_pool_t* mpool = checked_pool_of(ptr, size);
  mnet_mem_block_t* block = user2block(ptr);
  // size may differ from the one requested as long as it maps to the same class; the class_index
  // in the block's head settles that below.
  s32 index = mpool->size_to_index(size);
  MNET_MEM_CHECK(index >= 0 && index < mpool->count && mpool->var_m[index].block_size != 0);
  MNET_MEM_CHECK(block->flags & MNET_MEM_FLAG_ALLOCED);
  // Returned twice: the block is already free; taking it again would put
  // it on the free list twice and hand it out to two holders.
  if (!(block->flags & MNET_MEM_FLAG_INUSE)) return MNET_EBUSY;
  // The size names another class than the block's: moving it there would
  // break both classes.
  if (block->class_index != index) return MNET_EMISMATCH;
  mnet_mem_var_t* v = &mpool->var_m[index];
  u32 block_size = v->block_size;
  MNET_MEM_CHECK(block_size >= size);
  mnet_mem_au_t* a = block2au(block, block_size);
  MNET_MEM_CHECK(a->flags & MNET_MEM_FLAG_ALLOCED);
  MNET_MEM_CHECK(a->used_blocks <= mpool->var_m[index].alloc_unit_block && a->used_blocks > 0);
  a->used_blocks--;
  block->flags &= static_cast<u8>(~MNET_MEM_FLAG_INUSE);
  list_del(&block->link);
  // The unit stays with the class even when this was its last used block, ready for the next
  // allocation.
  list_add_tail(&block->link, &v->free_list);
  v->free_blocks++;
  v->used_blocks--;
  return MNET_OK;
}

s32 mnet_show_memory(mnet_mem_pool_t* pool, s32 dump, s32 show) {
  if (!pool || !pool->var_m || pool->count <= 0) return MNET_EINVAL;
  s32 total = 0;
  mnet_os_mutex_lock(pool->mutex);
  for (s32 i = 0; i < pool->count; i++) {
    mnet_mem_var_t* v = &pool->var_m[i];
    if (show) {
      mnet_printf("level=%u block=%u alloc=%u(%u) max=%u all=%u free=%u used=%u peak=%u\n", static_cast<u32>(i),
                  v->block_size, v->alloc_unit_size, v->alloc_unit_block, v->max_blocks,
                  v->free_blocks + v->used_blocks, v->free_blocks, v->used_blocks, v->peak);
    }
    // Contents are dumped when dump is 0. The block_size test keeps the walk away from a class not
    // set up, whose list links are null.
    if (dump == 0 && v->block_size != 0) {
      s32 n = 0;
      for (mnet_mem_link_t* l = v->used_list.next; l != &v->used_list; l = l->next) {
        mnet_printf("block=%d mem info\n", n++);
        mnet_hex_dump(reinterpret_cast<const u8*>(l) + MNET_MEM_BLOCK_HEAD_SIZE, v->block_size);
        // The pause is taken with the mutex held: 50 blocks in use keep other users of the pool
        // waiting for at least a second.
        usleep(20000);
      }
    }
    // The result counts free and used blocks of all classes, whatever dump and show say.
    total += static_cast<s32>(v->free_blocks + v->used_blocks);
  }
  mnet_os_mutex_unlock(pool->mutex);
  return total;
}

s32 mnet_destroy_memory(mnet_mem_pool_t* pool) {
  if (!pool || pool->count <= 0) return MNET_EINVAL;
  mnet_os_mutex_lock(pool->mutex);
  if (pool->var_m) {
    for (s32 i = 0; i < pool->count; i++) {
      mnet_mem_var_t* v = &pool->var_m[i];
      if (v->block_size == 0) continue;
      mnet_mem_link_t* l = v->unit_list.next;
      while (l != &v->unit_list) {
        mnet_mem_link_t* next = l->next;
        mnet_mem_au_t* au = link2au(l);
        // Blocks still out only cause a message; their unit is freed all the same, so pointers
        // into it are dead afterwards.
        if (au->used_blocks != 0)
          mnet_printf_error("block@%p already %hhu used\n", static_cast<void*>(au), au->used_blocks);
        std::free(au);
        l = next;
      }
    }
    std::free(pool->var_m);
    pool->var_m = nullptr;
  }
  // The mutex is taken out of the pool, then unlocked, then destroyed, so no other thread may
  // still be waiting for it. Afterwards mem_pool_alloc returns null and a second destroy gives
  // MNET_EINVAL.
  mnet_os_mutex_t* m = pool->mutex;
  pool->mutex = nullptr;
  pool->count = 0;
  mnet_os_mutex_unlock(m);
  mnet_os_mutex_destroy(m);
  return MNET_OK;
}

s32 mnet_mem_class_info(mnet_mem_pool_t* pool, s32 index, mnet_mem_class_info_t* out) {
  if (!pool || !out || !pool->var_m || index < 0 || index >= pool->count) return MNET_EINVAL;
  mnet_os_mutex_lock(pool->mutex);
  mnet_mem_var_t* v = &pool->var_m[index];
  out->block_size = v->block_size;
  out->free_blocks = v->free_blocks;
  out->used_blocks = v->used_blocks;
  out->alloc_unit_size = v->alloc_unit_size;
  out->alloc_unit_block = v->alloc_unit_block;
  out->max_blocks = v->max_blocks;
  out->peak = v->peak;
  out->units = 0;
  // Units are not counted anywhere else, so the list is walked under the mutex. A class not set up
  // reports 0.
  if (v->block_size != 0)
    for (mnet_mem_link_t* l = v->unit_list.next; l != &v->unit_list; l = l->next) out->units++;
  mnet_os_mutex_unlock(pool->mutex);
  return MNET_OK;
}
