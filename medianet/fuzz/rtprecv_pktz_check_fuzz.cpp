// The webrtc_rtp receive stream checks driven by a peer's stream: every
// record becomes one well-formed RTP packet whose header fields (payload
// type, sequence number, timestamp, SSRC, marker) and arrival time the
// input chooses relative to the last one, so that the rules past the
// header parse are reached: SSRC and payload-type changes, zero and
// made-up timestamps, timestamp and arrival jumps, the audio step, and
// the stack rebuilds with their limit. The receiving packetizer is made
// through the front end over the real engine glue. Whatever the stream,
// the checks stay inside the packet, and every packet goes back to its
// pool.
//
// Input: one set-up byte (bit 0: video 106 else PCMU; bit 1: fix video
// timestamps by marker; bit 2: simulate them by marker; bits 3-5: the
// time-jump limit in seconds, 0 meaning the default 60), then 8-byte
// records: payload-type index, sequence step (signed), timestamp step
// (signed 16 bits, times 16 when the flag says so), flags (bit 0 marker,
// bit 1 a new SSRC, bit 2 SSRC 0, bit 3 timestamp 0, bit 4 large
// timestamp step, bit 5 large arrival step), arrival step in ms (2 bytes),
// payload length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "core/mnet_entry.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtp_alfec.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "source/packetizer/rtpv2/webrtc_rtp_check.h"
#include "zurtest/task_stack.h"

// The entry's receive task, which runs the stream checks.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace rtprecv_pktz_check_fuzz {

// Types of both kinds, served and not, and the ones a receiver drops.
const u8 kTypes[16] = {0, 9, 100, 127, 120, 13, 106, 108, 8, 96, 97, 107, 109, 124, 11, 98};

bool Ready() {
  static const bool ready = [] {
    mnet_log_set_global_mask(0);
    mnet_log_set_errortr(0);
    return webrtc_wrapper_init() == 0 && mnet_init_packetizer() == 0;
  }();
  return ready;
}

u32 Used(mnet_mem_pool_t* pool) {
  mnet_mem_class_info_t info{};
  mnet_mem_class_info(pool, 0, &info);
  return info.used_blocks;
}

void Put32(u8* p, u32 v) {
  p[0] = static_cast<u8>(v >> 24);
  p[1] = static_cast<u8>(v >> 16);
  p[2] = static_cast<u8>(v >> 8);
  p[3] = static_cast<u8>(v);
}

}  // namespace rtprecv_pktz_check_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = rtprecv_pktz_check_fuzz;
  if (!f::Ready()) abort();
  if (size < 1) return 0;
  const u8 setup = data[0];
  const s32 handle = 78;
  mnvi_fixvideotsbymarker((setup >> 1) & 1);
  mnvi_simulatevideotsbymarker((setup >> 2) & 1, 25);
  const u32 limit = (setup >> 3) & 7;
  mncc_timeout(limit ? limit : 60);

  mnet_entry_t entry{};
  mnet_entry_init_record(&entry);
  entry.handle = handle;
  mnet_mem_pool_t pool{};
  if (mnet_init_pkt_pool(&pool, 16) != MNET_OK) return 0;
  entry.recv_pkt_pool = &pool;
  entry.lock = mnet_os_rwlock_create();
  mnet_packetizer_cfg_t cfg{(setup & 1) ? 106u : 0u, 1, 14, handle, FALSE};
  mnet_packetizer_t* pk = packetizer_create_instance(&cfg);
  if (!pk) abort();
  pk->owner = &entry;
  entry.recv_packetizer = pk;
  packetizer_start_recv(pk);

  u64 now_us = 1'000'000'000ull;
  u16 sn = 1000;
  u32 ts = 90000;
  u32 ssrc = 0x1000;
  for (size_t pos = 1; pos + 8 <= size; pos += 8) {
    const u8* r = data + pos;
    const u8 pt = f::kTypes[r[0] & 15];
    sn = static_cast<u16>(sn + static_cast<s8>(r[1]));
    const s32 tstep = static_cast<s16>(r[2] << 8 | r[3]);
    const u8 fl = r[4];
    ts += static_cast<u32>((fl & 0x10) ? tstep * 4096 : tstep);
    if (fl & 2) ssrc += 1;
    now_us += static_cast<u64>(r[5] << 8 | r[6]) * ((fl & 0x20) ? 1000000u : 1000u);
    const size_t payload = r[7];

    mnet_pkt_t* p = mnet_entry_alloc_pkt(&entry, 1500);
    if (!p) break;
    u8* b = p->data + p->headroom;
    std::memset(b, 0, 12 + payload);
    b[0] = 0x80;
    b[1] = static_cast<u8>(((fl & 1) ? 0x80 : 0) | pt);
    b[2] = static_cast<u8>(sn >> 8);
    b[3] = static_cast<u8>(sn);
    f::Put32(b + 4, (fl & 8) ? 0 : ts);
    f::Put32(b + 8, (fl & 4) ? 0 : ssrc);
    for (size_t i = 0; i < payload; ++i) b[12 + i] = static_cast<u8>(i * 31 + sn);
    const s32 len = static_cast<s32>(12 + payload);
    for (mnet_pkt_view_t* v : {&p->trans, &p->nadp}) {
      v->data = b;
      v->datalen = len;
      v->layer_ts = now_us;
    }
    mnet_os_rwlock_wrlock(entry.lock);
    (void)packetizer_recv(pk, p, 0);
    mnet_os_rwlock_unlock(entry.lock);
    if (p->pktz.datalen > 1500) abort();
    alfec_pkt_drop(p);
  }
  packetizer_stop_recv(pk);
  if (packetizer_destroy_instance(pk) != 0) abort();
  mnet_os_rwlock_destroy(entry.lock);
  mnvi_fixvideotsbymarker(0);
  mnvi_simulatevideotsbymarker(0, 0);
  mncc_timeout(60);
  if (f::Used(&pool) != 0) abort();
  mnet_destroy_pkt_pool(&pool);
  return 0;
}
