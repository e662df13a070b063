#pragma once
// Packet and frame records and their pools. A packet pool is a slab pool of
// one class of 1844-byte blocks: a packet record of capacity c takes
// c + 344 bytes, so a 1500-byte packet fills one block and larger ones
// cannot be made. A frame pool is a slab pool of frame-buffer classes; a
// frame record is a 160-byte head followed by its data, and frames above
// 20480 bytes in all come from the heap.

#include <cstddef>

#include "common/mnet_slab.h"
#include "common/mnet_types.h"

#define MNET_PKT_MAGIC 0x04030201u
#define MNET_PKT_HEAD_SIZE 344u
#define MNET_PKT_MAX_CAPACITY 1500
#define MNET_PKT_BLOCK_SIZE 1844u
#define MNET_PKT_POOL_DEFAULT_COUNT 5120u
// Allocation sites recorded in a packet.
#define MNET_PKT_SITE_ALLOC 70u
#define MNET_PKT_SITE_ALLOCS 93u
// Packet flags.
#define MNET_PKT_FLAG_RTCP_CHANNEL 0x8u
#define MNET_PKT_FLAG_RTCP 0x8000000u
// Injected-at value of a packet read from a socket by the transport.
#define MNET_PKT_INJECTED_SOCKET 9u

#define MNET_FRAME_HEAD_SIZE 160u
#define MNET_FRAME_POOL_MAX 20480u

// One layer's view of a packet.
struct mnet_pkt_view_t {
  u8* data;     // points into the data area
  s32 datalen;  // bytes
  u32 intv;     // microseconds since the previous packet
  u64 layer_ts; // microseconds of the library clock
};

struct mnet_pkt_t {
  u32 magic;       // MNET_PKT_MAGIC
  u32 alloc_site;  // MNET_PKT_SITE_ALLOC or MNET_PKT_SITE_ALLOCS
  mnet_pkt_t* next;
  mnet_pkt_t* prev;
  mnet_pkt_view_t trans;  // transport view
  mnet_pkt_view_t nadp;   // network adapter view
  mnet_pkt_view_t pktz;   // packetizer view
  mnet_pkt_view_t media;  // media view
  u8 layer_fields_a[64];  // transport and adapter fields
  u32 injected_at;        // hook id 1..8 of a re-injection, 9 from a socket, 0 otherwise
  u32 flags;
  void* local_addr;
  void* remote_addr;
  u8 layer_fields_b[124];  // packetizer and media fields
  u32 ref;                 // holders, changed atomically; the last one frees the packet
  u32 headroom;            // offset of the first data byte inside the data area
  s32 capacity;            // data bytes the record was made for
  u8 data[];               // the data area
};
static_assert(offsetof(mnet_pkt_t, data) == MNET_PKT_HEAD_SIZE, "packet head is 344 bytes");
static_assert(MNET_PKT_HEAD_SIZE + MNET_PKT_MAX_CAPACITY == MNET_PKT_BLOCK_SIZE, "a 1500-byte packet fills a block");

struct mnet_frame_t {
  u32 media_type;  // RTP payload type
  u32 source_id;
  u64 capture_ms;
  u32 capture_ts;
  u32 capture_ts_raw;
  u32 frame_id;
  u32 data_size;
  u32 media_field[3];
  union {
    u32 key_frame;  // video
    u32 ali;        // audio
  };
  union {
    u32 complete;  // video
    u32 vad;       // audio
  };
  union {
    u32 overlimit;  // video
    struct {
      u8 level;  // audio
      u8 mode;
    };
  };
  u16 width;
  u16 height;
  u32 profile_type;
  u8 media_fields[64];
  u32 no_data;  // 1 for a frame made with size 0
  u8* data;     // first data byte, right after the head; null for size 0
  u32 checksum_checked;
  u32 checksum_present;
  u16 checksum;
  u32 recv_intv_ms;  // receive interval
};
static_assert(sizeof(mnet_frame_t) == MNET_FRAME_HEAD_SIZE, "frame head is 160 bytes");

typedef mnet_mem_pool_t mnet_frame_pool_t;

// The library's shared pools, set up by the library initialisation.
extern mnet_mem_pool_t mnet_shared_pkt_pool;
extern mnet_frame_pool_t mnet_shared_frame_pool;

// Packet pools: one class of 1844-byte blocks. The pools' block-size check
// (the class of a request): -1 for more than 1844 bytes, else 0.
s32 mnet_pkt_pool_size_check(u32 size);
s32 mnet_init_pkt_pool(mnet_mem_pool_t* pool, u32 count);
s32 mnet_destroy_pkt_pool(mnet_mem_pool_t* pool);
s32 mnet_pkt_pool_grow(mnet_mem_pool_t* pool, s32 count);
s32 mnet_pkt_pool_shrink(mnet_mem_pool_t* pool, s32 count);

// Packets.
mnet_pkt_t* mnet_alloc_pkt(mnet_mem_pool_t* pool, s32 capacity);
s32 mnet_alloc_pkts(mnet_mem_pool_t* pool, s32 count, s32 capacity, mnet_pkt_t** array);
s32 mnet_free_pkt(mnet_pkt_t* pkt);
s32 mnet_free_pkts(mnet_pkt_t** array, s32 count);
mnet_pkt_t* mnet_get_pkt(s32 capacity);

// CRC-16/MODBUS (reflected 0xA001, initial 0xFFFF, no final XOR).
u16 mnet_crc16(const u8* data, u32 length);
// mnet_crc16 of the packetizer view's data; 0 for a null packet.
u16 mnet_pkt_crc16(const mnet_pkt_t* pkt);

// Frames.
mnet_frame_t* mnet_get_frame(mnet_frame_pool_t* pool, s32 size);
s32 mnet_put_frame(mnet_frame_t* frame);
