// The packetizer front end's controls: crypt channels that really protect
// (SRTP checked by a bare libsrtp2 session, H.235 round trips), their read
// back, the sync configuration, key-frame requests rate-limited in both
// directions on a driven clock, the send timers' statistics pass, the
// bandwidth notifications and the dump.

#include <gtest/gtest.h>

#include <srtp2/srtp.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <string>
#include <vector>

#include "core/mnet_entry.h"
#include "mnet_log_capture_fixture.h"
#include "mnsec_test_util.h"
#include "pktz_test_util.h"
#include "zurtest/telnet_capture.h"

namespace pktz_ctrl_test {

using mnsec_util::Bytes;
using pktz_util::DrivenClock;
using pktz_util::Make;
using pktz_util::ProbeOf;

// RFC 3711 B.3 style master key and salt (30 bytes) for AES-CM-128 with
// HMAC-SHA1-80.
const Bytes kSrtpKey = mnsec_util::Hex(
    "e1f97a0d3e018be0d64fa32c06de4139"
    "0ec675ad498afeebb6960b3aabe6");
const Bytes kCbcKey = mnsec_util::Hex("000102030405060708090a0b0c0d0e0f");

mnet_crypt_stream_cfg_t SrtpStream(Bytes& key) {
  mnet_crypt_stream_cfg_t s{};
  s.pkt_type = MNET_CRYPT_PKT_SRTP;
  s.key.key_type = MNET_CRYPT_KEY_STATIC;
  s.key.key_len = static_cast<u16>(key.size());
  s.key.key = key.data();
  s.key.handle = 5;
  s.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CM;
  s.auth_algo.algo_type = MNET_CRYPT_ALGORITHM_HMAC_SHA1;
  s.auth_tag_len = 80;
  return s;
}

mnet_crypt_stream_cfg_t H235Stream(Bytes& key) {
  mnet_crypt_stream_cfg_t s{};
  s.pkt_type = MNET_CRYPT_PKT_H235;
  s.key.key_type = MNET_CRYPT_KEY_STATIC;
  s.key.key_len = static_cast<u16>(key.size());
  s.key.key = key.data();
  s.key.handle = 5;
  s.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_AES_CBC;
  return s;
}

mnet_crypt_channel_cfg_t Channel(BOOL32 send, mnet_crypt_stream_cfg_t rtp, mnet_crypt_stream_cfg_t rtcp,
                                 mnet_crypt_stream_cfg_t fb) {
  mnet_crypt_channel_cfg_t c{};
  c.init = 1;
  c.send = send;
  c.rtp = rtp;
  c.rtcp = rtcp;
  c.rtcpfb = fb;
  return c;
}

// Key buffers for a read-back.
struct ReadBack {
  u8 keys[3][256]{};
  mnet_crypt_channel_cfg_t cfg{};
  explicit ReadBack(u16 room = 256) {
    cfg.rtp.key.key = keys[0];
    cfg.rtcp.key.key = keys[1];
    cfg.rtcpfb.key.key = keys[2];
    cfg.rtp.key.key_len = cfg.rtcp.key.key_len = cfg.rtcpfb.key.key_len = room;
  }
};

class PktzCrypt : public pktz_util::Fixture {
 protected:
  void SetUp() override {
    pktz_util::Fixture::SetUp();
    ASSERT_NE(mnsec_util::Pool(), nullptr);
  }
};

TEST_F(PktzCrypt, SrtpChannelProtectsWhatABareSessionUnprotects) {
  mnettest::LogCapture log("pktz_srtp");
  pktz_util::Ins snd = Make(pktz_util::kKindProbe, 96, TRUE);
  pktz_util::Ins rcv = Make(pktz_util::kKindProbe, 96, FALSE);
  ASSERT_TRUE(snd && rcv);
  Bytes k1 = kSrtpKey, k2 = kSrtpKey, k3 = kSrtpKey, k4 = kSrtpKey;
  mnet_crypt_stream_cfg_t none{};
  mnet_crypt_channel_cfg_t out = Channel(TRUE, SrtpStream(k1), SrtpStream(k2), none);
  mnet_crypt_channel_cfg_t in = Channel(FALSE, SrtpStream(k3), SrtpStream(k4), none);
  ASSERT_EQ(packetizer_enable_send_crypt(snd.get(), TRUE, &out), 0);
  ASSERT_EQ(packetizer_enable_recv_crypt(rcv.get(), TRUE, &in), 0);
  ASSERT_NE(snd->sec_out, nullptr);
  EXPECT_EQ(snd->sec_in, nullptr);  // feedback type 0: no feedback object
  ASSERT_NE(rcv->sec_in, nullptr);

  const Bytes plain = mnsec_util::Rtp(1000, 90000, 0x11223344, 160, 0, 0, 7);
  mnsec_util::Pkt pkt = mnsec_util::MakePkt(plain);
  ASSERT_EQ(sec_protect(snd->sec_out, pkt.get()), 0);
  const Bytes wire = mnsec_util::View(pkt.get());
  ASSERT_EQ(wire.size(), plain.size() + 10);
  EXPECT_NE(Bytes(wire.begin() + 12, wire.begin() + 172), Bytes(plain.begin() + 12, plain.end()));

  // An independent receiver: libsrtp2 with the same master key and salt.
  srtp_policy_t pol;
  std::memset(&pol, 0, sizeof pol);
  srtp_crypto_policy_set_rtp_default(&pol.rtp);
  srtp_crypto_policy_set_rtcp_default(&pol.rtcp);
  pol.ssrc.type = ssrc_any_inbound;
  Bytes key = kSrtpKey;
  pol.key = key.data();
  pol.window_size = 128;
  srtp_t session = nullptr;
  ASSERT_EQ(srtp_create(&session, &pol), srtp_err_status_ok);
  Bytes copy = wire;
  int len = static_cast<int>(copy.size());
  EXPECT_EQ(srtp_unprotect(session, copy.data(), &len), srtp_err_status_ok);
  copy.resize(static_cast<size_t>(len));
  EXPECT_EQ(copy, plain);
  srtp_dealloc(session);

  // Our own receive channel unprotects it too, and refuses a tampered copy.
  mnsec_util::Pkt back = mnsec_util::MakePkt(wire);
  EXPECT_EQ(sec_unprotect(rcv->sec_in, back.get()), 0);
  EXPECT_EQ(mnsec_util::View(back.get()), plain);
  const Bytes plain2 = mnsec_util::Rtp(1001, 90000, 0x11223344, 160);
  mnsec_util::Pkt p2 = mnsec_util::MakePkt(plain2);
  ASSERT_EQ(sec_protect(snd->sec_out, p2.get()), 0);
  Bytes bad2 = mnsec_util::View(p2.get());
  bad2[30] ^= 0x80;
  mnsec_util::Pkt tampered = mnsec_util::MakePkt(bad2);
  EXPECT_NE(sec_unprotect(rcv->sec_in, tampered.get()), 0);

  // RTCP through the same channel.
  const Bytes rr = mnsec_util::Hex("81c90007 11223344 55667788 00000001 00000002 00000003 00000004 00000005");
  mnsec_util::Pkt r = mnsec_util::MakePkt(rr);
  ASSERT_EQ(sec_protect_rtcp(snd->sec_out, r.get()), 0);
  EXPECT_EQ(mnsec_util::View(r.get()).size(), rr.size() + 14);  // E flag and index, 80-bit tag
  EXPECT_EQ(sec_unprotect_rtcp(rcv->sec_in, r.get()), 0);
  EXPECT_EQ(mnsec_util::View(r.get()), rr);
  (void)log.Take();
}

TEST_F(PktzCrypt, H235ChannelRoundTripAndFeedbackObject) {
  mnettest::LogCapture log("pktz_h235");
  pktz_util::Ins snd = Make(pktz_util::kKindProbe, 106, TRUE);
  pktz_util::Ins rcv = Make(pktz_util::kKindProbe, 106, FALSE);
  ASSERT_TRUE(snd && rcv);
  Bytes k[6] = {kCbcKey, kCbcKey, kCbcKey, kCbcKey, kCbcKey, kCbcKey};
  mnet_crypt_channel_cfg_t out = Channel(TRUE, H235Stream(k[0]), H235Stream(k[1]), H235Stream(k[2]));
  mnet_crypt_channel_cfg_t in = Channel(FALSE, H235Stream(k[3]), H235Stream(k[4]), H235Stream(k[5]));
  ASSERT_EQ(packetizer_enable_send_crypt(snd.get(), TRUE, &out), 0);
  ASSERT_EQ(packetizer_enable_recv_crypt(rcv.get(), TRUE, &in), 0);
  // Both directions hold a feedback object on the other slot.
  ASSERT_NE(snd->sec_in, nullptr);
  ASSERT_NE(rcv->sec_out, nullptr);

  const Bytes plain = mnsec_util::Rtp(7, 3000, 0xCAFE0001, 100, 1, 0, 3);
  mnsec_util::Pkt pkt = mnsec_util::MakePkt(plain);
  ASSERT_EQ(sec_protect(snd->sec_out, pkt.get()), 0);
  const Bytes wire = mnsec_util::View(pkt.get());
  EXPECT_EQ(Bytes(wire.begin() + 4, wire.begin() + 16), Bytes(plain.begin() + 4, plain.begin() + 16));
  EXPECT_NE(wire, plain);
  mnsec_util::Pkt back = mnsec_util::MakePkt(wire);
  ASSERT_EQ(sec_unprotect(rcv->sec_in, back.get()), 0);
  EXPECT_EQ(mnsec_util::View(back.get()), plain);
  // Feedback from the receiver to the sender goes through the feedback pair.
  mnsec_util::Pkt fb = mnsec_util::MakePkt(plain);
  ASSERT_EQ(sec_protect(rcv->sec_out, fb.get()), 0);
  ASSERT_EQ(sec_unprotect(snd->sec_in, fb.get()), 0);
  EXPECT_EQ(mnsec_util::View(fb.get()), plain);
  // H.235 leaves RTCP in the clear.
  const Bytes rr = mnsec_util::Hex("80c90001 11223344");
  mnsec_util::Pkt r = mnsec_util::MakePkt(rr);
  EXPECT_EQ(sec_protect_rtcp(snd->sec_out, r.get()), 0);
  EXPECT_EQ(mnsec_util::View(r.get()), rr);
  EXPECT_NE(log.Take().find("gives no integrity"), std::string::npos);
}

TEST_F(PktzCrypt, EnableRulesAndDisable) {
  mnettest::LogCapture log("pktz_crypt_rules");
  pktz_util::Ins snd = Make(pktz_util::kKindProbe, 96, TRUE);
  ASSERT_NE(snd, nullptr);
  Bytes a = kSrtpKey, b = kSrtpKey, c = kCbcKey;
  // SRTP media with H.235 feedback: the types must agree.
  mnet_crypt_channel_cfg_t mixed = Channel(TRUE, SrtpStream(a), SrtpStream(b), H235Stream(c));
  EXPECT_EQ(packetizer_enable_send_crypt(snd.get(), TRUE, &mixed), -1);
  EXPECT_NE(log.Take().find("[h=5]rtp pkt:2, rtcp pkt:2, rtcpfb pkt:1 not the same"), std::string::npos);
  EXPECT_EQ(snd->sec_out, nullptr);
  // SRTP with SRTP feedback: both objects.
  Bytes d = kSrtpKey;
  mnet_crypt_channel_cfg_t both = Channel(TRUE, SrtpStream(a), SrtpStream(b), SrtpStream(d));
  ASSERT_EQ(packetizer_enable_send_crypt(snd.get(), TRUE, &both), 0);
  EXPECT_NE(snd->sec_out, nullptr);
  EXPECT_NE(snd->sec_in, nullptr);
  // Twice: already there.
  EXPECT_EQ(packetizer_enable_send_crypt(snd.get(), TRUE, &both), -9);
  EXPECT_NE(log.Take().find("rtp rtcp crypt object already exists"), std::string::npos);
  EXPECT_EQ(packetizer_enable_send_crypt(snd.get(), FALSE, nullptr), 0);
  EXPECT_EQ(snd->sec_out, nullptr);
  EXPECT_EQ(snd->sec_in, nullptr);
  EXPECT_EQ(packetizer_enable_send_crypt(snd.get(), FALSE, nullptr), 0);  // nothing to disable
  EXPECT_EQ(packetizer_enable_send_crypt(snd.get(), TRUE, nullptr), -3);
  // An unsupported kind builds nothing.
  mnet_crypt_stream_cfg_t dtls = SrtpStream(a);
  dtls.pkt_type = MNET_CRYPT_PKT_DTLS;
  mnet_crypt_channel_cfg_t bad = Channel(TRUE, dtls, dtls, mnet_crypt_stream_cfg_t{});
  EXPECT_EQ(packetizer_enable_send_crypt(snd.get(), TRUE, &bad), -6);
  EXPECT_NE(log.Take().find("creat rtp rtcp crypt object failed"), std::string::npos);
  // A feedback object that cannot be built takes the media object with it.
  mnet_crypt_stream_cfg_t fbbad = H235Stream(c);
  fbbad.cip_algo.algo_type = MNET_CRYPT_ALGORITHM_SM1_CM;
  Bytes e = kCbcKey, f = kCbcKey;
  mnet_crypt_channel_cfg_t fbfail = Channel(TRUE, H235Stream(e), H235Stream(f), fbbad);
  EXPECT_EQ(packetizer_enable_send_crypt(snd.get(), TRUE, &fbfail), -6);
  EXPECT_EQ(snd->sec_out, nullptr);
  EXPECT_EQ(snd->sec_in, nullptr);
}

TEST_F(PktzCrypt, ReadBack) {
  mnettest::LogCapture log("pktz_crypt_read");
  pktz_util::Ins snd = Make(pktz_util::kKindProbe, 96, TRUE);
  ASSERT_NE(snd, nullptr);
  BOOL32 enabled = TRUE;
  ReadBack short_room(255);
  EXPECT_EQ(packetizer_get_send_crypt_cfg(snd.get(), &enabled, &short_room.cfg), -3);
  ReadBack off;
  EXPECT_EQ(packetizer_get_send_crypt_cfg(snd.get(), &enabled, &off.cfg), -2);
  EXPECT_EQ(enabled, FALSE);
  Bytes a = kSrtpKey, b = kSrtpKey, d = kSrtpKey;
  b[0] ^= 0x55;  // a different RTCP key
  mnet_crypt_channel_cfg_t both = Channel(TRUE, SrtpStream(a), SrtpStream(b), SrtpStream(d));
  ASSERT_EQ(packetizer_enable_send_crypt(snd.get(), TRUE, &both), 0);
  ReadBack on;
  EXPECT_EQ(packetizer_get_send_crypt_cfg(snd.get(), &enabled, &on.cfg), 0);
  EXPECT_EQ(enabled, TRUE);
  EXPECT_EQ(on.cfg.init, 1);
  EXPECT_EQ(on.cfg.send, TRUE);
  EXPECT_EQ(on.cfg.rtp.pkt_type, MNET_CRYPT_PKT_SRTP);
  EXPECT_EQ(on.cfg.rtp.key.key_type, MNET_CRYPT_KEY_STATIC);
  ASSERT_EQ(on.cfg.rtp.key.key_len, 30);
  EXPECT_EQ(Bytes(on.keys[0], on.keys[0] + 30), kSrtpKey);
  ASSERT_EQ(on.cfg.rtcp.key.key_len, 30);
  EXPECT_EQ(Bytes(on.keys[1], on.keys[1] + 30), b);
  EXPECT_EQ(on.cfg.rtcpfb.pkt_type, MNET_CRYPT_PKT_SRTP);
  EXPECT_EQ(Bytes(on.keys[2], on.keys[2] + 30), kSrtpKey);
  // The receive read-back of a sending instance looks at the other slots:
  // the feedback object stands where its media object would.
  ReadBack other;
  EXPECT_EQ(packetizer_get_recv_crypt_cfg(snd.get(), &enabled, &other.cfg), 0);
  EXPECT_EQ(enabled, TRUE);
  // The dump names both objects and never shows key bytes.
  mnet_set_dump_output_dst(MNET_LOG_DST_WEBRTC);
  mnsec_util::DumpCapture dump;
  packetizer_dump(snd.get());
  mnet_set_dump_output_dst(MNET_LOG_PRINT_DEFAULT_DST);
  const std::string text = log.Take();
  EXPECT_NE(text.find("packetizer info ---"), std::string::npos);
  EXPECT_NE(text.find("rtp rtcp enabled:"), std::string::npos);
  EXPECT_NE(text.find("rtcpfb enabled:"), std::string::npos);
  EXPECT_EQ(text.find(mnsec_util::ToHex(kSrtpKey).substr(0, 12)), std::string::npos);
}

// ---- sync ----

using PktzSync = pktz_util::Fixture;

TEST_F(PktzSync, VideoStreamKeepsItsSsrc) {
  mnettest::LogCapture log("pktz_sync_video");
  pktz_util::Ins v = Make(pktz_util::kKindProbe, 106);
  ASSERT_NE(v, nullptr);
  mnet_sync_cfg_t cfg{1, "room-7"};
  EXPECT_EQ(packetizer_set_sync_cfg(v.get(), &cfg), 0);
  EXPECT_EQ(v->cfg.sync_type, 1u);
  EXPECT_STREQ(v->cfg.sync_groupid, "room-7");
  EXPECT_EQ(ProbeOf(v.get())->calls.count("set_sourceid"), 0u);
  mnet_sync_cfg_t cname{2, "room-7"};
  EXPECT_EQ(packetizer_set_sync_cfg(v.get(), &cname), -8);  // another type active
  EXPECT_EQ(packetizer_set_sync_cfg(v.get(), &cfg), -8);    // the same type again
  mnet_sync_cfg_t none{0, ""};
  EXPECT_EQ(packetizer_set_sync_cfg(v.get(), &none), 0);
  EXPECT_EQ(v->cfg.sync_type, 0u);
  EXPECT_EQ(v->cfg.sync_groupid[0], '\0');
  EXPECT_EQ(packetizer_set_sync_cfg(v.get(), &cname), 0);  // CNAME/NTP: nothing to do
  EXPECT_EQ(v->cfg.sync_type, 2u);
  mnet_sync_cfg_t empty{1, ""};
  EXPECT_EQ(packetizer_set_sync_cfg(v.get(), &empty), -3);
  EXPECT_NE(log.Take().find("[h=5] sync_group_id strlen is 0"), std::string::npos);
}

TEST_F(PktzSync, AudioStreamsOfOneGroupShareTheirSsrc) {
  mnettest::LogCapture log("pktz_sync_audio");
  struct Seen {
    u32 ssrc = 0;
    u32 rtx = 0;
  };
  pktz_util::Ins a1 = Make(pktz_util::kKindProbe, 0);
  pktz_util::Ins a2 = Make(pktz_util::kKindProbe, 120);
  ASSERT_TRUE(a1 && a2);
  // The probe records the call; the values go through the front end's
  // arguments, which the set_sourceid/set_rtx slots see.
  static Seen seen[2];
  static int which = 0;
  auto sid = [](mnet_packetizer_t* ins, char* id, s32 len) -> s32 {
    EXPECT_EQ(len, 4);
    std::memcpy(&seen[which].ssrc, id, 4);
    return ProbeOf(ins)->Call(ins, "set_sourceid");
  };
  auto rtx = [](mnet_packetizer_t* ins, mnet_pkt_rtx_cfg_t* c) -> s32 {
    EXPECT_EQ(c->len, 4);
    std::memcpy(&seen[which].rtx, c->id, 4);
    return ProbeOf(ins)->Call(ins, "set_rtx");
  };
  a1->ops.set_sourceid = sid;
  a1->ops.set_rtx = rtx;
  a2->ops.set_sourceid = sid;
  a2->ops.set_rtx = rtx;
  mnet_sync_cfg_t cfg{1, "conference-42"};
  which = 0;
  ASSERT_EQ(packetizer_set_sync_cfg(a1.get(), &cfg), 0);
  which = 1;
  ASSERT_EQ(packetizer_set_sync_cfg(a2.get(), &cfg), 0);
  const u32 expect = mnet_str_hash("conference-42") & ~1u;
  EXPECT_EQ(seen[0].ssrc, expect);
  EXPECT_EQ(seen[1].ssrc, expect);
  EXPECT_EQ(seen[0].rtx, expect | 1u);
  EXPECT_NE(log.Take().find("sync set rtxid to 0x"), std::string::npos);
}

TEST_F(PktzSync, FailingRtxKeepsTheType) {
  mnettest::LogCapture log("pktz_sync_rtx");
  pktz_util::Ins a = Make(pktz_util::kKindProbe, 8);
  ASSERT_NE(a, nullptr);
  ProbeOf(a.get())->result["set_rtx"] = -1;
  mnet_sync_cfg_t cfg{1, "g"};
  EXPECT_EQ(packetizer_set_sync_cfg(a.get(), &cfg), -1);
  EXPECT_EQ(a->cfg.sync_type, 0u);
  EXPECT_EQ(ProbeOf(a.get())->calls["set_sourceid"], 1);
  EXPECT_NE(log.Take().find("sync set rtxid to 0x"), std::string::npos);
  // Type 0 draws a random even SSRC until it is non-zero.
  ProbeOf(a.get())->result.clear();
  mnet_sync_cfg_t none{0, ""};
  EXPECT_EQ(packetizer_set_sync_cfg(a.get(), &none), 0);
  EXPECT_EQ(ProbeOf(a.get())->calls["set_sourceid"], 2);
}

// ---- key frames ----

class PktzKeyframe : public pktz_util::Fixture {
 protected:
  void SetUp() override {
    pktz_util::Fixture::SetUp();
    mnet_set_kf_output_dst(MNET_LOG_DST_WEBRTC);
  }
  void TearDown() override { mnet_set_kf_output_dst(MNET_LOG_PRINT_DEFAULT_DST); }
};

TEST_F(PktzKeyframe, RequestsTowardsTheSenderAreRateLimited) {
  mnettest::LogCapture log("pktz_kf_req");
  DrivenClock clock(0);
  pktz_util::Ins r = Make(pktz_util::kKindProbe, 106, FALSE);
  ASSERT_NE(r, nullptr);
  pktz_util::Probe* probe = ProbeOf(r.get());
  struct Step {
    u64 at_ms;
    s32 op_result;
    s32 expect;
    int calls;  // slot calls so far
  };
  const Step steps[] = {
      {10000, 0, 0, 1},     // the first request always passes
      {10400, 0, -14, 1},   // 400 ms later: limited
      {11000, 0, -14, 1},   // exactly the period: still limited
      {11001, -1, -1, 2},   // tried, failed: the stamp stays at 10000
      {11002, 0, 0, 3},     // so the next one is tried at once
      {11500, 0, -14, 3},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at_ms);
    clock.SetMs(s.at_ms);
    probe->result["request_keyframe"] = s.op_result;
    EXPECT_EQ(packetizer_request_keyframe(r.get()), s.expect);
    EXPECT_EQ(probe->calls["request_keyframe"], s.calls);
  }
  EXPECT_EQ(r->cfg.kf_req_total, 6u);
  EXPECT_EQ(r->cfg.kf_req_ratelimit, 3u);
  EXPECT_EQ(r->cfg.kf_req_time, 11002u);
  const std::string text = log.Take();
  EXPECT_NE(text.find("[h=5] request keyframe! now=10000"), std::string::npos);
  EXPECT_NE(text.find("[h=5] keyframe request is ratelimited!"), std::string::npos);
  // A shorter request period from the shell command.
  EXPECT_EQ(mnak_ratelimit(200, 0), 0);
  EXPECT_EQ(mnet_kf_request_period_ms(), 200u);
  EXPECT_EQ(mnet_kf_response_period_ms(), 500u);
  clock.SetMs(11203);
  probe->result["request_keyframe"] = 0;
  EXPECT_EQ(packetizer_request_keyframe(r.get()), 0);
  EXPECT_EQ(mnak_ratelimit(1000, 0), 0);
}

TEST_F(PktzKeyframe, RequestsFromTheNetworkCallTheApplicationRateLimited) {
  mnettest::LogCapture log("pktz_kf_rsp");
  DrivenClock clock(0);
  pktz_util::Ins s = Make(pktz_util::kKindProbe, 106, TRUE);
  ASSERT_NE(s, nullptr);
  static int cb_calls = 0;
  cb_calls = 0;
  int ctx = 0;
  auto cb = [](void* c) {
    ++cb_calls;
    EXPECT_NE(c, nullptr);
  };
  clock.SetMs(5000);
  packetizer_keyframe_request_received(s.get());  // no callback yet
  EXPECT_NE(log.Take().find("keyframe_request_cb is not set!"), std::string::npos);
  EXPECT_EQ(packetizer_set_keyframe_request_cb(s.get(), cb, &ctx), 0);
  EXPECT_EQ(packetizer_set_keyframe_request_cb(s.get(), cb, &ctx), 0);  // unchanged: no call
  EXPECT_EQ(ProbeOf(s.get())->calls["set_keyframe_request_cb"], 1);
  const struct {
    u64 at_ms;
    int cb_calls;
  } steps[] = {{5001, 1}, {5100, 1}, {5501, 1}, {5502, 2}, {6000, 2}, {6003, 3}};
  for (const auto& st : steps) {
    clock.SetMs(st.at_ms);
    packetizer_keyframe_request_received(s.get());
    EXPECT_EQ(cb_calls, st.cb_calls) << st.at_ms;
  }
  EXPECT_EQ(s->cfg.kf_rsp_total, 7u);
  EXPECT_EQ(s->cfg.kf_rsp_ratelimit, 3u);
  const std::string text = log.Take();
  EXPECT_NE(text.find("[h=5] keyframe request received and cb will start!  now=5001"), std::string::npos);
  EXPECT_NE(text.find("[h=5] keyframe request cb is ratelimited!"), std::string::npos);
  // The direct response has no limit.
  EXPECT_EQ(packetizer_respond_keyframe_request(s.get()), 0);
  EXPECT_EQ(cb_calls, 4);
  packetizer_keyframe_request_received(nullptr);
  EXPECT_NE(log.Take().find("keyframe request received, but ins is NULL!"), std::string::npos);
  // A nested read hold, as the legacy receive path reports requests.
  mnet_os_rwlock_rdlock(s->lock);
  clock.SetMs(9000);
  packetizer_keyframe_request_received(s.get());
  mnet_os_rwlock_unlock(s->lock);
  EXPECT_EQ(cb_calls, 5);
  EXPECT_EQ(mnak_ratelimit(0, 0), 0);
}

TEST_F(PktzKeyframe, ConcurrentRequestsPassTheLimitOnce) {
  mnettest::LogCapture log("pktz_kf_threads");
  DrivenClock clock(0);
  pktz_util::Ins s = Make(pktz_util::kKindProbe, 106, TRUE);
  pktz_util::Ins r = Make(pktz_util::kKindProbe, 106, FALSE);
  ASSERT_TRUE(s && r);
  static std::atomic<int> cb_calls{0};
  cb_calls = 0;
  ASSERT_EQ(packetizer_set_keyframe_request_cb(s.get(), [](void*) { ++cb_calls; }, s.get()), 0);
  clock.SetMs(50000);
  std::vector<std::thread> threads;
  std::atomic<int> sent{0}, limited{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        packetizer_keyframe_request_received(s.get());
        const s32 rc = packetizer_request_keyframe(r.get());
        (rc == 0 ? sent : limited)++;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(cb_calls.load(), 1);
  EXPECT_EQ(s->cfg.kf_rsp_total, 400u);
  EXPECT_EQ(s->cfg.kf_rsp_ratelimit, 399u);
  EXPECT_EQ(sent.load(), 1);
  EXPECT_EQ(limited.load(), 399);
  EXPECT_EQ(r->cfg.kf_req_total, 400u);
  EXPECT_EQ(r->cfg.kf_req_ratelimit, 399u);
  (void)log.Take();
}

// ---- timers and bandwidth ----

using PktzTimers = pktz_util::Fixture;

TEST_F(PktzTimers, StatisticsPassOncePerSecondThenTheImplementation) {
  mnettest::LogCapture log("pktz_timers");
  zurtest::TelnetCapture telnet;
  mnet_log_set_dst(0, MNET_LOG_DST_WEBRTC | MNET_LOG_DST_ZUR);  // traces go to the platform print
  pktz_util::Ins s = Make(pktz_util::kKindProbe, 106, TRUE);
  ASSERT_NE(s, nullptr);
  s->send_data_statis.period_bits = 8000;
  EXPECT_EQ(packetizer_process_send_timers(s.get(), 20000), 0);
  EXPECT_EQ(packetizer_process_send_timers(s.get(), 20900), 0);
  EXPECT_EQ(ProbeOf(s.get())->calls["process_send_timers"], 2);
  EXPECT_EQ(ProbeOf(s.get())->calls["get_send_receivers"], 1);
  EXPECT_EQ(ProbeOf(s.get())->last_now, 20900u);
  mnet_pktz_statis_t st{};
  ASSERT_EQ(packetizer_get_send_data_statis(s.get(), &st), 0);
  EXPECT_EQ(st.last_time, 20000u);
  EXPECT_EQ(st.peak_bits, 8000u);
  EXPECT_EQ(st.smooth_bits, 800u);
  EXPECT_EQ(st.period_bits, 0u);
  // Worst loss of 51/255 and 255/255 is 100 %; the last receiver's rtt is 90.
  EXPECT_FLOAT_EQ(st.smooth_loss, 10.0f);
  EXPECT_EQ(st.smooth_rtt, 9u);
  // A second later the pass runs again.
  s->send_data_statis.period_bits = 2000;
  EXPECT_EQ(packetizer_process_send_timers(s.get(), 21001), 0);
  ASSERT_EQ(packetizer_get_send_data_statis(s.get(), &st), 0);
  EXPECT_EQ(st.peak_bits, 8000u);
  EXPECT_EQ(st.smooth_bits, 920u);
  EXPECT_FLOAT_EQ(st.smooth_loss, 19.0f);
  // A failing implementation timer is the result; -2 is quiet.
  ProbeOf(s.get())->result["process_send_timers"] = -2;
  EXPECT_EQ(packetizer_process_send_timers(s.get(), 21002), -2);
  EXPECT_EQ(telnet.Take().find("[ERRORTR]"), std::string::npos);
  mnet_pktz_statis_t other{};
  EXPECT_EQ(packetizer_get_send_fb_statis(s.get(), &other), 0);
  EXPECT_EQ(packetizer_get_recv_data_statis(s.get(), &other), 0);
  EXPECT_EQ(packetizer_get_recv_fb_statis(s.get(), &other), 0);
  EXPECT_EQ(packetizer_get_recv_fb_statis(s.get(), nullptr), -3);
}

TEST_F(PktzTimers, TryIncreaseNotificationsArePolledOnce) {
  mnettest::LogCapture log("pktz_bwe");
  pktz_util::Ins s = Make(pktz_util::kKindProbe, 106, TRUE);
  ASSERT_NE(s, nullptr);
  mnet_pkt_bwe_cb_info_t info{};
  mnet_pkt_bwe_try_info_t tri{};
  tri.trying = 1;
  tri.delta = 150;
  tri.current = 1000;
  tri.minimum = 100;
  tri.maximum = 5000;
  packetizer_bwe_try_cb(s.get(), &tri);
  EXPECT_FALSE(packetizer_check_bwe_cb(s.get(), 0, &info));  // estimation not enabled
  int ctx = 0;
  mnet_pkt_bwe_cfg_t cfg{0, 1, 5000, 100, 500, 0, 0, &ctx, nullptr};
  ASSERT_EQ(packetizer_enable_send_bwe(s.get(), &cfg), 0);
  tri.current = 1200;
  packetizer_bwe_try_cb(s.get(), &tri);  // overwrites the pending one
  EXPECT_EQ(s->bwe_range[0], 100u);
  EXPECT_EQ(s->bwe_range[1], 5000u);
  ASSERT_TRUE(packetizer_check_bwe_cb(s.get(), 0, &info));
  EXPECT_EQ(info.cbctx, &ctx);
  EXPECT_EQ(info.cur, 1200u);
  EXPECT_EQ(info.delta, 150u);
  EXPECT_FALSE(packetizer_check_bwe_cb(s.get(), 0, &info));
  EXPECT_FALSE(packetizer_check_bwe_cb(nullptr, 0, &info));
}

TEST_F(PktzTimers, TryIncreaseReconfiguresSendFec) {
  mnettest::LogCapture log("pktz_try");
  pktz_util::Ins s = Make(pktz_util::kKindProbe, 106, TRUE);
  ASSERT_NE(s, nullptr);
  mnet_pkt_bwe_try_info_t tri{};
  tri.trying = 1;
  tri.delta = 150;
  tri.current = 1000;
  // Without a crypt object the read-back fails (-2): nothing is tried.
  packetizer_try_increase_bw(s.get(), &tri);
  EXPECT_NE(log.Take().find("[h=5]get crypt cfg fail:-2, not try"), std::string::npos);
  EXPECT_EQ(ProbeOf(s.get())->calls.count("set_send_fec"), 0u);
  Bytes a = kCbcKey, b = kCbcKey;
  mnet_crypt_channel_cfg_t h235 = Channel(TRUE, H235Stream(a), H235Stream(b), mnet_crypt_stream_cfg_t{});
  ASSERT_EQ(packetizer_enable_send_crypt(s.get(), TRUE, &h235), 0);
  packetizer_try_increase_bw(s.get(), &tri);
  pktz_util::Probe* probe = ProbeOf(s.get());
  EXPECT_EQ(probe->last_fec_enable, TRUE);
  EXPECT_EQ(s->cfg.fec_enable, TRUE);
  EXPECT_EQ(probe->last_fec.drop_rate, 15u);
  EXPECT_EQ(probe->last_fec.overhead, 17u);
  EXPECT_EQ(probe->last_fec.delay, 100u);
  EXPECT_EQ(probe->last_fec.force_start, 1u);
  tri.trying = 0;
  packetizer_try_increase_bw(s.get(), &tri);
  EXPECT_EQ(probe->last_fec_enable, FALSE);
  EXPECT_EQ(probe->last_fec.drop_rate, 5u);
  EXPECT_EQ(probe->last_fec.overhead, 25u);
  EXPECT_EQ(probe->last_fec.force_start, 0u);
  // No current rate: the defaults, not a division by zero.
  tri.trying = 1;
  tri.current = 0;
  packetizer_try_increase_bw(s.get(), &tri);
  EXPECT_EQ(probe->last_fec.drop_rate, 5u);
  // SRTP: not tried.
  ASSERT_EQ(packetizer_enable_send_crypt(s.get(), FALSE, nullptr), 0);
  Bytes c = kSrtpKey, d = kSrtpKey;
  mnet_crypt_channel_cfg_t srtp = Channel(TRUE, SrtpStream(c), SrtpStream(d), mnet_crypt_stream_cfg_t{});
  ASSERT_EQ(packetizer_enable_send_crypt(s.get(), TRUE, &srtp), 0);
  const int before = probe->calls["set_send_fec"];
  packetizer_try_increase_bw(s.get(), &tri);
  EXPECT_EQ(probe->calls["set_send_fec"], before);
  EXPECT_NE(log.Take().find("[h=5]not try for srtp now"), std::string::npos);
  // Audio and receiving instances are left alone.
  pktz_util::Ins audio = Make(pktz_util::kKindProbe, 0, TRUE);
  packetizer_try_increase_bw(audio.get(), &tri);
  EXPECT_EQ(log.Take().find("not try"), std::string::npos);
}

}  // namespace pktz_ctrl_test
