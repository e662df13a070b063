// The legacy packetizer's receive path fed any datagrams, as the entry's
// receive task hands them over: validation, loss counting, unprotect
// (H.235 when the mode asks for it), key-frame feedback on a sending
// instance, the report-block rewrite of a lip-sync group, and the switch to
// another implementation when the payload type changes kind. Some records
// go through the send path instead (the send adjustments and the scan of
// our own reports). Nothing may read past a datagram, and every packet
// reference comes back.
//
// Input: a mode byte (bit 0 sending instance; bit 1 sync type 1; bit 2
// H.235 decryption; bits 3-4 the payload type 8, 18, 34 or 101), then
// records: a flag byte (bits 0-1 time step of 1 ms, 300 ms, 2 s or 10 s;
// bit 2 send instead of receive), a 2-byte big-endian length and that many
// bytes (cut short at the input's end, and to 1500 bytes). Each received
// datagram lies in a packet whose buffer ends right after it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "packetizer/security/mnet_security.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtpv1/zrt_rtp.h"
#include "zurtest/task_stack.h"

// The entry's receive task.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace legacy_zrt_recv_fuzz {

constexpr u64 kSteps[4] = {1'000, 300'000, 2'000'000, 10'000'000};
constexpr u32 kTypes[4] = {8, 18, 34, 101};
u8 g_key[16] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f};

std::atomic<u64> g_now{1'000'000};
u64 Now() { return g_now.load(); }

bool Started() {
  static const bool ok = [] {
    mnet_set_kf_output_dst(0);
    mnet_set_dump_output_dst(0);
    mnet_set_time_source(&Now);
    return mnet_init_packetizer() == 0;
  }();
  return ok;
}

mnet_mem_pool_t* Pool() {
  static mnet_mem_pool_t pool{};
  static const bool made = mnet_init_pkt_pool(&pool, 64) == MNET_OK;
  return made ? &pool : nullptr;
}

s32 Sink(void*, mnet_pkt_t* pkt, s32) { return pkt->pktz.datalen >= 0 ? 0 : -1; }
s32 AppPacket(void*, u8* bytes, s32* len) { return (*len > 0 && bytes[0] == 0xFF) ? MNET_ECONSUMED : 0; }
void KeyFrame(void* ctx) { ++*static_cast<int*>(ctx); }

// A packet record whose data area is exactly `len` bytes, holding `bytes`
// in every view, with the caller's one reference.
mnet_pkt_t* Exact(const u8* bytes, size_t len, s32 capacity, u64 now) {
  auto* p = static_cast<mnet_pkt_t*>(std::calloc(1, MNET_PKT_HEAD_SIZE + static_cast<size_t>(capacity)));
  if (p == nullptr) return nullptr;
  p->magic = MNET_PKT_MAGIC;
  p->capacity = capacity;
  p->ref = 1;
  alfec_pkt_set_data(p, static_cast<s32>(len), now);
  if (len) std::memcpy(p->data, bytes, len);
  return p;
}

}  // namespace legacy_zrt_recv_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = legacy_zrt_recv_fuzz;
  if (size < 1 || !f::Started() || !f::Pool()) return 0;
  const u8 mode = data[0];
  const bool send = (mode & 1) != 0;
  mnet_entry_t entry{};
  mnet_entry_init_record(&entry);
  entry.handle = 3;
  if (send) {
    entry.send_pkt_pool = f::Pool();
  } else {
    entry.recv_pkt_pool = f::Pool();
  }
  entry.recv_packet_cb = &f::AppPacket;
  mnet_packetizer_cfg_t cfg{f::kTypes[(mode >> 3) & 3], MNET_PKTZ_TYPE_RTP, 14, 3, send ? TRUE : FALSE};
  mnet_packetizer_t* pz = packetizer_create_instance(&cfg);
  if (pz == nullptr) abort();
  pz->owner = &entry;
  if (send) {
    entry.send_packetizer = pz;
  } else {
    entry.recv_packetizer = pz;
  }
  int keyframes = 0;
  (void)packetizer_set_sendto_cb(pz, &f::Sink, nullptr);
  (void)packetizer_set_recvto_cb(pz, &f::Sink, nullptr);
  (void)packetizer_set_keyframe_request_cb(pz, &f::KeyFrame, &keyframes);
  if (mode & 2) {
    pz->cfg.sync_type = 1;
    std::strcpy(pz->cfg.sync_groupid, "group");
  }
  if (mode & 4) {
    mnet_crypt_channel_cfg_t cc{};
    cc.init = TRUE;
    cc.send = send ? TRUE : FALSE;
    cc.rtp.pkt_type = MNET_CRYPT_PKT_H235;
    cc.rtp.key.key_type = MNET_CRYPT_KEY_STATIC;
    cc.rtp.key.key = f::g_key;
    cc.rtp.key.key_len = sizeof(f::g_key);
    cc.rtp.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CBC;
    cc.rtcp = cc.rtp;
    if (send) {
      cc.rtcpfb = cc.rtp;
      (void)packetizer_enable_send_crypt(pz, TRUE, &cc);
    } else {
      (void)packetizer_enable_recv_crypt(pz, TRUE, &cc);
    }
  }
  if (send) {
    (void)packetizer_start_send(pz);
  } else {
    (void)packetizer_start_recv(pz);
  }
  size_t pos = 1;
  while (pos + 3 <= size) {
    const u8 flags = data[pos];
    size_t len = static_cast<size_t>(data[pos + 1] << 8 | data[pos + 2]);
    pos += 3;
    if (len > size - pos) len = size - pos;
    const size_t take = len > 1500 ? 1500 : len;
    f::g_now += f::kSteps[flags & 3];
    const bool out = (flags & 4) != 0;
    mnet_pkt_t* p = f::Exact(data + pos, take, out ? 1500 : static_cast<s32>(take), f::g_now.load());
    pos += len;
    if (p == nullptr) break;
    if (out) {
      (void)packetizer_app_send(pz, p, 0);
    } else {
      (void)packetizer_recv(pz, p, 0);
    }
    if (p->ref != 1) abort();
    std::free(p);
  }
  if (packetizer_destroy_instance(pz) != 0) abort();
  return 0;
}
