// The dynamic packetizer's receive path fed any datagrams, as the entry's
// receive task hands them over: validation, the RTCP it holds back, the
// application's raw RTP (unprotected on a copy when H.235 is on), the
// switch limiter and the switch to the implementation the first RTP packet
// asks for, with the held RTCP replayed to it. Nothing may read past a
// datagram, and every packet reference comes back once the instance is
// gone.
//
// Input: a mode byte (bit 0 the application takes RTP packets; bit 1 it
// also takes frames; bit 2 H.235 decryption; bit 3 started first), then
// records: a flag byte (bits 0-1 time step of 1 ms, 300 ms, 2 s or 10 s), a
// 2-byte big-endian length and that many bytes (cut short at the input's
// end, and to 1500 bytes). Each datagram lies in a packet whose buffer ends
// right after it.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/mnet_os.h"
#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "packetizer/security/mnet_security.h"
#include "source/packetizer/dynamic/dyn_rtp.h"
#include "source/packetizer/mnet_packetizer.h"
#include "zurtest/task_stack.h"

// The entry's receive task.
MT_FUZZ_TASK_STACK(MNET_OS_DEFAULT_STACK);

namespace legacy_dyn_recv_fuzz {

constexpr u64 kSteps[4] = {1'000, 300'000, 2'000'000, 10'000'000};
u8 g_key[16] = {0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x28, 0x29, 0x2a, 0x2b, 0x2c, 0x2d, 0x2e, 0x2f};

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

u32 Used(mnet_mem_pool_t* pool) {
  mnet_mem_class_info_t info{};
  mnet_mem_class_info(pool, 0, &info);
  return info.used_blocks;
}

s32 Sink(void*, mnet_pkt_t* pkt, s32) { return pkt->pktz.datalen >= 0 ? 0 : -1; }
s32 AppPacket(void*, u8* bytes, s32* len) {
  if (*len <= 0) return 0;
  volatile u8 sum = 0;
  for (s32 i = 0; i < *len; ++i) sum = static_cast<u8>(sum + bytes[i]);  // the application reads it all
  return bytes[0] == 0xFF ? MNET_ECONSUMED : 0;
}
void Frame(mnet_frame_t*, void*) {}

mnet_pkt_t* Exact(const u8* bytes, size_t len, u64 now) {
  auto* p = static_cast<mnet_pkt_t*>(std::calloc(1, MNET_PKT_HEAD_SIZE + len));
  if (p == nullptr) return nullptr;
  p->magic = MNET_PKT_MAGIC;
  p->capacity = static_cast<s32>(len);
  p->ref = 1;
  alfec_pkt_set_data(p, static_cast<s32>(len), now);
  if (len) std::memcpy(p->data, bytes, len);
  return p;
}

}  // namespace legacy_dyn_recv_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  namespace f = legacy_dyn_recv_fuzz;
  if (size < 1 || !f::Started() || !f::Pool()) return 0;
  const u8 mode = data[0];
  mnet_entry_t entry{};
  mnet_entry_init_record(&entry);
  entry.handle = 4;
  entry.recv_pkt_pool = f::Pool();
  if (mode & 1) entry.recv_packet_cb = &f::AppPacket;
  if (mode & 2) entry.recv_frame_cb = &f::Frame;
  mnet_packetizer_cfg_t cfg{MNET_PKTZ_MEDIA_UNKNOWN, MNET_PKTZ_TYPE_RTP, 14, 4, FALSE};
  mnet_packetizer_t* pz = packetizer_create_instance(&cfg);
  if (pz == nullptr || pz->ops.recv != dyn_rtp_recv) abort();
  pz->owner = &entry;
  entry.recv_packetizer = pz;
  (void)packetizer_set_sendto_cb(pz, &f::Sink, nullptr);
  (void)packetizer_set_recvto_cb(pz, &f::Sink, nullptr);
  if (mode & 4) {
    mnet_crypt_channel_cfg_t cc{};
    cc.init = TRUE;
    cc.rtp.pkt_type = MNET_CRYPT_PKT_H235;
    cc.rtp.key.key_type = MNET_CRYPT_KEY_STATIC;
    cc.rtp.key.key = f::g_key;
    cc.rtp.key.key_len = sizeof(f::g_key);
    cc.rtp.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CBC;
    cc.rtcp = cc.rtp;
    (void)packetizer_enable_recv_crypt(pz, TRUE, &cc);
  }
  if (mode & 8) (void)packetizer_start_recv(pz);
  std::vector<mnet_pkt_t*> packets;  // the instance may hold one until it is gone
  size_t pos = 1;
  while (pos + 3 <= size) {
    const u8 flags = data[pos];
    size_t len = static_cast<size_t>(data[pos + 1] << 8 | data[pos + 2]);
    pos += 3;
    if (len > size - pos) len = size - pos;
    const size_t take = len > 1500 ? 1500 : len;
    f::g_now += f::kSteps[flags & 3];
    mnet_pkt_t* p = f::Exact(data + pos, take, f::g_now.load());
    pos += len;
    if (p == nullptr) break;
    packets.push_back(p);
    (void)packetizer_recv(pz, p, 0);
  }
  if (packetizer_destroy_instance(pz) != 0) abort();
  for (mnet_pkt_t* p : packets) {
    if (p->ref != 1) abort();
    std::free(p);
  }
  if (f::Used(f::Pool()) != 0) abort();
  return 0;
}
