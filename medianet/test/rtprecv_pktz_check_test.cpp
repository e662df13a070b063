// The webrtc_rtp receive stream checks over the real front end and engine
// channels, with packet arrival times of the test's own clock: every rule
// of the stream as a table row (a stream, one packet, what comes of it),
// the receive stack's rebuild, the rebuild limit, zero-timestamp streams,
// the timestamp switches and the measured audio step.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mnet_engine/mnet_voe.h"
#include "rtprecv_pktz_util.h"
#include "source/core/mnet_webrtc_wrapper.h"

namespace rtprecv_pktz_check_test {

using rtprecv_pktz_util::Bytes;
using rtprecv_pktz_util::Rtp;

// Set in a member the receive reset clears and the checks never touch on
// an audio stream: it is gone exactly when the stack was rebuilt.
constexpr u32 kSentinel = 0x5E471E1u;

class RecvCheckTest : public rtprecv_pktz_util::RecvTest {
 protected:
  bool Rebuilt(mnet_packetizer_t* pk) { return Ins(pk)->RecvParam.fixbymark_cnt != kSentinel; }
  void Mark(mnet_packetizer_t* pk) { Ins(pk)->RecvParam.fixbymark_cnt = kSentinel; }
};

TEST_F(RecvCheckTest, FirstPacketBuildsTheStackAndResetLogsChannelInit) {
  mnet_packetizer_t* pk = Receiver(20, 0);
  ASSERT_NE(pk, nullptr);
  log_.Take();
  ASSERT_EQ(0, Recv(pk, Rtp(0, 300, 48000, 0xC0FFEE), kStartUs));
  std::string text = log_.Take();
  EXPECT_NE(text.find("handle 20 ssrc changed, 0x0 ---> 0xc0ffee"), std::string::npos) << text;
  EXPECT_EQ(0u, pk->cfg.switch_cnt) << "the first stream asks no switch limit";
  const webrtc_rtp_recv_param_t& rp = Ins(pk)->RecvParam;
  EXPECT_EQ(0xC0FFEEu, rp.ssrc);
  EXPECT_EQ(300u, rp.lastsn);
  EXPECT_EQ(48000u, rp.last_ts);
  EXPECT_EQ(8u, rp.freq);
  EXPECT_EQ(kStartUs, rp.last_recv_time);
  EXPECT_NE(nullptr, Ins(pk)->rtp_rtcp);
  EXPECT_EQ(1u, ModulePackets(pk));

  // After a receive reset the next packet is logged as a channel start.
  ASSERT_EQ(0, packetizer_reset_recv(pk));
  EXPECT_EQ(255u, Ins(pk)->RecvParam.ptype);
  EXPECT_EQ(nullptr, Ins(pk)->rtp_rtcp);
  log_.Take();
  ASSERT_EQ(0, Recv(pk, Rtp(0, 900, 96000, 0xC0FFEE), kStartUs + 20000));
  text = log_.Take();
  EXPECT_NE(text.find("channel init h=20 pt=0 ssrc=0xc0ffee"), std::string::npos) << text;
  EXPECT_EQ(std::string::npos, text.find("ssrc changed")) << text;
  EXPECT_EQ(900u, Ins(pk)->RecvParam.lastsn);
  EXPECT_EQ(0u, Ins(pk)->RecvParam.ptype);
}

// One packet after a PCMU stream of ssrc 0xA0 whose last packet was sn 1000,
// ts 80000, arriving at kStartUs; 60 s at 8 kHz is 480000 ticks.
struct Row {
  const char* what;
  u8 pt;
  u16 sn;
  u32 ts;
  u32 ssrc;
  u64 after_us;
  s32 result;
  bool rebuilt;
  const char* line;  // null: no line expected
};

const Row kAudioRows[] = {
    {"next packet", 0, 1001, 80160, 0xA0, 20000, 0, false, nullptr},
    {"new ssrc", 0, 1001, 80160, 0xA1, 20000, 0, true, "ssrc changed, 0xa0 ---> 0xa1"},
    {"ssrc 0", 0, 1001, 80160, 0, 20000, -6, false, "pt=0 recv wrong ssrc:0"},
    {"another audio type", 9, 1001, 80160, 0xA0, 20000, 0, true, "audio payload type changes, 0 ---> 9"},
    {"step of exactly the limit", 0, 1001, 80000 + 480000, 0xA0, 20000, 0, false, nullptr},
    {"step one tick past the limit", 0, 1001, 80000 + 480001, 0xA0, 20000, 0, true,
     "timestamp jump too large, ts(80000 -> 560001), sn(1000 -> 1001) freq(8)"},
    {"arrival gap of exactly the limit", 0, 1001, 80160, 0xA0, 60000000, 0, false, nullptr},
    {"arrival gap one microsecond past it", 0, 1001, 80160, 0xA0, 60000001, 0, true, "recv time jump too large"},
    {"newer sn, older ts", 0, 1001, 79000, 0xA0, 20000, 0, true, "timestamp error(small), ts(80000 -> 79000)"},
    {"older sn, newer ts", 0, 999, 81000, 0xA0, 20000, 0, true, "timestamp error(large), ts(80000 -> 81000)"},
    {"older sn, ts far back", 0, 999, 80000u - 480001u, 0xA0, 20000, -6, false, "timestamp jump backward too large"},
    {"older sn, ts a little back", 0, 999, 79840, 0xA0, 20000, 0, false, nullptr},
    {"duplicate sn", 0, 1000, 80000, 0xA0, 20000, 0, false, nullptr},
};

TEST_F(RecvCheckTest, AudioStreamRules) {
  s32 h = 30;
  for (const Row& r : kAudioRows) {
    SCOPED_TRACE(r.what);
    mnet_packetizer_t* pk = Receiver(h++, 0);
    ASSERT_NE(pk, nullptr);
    ASSERT_EQ(0, Recv(pk, Rtp(0, 999, 79840, 0xA0), kStartUs - 20000));
    ASSERT_EQ(0, Recv(pk, Rtp(0, 1000, 80000, 0xA0), kStartUs));
    Mark(pk);
    const u64 counted = pk->recv_data_statis.count;
    const u32 timeouts = Ins(pk)->RecvParam.timeout_cnt;
    log_.Take();
    EXPECT_EQ(r.result, Recv(pk, Rtp(r.pt, r.sn, r.ts, r.ssrc), kStartUs + r.after_us));
    const std::string text = log_.Take();
    EXPECT_EQ(r.rebuilt, Rebuilt(pk)) << text;
    if (r.line) EXPECT_NE(text.find(r.line), std::string::npos) << text;
    if (!r.line) EXPECT_EQ(std::string::npos, text.find("WARNING")) << text;
    const webrtc_rtp_recv_param_t& rp = Ins(pk)->RecvParam;
    if (r.rebuilt) {
      // The old engine channel went away before the new stack was built
      // for the packet's stream.
      const std::string hs = std::to_string(h - 1);
      const size_t gone = text.find("destroy audio webrtc channel: h=" + hs);
      const size_t made = text.find("create audio webrtc channel: h=" + hs);
      EXPECT_NE(gone, std::string::npos) << text;
      EXPECT_NE(made, std::string::npos) << text;
      EXPECT_LT(gone, made) << text;
      EXPECT_EQ(r.ssrc, rp.ssrc);
      EXPECT_EQ(r.sn, rp.lastsn);
      EXPECT_EQ(r.pt, rp.ptype);
      EXPECT_EQ(1u, ModulePackets(pk));
      EXPECT_EQ(r.after_us > 60000000 ? timeouts + 1 : 0u, rp.timeout_cnt);
    } else if (r.result == 0 && r.sn == 1001) {
      EXPECT_EQ(counted + 1, pk->recv_data_statis.count);
      EXPECT_EQ(1001u, rp.lastsn);
    } else {
      EXPECT_EQ(counted, pk->recv_data_statis.count) << "old and repeated packets are not counted";
      EXPECT_EQ(1000u, rp.lastsn);
    }
  }
}

TEST_F(RecvCheckTest, TimeJumpLimitFollowsTheShellCommand) {
  ASSERT_EQ(0, mncc_timeout(1));
  EXPECT_EQ(1000000u, webrtc_rtp_recv_timeout_us());
  mnet_packetizer_t* pk = Receiver(50, 0);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(0, 1, 1000, 0xB0), kStartUs));
  ASSERT_EQ(0, Recv(pk, Rtp(0, 2, 1160, 0xB0), kStartUs + 20000));
  Mark(pk);
  // 1 s at 8 kHz: 8000 ticks are within, 8001 are not.
  ASSERT_EQ(0, Recv(pk, Rtp(0, 3, 1160 + 8000, 0xB0), kStartUs + 40000));
  EXPECT_FALSE(Rebuilt(pk));
  ASSERT_EQ(0, Recv(pk, Rtp(0, 4, 1160 + 16001, 0xB0), kStartUs + 60000));
  EXPECT_TRUE(Rebuilt(pk));
  Mark(pk);
  ASSERT_EQ(0, Recv(pk, Rtp(0, 5, 1160 + 16161, 0xB0), kStartUs + 60000 + 1000001));
  EXPECT_TRUE(Rebuilt(pk));
  EXPECT_EQ(1u, Ins(pk)->RecvParam.timeout_cnt);
}

TEST_F(RecvCheckTest, VideoPayloadTypeChangeRebuildsForTheNewType) {
  mnet_packetizer_t* pk = Receiver(51, 106);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(106, 10, 9000, 0xD0, true), kStartUs));
  log_.Take();
  ASSERT_EQ(0, Recv(pk, Rtp(108, 11, 12600, 0xD0, true), kStartUs + 40000));
  const std::string text = log_.Take();
  EXPECT_NE(text.find("handle 51 video payload type changes, 106 ---> 108"), std::string::npos) << text;
  EXPECT_EQ(108u, Ins(pk)->RecvParam.ptype);
  EXPECT_EQ(90u, Ins(pk)->RecvParam.freq);
  EXPECT_EQ(1u, ModulePackets(pk));
}

TEST_F(RecvCheckTest, MediaKindOfTheStackIsChecked) {
  mnet_packetizer_t* pk = Receiver(52, 106);
  ASSERT_NE(pk, nullptr);
  webrtc::RtpHeader hdr;
  hdr.payloadType = 96;  // audio in the library's sets, not served here
  hdr.ssrc = 0xE0;
  const Bytes b = Rtp(96, 1, 1, 0xE0);
  mnet_pkt_t* p = mnet_entry_alloc_pkt(pk->owner, 1500);
  ASSERT_NE(p, nullptr);
  std::memcpy(p->data + p->headroom, b.data(), b.size());
  p->pktz.data = p->data + p->headroom;
  p->pktz.datalen = static_cast<s32>(b.size());
  p->pktz.layer_ts = kStartUs;
  log_.Take();
  EXPECT_EQ(-9, check_recv_state_consistent(Ins(pk), &hdr, p));
  EXPECT_NE(log_.Take().find("handle 52 type 106  rtp stack received 96 type packet drop"), std::string::npos);
  EXPECT_EQ(nullptr, Ins(pk)->rtp_rtcp);
  alfec_pkt_drop(p);
}

TEST_F(RecvCheckTest, RedStreamTakesItsPrimaryTypeOnTheSameStack) {
  mnet_packetizer_t* pk = Receiver(53, 127);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(127, 1, 960, 0xF0), kStartUs));
  EXPECT_EQ(127u, Ins(pk)->RecvParam.redtype);
  EXPECT_EQ(48u, Ins(pk)->RecvParam.freq);
  Mark(pk);
  log_.Take();
  // The RED stack registered opus for its primary: the voice channel takes
  // it and the stream stays on the stack.
  ASSERT_EQ(0, Recv(pk, Rtp(120, 2, 1920, 0xF0), kStartUs + 20000));
  EXPECT_FALSE(Rebuilt(pk)) << log_.Take();
  EXPECT_EQ(120u, Ins(pk)->RecvParam.ptype);
  // Comfort noise joins the stream the same way.
  ASSERT_EQ(0, Recv(pk, Rtp(100, 3, 2880, 0xF0), kStartUs + 40000));
  EXPECT_FALSE(Rebuilt(pk));
  EXPECT_EQ(100u, Ins(pk)->RecvParam.nptype);
  EXPECT_EQ(120u, Ins(pk)->RecvParam.ptype);
}

TEST_F(RecvCheckTest, RedStreamWhosePrimaryTheChannelRefusesIsRebuilt) {
  mnet_packetizer_t* pk = Receiver(60, 127);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(127, 1, 960, 0xF1), kStartUs));
  Mark(pk);
  log_.Take();
  // PCMU is not the codec the RED stack's voice channel holds: it refuses,
  // and the stream gets a stack of its own.
  ASSERT_EQ(0, Recv(pk, Rtp(0, 2, 1920, 0xF1), kStartUs + 20000));
  const std::string text = log_.Take();
  EXPECT_NE(text.find("handle 60 set PT failed, PT 0"), std::string::npos) << text;
  EXPECT_TRUE(Rebuilt(pk));
  EXPECT_EQ(0u, Ins(pk)->RecvParam.ptype);
  EXPECT_EQ(8u, Ins(pk)->RecvParam.freq);
  EXPECT_EQ(1u, ModulePackets(pk));
}

TEST_F(RecvCheckTest, SixthStreamChangeWithinASecondIsRefused) {
  mnet_packetizer_t* pk = Receiver(54, 0);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(0, 1, 160, 0x100), kStartUs));
  for (u32 i = 1; i <= 5; ++i) {
    Mark(pk);
    ASSERT_EQ(0, Recv(pk, Rtp(0, 1, 160, 0x100 + i), kStartUs + i * 1000)) << i;
    EXPECT_TRUE(Rebuilt(pk)) << i;
  }
  Mark(pk);
  log_.Take();
  EXPECT_EQ(-14, Recv(pk, Rtp(0, 1, 160, 0x200), kStartUs + 6000));
  const std::string text = log_.Take();
  EXPECT_FALSE(Rebuilt(pk));
  EXPECT_EQ(0x105u, Ins(pk)->RecvParam.ssrc);
  EXPECT_EQ(std::string::npos, text.find("ERRORTR")) << text;
  // A second later the window is over.
  ASSERT_EQ(0, Recv(pk, Rtp(0, 1, 160, 0x200), kStartUs + 1100000));
  EXPECT_TRUE(Rebuilt(pk));
}

TEST_F(RecvCheckTest, ZeroTimestampStreamGetsTimestampsFromArrival) {
  mnet_packetizer_t* pk = Receiver(55, 106);
  ASSERT_NE(pk, nullptr);
  u64 t = kStartUs;
  u16 sn = 50;
  ASSERT_EQ(0, Recv(pk, Rtp(106, sn++, 0, 0x300, true), t));
  EXPECT_EQ(1u, Ins(pk)->RecvParam.zero_ts_mode);
  const u64 base = t;
  log_.Take();
  for (int frame = 0; frame < 10; ++frame) {
    t += 40000;
    ASSERT_EQ(0, Recv(pk, Rtp(106, sn++, 0, 0x300, true), t));
  }
  EXPECT_NE(log_.Take().find("handle 55 enter into zero ts mode."), std::string::npos);
  EXPECT_EQ(2u, Ins(pk)->RecvParam.zero_ts_mode);
  // A frame of two packets: the first gets the arrival-based timestamp,
  // the second the frame's.
  t += 40000;
  ASSERT_EQ(0, Recv(pk, Rtp(106, sn++, 0, 0x300, false), t));
  const u32 expect = static_cast<u32>(((t - base) / 1000) * 90);
  ASSERT_FALSE(rec_.got.empty());
  EXPECT_EQ(expect, rec_.got.back().ts);
  ASSERT_EQ(0, Recv(pk, Rtp(106, sn++, 0, 0x300, true), t + 3000));
  EXPECT_EQ(expect, rec_.got.back().ts);
  // An old sequence number cannot be placed.
  log_.Take();
  EXPECT_EQ(-6, Recv(pk, Rtp(106, static_cast<u16>(sn - 5), 0, 0x300, true), t + 6000));
  EXPECT_NE(log_.Take().find("handle 55 drop sn"), std::string::npos);
  // A real timestamp ends the mode with a rebuild.
  log_.Take();
  ASSERT_EQ(0, Recv(pk, Rtp(106, sn++, 777000, 0x300, true), t + 40000));
  EXPECT_NE(log_.Take().find("recv packet with no-zero ts(777000) when runing in zero ts mode."), std::string::npos);
  EXPECT_EQ(3u, Ins(pk)->RecvParam.zero_ts_mode);
  EXPECT_EQ(777000u, Ins(pk)->RecvParam.last_ts);
}

TEST_F(RecvCheckTest, SimulatedVideoTimestampsFromTheMarker) {
  ASSERT_EQ(0, mnvi_simulatevideotsbymarker(1, 30));
  EXPECT_EQ(3000u, webrtc_rtp_simulate_video_ts_step());
  ASSERT_EQ(0, mnvi_simulatevideotsbymarker(1, 100));
  EXPECT_EQ(3000u, webrtc_rtp_simulate_video_ts_step()) << "fps 100 is not taken";
  ASSERT_EQ(0, mnvi_simulatevideotsbymarker(1, 25));
  EXPECT_EQ(3600u, webrtc_rtp_simulate_video_ts_step());
  mnet_packetizer_t* pk = Receiver(56, 106);
  ASSERT_NE(pk, nullptr);
  u64 t = kStartUs;
  // The sender's own timestamps are replaced: frames of two packets.
  ASSERT_EQ(0, Recv(pk, Rtp(106, 1, 5, 0x400, true), t));
  const u32 first = 5;
  const struct {
    u16 sn;
    bool marker;
    u32 ts;
  } rows[] = {{2, false, first + 3600}, {3, true, first + 3600}, {4, false, first + 7200}, {5, true, first + 7200}};
  for (const auto& r : rows) {
    t += 20000;
    ASSERT_EQ(0, Recv(pk, Rtp(106, r.sn, 123456 * r.sn, 0x400, r.marker), t)) << r.sn;
    ASSERT_FALSE(rec_.got.empty());
    EXPECT_EQ(r.ts, rec_.got.back().ts) << r.sn;
  }
  EXPECT_EQ(-6, Recv(pk, Rtp(106, 3, 1, 0x400, true), t + 1000));
  ASSERT_EQ(0, mnvi_simulatevideotsbymarker(0, 60));
  EXPECT_EQ(3600u, webrtc_rtp_simulate_video_ts_step()) << "off restores 25 fps";
}

TEST_F(RecvCheckTest, FixByMarkerGivesAFramesPacketsOneTimestamp) {
  mnet_packetizer_t* pk = Receiver(57, 106);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(106, 1, 9000, 0x500, false), kStartUs));
  // Off: the wrong timestamp inside the frame stays.
  ASSERT_EQ(0, Recv(pk, Rtp(106, 2, 9090, 0x500, false), kStartUs + 1000));
  EXPECT_EQ(9090u, rec_.got.back().ts);
  ASSERT_EQ(0, mnvi_fixvideotsbymarker(1));
  ASSERT_EQ(0, Recv(pk, Rtp(106, 3, 9180, 0x500, false), kStartUs + 2000));
  EXPECT_EQ(9090u, rec_.got.back().ts);
  EXPECT_EQ(9090u, rtprecv_pktz_util::Rd32(rec_.got.back().bytes.data() + 4)) << "the packet bytes carry it";
  EXPECT_EQ(1u, Ins(pk)->RecvParam.fixbymark_cnt);
  // A gap in the sequence, or a marker before, leaves the timestamp alone.
  ASSERT_EQ(0, Recv(pk, Rtp(106, 5, 9270, 0x500, true), kStartUs + 3000));
  EXPECT_EQ(9270u, rec_.got.back().ts);
  ASSERT_EQ(0, Recv(pk, Rtp(106, 6, 12870, 0x500, false), kStartUs + 40000));
  EXPECT_EQ(12870u, rec_.got.back().ts);
  EXPECT_EQ(1u, Ins(pk)->RecvParam.fixbymark_cnt);
}

TEST_F(RecvCheckTest, PcmuStepIsMeasuredAndCheckedEveryTwoSeconds) {
  mnet_packetizer_t* pk = Receiver(58, 0);
  ASSERT_NE(pk, nullptr);
  u64 t = kStartUs;
  u16 sn = 1;
  u32 ts = 160;
  log_.Take();
  // 20 ms packets: 160 ticks each.
  for (int i = 0; i < 120; ++i, t += 20000, ts += 160) ASSERT_EQ(0, Recv(pk, Rtp(0, sn++, ts, 0x600), t));
  std::string text = log_.Take();
  EXPECT_NE(text.find("audio set fps: pt=0 pacts=160"), std::string::npos) << text;
  EXPECT_EQ(160u, Ins(pk)->RecvParam.pacts);
  if (webrtc::MnetVoc* ch = mnet_get_audio_channel(58)) {
    EXPECT_EQ(20, ch->Codec().packet_time_ms) << "the voice channel got the step (160 samples at 8 kHz)";
    mnet_put_audio_channel(58);
  }
  EXPECT_EQ(std::string::npos, text.find("audio check fps")) << text;
  // 30 ms packets for a while: 240 is above 160 * 6 / 5.
  for (int i = 0; i < 200; ++i, t += 30000, ts += 240) ASSERT_EQ(0, Recv(pk, Rtp(0, sn++, ts, 0x600), t));
  text = log_.Take();
  EXPECT_NE(text.find("audio check fps: pt=0 pacts=160 pacts_cur="), std::string::npos) << text;
  EXPECT_EQ(160u, Ins(pk)->RecvParam.pacts);
}

TEST_F(RecvCheckTest, StatisticsCountLossAndSkipOldPackets) {
  mnet_packetizer_t* pk = Receiver(59, 0);
  ASSERT_NE(pk, nullptr);
  ASSERT_EQ(0, Recv(pk, Rtp(0, 65534, 160, 0x700), kStartUs));
  const u64 base = pk->recv_data_statis.count;
  // Across the wrap, with 65535 and 1 lost.
  ASSERT_EQ(0, Recv(pk, Rtp(0, 0, 480, 0x700), kStartUs + 40000));
  ASSERT_EQ(0, Recv(pk, Rtp(0, 2, 800, 0x700), kStartUs + 80000));
  EXPECT_EQ(base + 2, pk->recv_data_statis.count);
  EXPECT_EQ(2, pk->recv_data_statis.lost);
  EXPECT_EQ(kStartUs + 80000, pk->recv_data_statis.last_time);
  // The late 1 is received after all: counted, and no longer lost.
  ASSERT_EQ(0, Recv(pk, Rtp(0, 1, 640, 0x700), kStartUs + 90000));
  EXPECT_EQ(base + 3, pk->recv_data_statis.count);
  EXPECT_EQ(1, pk->recv_data_statis.lost);
  EXPECT_EQ(2u, Ins(pk)->RecvParam.lastsn);
  EXPECT_EQ(kStartUs + 90000, pk->recv_data_statis.last_time);
  // A second copy of it is not.
  ASSERT_EQ(0, Recv(pk, Rtp(0, 1, 640, 0x700), kStartUs + 95000));
  EXPECT_EQ(base + 3, pk->recv_data_statis.count);
  EXPECT_EQ(1, pk->recv_data_statis.lost);
}

// Jitter reorders a stream: every packet comes once, some after a later
// one. The statistics then count every packet received and none lost;
// packets that never come stay lost, repeats and packets from before the
// stream's first are not counted, and one too far back to tell (64 or
// more behind the newest) is left as it was counted.
TEST_F(RecvCheckTest, StatisticsCountReorderedPacketsOnce) {
  struct Row {
    const char* what;
    std::vector<u16> order;  // sequence numbers as they arrive after the first, 1000
    u64 counted;
    s32 lost;
  };
  const Row rows[] = {
      {"in order", {1001, 1002, 1003, 1004}, 4, 0},
      {"pairs swapped", {1002, 1001, 1004, 1003, 1005}, 5, 0},
      {"three back", {1004, 1001, 1002, 1003}, 4, 0},
      {"one never comes", {1002, 1004, 1001}, 3, 1},
      {"repeats", {1002, 1001, 1001, 1002, 1002}, 2, 0},
      {"before the first", {999, 998, 1001}, 1, 0},
      {"too far back", {1070, 1001}, 1, 69},
      {"63 back", {1064, 1001}, 2, 62},
  };
  s32 h = 70;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    mnet_packetizer_t* pk = Receiver(h++, 0);
    ASSERT_NE(pk, nullptr);
    ASSERT_EQ(0, Recv(pk, Rtp(0, 1000, 160000, 0x800), kStartUs));
    const u64 base = pk->recv_data_statis.count;
    const s32 lost = pk->recv_data_statis.lost;
    for (size_t i = 0; i < r.order.size(); i++) {
      const u16 sn = r.order[i];
      ASSERT_EQ(0, Recv(pk, Rtp(0, sn, 160u * sn, 0x800), kStartUs + 20000 * (i + 1))) << sn;
    }
    EXPECT_EQ(base + r.counted, pk->recv_data_statis.count);
    EXPECT_EQ(lost + r.lost, pk->recv_data_statis.lost);
  }
}

}  // namespace rtprecv_pktz_check_test
