#include "common/mnet_pool.h"

#include "common/mnet_log.h"

#include <cstdlib>
#include <cstring>

mnet_mem_pool_t mnet_shared_pkt_pool;
mnet_frame_pool_t mnet_shared_frame_pool;

namespace mnet_pool {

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

mnet_pkt_t* alloc_one(mnet_mem_pool_t* pool, s32 capacity, u32 site) {
  if (!pool || capacity <= 0) return nullptr;
  u64 size = static_cast<u64>(capacity) + MNET_PKT_HEAD_SIZE;
  void* mem = size <= 0xFFFFFFFFull ? mem_pool_alloc(pool, static_cast<u32>(size)) : nullptr;
  if (!mem) {
    MNET_LOG_W(nullptr, -1, "allocate packet failed\n");
    return nullptr;
  }
  std::memset(mem, 0, MNET_PKT_HEAD_SIZE);
  auto* pkt = static_cast<mnet_pkt_t*>(mem);
  pkt->magic = MNET_PKT_MAGIC;
  pkt->alloc_site = site;
  pkt->capacity = capacity;
  return pkt;
}

}  // namespace mnet_pool

s32 mnet_pkt_size_to_index(u32 size) { return size >= 1 && size <= MNET_PKT_BLOCK_SIZE ? 0 : -1; }

s32 mnet_init_pkt_pool(mnet_mem_pool_t* pool, u32 count) {
  if (!pool) return MNET_EINVAL;
  s32 rc = mnet_mem_pool_init(pool, 1, mnet_pkt_size_to_index);
  if (rc != MNET_OK) return rc;
  return mnet_init_memory(pool, MNET_PKT_BLOCK_SIZE, count ? count : MNET_PKT_POOL_DEFAULT_COUNT);
}

s32 mnet_destroy_pkt_pool(mnet_mem_pool_t* pool) {
  if (!pool) return MNET_EINVAL;
  return mnet_destroy_memory(pool);
}

s32 mnet_pkt_pool_grow(mnet_mem_pool_t* pool, s32 count) {
  if (!pool || count < 0) return MNET_EINVAL;
  return mnet_increase_memory(pool, MNET_PKT_BLOCK_SIZE, static_cast<u32>(count));
}

s32 mnet_pkt_pool_shrink(mnet_mem_pool_t* pool, s32 count) {
  if (!pool || count < 0) return MNET_EINVAL;
  return mnet_decrease_memory(pool, MNET_PKT_BLOCK_SIZE, static_cast<u32>(count));
}

mnet_pkt_t* mnet_alloc_pkt(mnet_mem_pool_t* pool, s32 capacity) {
  return mnet_pool::alloc_one(pool, capacity, MNET_PKT_SITE_ALLOC);
}

s32 mnet_alloc_pkts(mnet_mem_pool_t* pool, s32 count, s32 capacity, mnet_pkt_t** array) {
  if (!pool || !array || count <= 0 || capacity <= 0) return MNET_EINVAL;
  for (s32 i = 0; i < count; i++) {
    array[i] = mnet_pool::alloc_one(pool, capacity, MNET_PKT_SITE_ALLOCS);
    if (!array[i]) {
      for (s32 k = 0; k < i; k++) {
        mnet_free_pkt(array[k]);
        array[k] = nullptr;
      }
      return MNET_ENOMEM;
    }
  }
  return MNET_OK;
}

s32 mnet_free_pkt(mnet_pkt_t* pkt) {
  if (!pkt || pkt->capacity <= 0) return MNET_EINVAL;
  return mem_pool_free(pkt, static_cast<u32>(pkt->capacity) + MNET_PKT_HEAD_SIZE);
}

s32 mnet_free_pkts(mnet_pkt_t** array, s32 count) {
  if (!array || count <= 0) return MNET_EINVAL;
  s32 rc = MNET_OK;
  for (s32 i = 0; i < count; i++) {
    if (!array[i]) continue;
    s32 r = mnet_free_pkt(array[i]);
    if (r != MNET_OK && rc == MNET_OK) rc = r;
  }
  return rc;
}

mnet_pkt_t* mnet_get_pkt(s32 capacity) { return mnet_alloc_pkt(&mnet_shared_pkt_pool, capacity); }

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
  u64 size = frame->no_data ? MNET_FRAME_HEAD_SIZE : static_cast<u64>(frame->data_size) + MNET_FRAME_HEAD_SIZE;
  if (size <= MNET_FRAME_POOL_MAX) return mem_pool_free(frame, static_cast<u32>(size));
  std::free(frame);
  return MNET_OK;
}
