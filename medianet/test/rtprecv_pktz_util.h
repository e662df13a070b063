#pragma once
// Support of the webrtc_rtp receive path tests: receiving packetizers made
// through the real front end over the real engine glue, packets handed in
// the way the entry's receive task does (the entry lock held for writing,
// the adapter view filled, an arrival time of the test's own clock), and a
// recorder put in front of the bound engine channel's packet input that
// keeps what reached the channel and passes it on.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/mnet_entry.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "rtpv2_test_util.h"
#include "source/packetizer/mnet_packetizer.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"
#include "source/packetizer/rtpv2/webrtc_rtp_check.h"

namespace rtprecv_pktz_util {

using Bytes = std::vector<u8>;

// An RTP packet: version 2, no CSRC, `payload` bytes derived from sn.
inline Bytes Rtp(u8 pt, u16 sn, u32 ts, u32 ssrc, bool marker = false, size_t payload = 40) {
  Bytes b(12 + payload);
  b[0] = 0x80;
  b[1] = static_cast<u8>((marker ? 0x80 : 0) | pt);
  b[2] = static_cast<u8>(sn >> 8);
  b[3] = static_cast<u8>(sn);
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<u8>(ts >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) b[8 + i] = static_cast<u8>(ssrc >> (24 - 8 * i));
  for (size_t i = 0; i < payload; ++i) b[12 + i] = static_cast<u8>(sn * 7 + i * 13 + 1);
  return b;
}

inline u32 Rd32(const u8* p) { return (u32{p[0]} << 24) | (u32{p[1]} << 16) | (u32{p[2]} << 8) | p[3]; }

// What reached the engine channel through its packet input.
struct Delivered {
  bool rtcp;
  u16 sn;
  u32 ts;
  u32 rebuilt;
  Bytes bytes;
};

// Sits in front of the channel's packet input and passes everything on.
class InputRecorder : public webrtc::RtpPacketReceiver {
 public:
  webrtc::RtpPacketReceiver* inner = nullptr;
  std::vector<Delivered> got;

  void InsertRTPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port, int64_t now_ms,
                       uint32_t rebuilt, const webrtc::RtpHeader* header) override {
    Delivered d{false, 0, 0, rebuilt, Bytes(data, data + length)};
    if (length >= 12) {
      d.sn = static_cast<u16>(data[2] << 8 | data[3]);
      d.ts = Rd32(data + 4);
    }
    got.push_back(std::move(d));
    if (inner) inner->InsertRTPPacket(data, length, from, from_port, now_ms, rebuilt, header);
  }
  void InsertRTCPPacket(const uint8_t* data, int32_t length, const void* from, uint16_t from_port, int64_t now_ms,
                        uint32_t flag) override {
    got.push_back(Delivered{true, 0, 0, 0, Bytes(data, data + length)});
    if (inner) inner->InsertRTCPPacket(data, length, from, from_port, now_ms, flag);
  }
};

class RecvTest : public rtpv2_test_util::Rtpv2Test {
 protected:
  static constexpr u64 kStartUs = 1'000'000'000ull;

  void TearDown() override {
    mncc_timeout(60);
    mnvi_fixvideotsbymarker(0);
    mnvi_simulatevideotsbymarker(0, 0);
    rtpv2_test_util::Rtpv2Test::TearDown();
  }

  // A started receiving packetizer of `pt` on handle h.
  mnet_packetizer_t* Receiver(s32 h, u32 pt) {
    mnet_packetizer_t* pk = Make(h, pt, false);
    EXPECT_NE(pk, nullptr);
    if (pk) {
      EXPECT_EQ(0, packetizer_start_recv(pk));
      // The entry lock the receive task holds around packetizer_recv.
      pk->owner->lock = mnet_os_rwlock_create();
      locks_.push_back(pk->owner->lock);
    }
    return pk;
  }

  // One datagram as the receive task hands it in, arriving at `at_us`.
  s32 Recv(mnet_packetizer_t* pk, const Bytes& b, u64 at_us) {
    mnet_entry_t* e = pk->owner;
    mnet_pkt_t* p = mnet_entry_alloc_pkt(e, 1500);
    EXPECT_NE(p, nullptr);
    if (!p) return -4;
    // A datagram longer than a packet holds is given its length only: the
    // path must refuse it before it reads a byte.
    std::memcpy(p->data + p->headroom, b.data(), b.size() < 1500 ? b.size() : 1500);
    for (mnet_pkt_view_t* v : {&p->trans, &p->nadp}) {
      v->data = p->data + p->headroom;
      v->datalen = static_cast<s32>(b.size());
      v->layer_ts = at_us;
    }
    last_bytes_.assign(b.begin(), b.end());
    Watch(pk);
    mnet_os_rwlock_wrlock(e->lock);
    const s32 r = packetizer_recv(pk, p, 0);
    last_bytes_.assign(p->pktz.data, p->pktz.data + (p->pktz.datalen > 0 ? p->pktz.datalen : 0));
    mnet_os_rwlock_unlock(e->lock);
    Watch(pk);
    alfec_pkt_drop(p);
    return r;
  }

  // Puts the recorder in front of the channel's input once a stack exists
  // (again after each rebuild, which binds the new channel's input).
  void Watch(mnet_packetizer_t* pk) {
    if (pk->ops.recv != &webrtc_rtp_recv) return;  // moved to another implementation
    webrtc_rtp_ins* ins = Ins(pk);
    if (!ins || !ins->channel_input || ins->channel_input == &rec_) return;
    rec_.inner = ins->channel_input;
    ins->channel_input = &rec_;
  }

  // Packets the current stack's module took in.
  u32 ModulePackets(mnet_packetizer_t* pk) {
    webrtc_rtp_ins* ins = Ins(pk);
    if (!ins || !ins->rtp_rtcp) return 0;
    u32 bs = 0, ps = 0, br = 0, pr = 0;
    ins->rtp_rtcp->DataCountersRTP(&bs, &ps, &br, &pr);
    return pr;
  }

  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }

  ~RecvTest() override {
    for (mnet_os_rwlock_t* l : locks_) mnet_os_rwlock_destroy(l);
  }

  InputRecorder rec_;
  Bytes last_bytes_;
  std::vector<mnet_os_rwlock_t*> locks_;
};

}  // namespace rtprecv_pktz_util
