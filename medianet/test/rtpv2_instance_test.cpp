// webrtc_rtp instances and their RTP stack over the real engine glue: the
// create operation's choice of instances, the construction values, the
// voice and video stacks that start_send and the receive checks build (the
// engine channel, the SSRC pair, RED, comfort noise and telephone events,
// the key-frame method), their teardown, and the force-start variable.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "rtpv2_test_util.h"
#include "source/adapter/mnet_nadp.h"

namespace rtpv2_instance_test {

using rtpv2_test_util::Rtpv2Test;

class Rtpv2Instance : public Rtpv2Test {};

// The create operation on its own (no other implementation to fall back
// to): exactly the served payload types, RTP, and a version with one of the
// bits 2, 4, 8.
TEST_F(Rtpv2Instance, CreateAcceptsExactlyTheServedPayloadTypes) {
  const std::set<u32> served = {0, 9, 11, 13, 98, 100, 109, 120, 127, 106, 108};
  struct Case {
    u32 type;
    u32 version;
    bool version_ok;
  };
  const Case cases[] = {{1, 1, false}, {1, 2, true}, {1, 4, true}, {1, 8, true}, {1, 14, true},
                        {1, 16, false}, {0, 14, false}, {2, 14, false}};
  for (const Case& c : cases) {
    for (u32 pt : {0u, 2u, 8u, 9u, 11u, 13u, 96u, 97u, 98u, 100u, 101u, 106u, 107u, 108u, 109u, 120u, 127u, 128u,
                   200u, 255u, 0x10000u | 106u}) {
      mnet_packetizer_t pk{};
      pk.cfg.media_type = pt;
      pk.cfg.packetizer_type = c.type;
      pk.cfg.version = c.version;
      pk.cfg.channel_id = 3;
      pk.cfg.send = TRUE;
      const bool want = c.type == 1 && c.version_ok && served.count(pt) != 0;
      const s32 rc = webrtc_rtp_create_instance(&pk);
      EXPECT_EQ(want ? 0 : -6, rc) << "pt " << pt << " type " << c.type << " version " << c.version;
      EXPECT_EQ(want, pk.impl != nullptr);
      if (pk.impl != nullptr) {
        EXPECT_EQ(0, webrtc_rtp_destroy_instance(&pk));
      }
    }
  }
  EXPECT_EQ(-3, webrtc_rtp_create_instance(nullptr));
  EXPECT_NE(std::string::npos, log_.Take().find("create rtp instance failed, NULL ins"));
}

TEST_F(Rtpv2Instance, ConstructionValuesOfEachDirection) {
  mnet_packetizer_t* snd = Make(10, 0, true);
  ASSERT_NE(nullptr, snd);
  ASSERT_STREQ("webrtc_rtp", snd->ops.create_instance == &webrtc_rtp_create_instance ? "webrtc_rtp" : "other");
  const webrtc_rtp_ins* s = Ins(snd);
  EXPECT_EQ(snd, s->packetizer);
  EXPECT_NE(nullptr, s->header_parser);
  EXPECT_EQ(1u, s->IsAudio);
  EXPECT_STREQ("", s->cname);
  EXPECT_EQ(nullptr, s->rtp_rtcp);
  EXPECT_EQ(nullptr, s->channel_input);
  EXPECT_EQ(0u, s->SendParam.ptype);
  EXPECT_EQ(255u, s->SendParam.nptype);
  EXPECT_EQ(255u, s->SendParam.redtype);
  EXPECT_EQ(0u, s->SendParam.dtmftype);
  EXPECT_EQ(0u, s->SendParam.ssrc);
  EXPECT_EQ(0u, s->SendParam.rtx_ssrc);
  EXPECT_EQ(255u, s->SendParam.rtx_ptype);
  EXPECT_EQ(0u, s->SendParam.enabled);
  // The other direction starts all zero but for the clock rate.
  EXPECT_EQ(0u, s->RecvParam.ptype);
  EXPECT_EQ(0u, s->RecvParam.nptype);
  EXPECT_EQ(8u, s->RecvParam.freq);

  mnet_packetizer_t* rcv = Make(11, 106, false);
  ASSERT_NE(nullptr, rcv);
  const webrtc_rtp_ins* r = Ins(rcv);
  EXPECT_EQ(0u, r->IsAudio);
  EXPECT_EQ(106u, r->RecvParam.ptype);
  EXPECT_EQ(255u, r->RecvParam.nptype);
  EXPECT_EQ(255u, r->RecvParam.redtype);
  EXPECT_EQ(255u, r->RecvParam.rtx_ptype);
  EXPECT_EQ(106u, r->RecvParam.last_ptype);
  EXPECT_EQ(90u, r->RecvParam.freq);
  EXPECT_EQ(0u, r->SendParam.nptype);

  struct Freq {
    u32 pt;
    u32 khz;
  };
  for (const Freq& f : {Freq{120, 48}, Freq{100, 16}, Freq{9, 8}, Freq{98, 32}, Freq{108, 90}}) {
    mnet_packetizer_t* pk = Make(12, f.pt, false);
    ASSERT_NE(nullptr, pk);
    EXPECT_EQ(f.khz, Ins(pk)->RecvParam.freq) << f.pt;
  }
  EXPECT_NE(std::string::npos, log_.Take().find("create rtp instance: type=webrtc h=10 pt=0 ins="));
}

// start_send on a voice instance: the engine channel, the fixed payload
// types and a fresh SSRC pair, applied to the channel's module.
TEST_F(Rtpv2Instance, VoiceSendStackTakesTheSsrcPairAndFixedTypes) {
  mnet_packetizer_t* pk = Make(20, 0, true);
  ASSERT_NE(nullptr, pk);
  ASSERT_EQ(0, packetizer_start_send(pk));
  webrtc_rtp_ins* ins = Ins(pk);
  ASSERT_NE(nullptr, ins->rtp_rtcp);
  EXPECT_EQ(1, pk->running);
  EXPECT_EQ(1u, ins->SendParam.enabled);
  EXPECT_EQ(127u, ins->SendParam.redtype);
  EXPECT_EQ(100u, ins->SendParam.nptype);
  EXPECT_EQ(109u, ins->SendParam.dtmftype);
  const u32 ssrc = ins->SendParam.ssrc;
  EXPECT_NE(0u, ssrc);
  EXPECT_EQ(0u, ssrc & 1u);
  EXPECT_EQ(ssrc + 1, ins->SendParam.rtx_ssrc);
  EXPECT_NE(nullptr, ins->channel_input);
  // The module sends with them.
  EXPECT_EQ(ssrc, ins->rtp_rtcp->SSRC());
  int32_t mode = 0, rtx_pt = 0;
  u32 rtx_ssrc = 0;
  ins->rtp_rtcp->RtxSendStatus(&mode, &rtx_ssrc, &rtx_pt);
  EXPECT_NE(0, mode);
  EXPECT_EQ(ssrc + 1, rtx_ssrc);
  BOOL32 destroyed = TRUE;
  ASSERT_EQ(0, mnet_audio_channel_destroyed(20, &destroyed));
  EXPECT_FALSE(destroyed);

  // A second start keeps the stack.
  webrtc::ModuleRtpRtcpImpl* first = ins->rtp_rtcp;
  EXPECT_EQ(0, packetizer_start_send(pk));
  EXPECT_EQ(first, ins->rtp_rtcp);

  // Stop tears the stack down and the channel goes; a new start builds a
  // new stack with the same identities.
  ASSERT_EQ(0, webrtc_rtp_set_avsync_id(pk, const_cast<char*>("lip-7"), 5));
  EXPECT_EQ(0, packetizer_stop_send(pk));
  EXPECT_EQ(nullptr, ins->rtp_rtcp);
  EXPECT_EQ(nullptr, ins->channel_input);
  EXPECT_EQ(0u, ins->SendParam.enabled);
  ASSERT_EQ(0, mnet_audio_channel_destroyed(20, &destroyed));
  EXPECT_TRUE(destroyed);
  EXPECT_NE(std::string::npos, log_.Take().find("handle 20 stop send"));
  ASSERT_EQ(0, packetizer_start_send(pk));
  ASSERT_NE(nullptr, ins->rtp_rtcp);
  EXPECT_EQ(ssrc, ins->SendParam.ssrc);
  EXPECT_EQ(ssrc, ins->rtp_rtcp->SSRC());
  EXPECT_EQ(0u, ins->SendParam.ptype);
  char cname[256] = {};
  ASSERT_EQ(0, ins->rtp_rtcp->CNAME(cname));
  EXPECT_STREQ("lip-7", cname);
}

// A key-frame request callback binds on a video stack; a voice stack with
// one set still starts.
TEST_F(Rtpv2Instance, KeyFrameCallbackOnlyConcernsVideo) {
  auto cb = [](void*) {};
  for (u32 pt : {106u, 0u}) {
    mnet_packetizer_t* pk = Make(pt == 106 ? 90 : 91, pt, true);
    ASSERT_NE(nullptr, pk);
    pk->cfg.keyframe_request_cb = cb;
    EXPECT_EQ(0, packetizer_start_send(pk)) << pt;
    EXPECT_NE(nullptr, Ins(pk)->rtp_rtcp) << pt;
  }
}

// Two voice stacks of one sync group share the SSRC the group id hashes to;
// a group id hashing to 0 (after bit 0 is cleared) fails the stack.
TEST_F(Rtpv2Instance, SyncGroupSsrcComesFromTheGroupId) {
  const std::string group = "room-7";
  const u32 want = mnet_str_hash(group.c_str()) & ~1u;
  ASSERT_NE(0u, want);
  for (s32 h : {30, 31}) {
    mnet_packetizer_t* pk = Make(h, 120, true);
    ASSERT_NE(nullptr, pk);
    pk->cfg.sync_type = 1;
    std::snprintf(pk->cfg.sync_groupid, sizeof(pk->cfg.sync_groupid), "%s", group.c_str());
    ASSERT_EQ(0, packetizer_start_send(pk));
    EXPECT_EQ(want, Ins(pk)->SendParam.ssrc);
    EXPECT_EQ(want | 1u, Ins(pk)->SendParam.rtx_ssrc);
  }
  for (const char* bad : {"", "\x01"}) {
    mnet_packetizer_t* pk = Make(32, 0, true);
    ASSERT_NE(nullptr, pk);
    pk->cfg.sync_type = 1;
    std::snprintf(pk->cfg.sync_groupid, sizeof(pk->cfg.sync_groupid), "%s", bad);
    EXPECT_EQ(-3, Ins(pk)->CreateRtpStack());
    EXPECT_EQ(0u, Ins(pk)->SendParam.ssrc);
    EXPECT_NE(std::string::npos, log_.Take().find("sync ssrc is 0 after string hash, ret = -3!"));
    // start_send reports the failure and builds afresh on the next call.
    EXPECT_EQ(-2, packetizer_start_send(pk));
    EXPECT_EQ(0, pk->running);
    EXPECT_NE(std::string::npos, log_.Take().find("handle 32 start send"));
    EXPECT_EQ(0, packetizer_destroy_instance(pk));
    made_.pop_back();
  }
}

// The receive stacks the stream checks build: a voice stack registers RED
// and comfort noise (opus instead of RED when RED is the main type), a
// video stack takes the key-frame method.
TEST_F(Rtpv2Instance, ReceiveStacksRegisterTheirPayloadTypes) {
  auto lookup = [](webrtc::ModuleRtpRtcpImpl* m, const char* name, int32_t hz) {
    webrtc::VoiceCodec c{};
    std::snprintf(c.plname, sizeof(c.plname), "%s", name);
    c.plfreq = hz;
    c.channels = 1;
    int8_t pt = -1;
    return m->ReceivePayloadType(c, &pt) == 0 ? pt : -1;
  };
  struct Case {
    u32 main;
    int red;
    int opus;
  };
  for (const Case& c : {Case{0, 127, -1}, Case{127, 127, 120}, Case{100, 127, -1}}) {
    mnet_packetizer_t* pk = Make(40, c.main, false);
    ASSERT_NE(nullptr, pk);
    webrtc_rtp_ins* ins = Ins(pk);
    ASSERT_EQ(0, ins->CreateRtpStack()) << c.main;
    ASSERT_NE(nullptr, ins->rtp_rtcp);
    EXPECT_EQ(127u, ins->RecvParam.redtype);
    EXPECT_EQ(100u, ins->RecvParam.nptype);
    EXPECT_EQ(c.red, lookup(ins->rtp_rtcp, "red", 48000)) << c.main;
    EXPECT_EQ(100, lookup(ins->rtp_rtcp, "cn", 16000)) << c.main;
    EXPECT_EQ(c.opus, lookup(ins->rtp_rtcp, "opus", 48000)) << c.main;
    // The teardown before a new stack: the channel is gone afterwards.
    EXPECT_EQ(0, ins->DestroyRtpStackSync());
    EXPECT_EQ(nullptr, ins->rtp_rtcp);
    EXPECT_EQ(255u, ins->RecvParam.ptype);
    EXPECT_EQ(0, packetizer_destroy_instance(pk));
    made_.pop_back();
  }

  struct Kf {
    s32 type;
    s32 result;
  };
  for (const Kf& k : {Kf{1, 0}, Kf{2, 0}, Kf{0, -6}, Kf{3, -6}}) {
    mnet_packetizer_t* pk = Make(41, 106, false);
    ASSERT_NE(nullptr, pk);
    pk->cfg.keyframe_request_type = k.type;
    EXPECT_EQ(k.result, Ins(pk)->CreateRtpStack()) << k.type;
    EXPECT_NE(nullptr, Ins(pk)->rtp_rtcp);
    if (k.result != 0) {
      EXPECT_NE(std::string::npos, log_.Take().find("SetKeyFrameRequestType(" + std::to_string(k.type)));
    }
    EXPECT_EQ(0, packetizer_destroy_instance(pk));
    made_.pop_back();
    BOOL32 destroyed = FALSE;
    ASSERT_EQ(0, mnet_video_channel_destroyed(41, &destroyed));
    EXPECT_TRUE(destroyed);
  }
}

// The teardown before a new receive stack ends with the failure of the
// entry's media when its receive side cannot be reset, and says so.
TEST_F(Rtpv2Instance, TeardownBeforeANewStackReturnsAMediaResetFailure) {
  struct FailingMedia {
    mnet_media_t rec{};
    FailingMedia() {
      rec.lock = mnet_os_rwlock_create();
      rec.ops.reset_recv = [](mnet_media_t*) -> s32 { return -1; };
    }
    ~FailingMedia() { mnet_os_rwlock_destroy(rec.lock); }
  };
  for (u32 pt : {120u, 106u}) {
    FailingMedia media;
    ASSERT_NE(nullptr, media.rec.lock);
    mnet_packetizer_t* pk = Make(45, pt, false);
    ASSERT_NE(nullptr, pk);
    EntryOf(pk)->rec.recv_media = &media.rec;
    webrtc_rtp_ins* ins = Ins(pk);
    ASSERT_EQ(0, ins->CreateRtpStack()) << pt;
    log_.Take();
    EXPECT_EQ(-1, ins->DestroyRtpStackSync()) << pt;
    const std::string lines = log_.Take();
    const size_t at = lines.find("reset media failed with -1\n");
    ASSERT_NE(std::string::npos, at) << lines;
    const size_t start = lines.rfind('\n', at);
    const std::string line = lines.substr(start == std::string::npos ? 0 : start + 1, at - start);
    EXPECT_NE(std::string::npos, line.find("[h=45        ][ERROR  ] ")) << line;
    EntryOf(pk)->rec.recv_media = nullptr;
    EXPECT_EQ(0, packetizer_destroy_instance(pk));
    made_.pop_back();
  }
}

TEST_F(Rtpv2Instance, VideoSendStackAndItsBandwidthSettings) {
  mnet_packetizer_t* pk = Make(50, 106, true);
  ASSERT_NE(nullptr, pk);
  mnet_pkt_bwe_cfg_t bwe{};
  bwe.enable = 1;
  bwe.max = 2000000;
  bwe.min = 100000;
  bwe.start = 500000;
  // Without a channel nothing changes; the stack applies the front end's
  // copy when it is built.
  ASSERT_EQ(0, packetizer_enable_send_bwe(pk, &bwe));
  EXPECT_EQ(0u, Ins(pk)->SendBwe.enabled);
  ASSERT_EQ(0, packetizer_start_send(pk));
  webrtc_rtp_ins* ins = Ins(pk);
  ASSERT_NE(nullptr, ins->rtp_rtcp);
  EXPECT_EQ(255u, ins->SendParam.redtype);
  EXPECT_EQ(0u, ins->SendParam.dtmftype);
  EXPECT_EQ(ins->SendParam.ssrc, ins->rtp_rtcp->SSRC());
  EXPECT_EQ(1u, ins->SendBwe.enabled);
  EXPECT_EQ(2000000u, ins->SendBwe.max);
  EXPECT_EQ(pk, ins->SendBwe.cb_ctx);
  webrtc::MnetVic* vic = mnet_get_video_channel(50);
  ASSERT_NE(nullptr, vic);
  EXPECT_TRUE(vic->BweEnabled());
  mnet_put_video_channel(50);
  bwe.enable = 0;
  ASSERT_EQ(0, packetizer_enable_send_bwe(pk, &bwe));
  EXPECT_EQ(0u, ins->SendBwe.enabled);
  EXPECT_EQ(0u, ins->SendBwe.max);
  EXPECT_EQ(nullptr, ins->SendBwe.cb);
  vic = mnet_get_video_channel(50);
  ASSERT_NE(nullptr, vic);
  EXPECT_FALSE(vic->BweEnabled());
  mnet_put_video_channel(50);
  // A negative handle has no channel to set: -2 for the codec bitrate.
  pk->cfg.channel_id = -1;
  EXPECT_EQ(-2, webrtc_rtp_set_send_bwe_bitrate(pk, 300000));
  pk->cfg.channel_id = 50;
}

TEST_F(Rtpv2Instance, ReceiveLifecycleKeepsEnabledAndLastPayloadType) {
  mnet_packetizer_t* pk = Make(60, 120, false);
  ASSERT_NE(nullptr, pk);
  webrtc_rtp_ins* ins = Ins(pk);
  ASSERT_EQ(0, packetizer_start_recv(pk));
  EXPECT_EQ(1u, ins->RecvParam.enabled);
  EXPECT_EQ(nullptr, ins->rtp_rtcp);  // built by the stream checks later
  ASSERT_EQ(0, ins->CreateRtpStack());
  ins->RecvParam.ssrc = 0x1234;
  ins->RecvParam.lastsn = 77;
  EXPECT_EQ(0, packetizer_reset_recv(pk));
  EXPECT_EQ(nullptr, ins->rtp_rtcp);
  EXPECT_EQ(1u, ins->RecvParam.enabled);
  EXPECT_EQ(120u, ins->RecvParam.last_ptype);
  EXPECT_EQ(255u, ins->RecvParam.ptype);
  EXPECT_EQ(0u, ins->RecvParam.ssrc);
  EXPECT_EQ(0u, ins->RecvParam.freq);
  EXPECT_EQ(0, packetizer_stop_recv(pk));
  EXPECT_EQ(0u, ins->RecvParam.enabled);
}

TEST_F(Rtpv2Instance, DestroyLogsAndReleasesTheChannel) {
  mnet_packetizer_t* pk = Make(70, 108, true);
  ASSERT_NE(nullptr, pk);
  ASSERT_EQ(0, packetizer_start_send(pk));
  EXPECT_EQ(0, packetizer_destroy_instance(pk));
  made_.clear();
  BOOL32 destroyed = FALSE;
  ASSERT_EQ(0, mnet_video_channel_destroyed(70, &destroyed));
  EXPECT_TRUE(destroyed);
  EXPECT_NE(std::string::npos, log_.Take().find("delete rtp instance: type=webrtc h=70"));
}

// MNET_FEC_FORCESTART switches the FEC force start on when it holds a
// non-zero integer; anything else leaves the switch as it was.
TEST_F(Rtpv2Instance, ForceStartVariable) {
  struct Case {
    const char* value;
    s32 want;
  };
  for (const Case& c : {Case{"1", 1}, Case{"7", 1}, Case{"0", 0}, Case{"abc", 0}, Case{nullptr, 0}}) {
    mnaf_fs(0);
    if (c.value != nullptr)
      setenv("MNET_FEC_FORCESTART", c.value, 1);
    else
      unsetenv("MNET_FEC_FORCESTART");
    webrtc_rtp_init();  // already registered: only the variable is read again
    EXPECT_EQ(c.want, mnet_fec_get_fs()) << (c.value ? c.value : "(unset)");
  }
  unsetenv("MNET_FEC_FORCESTART");
  mnaf_fs(1);
  // The registration is intact: a new instance still lands here.
  mnet_packetizer_t* pk = Make(80, 106, true);
  ASSERT_NE(nullptr, pk);
  EXPECT_EQ(&webrtc_rtp_start_send, pk->ops.start_send);
}

}  // namespace rtpv2_instance_test
