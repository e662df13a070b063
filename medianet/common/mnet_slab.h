#pragma once
// Slab memory of the media network library. A pool has a fixed number of
// size classes; each class hands out blocks of one size, carved from
// allocation units of at least 4096 bytes, grows by whole units on demand up
// to `max_blocks` and gives whole unused units back on a decrease. Every
// operation runs under the pool's recursive mutex, so any thread may take
// and return blocks at any time.
//
// Layout of a unit: a 32-byte unit head followed by `alloc_unit_block`
// blocks of (40 + block size) bytes, each rounded up to 8 bytes; a block is
// a 40-byte block head followed by the user area. From a user pointer the pool finds the block head
// (pointer - 40), the pool (from the head) and the unit (block2au).

#include <cstddef>

#include "common/mnet_os.h"
#include "common/mnet_types.h"

#define MNET_MEM_AU_FIXED_SIZE 32u
#define MNET_MEM_BLOCK_HEAD_SIZE 40u
#define MNET_MEM_UNIT_MIN_SIZE 4096u
// The unit or block belongs to an allocated unit.
#define MNET_MEM_FLAG_ALLOCED 0x01u
// The block is handed out (on the used list).
#define MNET_MEM_FLAG_INUSE 0x02u

// Doubly linked list link; a list head is a link whose ends point to itself
// when the list is empty.
struct mnet_mem_link_t {
  mnet_mem_link_t* next;
  mnet_mem_link_t* prev;
};

struct mnet_mem_pool_t;

// The 32-byte head of an allocation unit.
struct mnet_mem_au_t {
  mnet_mem_link_t link;
  u8 used_blocks;
  u8 flags;
  u8 reserved[14];
};
static_assert(sizeof(mnet_mem_au_t) == MNET_MEM_AU_FIXED_SIZE, "unit head is 32 bytes");

// The 40-byte head of a block.
struct mnet_mem_block_t {
  mnet_mem_link_t link;
  mnet_mem_pool_t* pool;
  u8 block_id;  // index of the block inside its unit
  u8 flags;
  u8 class_index;  // the class the block belongs to
  u8 reserved[13];
};
static_assert(sizeof(mnet_mem_block_t) == MNET_MEM_BLOCK_HEAD_SIZE, "block head is 40 bytes");

// One size class of a pool.
struct mnet_mem_var_t {
  mnet_mem_link_t free_list;  // free blocks: taken from the head, returned to the tail
  mnet_mem_link_t used_list;  // blocks handed out, newest at the tail
  mnet_mem_link_t unit_list;  // allocation units, oldest first
  u32 block_size;             // user bytes per block; 0 while the class is not set up
  u32 free_blocks;
  u32 used_blocks;
  u32 alloc_unit_size;
  u32 alloc_unit_block;
  u32 max_blocks;  // limit on free plus used blocks
  u32 peak;        // the highest max_blocks an increase has set
};

// Maps a requested size to a class index; negative when no class takes it.
typedef s32 (*mnet_mem_size_to_index_fn)(u32 size);

struct mnet_mem_pool_t {
  mnet_os_mutex_t* mutex;
  s32 count;  // number of classes
  mnet_mem_var_t* var_m;
  mnet_mem_size_to_index_fn size_to_index;
};

s32 mnet_mem_pool_init(mnet_mem_pool_t* pool, s32 count, mnet_mem_size_to_index_fn fn);
s32 mnet_init_memory(mnet_mem_pool_t* pool, u32 block_size, u32 block_count);
s32 mnet_increase_memory(mnet_mem_pool_t* pool, u32 block_size, u32 count);
s32 mnet_decrease_memory(mnet_mem_pool_t* pool, u32 block_size, u32 count);
void* mem_pool_alloc(mnet_mem_pool_t* pool, u32 size);
// Returns a block; size must map to the class the block came from. A block
// that is not handed out (returned twice) is refused with MNET_EBUSY and a
// size of another class with MNET_EMISMATCH; the pool stays as it was.
s32 mem_pool_free(void* ptr, u32 size);
// The same two with the pool's mutex already held by the caller (for batches
// of blocks under one hold; the free form: the mutex of the block's pool).
void* mem_pool_alloc_held(mnet_mem_pool_t* pool, u32 size);
s32 mem_pool_free_held(void* ptr, u32 size);
// Prints the classes (show != 0) and, with dump 0, every used block; returns
// the total of free plus used blocks of all classes (negative for a bad pool).
s32 mnet_show_memory(mnet_mem_pool_t* pool, s32 dump, s32 show);
s32 mnet_destroy_memory(mnet_mem_pool_t* pool);

// Figures of one class, read under the pool mutex (for statistics and tests).
struct mnet_mem_class_info_t {
  u32 block_size;
  u32 free_blocks;
  u32 used_blocks;
  u32 alloc_unit_size;
  u32 alloc_unit_block;
  u32 max_blocks;
  u32 peak;
  u32 units;
};
s32 mnet_mem_class_info(mnet_mem_pool_t* pool, s32 index, mnet_mem_class_info_t* out);
