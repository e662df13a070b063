/*
 * Builds packet and frame records on top of the slab pools and gives them back. The packet calls
 * meet in alloc_one, which takes a slab block, clears the head and stamps it; the free calls work
 * out the block's size again from the capacity kept in the record, so that field must stay as it
 * was made. Frames go a similar way but come from the heap above a size limit. A pool has to be
 * set up before records are taken from it. The CRC helpers share a table built at compile time.
 */
#include "common/mnet_pool.h"

#include "common/mnet_log.h"

#include <cstdlib>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

mnet_mem_pool_t mnet_shared_pkt_pool;
mnet_frame_pool_t mnet_shared_frame_pool;

namespace mnet_pool {

// Each entry is the effect of one byte on the CRC, worked out low bit first. For i = 1 the eight
// steps run 0xA001, 0xF001, 0xD801 and on to 0xC0C1.
struct crc16_table {
  u16 v[256];
  constexpr crc16_table() : v() {
    for (u32 i = 0; i < 256; i++) {
      u16 c = static_cast<u16>(i);
      for (int k = 0; k < 8; k++) c = (c & 1) ? static_cast<u16>((c >> 1) ^ 0xA001) : static_cast<u16>(c >> 1);
      v[i] = c;
    }
  }
};
constexpr crc16_table kCrc16Table;

// Clears a packet head: 344 bytes in 16-byte stores, written out one by
// one. A string store (what the compiler makes of a memset or of a store
// loop of this size) has a start-up cost larger than the whole clear.
#if defined(__SSE2__)
template <size_t... I>
inline void clear_head_words(u8* p, std::index_sequence<I...>) {
  const __m128i z = _mm_setzero_si128();
  (_mm_storeu_si128(reinterpret_cast<__m128i*>(p + I * 16), z), ...);
}
#endif
inline void clear_head(void* mem) {
#if defined(__SSE2__)
  static_assert(MNET_PKT_HEAD_SIZE % 8 == 0, "head in whole words");
  auto* p = static_cast<u8*>(mem);
  // For the 344-byte head, 21 stores cover 336 bytes and the 8-byte store below clears the rest; a
  // 22nd full store would run past the head. The stores are the unaligned kind because slab blocks
  // are only laid out to 8 bytes.
  clear_head_words(p, std::make_index_sequence<MNET_PKT_HEAD_SIZE / 16>{});
  if constexpr (MNET_PKT_HEAD_SIZE % 16 != 0) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p + MNET_PKT_HEAD_SIZE / 16 * 16), _mm_setzero_si128());
  }
#else
  std::memset(mem, 0, MNET_PKT_HEAD_SIZE);
#endif
}

// held says that the caller already has the pool's mutex. A capacity of 1500 asks for 1844 bytes
// and fits a block; 1501 asks for 1845, which the packet pool's size check refuses, and the result
// is null.
mnet_pkt_t* alloc_one(mnet_mem_pool_t* pool, s32 capacity, u32 site, bool held) {
  if (!pool || capacity <= 0) return nullptr;
  u64 size = static_cast<u64>(capacity) + MNET_PKT_HEAD_SIZE;
  void* mem = nullptr;
  if (size <= 0xFFFFFFFFull)
    mem = held ? mem_pool_alloc_held(pool, static_cast<u32>(size)) : mem_pool_alloc(pool, static_cast<u32>(size));
  if (!mem) {
    MNET_LOG_W(nullptr, -1, "allocate packet failed\n");
    return nullptr;
  }
  // A reused block still carries its last packet's bytes. Only the head is cleared, so the data
  // area may start with old contents.
  clear_head(mem);
  auto* pkt = static_cast<mnet_pkt_t*>(mem);
  pkt->magic = MNET_PKT_MAGIC;
  pkt->alloc_site = site;
  pkt->capacity = capacity;
  return pkt;
}

// The pool a packet came from (read from its block head).
mnet_mem_pool_t* pool_of(mnet_pkt_t* pkt) {
  auto* head = reinterpret_cast<mnet_mem_block_t*>(reinterpret_cast<u8*>(pkt) - MNET_MEM_BLOCK_HEAD_SIZE);
  return head->pool;
}

}  // namespace mnet_pool

s32 mnet_pkt_pool_size_check(u32 size) { return size > MNET_PKT_BLOCK_SIZE ? -1 : 0; }

s32 mnet_init_pkt_pool(mnet_mem_pool_t* pool, u32 count) {
  if (!pool) return MNET_EINVAL;
  s32 rc = mnet_mem_pool_init(pool, 1, mnet_pkt_pool_size_check);
  if (rc != MNET_OK) return rc;
  return mnet_init_memory(pool, MNET_PKT_BLOCK_SIZE, count ? count : MNET_PKT_POOL_DEFAULT_COUNT);
}

s32 mnet_destroy_pkt_pool(mnet_mem_pool_t* pool) {
  if (!pool) return MNET_EINVAL;
  return mnet_destroy_memory(pool);
}

// Raises the block limit only; memory is taken later, when an allocation finds no free block. A
// count of 0 passes here but the slab call refuses it.
s32 mnet_pkt_pool_grow(mnet_mem_pool_t* pool, s32 count) {
  if (!pool || count < 0) return MNET_EINVAL;
  return mnet_increase_memory(pool, MNET_PKT_BLOCK_SIZE, static_cast<u32>(count));
}

s32 mnet_pkt_pool_shrink(mnet_mem_pool_t* pool, s32 count) {
  if (!pool || count < 0) return MNET_EINVAL;
  return mnet_decrease_memory(pool, MNET_PKT_BLOCK_SIZE, static_cast<u32>(count));
}

mnet_pkt_t* mnet_alloc_pkt(mnet_mem_pool_t* pool, s32 capacity) {
  return mnet_pool::alloc_one(pool, capacity, MNET_PKT_SITE_ALLOC, false);
}

s32 mnet_alloc_pkts(mnet_mem_pool_t* pool, s32 count, s32 capacity, mnet_pkt_t** array) {
  if (!pool || !array || count <= 0 || capacity <= 0 || !pool->mutex) return MNET_EINVAL;
  // One hold of the (recursive) pool mutex for the whole batch.
  mnet_os_mutex_lock(pool->mutex);
  s32 rc = MNET_OK;
  for (s32 i = 0; i < count; i++) {
    array[i] = mnet_pool::alloc_one(pool, capacity, MNET_PKT_SITE_ALLOCS, true);
    if (!array[i]) {
      // The batch is all or nothing: packets made so far go back while the mutex is still held.
      // Entries past i are left as the caller passed them.
      for (s32 k = 0; k < i; k++) {
        mem_pool_free_held(array[k], static_cast<u32>(array[k]->capacity) + MNET_PKT_HEAD_SIZE);
        array[k] = nullptr;
      }
      rc = MNET_ENOMEM;
      break;
    }
  }
  mnet_os_mutex_unlock(pool->mutex);
  return rc;
}

s32 mnet_free_pkt(mnet_pkt_t* pkt) {
  if (!pkt || pkt->capacity <= 0) return MNET_EINVAL;
  return mem_pool_free(pkt, static_cast<u32>(pkt->capacity) + MNET_PKT_HEAD_SIZE);
}

s32 mnet_free_pkts(mnet_pkt_t** array, s32 count) {
  if (!array || count <= 0) return MNET_EINVAL;
  s32 rc = MNET_OK;
  // Packets of one pool in a row are returned under one hold of its mutex.
  mnet_os_mutex_t* held = nullptr;
  // A failure does not stop the loop: the first error is returned once the other packets were
  // tried. The array keeps its pointers.
  for (s32 i = 0; i < count; i++) {
    if (!array[i]) continue;
    mnet_mem_pool_t* pool = mnet_pool::pool_of(array[i]);
    mnet_os_mutex_t* m = pool ? pool->mutex : nullptr;
    // For pools A, A, B this locks A once, unlocks it and then locks B, so the loop does not hold
    // two pool mutexes together.
    if (m != held) {
      if (held) mnet_os_mutex_unlock(held);
      held = m;
      if (held) mnet_os_mutex_lock(held);
    }
    s32 r = array[i]->capacity <= 0 ? MNET_EINVAL
            : held       ? mem_pool_free_held(array[i], static_cast<u32>(array[i]->capacity) + MNET_PKT_HEAD_SIZE)
                         : mnet_free_pkt(array[i]);
    if (r != MNET_OK && rc == MNET_OK) rc = r;
  }
  if (held) mnet_os_mutex_unlock(held);
  return rc;
}

mnet_pkt_t* mnet_get_pkt(s32 capacity) { return mnet_alloc_pkt(&mnet_shared_pkt_pool, capacity); }

// Null data gives the start value 0xFFFF, the same as length 0. For the single byte 0x00 the table
// index is 0xFF and the result 0x00FF ^ 0x4040 = 0x40BF.
u16 mnet_crc16(const u8* data, u32 length) {
  u16 crc = 0xFFFF;
  if (!data) return crc;
  for (u32 i = 0; i < length; i++)
    crc = static_cast<u16>((crc >> 8) ^ mnet_pool::kCrc16Table.v[(crc ^ data[i]) & 0xFF]);
  return crc;
}

u16 mnet_pkt_crc16(const mnet_pkt_t* pkt) {
  if (!pkt) return 0;
  if (!pkt->pktz.data || pkt->pktz.datalen <= 0) return mnet_crc16(nullptr, 0);
  return mnet_crc16(pkt->pktz.data, static_cast<u32>(pkt->pktz.datalen));
}

mnet_frame_t* mnet_get_frame(mnet_frame_pool_t* pool, s32 size) {
  if (!pool || size < 0) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return nullptr;
  }
  u64 need = static_cast<u64>(size) + MNET_FRAME_HEAD_SIZE;
  void* mem = nullptr;
  // The head counts towards the limit: a size of 20320 needs 20480 bytes and is pooled, 20321 goes
  // to the heap.
  if (need <= MNET_FRAME_POOL_MAX) {
    mem = mem_pool_alloc(pool, static_cast<u32>(need));
  } else {
    mem = std::calloc(1, need);
  }
  if (!mem) return nullptr;
  std::memset(mem, 0, MNET_FRAME_HEAD_SIZE);
  auto* f = static_cast<mnet_frame_t*>(mem);
  if (size > 0) {
    f->data = static_cast<u8*>(mem) + MNET_FRAME_HEAD_SIZE;
  } else {
    f->no_data = 1;
    f->data = nullptr;
  }
  f->data_size = static_cast<u32>(size);
  return f;
}

s32 mnet_put_frame(mnet_frame_t* frame) {
  if (!frame) {
    MNET_LOG_TRACE_RET(-1, MNET_EINVAL);
    return MNET_EINVAL;
  }
  // Pool or heap is not recorded but derived again from no_data and data_size. Changing them
  // across the limit after mnet_get_frame would send heap memory to the slab, or a slab block to
  // free().
  u64 size = frame->no_data ? MNET_FRAME_HEAD_SIZE : static_cast<u64>(frame->data_size) + MNET_FRAME_HEAD_SIZE;
  if (size <= MNET_FRAME_POOL_MAX) return mem_pool_free(frame, static_cast<u32>(size));
  std::free(frame);
  return MNET_OK;
}
