// The webrtc_rtp receive path over the real front end, engine glue and
// channels: the length and version gate, RTCP before and after the stack,
// the payload types a receiver drops, the move to another implementation
// when the media kind changes, SRTP-protected packets (accepted, and
// tampered ones dropped silently), the application's packet callback, and
// the FEC test aid that corrupts rebuilt packets.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "packetizer/security/mnet_security.h"
#include "rtprecv_pktz_util.h"
#include "source/packetizer/rtpv1/zrt_rtp.h"
#include "source/packetizer/security/mnet_sec.h"

namespace rtprecv_pktz_path_test {

using rtprecv_pktz_util::Bytes;
using rtprecv_pktz_util::Rtp;

class RecvPathTest : public rtprecv_pktz_util::RecvTest {};

TEST_F(RecvPathTest, LengthAndVersionGate) {
  mnet_packetizer_t* pk = Receiver(3, 0);
  ASSERT_NE(pk, nullptr);
  struct Row {
    const char* what;
    Bytes bytes;
    s32 result;
    bool gate_line;
  };
  Bytes v1(20, 0);
  v1[0] = 0x40;
  Bytes v0_201 = {0x00, 201, 0, 0, 0, 0};
  Bytes v0_202 = {0x00, 202, 0, 0, 0, 0};
  Bytes v0_8_200 = {0x00, 200, 0, 0, 0, 0, 0, 0};
  Bytes big = Rtp(0, 10, 160, 0x1234, false, 1501 - 12);
  const Row rows[] = {
      {"1501 bytes", big, -3, false},
      {"version 1, 20 bytes", v1, -6, true},
      {"version 0, 6 bytes, type 201: the parser refuses it", v0_201, -6, false},
      {"version 0, 6 bytes, type 202", v0_202, -6, true},
      {"version 0, 8 bytes, type 200", v0_8_200, -6, true},
  };
  for (const Row& r : rows) {
    log_.Take();
    EXPECT_EQ(r.result, Recv(pk, r.bytes, kStartUs)) << r.what;
    const std::string text = log_.Take();
    const std::string line = "Handle 3 received invalid rtp_rtcp packet!(length=" + std::to_string(r.bytes.size()) + ")";
    EXPECT_EQ(r.gate_line, text.find(line) != std::string::npos) << r.what << "\n" << text;
  }
  // A 1500-byte packet is taken: it builds the stack and reaches the channel.
  EXPECT_EQ(0, Recv(pk, Rtp(0, 10, 160, 0x1234, false, 1500 - 12), kStartUs));
  EXPECT_NE(Ins(pk)->rtp_rtcp, nullptr);
  EXPECT_EQ(1u, ModulePackets(pk));
}

TEST_F(RecvPathTest, NotStartedAndRtcpBeforeTheStack) {
  mnet_packetizer_t* stopped = Make(4, 0, false);
  ASSERT_NE(stopped, nullptr);
  stopped->owner->lock = mnet_os_rwlock_create();
  locks_.push_back(stopped->owner->lock);
  EXPECT_EQ(-2, Recv(stopped, Rtp(0, 1, 160, 0x77), kStartUs));

  mnet_packetizer_t* pk = Receiver(5, 0);
  ASSERT_NE(pk, nullptr);
  const Bytes sr = rtpv2_test_util::SenderReportWithCname(0x55667788, "peer");
  EXPECT_EQ(-2, Recv(pk, sr, kStartUs));
  EXPECT_TRUE(rec_.got.empty());

  // The first RTP packet makes the stack; RTCP then reaches the channel.
  log_.Take();
  EXPECT_EQ(0, Recv(pk, Rtp(0, 100, 16000, 0x55667788), kStartUs));
  EXPECT_NE(log_.Take().find("handle 5 ssrc changed, 0x0 ---> 0x55667788"), std::string::npos);
  EXPECT_EQ(0x55667788u, Ins(pk)->RecvParam.ssrc);
  EXPECT_EQ(0, Recv(pk, sr, kStartUs + 20000));
  ASSERT_EQ(1u, rec_.got.size());
  EXPECT_TRUE(rec_.got[0].rtcp);
  EXPECT_EQ(sr, rec_.got[0].bytes);
}

TEST_F(RecvPathTest, DroppedPayloadTypesUnlessExpected) {
  mnet_packetizer_t* pk = Receiver(6, 106);
  ASSERT_NE(pk, nullptr);
  const u32 ssrc = 0xABCD0001;
  ASSERT_EQ(0, Recv(pk, Rtp(106, 1, 9000, ssrc), kStartUs));
  const size_t before = rec_.got.size();
  const u8 dropped[] = {107, 109, 124, 127};
  u16 sn = 2;
  for (u8 pt : dropped) {
    log_.Take();
    EXPECT_EQ(0, Recv(pk, Rtp(pt, sn++, 9000, ssrc), kStartUs + sn * 1000)) << int(pt);
    EXPECT_EQ(before, rec_.got.size()) << "payload type " << int(pt) << " is not delivered";
    EXPECT_EQ(std::string::npos, log_.Take().find("switch recv rtp impl")) << int(pt);
  }
  EXPECT_EQ(Ins(pk)->RecvParam.ptype, 106u);
  // The expected type is delivered even when it is one of them: a
  // receiver of 109 takes 109.
  mnet_packetizer_t* dtmf = Receiver(7, 109);
  ASSERT_NE(dtmf, nullptr);
  EXPECT_EQ(0, Recv(dtmf, Rtp(109, 1, 800, 0x1111), kStartUs));
  EXPECT_EQ(1u, ModulePackets(dtmf));
}

TEST_F(RecvPathTest, AnotherMediaKindMovesToANewInstance) {
  mnet_packetizer_t* pk = Receiver(8, 106);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(106, 1, 9000, 0x10), kStartUs));
  void* old = pk->impl;
  log_.Take();
  EXPECT_EQ(0, Recv(pk, Rtp(0, 500, 160, 0x20), kStartUs + 20000));
  const std::string text = log_.Take();
  EXPECT_NE(text.find("switch recv rtp impl: h=8 pt(old=106 new=0)"), std::string::npos) << text;
  EXPECT_NE(text.find("clear webrtc video channel transport: h=8"), std::string::npos) << text;
  EXPECT_NE(text.find("delete rtp instance: type=webrtc h=8"), std::string::npos) << text;
  ASSERT_NE(pk->impl, old);
  webrtc_rtp_ins* ins = Ins(pk);
  EXPECT_EQ(1u, ins->IsAudio);
  EXPECT_EQ(pk, ins->packetizer);
  EXPECT_EQ(0u, pk->cfg.media_type);
  EXPECT_EQ(0u, pk->owner->recv_ptype);
  EXPECT_EQ(1u, ins->RecvParam.enabled);
  EXPECT_EQ(0x20u, ins->RecvParam.ssrc) << "the packet went through the new instance";
  EXPECT_NE(ins->rtp_rtcp, nullptr);
  EXPECT_EQ(1u, ModulePackets(pk));
  EXPECT_EQ(nullptr, mnet_get_video_channel(8)) << "the video stack is gone";
}

TEST_F(RecvPathTest, SameKindOfAnotherTypeStaysOnTheInstance) {
  mnet_packetizer_t* pk = Receiver(9, 0);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(0, 1, 160, 0x30), kStartUs));
  void* old = pk->impl;
  log_.Take();
  // 9 is served and of the same kind: no switch; the stream checks see a
  // new audio type and rebuild.
  EXPECT_EQ(0, Recv(pk, Rtp(9, 2, 320, 0x30), kStartUs + 20000));
  const std::string text = log_.Take();
  EXPECT_EQ(pk->impl, old);
  EXPECT_EQ(9u, pk->cfg.media_type);
  EXPECT_NE(text.find("handle 9 audio payload type changes, 0 ---> 9"), std::string::npos) << text;
  EXPECT_EQ(9u, Ins(pk)->RecvParam.ptype);
}

// ---- protected packets ---------------------------------------------------------

const char kMasterKey[] = "E1F97A0D3E018BE0D64FA32C06DE41390EC675AD498AFEEBB6960B3AABE6";

struct SrtpCfg {
  Bytes key = KeyBytes();
  static Bytes KeyBytes() {
    Bytes out;
    for (size_t i = 0; i + 1 < sizeof(kMasterKey); i += 2)
      out.push_back(static_cast<u8>(std::stoi(std::string(kMasterKey + i, 2), nullptr, 16)));
    return out;
  }
  mnet_crypt_stream_cfg_t Stream() {
    mnet_crypt_stream_cfg_t s{};
    s.pkt_type = MNET_CRYPT_PKT_SRTP;
    s.key.key_type = MNET_CRYPT_KEY_STATIC;
    s.key.key = key.data();
    s.key.key_len = static_cast<u16>(key.size());
    s.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
    s.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
    s.cip_key_len = 16;
    s.auth_key_len = 20;
    s.auth_tag_len = 80;
    return s;
  }
};

// A receiver whose packetizer decrypts SRTP, and the remote sender's
// object over the same key.
class RecvSrtpTest : public RecvPathTest {
 protected:
  mnet_sec_t* EnableSrtp(mnet_packetizer_t* pk) {
    EXPECT_EQ(0, mnet_sec_startup());
    mnet_crypt_channel_cfg_t ch{};
    ch.init = TRUE;
    ch.send = FALSE;
    ch.rtp = keys_.Stream();
    ch.rtcp = keys_.Stream();
    ch.rtcpfb = keys_.Stream();
    EXPECT_EQ(0, packetizer_enable_recv_crypt(pk, TRUE, &ch));
    EXPECT_NE(pk->sec_in, nullptr);
    mnet_crypt_cfg_t send_cfg{};
    send_cfg.init = TRUE;
    send_cfg.send = TRUE;
    send_cfg.rtp = keys_.Stream();
    send_cfg.rtcp = keys_.Stream();
    remote_ = sec_create_instance(&send_cfg);
    return remote_;
  }
  // What the remote sender puts on the wire for `plain`.
  Bytes Protect(mnet_packetizer_t* pk, const Bytes& plain) {
    mnet_pkt_t* p = mnet_entry_alloc_pkt(pk->owner, 1500);
    std::memcpy(p->data + p->headroom, plain.data(), plain.size());
    p->pktz.data = p->data + p->headroom;
    p->pktz.datalen = static_cast<s32>(plain.size());
    EXPECT_EQ(0, sec_protect(remote_, p));
    Bytes out(p->pktz.data, p->pktz.data + p->pktz.datalen);
    alfec_pkt_drop(p);
    return out;
  }
  void TearDown() override {
    if (remote_ != nullptr) EXPECT_EQ(0, sec_destroy_instance(remote_));
    RecvPathTest::TearDown();
  }
  SrtpCfg keys_;
  mnet_sec_t* remote_ = nullptr;
};

TEST_F(RecvSrtpTest, SrtpPacketsAreUnprotectedAndTamperedOnesDroppedSilently) {
  mnet_packetizer_t* pk = Receiver(10, 0);
  ASSERT_NE(pk, nullptr);
  ASSERT_NE(EnableSrtp(pk), nullptr);
  auto protect = [&](const Bytes& plain) { return Protect(pk, plain); };

  u64 t = kStartUs;
  for (u16 sn = 1; sn <= 3; ++sn, t += 20000) {
    const Bytes plain = Rtp(0, sn, 160u * sn, 0x5EC0);
    const Bytes wire = protect(plain);
    EXPECT_EQ(plain.size() + 10, wire.size());
    EXPECT_EQ(0, Recv(pk, wire, t)) << sn;
    EXPECT_EQ(plain, last_bytes_) << "the channel gets the clear packet";
  }
  EXPECT_EQ(3u, ModulePackets(pk)) << "all three delivered";
  const size_t delivered = rec_.got.size();

  // A replayed packet is dropped with -15 and no line at all.
  const Bytes next = protect(Rtp(0, 4, 640, 0x5EC0));
  EXPECT_EQ(0, Recv(pk, next, t));
  log_.Take();
  EXPECT_EQ(-15, Recv(pk, next, t + 20000));
  std::string text = log_.Take();
  EXPECT_EQ(std::string::npos, text.find("decrypt for rtp callback failed")) << text;
  EXPECT_EQ(std::string::npos, text.find("ERRORTR")) << text;
  EXPECT_EQ(delivered + 1, rec_.got.size());

  // A changed byte fails the authentication: dropped, with the warning
  // that names the code; nothing reaches the channel.
  Bytes tampered = protect(Rtp(0, 5, 800, 0x5EC0));
  tampered[20] ^= 0x01;
  const s32 r = Recv(pk, tampered, t + 40000);
  EXPECT_LT(r, 0);
  EXPECT_NE(-15, r);
  text = log_.Take();
  EXPECT_NE(text.find("h=10 decrypt for rtp callback failed ret = " + std::to_string(r)), std::string::npos) << text;
  // A bare header without the tag is no SRTP packet either.
  EXPECT_LT(Recv(pk, Rtp(0, 9, 1600, 0x5EC0, false, 0), t + 60000), 0);
  EXPECT_EQ(delivered + 1, rec_.got.size());
}

TEST_F(RecvSrtpTest, ProtectedPacketOfAnotherKindIsUnprotectedOnce) {
  mnet_packetizer_t* pk = Receiver(13, 106);
  ASSERT_NE(pk, nullptr);
  ASSERT_NE(EnableSrtp(pk), nullptr);
  auto protect = [&](const Bytes& plain) { return Protect(pk, plain); };
  ASSERT_EQ(0, Recv(pk, protect(Rtp(106, 1, 9000, 0x5EC1, true)), kStartUs));
  log_.Take();
  const Bytes plain = Rtp(0, 2, 160, 0x5EC1);
  EXPECT_EQ(0, Recv(pk, protect(plain), kStartUs + 20000));
  const std::string text = log_.Take();
  EXPECT_NE(text.find("switch recv rtp impl: h=13 pt(old=106 new=0)"), std::string::npos) << text;
  EXPECT_EQ(std::string::npos, text.find("decrypt for rtp callback failed")) << text;
  EXPECT_EQ(plain, last_bytes_);
  EXPECT_EQ(1u, Ins(pk)->IsAudio);
  EXPECT_EQ(0x5EC1u, Ins(pk)->RecvParam.ssrc);
  EXPECT_EQ(1u, ModulePackets(pk));
  // The next packet goes through the new instance's own unprotect.
  EXPECT_EQ(0, Recv(pk, protect(Rtp(0, 3, 320, 0x5EC1)), kStartUs + 40000));
  EXPECT_EQ(2u, ModulePackets(pk));
}

// The same across implementations: a protected G.723 packet moves a video
// receiver to the legacy packetizer, which must not unprotect it again.
TEST_F(RecvSrtpTest, ProtectedPacketForTheLegacyPacketizerIsUnprotectedOnce) {
  mnet_packetizer_t* pk = Receiver(16, 106);
  ASSERT_NE(pk, nullptr);
  ASSERT_NE(EnableSrtp(pk), nullptr);
  auto protect = [&](const Bytes& plain) { return Protect(pk, plain); };
  ASSERT_EQ(0, Recv(pk, protect(Rtp(106, 1, 9000, 0x5EC2, true)), kStartUs));
  log_.Take();
  // The legacy packetizer hands what it receives to the media layer.
  static Bytes delivered;
  delivered.clear();
  pk->recvto_cb = [](void*, mnet_pkt_t* p, s32) -> s32 {
    delivered.assign(p->pktz.data, p->pktz.data + p->pktz.datalen);
    return 0;
  };
  const Bytes plain = Rtp(4, 2, 240, 0x5EC2);
  EXPECT_EQ(0, Recv(pk, protect(plain), kStartUs + 20000));
  EXPECT_EQ(pk->ops.recv, &zrt_rtp_recv);
  // Unprotected twice, SRTP would take the second for a replay and drop it.
  EXPECT_EQ(plain, delivered);
  pk->recvto_cb = nullptr;
}

TEST_F(RecvPathTest, ReceiveHookTakesRtpButNotRtcp) {
  mnet_packetizer_t* pk = Receiver(14, 0);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(0, 1, 160, 0x60), kStartUs));
  struct Hook {
    static s32 Take(mnet_entry_t*, void* item, void* ext) {
      ++static_cast<mnet_hook_ext_t*>(ext)->pkt_count;
      const mnet_pkt_t* p = static_cast<const mnet_pkt_t*>(item);
      return (p->pktz.data[3] & 1) ? -7 : 0;  // odd sequence numbers
    }
  };
  mnet_hook_ext_t ext{};
  ext.hook_id = MNET_HOOK_RECV_PACKETIZER;
  ext.filter_id = MNET_HOOK_FILTER_PACKETIZER;
  mnet_hook_node_t node{};
  node.callback = &Hook::Take;
  node.ext = &ext;
  mnet_list_add_tail(&node.link, &pk->owner->hooks[MNET_HOOK_RECV_PACKETIZER]);
  const size_t before = rec_.got.size();
  EXPECT_EQ(-7, Recv(pk, Rtp(0, 3, 480, 0x60), kStartUs + 40000));
  EXPECT_EQ(before, rec_.got.size());
  EXPECT_EQ(0, Recv(pk, Rtp(0, 4, 640, 0x60), kStartUs + 60000));
  EXPECT_EQ(before + 1, rec_.got.size());
  EXPECT_EQ(0, Recv(pk, rtpv2_test_util::SenderReportWithCname(0x60, "x"), kStartUs + 70000));
  EXPECT_EQ(2u, ext.pkt_count) << "RTCP does not pass the RTP hook point";
  EXPECT_EQ(before + 2, rec_.got.size());
  mnet_list_del(&node.link);
}

TEST_F(RecvPathTest, ApplicationPacketCallbackConsumesAndCounts) {
  mnet_packetizer_t* pk = Receiver(11, 0);
  ASSERT_NE(pk, nullptr);
  struct Cb {
    int calls = 0;
    s32 answer = -7;
    static s32 Fn(void* ctx, u8*, s32*) {
      Cb* c = static_cast<Cb*>(ctx);
      c->calls++;
      return c->answer;
    }
  } cb;
  pk->owner->recv_packet_cb = &Cb::Fn;
  pk->owner->recv_packet_ctx = &cb;
  EXPECT_EQ(-7, Recv(pk, Rtp(0, 1, 160, 0x40), kStartUs + 5));
  EXPECT_EQ(1, cb.calls);
  EXPECT_EQ(1u, pk->recv_data_statis.count);
  EXPECT_EQ(kStartUs + 5, pk->recv_data_statis.last_time);
  EXPECT_EQ(nullptr, Ins(pk)->rtp_rtcp) << "nothing went on to build a stack";
  cb.answer = 0;
  EXPECT_EQ(0, Recv(pk, Rtp(0, 2, 320, 0x40), kStartUs + 20000));
  EXPECT_EQ(2, cb.calls);
  EXPECT_NE(nullptr, Ins(pk)->rtp_rtcp);
  pk->owner->recv_packet_cb = nullptr;
}

// ---- the test aid that corrupts rebuilt packets --------------------------------------

TEST_F(RecvPathTest, SimulatedFecErrorsStayInTheirRegions) {
  mnet_packetizer_t* pk = Receiver(12, 0);
  ASSERT_NE(pk, nullptr);
  auto run = [&](const Bytes& in, u32 bits) {
    mnet_pkt_t* p = mnet_entry_alloc_pkt(pk->owner, 1500);
    std::memcpy(p->data + p->headroom, in.data(), in.size());
    p->pktz.data = p->data + p->headroom;
    p->pktz.datalen = static_cast<s32>(in.size());
    EXPECT_EQ(0, simulate_fec_error(pk, p, bits));
    Bytes out(p->pktz.data, p->pktz.data + p->pktz.datalen);
    alfec_pkt_drop(p);
    return out;
  };
  auto changed = [](const Bytes& a, const Bytes& b) {
    std::vector<size_t> at;
    for (size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i]) at.push_back(i);
    return at;
  };
  EXPECT_EQ(-3, simulate_fec_error(pk, nullptr, 4));
  EXPECT_EQ(-3, simulate_fec_error(nullptr, nullptr, 4));

  // 12 + 8 bytes without extension: the payload region is bytes 12..15.
  Bytes plain = Rtp(0, 7, 160, 0x50, false, 8);
  for (int i = 0; i < 20; ++i) {
    for (size_t at : changed(plain, run(plain, 4))) {
      EXPECT_GE(at, 12u);
      EXPECT_LT(at, 16u);
    }
    for (size_t at : changed(plain, run(plain, 1))) EXPECT_LT(at, 12u);
  }
  // With an extension of 2 words: the extension region is its 8 bytes from
  // byte 12, the payload starts at 24.
  Bytes ext = Rtp(0, 9, 160, 0x50, false, 30);
  ext[0] |= 0x10;
  ext[12] = 0xBE;
  ext[13] = 0xDE;
  ext[14] = 0;
  ext[15] = 2;
  for (int i = 0; i < 20; ++i) {
    for (size_t at : changed(ext, run(ext, 2))) {
      EXPECT_GE(at, 12u);
      EXPECT_LT(at, 20u);
    }
    for (size_t at : changed(ext, run(ext, 4))) EXPECT_GE(at, 24u);
  }
  // An extension length that runs past the packet corrupts nothing of the
  // extension or the payload, and reads nothing beyond it.
  Bytes lying = Rtp(0, 9, 160, 0x50, false, 6);
  lying[0] |= 0x10;
  lying[14] = 0x40;
  EXPECT_EQ(lying, run(lying, 2 | 4));
}

}  // namespace rtprecv_pktz_path_test
