// Peers' RTCP as the webrtc_rtp packetizer consumes what its module learnt
// from it: the bytes go into a send stack's and a receive stack's channel
// input, then the remote receivers are read into a caller's table, the FEC
// send timer runs its policy step on them, the send bandwidth status is
// read, and the remote CNAME is copied out for the SSRC the bytes name.
//
// Input: byte 0: bit 0 a video stack instead of a voice one, bits 1-7 the
// capacity of the caller's tables (0..127) and of the CNAME buffer; then
// records of a 2-byte big-endian length and that many RTCP bytes (cut short
// at the input's end). The first record's bytes 4-7 name the remote SSRC.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/mnet_pool.h"
#include "core/mnet_entry.h"
#include "source/core/mnet_webrtc_wrapper.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "zurtest/task_stack.h"

// The entry's send task, which runs the timer and the status queries.
MT_FUZZ_TASK_STACK(0x80000);

namespace rtpv2_reports_fuzz {

struct World {
  mnet_mem_pool_t pool{};
  mnet_entry_t entry{};
  bool ready = false;
  World() {
    if (webrtc_wrapper_init() != 0 || mnet_init_packetizer() != 0) return;
    if (mnet_init_pkt_pool(&pool, 64) != 0) return;
    mnet_entry_init_record(&entry);
    entry.handle = 5;
    entry.send_pkt_pool = &pool;
    entry.recv_pkt_pool = &pool;
    ready = true;
  }
};

mnet_packetizer_t* Make(World& w, u32 pt, bool send) {
  mnet_packetizer_cfg_t cfg{pt, 1, 14, send ? 5 : 6, send ? TRUE : FALSE};
  mnet_packetizer_t* pk = packetizer_create_instance(&cfg);
  if (pk != nullptr) pk->owner = &w.entry;
  return pk;
}

}  // namespace rtpv2_reports_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static rtpv2_reports_fuzz::World world;
  if (!world.ready || size == 0 || size > 65536) return 0;
  const bool video = (data[0] & 1) != 0;
  const u32 capacity = data[0] >> 1;
  mnet_packetizer_t* snd = rtpv2_reports_fuzz::Make(world, video ? 106 : 0, true);
  mnet_packetizer_t* rcv = rtpv2_reports_fuzz::Make(world, video ? 106 : 0, false);
  if (snd == nullptr || rcv == nullptr) {
    if (snd != nullptr) packetizer_destroy_instance(snd);
    if (rcv != nullptr) packetizer_destroy_instance(rcv);
    return 0;
  }
  webrtc_rtp_ins* si = static_cast<webrtc_rtp_ins*>(snd->impl);
  webrtc_rtp_ins* ri = static_cast<webrtc_rtp_ins*>(rcv->impl);
  packetizer_enable_send_fec(snd, TRUE);
  packetizer_start_send(snd);
  ri->CreateRtpStack();

  size_t pos = 1;
  bool first = true;
  while (size - pos >= 2) {
    size_t length = static_cast<size_t>((data[pos] << 8) | data[pos + 1]);
    pos += 2;
    if (length > size - pos) length = size - pos;
    // Each packet in a buffer of its own exact length.
    std::vector<uint8_t> packet(data + pos, data + pos + length);
    pos += length;
    if (first && length >= 8) {
      ri->RecvParam.ssrc = (u32{packet[4]} << 24) | (u32{packet[5]} << 16) | (u32{packet[6]} << 8) | packet[7];
      first = false;
    }
    const uint8_t* bytes = packet.empty() ? nullptr : packet.data();
    if (si->channel_input != nullptr)
      si->channel_input->InsertRTCPPacket(bytes, static_cast<int32_t>(length), nullptr, 0, 0, 0);
    if (ri->channel_input != nullptr)
      ri->channel_input->InsertRTCPPacket(bytes, static_cast<int32_t>(length), nullptr, 0, 0, 0);
  }

  std::vector<mnet_send_receiver_t> receivers(capacity + 1);
  u32 count = capacity;
  packetizer_get_send_receivers(snd, &count, receivers.data());
  mnet_os_rwlock_wrlock(snd->lock);
  webrtc_rtp_process_send_timers(snd, 1000000);
  mnet_os_rwlock_unlock(snd->lock);
  std::vector<mnet_bwe_receiver_t> bwe(capacity + 1);
  count = capacity;
  packetizer_get_send_bwe_status(snd, &count, bwe.data());
  std::vector<char> cname(capacity + 1);
  s32 len = static_cast<s32>(capacity);
  if (webrtc_rtp_get_remote_avsync_id(rcv, cname.data(), &len) == 0 && (len < 0 || static_cast<u32>(len) > capacity))
    __builtin_trap();

  packetizer_destroy_instance(snd);
  packetizer_destroy_instance(rcv);
  return 0;
}
