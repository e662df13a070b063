// The webrtc_rtp packetizer's receive intake fed any datagrams: the gate,
// the RTCP test, unprotect (SRTP on when the input asks), the hooks, the
// ALFEC decoder (on when the input asks), the payload-type check with its
// move to another implementation, the header parse, the stream checks with
// their stack rebuilds, and the delivery into a real engine channel. The
// receiving packetizer is made through the front end over the real engine
// glue, as the core makes it. Whatever the bytes, nothing is read or
// written past a packet, and every packet goes back to its pool.
//
// Input: one set-up byte (bit 0: video 106 else PCMU; bit 1: FEC on;
// bit 2: SRTP on; bits 3-4: the simulated FEC error bits 1 and 4), then
// records of a time byte (milliseconds before the datagram, times 16 for
// values above 127), a 2-byte big-endian length and that many bytes (cut
// short at the input's end; a length above 1500 is kept as the length
// the path sees, with 1500 bytes of data).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "common/mnet_slab.h"
#include "core/mnet_entry.h"
#include "packetizer/security/mnet_security.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtp_alfec.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "source/packetizer/security/mnet_sec.h"
#include "zurtest/task_stack.h"

// The entry's receive task, which runs the receive path.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace rtprecv_pktz_intake_fuzz {

const u8 kKey[30] = {0xE1, 0xF9, 0x7A, 0x0D, 0x3E, 0x01, 0x8B, 0xE0, 0xD6, 0x4F, 0xA3, 0x2C, 0x06, 0xDE, 0x41,
                     0x39, 0x0E, 0xC6, 0x75, 0xAD, 0x49, 0x8A, 0xFE, 0xEB, 0xB6, 0x96, 0x0B, 0x3A, 0xAB, 0xE6};

bool Ready() {
  static const bool ready = [] {
    mnet_log_set_global_mask(0);
    mnet_log_set_errortr(0);
    return webrtc_wrapper_init() == 0 && mnet_init_packetizer() == 0 && mnet_sec_startup() == 0;
  }();
  return ready;
}

mnet_crypt_stream_cfg_t Stream(u8* key) {
  mnet_crypt_stream_cfg_t s{};
  s.pkt_type = MNET_CRYPT_PKT_SRTP;
  s.key.key_type = MNET_CRYPT_KEY_STATIC;
  s.key.key = key;
  s.key.key_len = sizeof(kKey);
  s.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
  s.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
  s.cip_key_len = 16;
  s.auth_key_len = 20;
  s.auth_tag_len = 80;
  return s;
}

u32 Used(mnet_mem_pool_t* pool) {
  mnet_mem_class_info_t info{};
  mnet_mem_class_info(pool, 0, &info);
  return info.used_blocks;
}

}  // namespace rtprecv_pktz_intake_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = rtprecv_pktz_intake_fuzz;
  if (!f::Ready()) abort();
  if (size < 1) return 0;
  const u8 setup = data[0];
  const s32 handle = 77;

  mnet_entry_t entry{};
  mnet_entry_init_record(&entry);
  entry.handle = handle;
  mnet_mem_pool_t pool{};
  if (mnet_init_pkt_pool(&pool, 64) != MNET_OK) return 0;
  entry.recv_pkt_pool = &pool;
  entry.lock = mnet_os_rwlock_create();

  mnet_packetizer_cfg_t cfg{(setup & 1) ? 106u : 0u, 1, 14, handle, FALSE};
  mnet_packetizer_t* pk = packetizer_create_instance(&cfg);
  if (!pk) abort();
  pk->owner = &entry;
  entry.recv_packetizer = pk;
  packetizer_start_recv(pk);
  if (setup & 2) {
    packetizer_enable_recv_fec(pk, 1);
    pk->cfg.fec_enable = 1;
  }
  u8 key[sizeof(f::kKey)];
  std::memcpy(key, f::kKey, sizeof(key));
  if (setup & 4) {
    mnet_crypt_channel_cfg_t ch{};
    ch.init = TRUE;
    ch.rtp = f::Stream(key);
    ch.rtcp = f::Stream(key);
    ch.rtcpfb = f::Stream(key);
    packetizer_enable_recv_crypt(pk, TRUE, &ch);
  }
  packetizer_set_simulate_recv_fec_error_status(pk, ((setup >> 3) & 1) | (((setup >> 4) & 1) << 2));

  u64 now_us = 1'000'000'000ull;
  size_t pos = 1;
  while (pos + 3 <= size) {
    const u8 step = data[pos];
    size_t len = static_cast<size_t>(data[pos + 1] << 8 | data[pos + 2]);
    pos += 3;
    if (len > size - pos) len = size - pos;
    now_us += (step > 127 ? (step - 127) * 16u : step) * 1000u;
    mnet_pkt_t* p = mnet_entry_alloc_pkt(&entry, 1500);
    if (!p) break;
    const size_t take = len > 1500 ? 1500 : len;
    std::memcpy(p->data + p->headroom, data + pos, take);
    pos += len;
    for (mnet_pkt_view_t* v : {&p->trans, &p->nadp}) {
      v->data = p->data + p->headroom;
      v->datalen = static_cast<s32>(len);
      v->layer_ts = now_us;
    }
    mnet_os_rwlock_wrlock(entry.lock);
    (void)packetizer_recv(pk, p, 0);
    mnet_os_rwlock_unlock(entry.lock);
    if (p->pktz.datalen > 1500 && len <= 1500) abort();
    alfec_pkt_drop(p);
  }
  packetizer_stop_recv(pk);
  if (packetizer_destroy_instance(pk) != 0) abort();
  mnet_os_rwlock_destroy(entry.lock);
  if (f::Used(&pool) != 0) abort();
  mnet_destroy_pkt_pool(&pool);
  return 0;
}
