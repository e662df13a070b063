// The dynamic payload-type packetizer through the packetizer front end, on
// a real entry: what it keeps before it knows the payload type, the switch
// on the first RTP packet (with the held RTCP replayed) or at a start, the
// application that takes raw RTP only, and the limit of five switches per
// second on the receive side (packet times driven by the test).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mnet_log_capture_fixture.h"
#include "legacy_test_util.h"
#include "packetizer/security/mnet_security.h"
#include "source/packetizer/rtpv2/webrtc_rtp.h"

namespace legacy_dyn_test {

using legacy_util::Bytes;
using legacy_util::Get32;
using legacy_util::Psfb;
using legacy_util::Rig;
using legacy_util::Rr;
using legacy_util::Rtp;

class LegacyDyn : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { legacy_util::StartOnce(); }
  void SetUp() override {
    legacy_util::ClockUs() = 5000000;
    mnet_set_time_source(&legacy_util::DrivenClock);
    mnet_set_kf_output_dst(MNET_LOG_DST_WEBRTC);
    mnet_set_dump_output_dst(MNET_LOG_DST_WEBRTC);
  }
  void TearDown() override {
    mnet_set_time_source(nullptr);
    mnet_set_kf_output_dst(MNET_LOG_PRINT_DEFAULT_DST);
    mnet_set_dump_output_dst(MNET_LOG_PRINT_DEFAULT_DST);
  }
  mnettest::LogCapture log_{"legacy_dyn"};
};

TEST_F(LegacyDyn, KeepsTheConfigurationUntilItKnowsThePayloadType) {
  Rig rig(255, false);
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_TRUE(rig.IsDynamic());
  EXPECT_EQ(rig.Dyn()->recv_ptype, 255u);
  EXPECT_EQ(rig.pz->word2, 1u);
  EXPECT_NE(log_.Take().find("create rtp instance: type=dynamic h=21 pt=255 ins="), std::string::npos);

  // Payload types: neither valid is a bad argument; a type outside the
  // library's sets is refused; a valid pair is kept without a switch.
  EXPECT_EQ(packetizer_set_recv_ptype(rig.pz, 200, 300), MNET_EINVAL);
  EXPECT_EQ(packetizer_set_send_ptype(rig.pz, 50, 13), MNET_ENOTSUPP);
  EXPECT_NE(log_.Take().find("set unsupport ptype 50, noise type 13"), std::string::npos);
  EXPECT_EQ(packetizer_set_recv_ptype(rig.pz, 300, 13), 0);  // the noise type decides
  EXPECT_EQ(packetizer_set_send_ptype(rig.pz, 106, 100), 0);
  u32 pt = 0, npt = 0;
  ASSERT_EQ(packetizer_get_recv_ptype(rig.pz, &pt, &npt), 0);
  EXPECT_EQ(pt, 255u);
  EXPECT_EQ(npt, 13u);
  ASSERT_EQ(packetizer_get_send_ptype(rig.pz, &pt, &npt), 0);
  EXPECT_EQ(pt, 106u);
  EXPECT_EQ(npt, 100u);
  EXPECT_TRUE(rig.IsDynamic());

  // Ids: a short id is padded with zero bytes; a reader needs room for 4.
  const char two[2] = {0x12, 0x34};
  ASSERT_EQ(packetizer_set_sourceid(rig.pz, const_cast<char*>(two), 2), 0);
  char out[4] = {};
  s32 len = 3;
  EXPECT_EQ(packetizer_get_sourceid(rig.pz, out, &len), MNET_EINVAL);
  len = 4;
  ASSERT_EQ(packetizer_get_sourceid(rig.pz, out, &len), 0);
  EXPECT_EQ(Bytes(out, out + 4), (Bytes{0x12, 0x34, 0, 0}));
  u32 rtx = 0x77;
  mnet_pkt_rtx_cfg_t cfg{reinterpret_cast<u8*>(&rtx), 2, 5};
  EXPECT_EQ(packetizer_set_rtx(rig.pz, &cfg), MNET_EINVAL);
  cfg.len = 4;
  EXPECT_EQ(packetizer_set_rtx(rig.pz, &cfg), 0);
  EXPECT_EQ(rig.Dyn()->rtx_id, 0x77u);
  EXPECT_EQ(rig.Dyn()->rtx_word, 5u);

  // A CNAME of 300 characters keeps its first 256.
  const std::string cname(300, 'c');
  ASSERT_EQ(packetizer_set_avsync_id(rig.pz, const_cast<char*>(cname.data()), 300), 0);
  EXPECT_EQ(std::string(rig.Dyn()->cname), std::string(256, 'c'));

  packetizer_dump(rig.pz);
  const std::string text = log_.Take();
  EXPECT_NE(text.find("type=dynamic\nmedia_type=255 packetizer_type=1 version=14 channel_id=21 send=0 strip=0 "
                      "rtcp_status=0 oh=20%\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\tcname:cccc"), std::string::npos);

  // Other types and versions are not this implementation's.
  Rig old_version(255, false, 1);
  EXPECT_EQ(old_version.pz, nullptr);
}

TEST_F(LegacyDyn, DestroyReleasesTheHeldRtcpPacket) {
  Rig rig(255, false);
  ASSERT_NE(rig.pz, nullptr);
  mnet_pkt_t* held = rig.Packet(Rr(0x1, {}), 1000000);
  ASSERT_NE(held, nullptr);
  ASSERT_EQ(packetizer_recv(rig.pz, held, 0), 0);
  EXPECT_EQ(held->ref, 2u);
  EXPECT_EQ(rig.Dyn()->pending, held);
  ASSERT_EQ(packetizer_destroy_instance(rig.pz), 0);
  rig.pz = nullptr;
  EXPECT_EQ(held->ref, 1u);
  alfec_pkt_drop(held);
}

TEST_F(LegacyDyn, FirstRtpPacketChoosesTheImplementation) {
  Rig rig(255, false);
  ASSERT_NE(rig.pz, nullptr);
  const char cname[] = "bob";
  ASSERT_EQ(packetizer_set_avsync_id(rig.pz, const_cast<char*>(cname), 3), 0);
  u32 local = 0x4242;
  ASSERT_EQ(packetizer_set_sourceid(rig.pz, reinterpret_cast<char*>(&local), 4), 0);
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);  // no payload type yet: stays
  ASSERT_TRUE(rig.IsDynamic());
  EXPECT_EQ(rig.pz->running, 1);

  // Two RTCP packets before the first RTP packet: only the second is kept.
  const Bytes first_rr = Rr(0xAAAA, {{0x1, 0, 0, 0}});
  const Bytes second_rr = Rr(0xBBBB, {{0x2, 0, 0, 0}});
  EXPECT_EQ(rig.Recv(first_rr), 0);
  EXPECT_EQ(rig.Recv(second_rr), 0);
  EXPECT_TRUE(rig.delivered.empty());
  // Repair and telephone-event packets never decide the stack.
  EXPECT_EQ(rig.Recv(Rtp(1, 0x99, 124)), MNET_ECONSUMED);
  EXPECT_EQ(rig.Recv(Rtp(2, 0x99, 109)), MNET_ECONSUMED);
  ASSERT_TRUE(rig.IsDynamic());
  log_.Take();

  const Bytes video = Rtp(3, 0x99, 34, 400, true);
  ASSERT_EQ(rig.Recv(video), 0);
  ASSERT_TRUE(rig.IsZrt());
  EXPECT_EQ(rig.pz->cfg.media_type, 34u);
  EXPECT_EQ(rig.entry.recv_ptype, 34u);
  ASSERT_EQ(rig.delivered.size(), 2u);
  EXPECT_EQ(rig.delivered[0], second_rr);  // replayed first
  EXPECT_EQ(rig.delivered[1], video);
  zrt_rtp_ins* zi = rig.Zrt();
  EXPECT_EQ(zi->recv_enabled, TRUE);
  EXPECT_STREQ(zi->cname, cname);
  EXPECT_EQ(zi->ssrc, 0x4242u);
  EXPECT_EQ(zi->remote_ssrc, 0x99u);
  const std::string text = log_.Take();
  EXPECT_NE(text.find("switch recv rtp impl: h=21 pt(old=dynamic new=34)"), std::string::npos) << text;
  EXPECT_NE(text.find("delete rtp instance: type=dynamic h=21"), std::string::npos) << text;

  // A payload type of the engine-channel implementation goes there.
  Rig other(255, false);
  ASSERT_EQ(other.Recv(Rtp(1, 0x5, 106)), 0);
  EXPECT_EQ(other.pz->ops.recv, webrtc_rtp_recv);
  EXPECT_EQ(other.pz->cfg.media_type, 106u);
  EXPECT_EQ(other.entry.recv_ptype, 106u);
}

TEST_F(LegacyDyn, AnApplicationTakingRawRtpOnlyKeepsItDynamic) {
  Rig rig(255, false);
  ASSERT_NE(rig.pz, nullptr);
  struct Seen {
    std::vector<Bytes> packets;
    s32 result = 0;
  } seen;
  rig.entry.recv_packet_ctx = &seen;
  rig.entry.recv_packet_cb = [](void* ctx, u8* bytes, s32* len) -> s32 {
    auto* s = static_cast<Seen*>(ctx);
    s->packets.emplace_back(bytes, bytes + *len);
    return s->result;
  };
  for (u16 seq = 1; seq <= 3; ++seq) EXPECT_EQ(rig.Recv(Rtp(seq, 0x31, 34)), 0);
  seen.result = MNET_ECONSUMED;
  EXPECT_EQ(rig.Recv(Rtp(4, 0x31, 34)), MNET_ECONSUMED);
  seen.result = 0;
  ASSERT_EQ(seen.packets.size(), 4u);
  EXPECT_EQ(seen.packets[2], Rtp(3, 0x31, 34));
  EXPECT_TRUE(rig.IsDynamic());
  EXPECT_TRUE(rig.delivered.empty());

  // Once the application also wants frames, the next packet decides.
  rig.entry.recv_frame_cb = [](mnet_frame_t*, void*) {};
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
  ASSERT_EQ(rig.Recv(Rtp(5, 0x31, 34)), 0);
  EXPECT_TRUE(rig.IsZrt());
  EXPECT_EQ(seen.packets.size(), 5u);  // shown once, by the new implementation
  ASSERT_EQ(rig.delivered.size(), 1u);
}

TEST_F(LegacyDyn, ProtectedRawRtpIsShownUnprotected) {
  Bytes key(30);
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<u8>(0x40 + i);
  auto cfg_for = [&key](BOOL32 send) {
    mnet_crypt_channel_cfg_t cfg{};
    cfg.init = TRUE;
    cfg.send = send;
    mnet_crypt_stream_cfg_t& s = cfg.rtp;
    s.pkt_type = MNET_CRYPT_PKT_SRTP;
    s.key.key_type = MNET_CRYPT_KEY_STATIC;
    s.key.key = key.data();
    s.key.key_len = static_cast<u16>(key.size());
    s.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
    s.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
    s.cip_key_len = 16;
    s.auth_key_len = 20;
    s.auth_tag_len = 80;
    cfg.rtcp = s;
    cfg.rtcpfb = s;
    return cfg;
  };
  Rig tx(34, true);
  Rig rx(255, false);
  mnet_crypt_channel_cfg_t tcfg = cfg_for(TRUE);
  mnet_crypt_channel_cfg_t rcfg = cfg_for(FALSE);
  ASSERT_EQ(packetizer_enable_send_crypt(tx.pz, TRUE, &tcfg), 0);
  ASSERT_EQ(packetizer_enable_recv_crypt(rx.pz, TRUE, &rcfg), 0);
  ASSERT_EQ(packetizer_enable_strip_rtp_ex(tx.pz, TRUE), 0);
  ASSERT_EQ(packetizer_start_send(tx.pz), 0);
  ASSERT_EQ(packetizer_start_recv(rx.pz), 0);
  std::vector<Bytes> shown;
  rx.entry.recv_packet_ctx = &shown;
  rx.entry.recv_packet_cb = [](void* ctx, u8* bytes, s32* len) -> s32 {
    static_cast<std::vector<Bytes>*>(ctx)->emplace_back(bytes, bytes + *len);
    return 0;
  };
  const Bytes a = Rtp(1, 0x61, 34, 200);
  const Bytes b = Rtp(2, 0x61, 34, 200);
  ASSERT_EQ(tx.Send(a), 0);
  ASSERT_EQ(tx.Send(b), 0);
  ASSERT_EQ(rx.Recv(tx.sent[0]), 0);  // raw RTP only: shown unprotected, still dynamic
  ASSERT_TRUE(rx.IsDynamic());
  rx.entry.recv_frame_cb = [](mnet_frame_t*, void*) {};
  ASSERT_EQ(rx.Recv(tx.sent[1]), 0);  // now it switches; the new stack unprotects the original
  ASSERT_TRUE(rx.IsZrt());
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], a);
  EXPECT_EQ(shown[1], b);
  ASSERT_EQ(rx.delivered.size(), 1u);
  EXPECT_EQ(rx.delivered[0], b);
}

TEST_F(LegacyDyn, AtMostFiveSwitchesPerSecond) {
  Rig rig(255, false);
  ASSERT_NE(rig.pz, nullptr);
  ASSERT_EQ(packetizer_start_recv(rig.pz), 0);
  // Payload type 50 is served by no implementation: every switch fails and
  // the instance stays dynamic, but each one counts.
  const u64 t0 = 20000000;
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(rig.Recv(Rtp(static_cast<u16>(i + 1), 0xC0DE, 50), t0 + 100000 * i), MNET_ENOTINITED) << i;
    EXPECT_TRUE(rig.IsDynamic());
  }
  std::string text = log_.Take();
  EXPECT_NE(text.find("switch_recv_stack failed (ret=-2)"), std::string::npos) << text;
  EXPECT_EQ(rig.Recv(Rtp(6, 0xC0DE, 50), t0 + 999999), MNET_PKTZ_ERATELIMIT);
  EXPECT_NE(log_.Take().find("[h=21] Switch channel limited (ssrc=0xc0de pt=50)!"), std::string::npos);
  // A second after the window's first switch a new window starts.
  EXPECT_EQ(rig.Recv(Rtp(7, 0xC0DE, 50), t0 + 1000001), MNET_ENOTINITED);
  EXPECT_TRUE(rig.IsDynamic());
  ASSERT_EQ(rig.Recv(Rtp(8, 0xC0DE, 34), t0 + 1000002), 0);
  EXPECT_TRUE(rig.IsZrt());
  EXPECT_EQ(rig.pz->cfg.switch_cnt, 2u);
  EXPECT_EQ(rig.delivered.size(), 1u);
}

TEST_F(LegacyDyn, SendSwitchesOnTheFirstPacketOrAtStart) {
  Rig rig(255, true);
  ASSERT_NE(rig.pz, nullptr);
  int requests = 0;
  ASSERT_EQ(packetizer_set_keyframe_request_cb(
                rig.pz, [](void* ctx) { ++*static_cast<int*>(ctx); }, &requests),
            0);
  ASSERT_EQ(packetizer_start_send(rig.pz), 0);  // no payload type yet
  EXPECT_TRUE(rig.IsDynamic());
  EXPECT_EQ(rig.pz->running, 1);
  // Nothing to send RTCP with yet; a key-frame request is built and kept back.
  EXPECT_EQ(rig.Send(Rr(0x1, {})), 0);
  EXPECT_EQ(packetizer_request_keyframe(rig.pz), 0);
  EXPECT_TRUE(rig.sent.empty());
  // Feedback that arrives is held for the stack to come.
  const Bytes pli = Psfb(1, 0xFEED, 0);
  EXPECT_EQ(rig.Recv(pli), 0);

  const Bytes audio = Rtp(1, 0xD00D, 8, 172);
  ASSERT_EQ(rig.Send(audio), 0);
  ASSERT_TRUE(rig.IsZrt());
  EXPECT_EQ(rig.Zrt()->send_ptype, 8u);
  EXPECT_EQ(rig.Zrt()->send_enabled, TRUE);
  ASSERT_EQ(rig.sent.size(), 1u);  // the RTP packet, not the held feedback
  EXPECT_EQ(rig.sent[0], audio);
  ASSERT_EQ(rig.delivered.size(), 1u);  // the feedback went to the new stack's receive side
  EXPECT_EQ(rig.delivered[0], pli);
  EXPECT_EQ(requests, 1);  // and reached the application's callback
  EXPECT_NE(log_.Take().find("switch send rtp impl: h=21 pt(old=dynamic new=8) enable:1"), std::string::npos);

  // A payload type set beforehand switches at the start.
  Rig early(255, true);
  ASSERT_EQ(packetizer_set_send_ptype(early.pz, 34, 255), 0);
  ASSERT_TRUE(early.IsDynamic());
  ASSERT_EQ(packetizer_start_send(early.pz), 0);
  ASSERT_TRUE(early.IsZrt());
  EXPECT_EQ(early.Zrt()->send_ptype, 34u);
  EXPECT_EQ(early.Zrt()->send_enabled, TRUE);
  EXPECT_EQ(early.pz->running, 1);
  ASSERT_EQ(early.Send(Rtp(1, 0xE, 34, 100, true)), 0);
  EXPECT_EQ(early.last_frame_end, 3u);

  // A send switch to a type nobody serves fails and leaves it dynamic.
  Rig none(255, true);
  EXPECT_EQ(none.Send(Rtp(1, 0xE, 50)), MNET_ENOTINITED);
  EXPECT_TRUE(none.IsDynamic());
  EXPECT_TRUE(none.sent.empty());
}

}  // namespace legacy_dyn_test
