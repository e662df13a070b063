// The entry record's preparation, packets from an entry's pools, the hook
// dispatcher and the small process-wide services of the packetizer layer.

#include "core/mnet_entry.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "common/timer/mnet_timer.h"

namespace mnet_entry {

// Null means the built-in clock. The pointer is stored with release and loaded with acquire, so a
// source installed by one thread can be used by another.
std::atomic<mnet_time_fn> g_time_source{nullptr};
std::atomic<u32> g_dump_dst{MNET_LOG_PRINT_DEFAULT_DST};
std::atomic<u32> g_kf_dst{MNET_LOG_PRINT_DEFAULT_DST};
std::atomic<u32> g_kf_req_period{1000};
std::atomic<u32> g_kf_rsp_period{500};

// The two sets share no value, so a payload type is audio, video or neither.
constexpr u8 kVideoTypes[] = {31, 33, 34, 97, 101, 106, 107, 108};
constexpr u8 kAudioTypes[] = {0, 2, 4, 8, 9, 11, 13, 15, 18, 96, 98, 99, 100, 102, 103, 109, 120, 127};

template <size_t N>
BOOL32 member(const u8 (&set)[N], u32 pt) {
  // Only the low byte counts: 353 is 0x161, which becomes 0x61 = 97 and is found in the video set.
  // The 128 that marks an entry without a type yet is above 127 and belongs to neither set.
  const u32 v = pt & 0xFFu;
  if (v > 127) return FALSE;
  for (u8 t : set)
    if (t == v) return TRUE;
  return FALSE;
}

void vprint(u32 dst, const char* format, va_list args) { mnet_log_output(dst, format, args); }

// Hook points whose item is a packet (4 and 8 carry frames).
bool packet_point(s32 hook_id) { return hook_id != MNET_HOOK_RECV_FRAME && hook_id != MNET_HOOK_SEND_FRAME; }

}  // namespace mnet_entry

// Expects a zeroed record and sets only the fields whose default is not zero. It must run before
// hooks are registered, since it makes their lists empty.
void mnet_entry_init_record(mnet_entry_t* entry) {
  if (!entry) return;
  entry->handle = MNET_INVALID_HANDLE;
  entry->avsync_peer = -1;
  entry->send_ptype = 128;
  entry->recv_ptype = 128;
  entry->log_mask = MNET_LOG_ENTRY_DEFAULT_MASK;
  mnet_core_channel_t* chans[4] = {&entry->send_channels[0], &entry->send_channels[1], &entry->recv_channels[0],
                                   &entry->recv_channels[1]};
  const u16 kinds[4] = {RTP_SEND_CHANNEL, RTCP_SEND_CHANNEL, RTP_RECV_CHANNEL, RTCP_RECV_CHANNEL};
  for (int i = 0; i < 4; i++) {
    chans[i]->base.kind = kinds[i];
    // Table mode from the start: the adapter finds no remote while the
    // tables are empty.
    chans[i]->base.addr.mode = MNET_CHAN_ADDR_TABLE;
    chans[i]->entry = entry;
  }
  // These point into the record itself, so a byte copy of an entry would still refer to the
  // channels of the first one.
  entry->send_rtp_channel = &entry->send_channels[0].base;
  entry->send_rtcp_channel = &entry->send_channels[1].base;
  entry->recv_rtp_channel = &entry->recv_channels[0].base;
  entry->recv_rtcp_channel = &entry->recv_channels[1].base;
  for (list_head& h : entry->hooks) mnet_list_init(&h);
}

mnet_pkt_t* mnet_entry_alloc_pkt(mnet_entry_t* entry, s32 size) {
  if (!entry || size <= 0 || size > MNET_PKT_MAX_CAPACITY) return nullptr;
  // An entry with both sides takes its packets from the send pool; the receive pool serves only
  // entries without a send packetizer.
  mnet_mem_pool_t* pool = entry->send_packetizer ? entry->send_pkt_pool : entry->recv_pkt_pool;
  if (!pool) return nullptr;
  mnet_pkt_t* pkt = mnet_alloc_pkt(pool, size);
  if (!pkt) return nullptr;
  pkt->ref = 1;
  // All four layers' views start at the same byte, so each layer sees the one data area and
  // nothing is copied between them.
  pkt->trans.data = pkt->data;
  pkt->nadp.data = pkt->data;
  pkt->pktz.data = pkt->data;
  pkt->media.data = pkt->data;
  return pkt;
}

namespace mnet_entry {

// The entries whose hooks this thread is dispatching, innermost last (a
// callback may send through another point of the same or another entry).
constexpr u32 kDispatchDepth = 16;
thread_local const mnet_entry_t* t_dispatching[kDispatchDepth];
thread_local u32 t_depth = 0;

// The acquire load pairs with the registry's release stores of the forward links, so a node
// reached through a link is seen fully set up.
list_head* next_of(list_head* l) { return __atomic_load_n(&l->next, __ATOMIC_ACQUIRE); }

}  // namespace mnet_entry

s32 hook_call(s32 hook_id, mnet_entry_t* entry, void* item, u16 filter) {
  using namespace mnet_entry;
  if (!entry || hook_id < 1 || hook_id >= MNET_HOOK_LISTS) return 0;
  list_head* head = &entry->hooks[hook_id];
  const list_head* first = next_of(head);
  if (first == head || !first) return 0;  // empty (or a record whose lists were never made)
  // Without this a hook that re-injects a packet at its own point would be handed that packet
  // again. At the frame points the item is no packet, so it must not be cast.
  if (item && packet_point(hook_id) && static_cast<const mnet_pkt_t*>(item)->injected_at == static_cast<u32>(hook_id))
    return 0;
  // Counted before the list is read: a registry that then finds no user
  // knows no walk holds a node it unlinked before.
  __atomic_add_fetch(&entry->hook_users, 1u, __ATOMIC_SEQ_CST);
  const u32 depth = t_depth;
  // Beyond 16 levels the entry is not recorded, but the depth keeps counting so that
  // hook_dispatching_here knows how many levels are missing.
  if (depth < kDispatchDepth) t_dispatching[depth] = entry;
  t_depth = depth + 1;
  s32 rc = 0;
  // The next link is read before the callback runs, so the walk can go on even if the callback
  // unlinks its own node.
  for (list_head *l = next_of(head), *next = next_of(l); l != head; l = next, next = next_of(l)) {
    auto* node = mnet_list_entry(l, mnet_hook_node_t, link);
    if (!node->callback) continue;
    // A registration without a parameter record counts as filter 0, the value of the generic
    // points.
    const u16 fid = node->ext ? node->ext->filter_id : 0;
    if (fid != filter) continue;
    // Each result overwrites the one before, so without a consuming hook the caller gets the last
    // callback's result.
    rc = node->callback(entry, item, node->ext);
    if (rc == MNET_ECONSUMED) break;
  }
  t_depth = depth;
  __atomic_sub_fetch(&entry->hook_users, 1u, __ATOMIC_SEQ_CST);
  return rc;
}

u32 hook_dispatching_here(const mnet_entry_t* entry) {
  using namespace mnet_entry;
  u32 n = 0;
  const u32 known = t_depth < kDispatchDepth ? t_depth : kDispatchDepth;
  // With a depth of 18, 16 levels are known; if 3 of them are this entry's, the result is 3 + 2 =
  // 5.
  for (u32 i = 0; i < known; i++)
    if (t_dispatching[i] == entry) n++;
  // Deeper than the record: count the unrecorded levels as this entry's.
  return n + (t_depth - known);
}

u64 mnet_time_us() {
  const mnet_time_fn fn = mnet_entry::g_time_source.load(std::memory_order_acquire);
  return fn ? fn() : mnet_clock_us();
}

void mnet_set_time_source(mnet_time_fn fn) { mnet_entry::g_time_source.store(fn, std::memory_order_release); }

s32 mnet_rand() {
  std::srand(static_cast<unsigned>(mnet_time_us()));
  return std::rand() & 0x7FFFFFFF;
}

u32 mnet_str_hash(const char* s) {
  if (!s) return 0;
  u32 h = 0;
  // The cast through s8 gives the same hash whether plain char is signed or not. "ab" gives 97 *
  // 131 + 98 = 12805. Overflow wraps in u32, and the mask is applied only once, at the end.
  for (; *s; ++s) h = h * 131u + static_cast<u32>(static_cast<s32>(static_cast<s8>(*s)));
  return h & 0x7FFFFFFFu;
}

BOOL32 mnet_is_audio_ptype(u32 pt) { return mnet_entry::member(mnet_entry::kAudioTypes, pt); }
BOOL32 mnet_is_video_ptype(u32 pt) { return mnet_entry::member(mnet_entry::kVideoTypes, pt); }

u32 mnet_dump_output_dst() { return mnet_entry::g_dump_dst.load(); }
void mnet_set_dump_output_dst(u32 dst) { mnet_entry::g_dump_dst.store(dst); }
u32 mnet_kf_output_dst() { return mnet_entry::g_kf_dst.load(); }
void mnet_set_kf_output_dst(u32 dst) { mnet_entry::g_kf_dst.store(dst); }

void mnet_dump_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  mnet_entry::vprint(mnet_entry::g_dump_dst.load(), format, args);
  va_end(args);
}

void mnet_kf_printf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  mnet_entry::vprint(mnet_entry::g_kf_dst.load(), format, args);
  va_end(args);
}

u32 mnet_kf_request_period_ms() { return mnet_entry::g_kf_req_period.load(std::memory_order_relaxed); }
u32 mnet_kf_response_period_ms() { return mnet_entry::g_kf_rsp_period.load(std::memory_order_relaxed); }

s32 mnak_ratelimit(u32 req_period, u32 rsp_period) {
  if (req_period == 0 && rsp_period == 0) {
    mnet_printf("kf Period(request=%dms, response=%dms)\n", static_cast<int>(mnet_kf_request_period_ms()),
                static_cast<int>(mnet_kf_response_period_ms()));
    return MNET_OK;
  }
  // A zero leaves its period alone: (2000, 0) sets requests to 2000 ms and keeps the response
  // period.
  if (req_period) mnet_entry::g_kf_req_period.store(req_period);
  if (rsp_period) mnet_entry::g_kf_rsp_period.store(rsp_period);
  return MNET_OK;
}
