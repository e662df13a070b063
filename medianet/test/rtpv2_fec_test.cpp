// webrtc_rtp FEC operations and the send timer, on a driven clock: the
// policy step that reads the receivers' reports from the send channel's
// RTCP and hands them to the encoder (once a second, every five seconds
// once receivers are known, at once after a send reset), the repair packets
// the encoder's timer sends, and the FEC, NACK and bandwidth status queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "rtpv2_test_util.h"

namespace rtpv2_fec_test {

using rtpv2_test_util::Bytes;
using rtpv2_test_util::Rtpv2Test;

u64 g_now_us = 0;
u64 DrivenUs() { return g_now_us; }

// A decodable receiver's capability report: a video sender of this system.
constexpr u64 kDecodable = 0x20000000ull << 32;

class Rtpv2Fec : public Rtpv2Test {
 protected:
  void SetUp() override {
    Rtpv2Test::SetUp();
    saved_mask_ = mnet_log_get_global_mask();
    // The FEC timer lines are below the default mask.
    mnet_log_set_global_mask(0x537u);
    g_now_us = 7'000'000'000ull;
    mnet_set_time_source(&DrivenUs);
    mnet_set_time_source(&DrivenUs);
  }
  void TearDown() override {
    mnet_set_time_source(nullptr);
    mnet_set_time_source(nullptr);
    mnet_log_set_global_mask(saved_mask_);
    Rtpv2Test::TearDown();
  }
  static u64 NowMs() { return g_now_us / 1000; }
  // The send timer as the front end runs it: under the write lock.
  static s32 Timer(mnet_packetizer_t* pk, u64 now_ms) {
    mnet_os_rwlock_wrlock(pk->lock);
    const s32 rc = webrtc_rtp_process_send_timers(pk, now_ms);
    mnet_os_rwlock_unlock(pk->lock);
    return rc;
  }
  // A receiver report from each reporter, through the send channel's input.
  static void Reports(mnet_packetizer_t* pk, const std::vector<u32>& reporters, u8 fraction, u64 capability) {
    webrtc_rtp_ins* ins = Ins(pk);
    ASSERT_NE(nullptr, ins->channel_input);
    for (u32 r : reporters) {
      const Bytes b = rtpv2_test_util::ReceiverReport(r, ins->SendParam.ssrc, fraction, capability, 0x1100000000ull + r);
      ins->channel_input->InsertRTCPPacket(b.data(), static_cast<int32_t>(b.size()), nullptr, 0, 0, 0);
    }
  }
  // What the packetizer sent since the last call, RTCP of the module's own
  // timers left out.
  std::vector<Bytes> SentRtp(mnet_packetizer_t* pk) {
    std::vector<Bytes> out;
    for (Bytes& b : EntryOf(pk)->sent.Take())
      if (!webrtc::RtpHeaderReader::IsRtcp(b.data(), static_cast<int32_t>(b.size()))) out.push_back(std::move(b));
    return out;
  }
  static size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  }
  u32 saved_mask_ = 0;
};

TEST_F(Rtpv2Fec, WithFecDisabledThePolicyNeverRuns) {
  mnet_packetizer_t* pk = Make(10, 106, true);
  ASSERT_NE(nullptr, pk);
  ASSERT_EQ(0, packetizer_start_send(pk));
  ASSERT_EQ(0, packetizer_enable_send_fec(pk, TRUE));
  ASSERT_NE(nullptr, Ins(pk)->fec_encoder);
  ASSERT_EQ(0, packetizer_enable_send_fec(pk, FALSE));
  ASSERT_NE(nullptr, Ins(pk)->fec_encoder);  // stopped and reset, kept
  EXPECT_FALSE(Ins(pk)->fec_encoder->started());
  Reports(pk, {0x100, 0x200}, 20, kDecodable);
  log_.Take();
  for (u64 t = 0; t < 20000; t += 500) EXPECT_EQ(0, Timer(pk, NowMs() + t));
  EXPECT_EQ(0u, Ins(pk)->SendParam.fec_policy_time);
  EXPECT_TRUE(Ins(pk)->fec_encoder->remotes().empty());
  EXPECT_EQ(std::string::npos, log_.Take().find("get_send_receivers"));
}

// A send packetizer whose channel is not there yet: one TIMER-FEC line with
// -2 per second, nothing handed to the encoder.
TEST_F(Rtpv2Fec, WithoutAChannelThePolicyRetriesEverySecond) {
  mnet_packetizer_t* pk = Make(11, 0, true);
  ASSERT_NE(nullptr, pk);
  ASSERT_EQ(0, packetizer_enable_send_fec(pk, TRUE));
  ASSERT_NE(nullptr, Ins(pk)->fec_encoder);
  const u64 t0 = NowMs();
  const std::string line = "FEC-S11-B-1-N-1: get_send_receivers return -2";
  ASSERT_EQ(0, Timer(pk, t0));
  EXPECT_EQ(1u, Count(log_.Take(), line));
  EXPECT_EQ(t0 + 1000, Ins(pk)->SendParam.fec_policy_time);
  ASSERT_EQ(0, Timer(pk, t0 + 999));
  EXPECT_EQ(0u, Count(log_.Take(), line));
  ASSERT_EQ(0, Timer(pk, t0 + 1000));
  EXPECT_EQ(1u, Count(log_.Take(), line));
  EXPECT_EQ(t0 + 2000, Ins(pk)->SendParam.fec_policy_time);
  EXPECT_TRUE(Ins(pk)->fec_encoder->remotes().empty());
}

// The receivers the send channel learnt from RTCP reach the encoder: every
// second while there are none, every five seconds once there are, at once
// after a send reset.
TEST_F(Rtpv2Fec, ReceiverReportsFeedTheEncoder) {
  mnet_packetizer_t* pk = Make(12, 106, true);
  ASSERT_NE(nullptr, pk);
  ASSERT_EQ(0, packetizer_start_send(pk));
  ASSERT_EQ(0, packetizer_enable_send_fec(pk, TRUE));
  const u64 t0 = NowMs();
  ASSERT_EQ(0, Timer(pk, t0));
  EXPECT_EQ(t0 + 1000, Ins(pk)->SendParam.fec_policy_time);
  EXPECT_TRUE(Ins(pk)->fec_encoder->remotes().empty());

  Reports(pk, {0x300, 0x100}, 128, kDecodable);
  Reports(pk, {0x200}, 0, 0);
  // The receivers, in ascending SSRC order; a table too small gets the size.
  mnet_send_receiver_t table[3] = {};
  u32 count = 2;
  EXPECT_EQ(-13, packetizer_get_send_receivers(pk, &count, table));
  EXPECT_EQ(3u, count);
  ASSERT_EQ(0, packetizer_get_send_receivers(pk, &count, table));
  ASSERT_EQ(3u, count);
  EXPECT_EQ(0x100u, table[0].ssrc);
  EXPECT_EQ(0x200u, table[1].ssrc);
  EXPECT_EQ(0x300u, table[2].ssrc);
  EXPECT_EQ(128, table[0].loss);
  EXPECT_EQ(0, table[1].loss);
  EXPECT_EQ(kDecodable, table[0].capability);
  EXPECT_EQ(0u, table[1].capability);  // reports, but no capability

  ASSERT_EQ(0, Timer(pk, t0 + 999));
  EXPECT_TRUE(Ins(pk)->fec_encoder->remotes().empty());
  ASSERT_EQ(0, Timer(pk, t0 + 1000));
  EXPECT_EQ(3u, Ins(pk)->fec_encoder->remotes().size());
  EXPECT_EQ(t0 + 6000, Ins(pk)->SendParam.fec_policy_time);
  // Several receivers with the force-start switch on: the encoder runs.
  EXPECT_TRUE(Ins(pk)->fec_encoder->started());
  ASSERT_EQ(0, Timer(pk, t0 + 5999));
  EXPECT_EQ(t0 + 6000, Ins(pk)->SendParam.fec_policy_time);

  // A send reset clears the due time: the next call runs the step at once
  // (the stack is gone, so it reads no receivers this time).
  ASSERT_EQ(0, packetizer_reset_send(pk));
  EXPECT_EQ(0u, Ins(pk)->SendParam.fec_policy_time);
  log_.Take();
  ASSERT_EQ(0, Timer(pk, t0 + 2000));
  EXPECT_EQ(t0 + 3000, Ins(pk)->SendParam.fec_policy_time);
  EXPECT_NE(std::string::npos, log_.Take().find("FEC-S12-B-1-N-1: get_send_receivers return -2"));
}

// What the step reads reaches the encoder's start policy: three receivers
// that sent reports but no capability report are no decodable ones, and
// with several of them the force-start switch starts the encoder; nothing
// of it is an error.
TEST_F(Rtpv2Fec, TheStepHandsTheReceiversToTheStartPolicy) {
  mnet_packetizer_t* pk = Make(18, 106, true);
  ASSERT_NE(nullptr, pk);
  ASSERT_EQ(0, packetizer_start_send(pk));
  ASSERT_EQ(0, packetizer_enable_send_fec(pk, TRUE));
  Reports(pk, {0x100, 0x200, 0x300}, 0, 0);
  log_.Take();
  ASSERT_EQ(0, Timer(pk, NowMs()));
  const std::string lines = log_.Take();
  EXPECT_NE(std::string::npos,
            lines.find("update_send_policy num=3(decodable=0 max=3) decodable_only=1 candidate=0 start=1"))
      << lines;
  EXPECT_EQ(std::string::npos, lines.find("[ERROR")) << lines;
  EXPECT_EQ(3u, Ins(pk)->fec_encoder->remotes().size());
  EXPECT_TRUE(Ins(pk)->fec_encoder->started());
}

// With the encoder running, the module's RTP packets are cached and the
// timer closes the block: the repair packets go out through the send path.
TEST_F(Rtpv2Fec, TheTimerSendsTheRepairPackets) {
  mnet_packetizer_t* pk = Make(13, 106, true);
  ASSERT_NE(nullptr, pk);
  ASSERT_EQ(0, packetizer_start_send(pk));
  ASSERT_EQ(0, packetizer_enable_send_fec(pk, TRUE));
  Reports(pk, {0x100, 0x200}, 20, kDecodable);
  const u64 t0 = NowMs();
  ASSERT_EQ(0, Timer(pk, t0));
  ASSERT_TRUE(Ins(pk)->fec_encoder->started());
  webrtc_rtp_ins* ins = Ins(pk);
  const u32 ssrc = ins->SendParam.ssrc;
  EntryOf(pk)->sent.Take();
  for (u16 sn = 1; sn <= 10; ++sn) {
    Bytes b(12 + 200, static_cast<u8>(sn));
    b[0] = 0x80;
    b[1] = static_cast<u8>((sn == 10 ? 0x80 : 0) | 106);
    b[2] = static_cast<u8>(sn >> 8);
    b[3] = static_cast<u8>(sn);
    for (int k = 0; k < 4; ++k) b[4 + k] = static_cast<u8>(9000u >> (24 - 8 * k));
    for (int k = 0; k < 4; ++k) b[8 + k] = static_cast<u8>(ssrc >> (24 - 8 * k));
    EXPECT_EQ(static_cast<s32>(b.size()), ins->SendRtp(0, b.data(), static_cast<int32_t>(b.size())));
    g_now_us += 5000;
  }
  const size_t media = SentRtp(pk).size();
  EXPECT_EQ(10u, media);
  ASSERT_EQ(0, Timer(pk, NowMs() + 200));
  std::vector<Bytes> repairs = SentRtp(pk);
  ASSERT_FALSE(repairs.empty());
  for (const Bytes& r : repairs) {
    ASSERT_GE(r.size(), 12u);
    EXPECT_EQ(ALFEC_REPAIR_PT, r[1] & 0x7fu);
    const u32 protected_ssrc = (u32{r[8]} << 24) | (u32{r[9]} << 16) | (u32{r[10]} << 8) | r[11];
    EXPECT_EQ(ssrc, protected_ssrc);
  }
}

TEST_F(Rtpv2Fec, FecAndNackStatusQueries) {
  mnet_packetizer_t* pk = Make(14, 106, true);
  ASSERT_NE(nullptr, pk);
  mnet_alfec_param_t param = kAlfecVideoDefaults;
  param.overhead = 50;
  // Parameters before the encoder exists are not kept.
  EXPECT_EQ(0, packetizer_set_send_fec(pk, &param));
  EXPECT_EQ(nullptr, Ins(pk)->fec_encoder);
  mnet_send_fec_status_t sst{};
  sst.num = 9;
  ASSERT_EQ(0, packetizer_get_send_fec_state(pk, &sst));
  EXPECT_EQ(0u, sst.num);
  // No entry: no packet pool for an encoder.
  mnet_entry_t* owner = pk->owner;
  pk->owner = nullptr;
  EXPECT_EQ(-10, webrtc_rtp_enable_send_fec(pk, TRUE));
  pk->owner = owner;
  ASSERT_EQ(0, packetizer_enable_send_fec(pk, TRUE));
  EXPECT_EQ(0, packetizer_set_send_fec(pk, &param));

  mnet_packetizer_t* rcv = Make(15, 106, false);
  ASSERT_NE(nullptr, rcv);
  mnet_recv_fec_status_t rst{7, 7};
  ASSERT_EQ(0, packetizer_get_recv_fec_state(rcv, &rst));
  EXPECT_EQ(0u, rst.started);
  EXPECT_EQ(0u, rst.max_delay);
  ASSERT_EQ(0, packetizer_enable_recv_fec(rcv, TRUE));
  rtp_alfec_decoder* first = Ins(rcv)->fec_decoder;
  ASSERT_NE(nullptr, first);
  ASSERT_EQ(0, packetizer_enable_recv_fec(rcv, TRUE));
  EXPECT_EQ(first, Ins(rcv)->fec_decoder);
  ASSERT_EQ(0, packetizer_enable_recv_fec(rcv, FALSE));
  EXPECT_EQ(first, Ins(rcv)->fec_decoder);
  EXPECT_FALSE(first->started());

  // NACK state: -2 for a negative handle, -1 without a video channel, the
  // packets the module keeps on a video send stack, untouched on voice.
  mnet_send_nack_status_t nack{0xdead};
  EXPECT_EQ(-1, packetizer_get_send_nack_state(pk, &nack));
  ASSERT_EQ(0, packetizer_start_send(pk));
  ASSERT_EQ(0, packetizer_get_send_nack_state(pk, &nack));
  int32_t kept = -1;
  webrtc::MnetVic* vic = mnet_get_video_channel(14);
  ASSERT_NE(nullptr, vic);
  vic->StorePacketsCount(&kept);
  mnet_put_video_channel(14);
  EXPECT_EQ(static_cast<u32>(kept), nack.packets);
  pk->cfg.channel_id = -1;
  EXPECT_EQ(-2, webrtc_rtp_get_send_nack_state(pk, &nack));
  pk->cfg.channel_id = 14;
  mnet_packetizer_t* aud = Make(16, 0, true);
  ASSERT_NE(nullptr, aud);
  ASSERT_EQ(0, packetizer_start_send(aud));
  nack.packets = 0xdead;
  EXPECT_EQ(0, packetizer_get_send_nack_state(aud, &nack));
  EXPECT_EQ(0xdeadu, nack.packets);
}

// On a voice channel (the video engine answers from a snapshot it takes
// every five seconds of real time): one entry per receiver, bandwidth 0.
TEST_F(Rtpv2Fec, SendBandwidthStatusOfAVoiceChannel) {
  mnet_packetizer_t* pk = Make(17, 120, true);
  ASSERT_NE(nullptr, pk);
  mnet_bwe_receiver_t table[4] = {};
  u32 count = 4;
  EXPECT_EQ(-1, packetizer_get_send_bwe_status(pk, &count, table));  // no channel
  mnet_pkt_bwe_cfg_t bwe{};
  bwe.enable = 1;
  bwe.max = 2000000;
  bwe.min = 100000;
  bwe.start = 600000;
  ASSERT_EQ(0, packetizer_enable_send_bwe(pk, &bwe));
  ASSERT_EQ(0, packetizer_start_send(pk));
  Reports(pk, {0x100, 0x200}, 10, kDecodable);
  count = 1;
  EXPECT_EQ(-13, packetizer_get_send_bwe_status(pk, &count, table));
  EXPECT_EQ(2u, count);
  count = 4;
  ASSERT_EQ(0, packetizer_get_send_bwe_status(pk, &count, table));
  ASSERT_EQ(2u, count);
  for (u32 i = 0; i < count; ++i) {
    EXPECT_EQ(static_cast<u32>(0x1100000000ull + (i == 0 ? 0x100 : 0x200)), table[i].endpoint_id);
    EXPECT_EQ(0u, table[i].bandwidth);
    EXPECT_EQ(0u, table[i].reserved0);
  }
}

}  // namespace rtpv2_fec_test
