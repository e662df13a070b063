// The send side of the video channel on the driven clock: the loss state
// machine's decisions reach the packetizer's callbacks with their records,
// the bandwidth-estimation switch and bitrates refuse what is out of order,
// the end-to-end delay policies, the send codec (a refused registration
// keeps the previous one sending), and RTCP of a sending channel riding in
// RTP.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "test/bwesend_scenario.h"
#include "test/mnvic_test_util.h"

namespace mnvic_send_test {

using namespace mnvic_util;
using webrtc::BitrateChangeInfo;
using webrtc::mnet_pkt_bwe_try_info_t;

// What the packetizer's callbacks were given.
struct Recorder {
  std::vector<mnet_pkt_bwe_try_info_t> tries;
  std::vector<BitrateChangeInfo> changes;
  std::vector<bwesend_scenario::Decision> decisions;
  int64_t report_time_ms = 0;
  uint32_t pending = 0;

  static void OnTry(void* ctx, const mnet_pkt_bwe_try_info_t* info) {
    auto* r = static_cast<Recorder*>(ctx);
    r->tries.push_back(*info);
    r->decisions.push_back({r->report_time_ms, info->trying ? bwesend_scenario::Kind::kTry : bwesend_scenario::Kind::kStop,
                            info->delta});
  }
  static void OnChanged(void* ctx, const BitrateChangeInfo* info) {
    auto* r = static_cast<Recorder*>(ctx);
    r->changes.push_back(*info);
    r->pending = info->bitrate;
  }
};

// The loss trace of the send-side tests (0 %, 10 %, 0 %) as report blocks
// into the group's controller; the channel has BWE on, and the packetizer
// follows every new bitrate with the one-argument SetBweSendBitrate.
TEST(MnvicSend, LossStateMachineDecisionsReachTheCallbacks) {
  webrtc::SimulatedClock clock(0);
  Group group(&clock);
  auto ch = MakeChannel(1, true, &clock, &group);
  Recorder rec;
  ch->SetBwTryCB(&Recorder::OnTry, &rec);
  ch->SetBitrateChangedCB(&Recorder::OnChanged, &rec);
  ASSERT_EQ(0, ch->SetBweSendBitrate(bwesend_scenario::kMaxBitrate, bwesend_scenario::kMinBitrate,
                                     bwesend_scenario::kStartBitrate));
  ASSERT_EQ(0, ch->SetBweStatus(true));
  group.controller->SetSenderCodecBitrate(ch.get(), bwesend_scenario::kEncoderBitrate);
  std::unique_ptr<webrtc::BweRtcpObserver> observer(group.controller->CreateRtcpObserver());

  uint32_t rate = bwesend_scenario::kEncoderBitrate;
  uint32_t ext_seq = 1000;
  const int64_t end = bwesend_scenario::Phases().back().until_ms;
  for (int64_t t = 100; t <= end; t += 100) {
    if (t % bwesend_scenario::kReportPeriodMs == 0) {
      rec.report_time_ms = t;
      bwesend_scenario::SetClockMs(&clock, t);
      ext_seq += 20;
      observer->OnRtcpReportBlock(bwesend_scenario::kRemoteSsrc, bwesend_scenario::LossAt(t), bwesend_scenario::kRtt,
                                  ext_seq, t);
    }
    bwesend_scenario::SetClockMs(&clock, t);
    if (rec.pending != 0) {
      rate = rec.pending;
      rec.pending = 0;
      ASSERT_EQ(0, ch->SetBweSendBitrate(rate));
    }
    // Media is off (the channel is not started): the frame only counts.
    const Bytes frame(rate / 80, 0x55);
    ch->SendFrame(static_cast<uint32_t>(t * 90), t, frame.data(), static_cast<uint32_t>(frame.size()), nullptr,
                  webrtc::kVideoFrameDelta);
    RunIfDue(group.controller.get());
  }
  ASSERT_EQ(0, ch->SetBweStatus(false));

  // The same decisions as the controller's own trace gives.
  std::vector<bwesend_scenario::Decision> decisions;
  size_t change = 0;
  for (const bwesend_scenario::Decision& d : rec.decisions) decisions.push_back(d);
  for (const bwesend_scenario::Decision& want : bwesend_scenario::ExpectedDecisions()) {
    if (want.kind == bwesend_scenario::Kind::kIncrease || want.kind == bwesend_scenario::Kind::kDecrease) {
      ASSERT_LT(change, rec.changes.size());
      const BitrateChangeInfo& c = rec.changes[change++];
      EXPECT_EQ(static_cast<uint64_t>(want.time_ms), c.time_ms);
      EXPECT_EQ(want.value, c.bitrate);
      EXPECT_EQ(bwesend_scenario::kRemoteSsrc, c.ssrc);
      EXPECT_EQ(0u, c.reserved0);
      EXPECT_EQ(0u, c.reserved1);
    }
  }
  EXPECT_EQ(change, rec.changes.size());
  std::vector<bwesend_scenario::Decision> want_tries;
  for (const auto& d : bwesend_scenario::ExpectedDecisions()) {
    if (d.kind == bwesend_scenario::Kind::kTry || d.kind == bwesend_scenario::Kind::kStop) want_tries.push_back(d);
  }
  EXPECT_EQ(want_tries, decisions);
  ASSERT_EQ(4u, rec.tries.size());
  for (const mnet_pkt_bwe_try_info_t& t : rec.tries) {
    if (t.trying == 1) {
      EXPECT_EQ(102400u, t.delta);
      EXPECT_EQ(bwesend_scenario::kMinBitrate, t.minimum);
      EXPECT_EQ(bwesend_scenario::kMaxBitrate, t.maximum);
      EXPECT_EQ(bwesend_scenario::kStartBitrate, t.start);
      EXPECT_GT(t.current, 0u);
      EXPECT_GT(t.codec, 0u);
    } else {
      EXPECT_EQ(0, t.trying);
      EXPECT_EQ(0u, t.delta + t.current + t.codec + t.minimum + t.maximum + t.start);
    }
  }
}

TEST(MnvicSend, NoticesWithoutCallbacksOnlyTrace) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000);
  Group group(&clock);
  auto ch = MakeChannel(1, true, &clock, &group);
  ch->OnIncreaseBitrate(5, 77, 800000);
  ch->OnDecreaseBitrate(6, 77, 700000);
  ch->OnTryIncrease(1, 2, 3, 4, 5, 6);
  ch->OnStopTryIncrease();
  EXPECT_EQ(1, trace.Count("MnetVic::OnIncreaseBitrate(ssrc:77, bitrate:800000)", webrtc::kTraceStateInfo));
  EXPECT_EQ(1, trace.Count("MnetVic::OnDecreaseBitrate(ssrc:77, bitrate:700000)", webrtc::kTraceStateInfo));
  EXPECT_EQ(1, trace.Count("MnetVic::OnTryIncrease(delta:1, cur:2, codec:3, min:4, max:5, start:6)"));
  EXPECT_EQ(1, trace.Count("MnetVic::OnStopTryIncrease"));
  // Set and taken away again.
  Recorder rec;
  ch->SetBitrateChangedCB(&Recorder::OnChanged, &rec);
  ch->OnDecreaseBitrate(9, 78, 600000);
  ch->SetBitrateChangedCB(nullptr, nullptr);
  ch->OnIncreaseBitrate(10, 78, 650000);
  ASSERT_EQ(1u, rec.changes.size());
  EXPECT_EQ(600000u, rec.changes[0].bitrate);
  EXPECT_EQ(9u, rec.changes[0].time_ms);
  EXPECT_EQ(78u, rec.changes[0].ssrc);
}

// Each step on one sending channel, in order, with its result and the
// ERROR line it writes ("" none).
struct BweStep {
  const char* what;
  int32_t result;
  const char* error;
};

TEST(MnvicSend, BandwidthEstimationSwitchAndBitrates) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000);
  Group group(&clock);
  auto ch = MakeChannel(1, true, &clock, &group);
  const std::vector<std::pair<BweStep, std::function<int32_t()>>> steps = {
      {{"status on before bitrates", -1, "BWE: SetBweStatus failed. Send bitrate not set yet"},
       [&] { return ch->SetBweStatus(true); }},
      {{"start above maximum", -1, "BWE: SetBweSendBitrate failed. Invalid argument"},
       [&] { return ch->SetBweSendBitrate(1000000, 200000, 1500000); }},
      {{"minimum above maximum", -1, "BWE: SetBweSendBitrate failed. Invalid argument"},
       [&] { return ch->SetBweSendBitrate(200000, 1000000, 500000); }},
      {{"reset while off", -1, "BWE: SetBweSendBitrate failed. BWE not enabled"},
       [&] { return ch->SetBweSendBitrate(600000); }},
      {{"status read while off", -1, ""},
       [&] {
         std::list<webrtc::ReceiverBweStatus> l;
         return ch->GetBweSendStatus(&l);
       }},
      {{"bitrates in order", 0, ""}, [&] { return ch->SetBweSendBitrate(1000000, 200000, 500000); }},
      {{"status on", 0, ""}, [&] { return ch->SetBweStatus(true); }},
      {{"status on again", -1, "BWE: SetBweStatus failed. Already enabled"}, [&] { return ch->SetBweStatus(true); }},
      {{"bitrates while on", -1, "BWE: SetBweSendBitrate failed. BWE already enabled"},
       [&] { return ch->SetBweSendBitrate(1000000, 200000, 500000); }},
      {{"reset while on", 0, ""}, [&] { return ch->SetBweSendBitrate(600000); }},
      {{"status off", 0, ""}, [&] { return ch->SetBweStatus(false); }},
      {{"status off again", -1, "BWE: SetBweStatus failed. Already disabled"}, [&] { return ch->SetBweStatus(false); }},
  };
  for (const auto& [step, run] : steps) {
    SCOPED_TRACE(step.what);
    const int errors_before = trace.Count("", webrtc::kTraceError);
    const int named_before = *step.error ? trace.Count(step.error, webrtc::kTraceError) : 0;
    EXPECT_EQ(step.result, run());
    if (*step.error) {
      EXPECT_EQ(named_before + 1, trace.Count(step.error, webrtc::kTraceError));
    } else {
      EXPECT_EQ(errors_before, trace.Count("", webrtc::kTraceError));
    }
  }
  // The reset set the module's target to 5 % above the bitrate, and the
  // switch off set it to 0.
  EXPECT_EQ(1, trace.Count("RTP: Set send bitrate (target=630000)"));
  EXPECT_EQ(1, trace.Count("BWE: reset bwe bitrate"));
  EXPECT_FALSE(group.controller->Active());
}

TEST(MnvicSend, ReceivingChannelSwitchesRemb) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000);
  Group group(&clock);
  auto ch = MakeChannel(2, false, &clock, &group);
  EXPECT_EQ(-1, ch->SetBweSendBitrate(1000000, 200000, 500000));
  EXPECT_EQ(1, trace.Count("BWE: SetBweSendBitrate failed. Channel type is receive"));
  EXPECT_FALSE(group.remb.InUse());
  ASSERT_EQ(0, ch->SetBweStatus(true));
  EXPECT_TRUE(group.remb.InUse());
  EXPECT_TRUE(ch->GetVideoRtpRtcp()->REMB());
  ASSERT_EQ(0, ch->SetBweStatus(false));
  EXPECT_FALSE(group.remb.InUse());
  EXPECT_FALSE(ch->GetVideoRtpRtcp()->REMB());
}

// SetMaxE2EDelay in sequence on one receiving channel: result, whether the
// change is traced, and the policy and limits the next status pass shows.
struct DelayStep {
  uint32_t policy, soft, hard;
  int32_t result;
  bool traced;
  const char* status;  // "" when unchanged from the step before
};

TEST(MnvicSend, EndToEndDelayPolicies) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000);
  Group group(&clock);
  auto ch = MakeChannel(2, false, &clock, &group);
  const DelayStep steps[] = {
      {1, 0, 0, 0, false, "policy=1 softlimit=2000 hardlimit=2000"},
      {4, 0, 0, 0, true, "policy=4 softlimit=150 hardlimit=2000"},
      {4, 0, 0, 0, false, "policy=4 softlimit=150 hardlimit=2000"},
      {4, 5000, 0, 0, true, "policy=4 softlimit=2000 hardlimit=2000"},
      {3, 0, 5000, 0, true, "policy=3 softlimit=2000 hardlimit=2000"},
      {3, 5000, 0, 0, true, "policy=3 softlimit=0 hardlimit=0"},
      {3, 7, 0, 0, false, "policy=3 softlimit=0 hardlimit=0"},
      {2, 0, 0, -1, false, "policy=3 softlimit=0 hardlimit=0"},
      {5, 0, 0, -1, false, "policy=3 softlimit=0 hardlimit=0"},
      {1, 0, 0, 0, true, "policy=1 softlimit=2000 hardlimit=2000"},
  };
  for (const DelayStep& s : steps) {
    SCOPED_TRACE(testing::Message() << s.policy << "," << s.soft << "," << s.hard);
    const int traced_before = trace.Count("Vic: Set max E2E delay", webrtc::kTraceCritical);
    EXPECT_EQ(s.result, ch->SetMaxE2EDelay(s.policy, s.soft, s.hard));
    EXPECT_EQ(traced_before + (s.traced ? 1 : 0), trace.Count("Vic: Set max E2E delay", webrtc::kTraceCritical));
    clock.AdvanceTimeMilliseconds(1000);
    ch->Process();
    EXPECT_NE(std::string::npos, trace.Last("JB delay: Update delay(").find(s.status)) << trace.Last("JB delay");
  }
  // The traced values are the arguments as adjusted.
  EXPECT_EQ(1, trace.Count("Vic: Set max E2E delay (policy=4 softlimit=150 hardlimit=0)"));
  EXPECT_EQ(1, trace.Count("Vic: Set max E2E delay (policy=3 softlimit=0 hardlimit=2000)"));
  EXPECT_EQ(-1, ch->SetMaxVideoDelay(2001));
  EXPECT_EQ(0, ch->SetMaxVideoDelay(2000));
}

// Counts what the channel hands to the packetizer.
class CountingIns : public webrtc::MnetRtpIns {
 public:
  int32_t SendRtp(int32_t, const uint8_t* data, int32_t length) override {
    rtp.emplace_back(data, data + length);
    return length;
  }
  int32_t SendRtcp(int32_t, const uint8_t*, int32_t length) override {
    ++rtcp;
    return length;
  }
  int32_t SendRtcpEx(int32_t, const uint8_t*, int32_t length, int32_t flag) override {
    ++rtcp;
    flags.push_back(flag);
    return length;
  }
  std::vector<Bytes> rtp;
  int rtcp = 0;
  std::vector<int32_t> flags;
};

TEST(MnvicSend, SendCodecReplacesTheOldOneAndARefusalKeepsIt) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000);
  Group group(&clock);
  auto ch = MakeChannel(1, true, &clock, &group);  // H.264 on 106
  CountingIns ins;
  ch->SetRtpIns(&ins);
  ch->Start();
  webrtc::ModuleRtpRtcpImpl* m = ch->GetVideoRtpRtcp();
  // 108 becomes the payload type; 106 is gone.
  ASSERT_EQ(0, ch->SetSendCodec(H264Codec(108)));
  EXPECT_EQ(108, ch->SendPayloadType());
  const Bytes frame = DeltaFrame(1, 500);
  ASSERT_EQ(0, ch->SendFrame(9000, 100, frame.data(), static_cast<uint32_t>(frame.size()), nullptr,
                             webrtc::kVideoFrameDelta));
  ASSERT_FALSE(ins.rtp.empty());
  EXPECT_EQ(108, ins.rtp.back()[1] & 0x7F);
  EXPECT_EQ(-1, m->DeRegisterSendPayload(106)) << "106 is still registered";

  // 110 is taken by another codec: the registration is refused, and 108
  // comes back so the channel keeps sending.
  webrtc::VideoCodec vp8 = H264Codec(110);
  std::snprintf(vp8.plName, sizeof vp8.plName, "%s", "VP8");
  vp8.codecType = webrtc::kVideoVp8;
  ASSERT_EQ(0, m->RegisterSendPayload(vp8));
  EXPECT_EQ(-1, ch->SetSendCodec(H264Codec(110)));
  EXPECT_EQ(1, trace.Count("Register send payload type 110 failed", webrtc::kTraceError));
  EXPECT_EQ(108, ch->SendPayloadType());
  const size_t before = ins.rtp.size();
  ASSERT_EQ(0, ch->SendFrame(18000, 200, frame.data(), static_cast<uint32_t>(frame.size()), nullptr,
                             webrtc::kVideoFrameDelta));
  ASSERT_GT(ins.rtp.size(), before);
  EXPECT_EQ(108, ins.rtp.back()[1] & 0x7F);
}

TEST(MnvicSend, RtcpOfASendingChannelRidesInRtp) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000);
  Group group(&clock);
  auto sender = MakeChannel(1, true, &clock, &group);
  auto receiver = MakeChannel(2, false, &clock, &group);
  const Bytes rtcp = {0x80, 0xC9, 0x00, 0x01, 1, 2, 3, 4};
  // No transport: nothing is sent.
  EXPECT_EQ(0, sender->SendRTCPPacket(0, rtcp.data(), static_cast<int>(rtcp.size())));
  CountingIns ins, rins;
  sender->SetRtpIns(&ins);
  receiver->SetRtpIns(&rins);
  // Media not started: the RTP sender takes nothing to carry.
  EXPECT_EQ(0, sender->SendRTCPPacket(0, rtcp.data(), static_cast<int>(rtcp.size())));
  EXPECT_EQ(1, trace.Count("Transport failed to send RTCP packet", webrtc::kTraceWarning));
  sender->Start();
  EXPECT_EQ(static_cast<int>(rtcp.size()), sender->SendRTCPPacket(0, rtcp.data(), static_cast<int>(rtcp.size())));
  EXPECT_EQ(0, ins.rtcp);
  // A receiving channel's RTCP takes the packetizer's path, with flag 1 for
  // the plain operation and the module's flag otherwise.
  EXPECT_EQ(8, receiver->SendRTCPPacket(0, rtcp.data(), 8));
  EXPECT_EQ(8, receiver->SendRTCPPacketEx(0, rtcp.data(), 8, 5));
  EXPECT_EQ((std::vector<int32_t>{1, 5}), rins.flags);
  // Unbound again: nothing goes out.
  receiver->SetRtpIns(nullptr);
  EXPECT_EQ(0, receiver->SendRTCPPacket(0, rtcp.data(), 8));
  EXPECT_EQ(2, rins.rtcp);
}

}  // namespace mnvic_send_test
