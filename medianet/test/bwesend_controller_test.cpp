// The send controller: report blocks reach its one loss state machine only
// while a sender is registered, the state machine follows whichever remote
// reports, a silent remote gets the worst loss every 6000 ms, and the loss
// trace 0 % -> 10 % -> 0 % moves the channel's bitrate down and up again.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "kit/clock.h"
#include "modules/bitrate_controller/bwe_send_controller.h"
#include "test/bwesend_scenario.h"
#include "test/rtpbase_trace_capture.h"

namespace bwesend_controller_test {

using bwesend_scenario::Decision;
using bwesend_scenario::Kind;
using bwesend_scenario::SetClockMs;
using webrtc::BweRtcpObserver;
using webrtc::BweSendController;
using webrtc::SendSideBitrateCalcImpl;
using webrtc::SimulatedClock;

// A report block straight into the observer, as the RTCP receiver gives it.
TEST(BweSendController, LossTraceMovesTheBitrateDownAndUpAgain) {
  SimulatedClock clock(0);
  bwesend_scenario::Run run(&clock);
  std::unique_ptr<BweRtcpObserver> observer(run.controller()->CreateRtcpObserver());
  uint32_t ext_seq = 1000;
  run.Drive([&](int64_t t, uint8_t loss, uint32_t rtt) {
    SetClockMs(&clock, t);
    ext_seq += 20;
    observer->OnRtcpReportBlock(bwesend_scenario::kRemoteSsrc, loss, rtt, ext_seq, t);
  });
  EXPECT_EQ(bwesend_scenario::ExpectedDecisions(), run.channel().decisions);
  // The confirmed trial took the channel past its first encoder rate, never
  // past its start bitrate; the decreases brought it down by about a tenth
  // each; the last trial climbs again.
  uint32_t highest = 0;
  for (const auto& [t, rate] : run.Rates()) {
    highest = std::max(highest, rate);
    EXPECT_LE(rate, bwesend_scenario::kStartBitrate) << t;
  }
  EXPECT_GT(highest, bwesend_scenario::kEncoderBitrate);
  std::map<uint32_t, uint32_t> available;
  ASSERT_TRUE(run.controller()->AvailableBandwidth(&available));
  ASSERT_EQ(1u, available.count(bwesend_scenario::kRemoteSsrc));
  EXPECT_EQ(run.calc()->GetCurrentBitrate(), available[bwesend_scenario::kRemoteSsrc]);
}

// A controller with one registered sender and a recording channel.
struct Rig {
  explicit Rig(int64_t start_ms = 1000) : clock(start_ms * 1000), calc(9, &clock) {
    controller.reset(BweSendController::Create(3, 4, &clock));
    controller->SetBweObservers(&channel, &channel);
    controller->SetBitrateCalculator(&calc);
    observer.reset(controller->CreateRtcpObserver());
  }
  void Register() { controller->SetSenderBitrates(&channel, 1000000, 300000, 1500000); }
  void Report(uint32_t remote, uint8_t loss, uint32_t ext_seq = 0) {
    observer->OnRtcpReportBlock(remote, loss, 30, ext_seq, clock.TimeInMilliseconds());
  }

  SimulatedClock clock;
  SendSideBitrateCalcImpl calc;
  bwesend_scenario::Channel channel;
  std::unique_ptr<BweSendController> controller;
  std::unique_ptr<BweRtcpObserver> observer;
};

TEST(BweSendController, ReportsBeforeASenderOrAfterRemovalCreateNothing) {
  rtpbase_trace::TraceCapture trace;
  Rig rig;
  rig.Report(5, 0);
  uint32_t key = 0;
  EXPECT_FALSE(rig.controller->EstimatorKey(&key));
  EXPECT_EQ(0, trace.Count("BWE: "));

  rig.Register();
  rig.Report(5, 0);
  EXPECT_TRUE(rig.controller->EstimatorKey(&key));
  EXPECT_EQ(1, trace.Count("BWE: send controller(remote=5 add)"));
  EXPECT_EQ(1, trace.Count("BWE: send controller(remote=5 fracLoss=0 rtt=30 packets=0)"));

  // Removing a sender (even an unknown one) deactivates the controller and
  // drops the state machine; reports are ignored until a sender registers.
  int other = 0;
  rig.controller->RemoveSender(&other);
  EXPECT_FALSE(rig.controller->Active());
  EXPECT_FALSE(rig.controller->EstimatorKey(&key));
  trace.Clear();
  rig.Report(5, 0);
  EXPECT_EQ(0, trace.Count("BWE: "));
  // The codec bitrate of an unknown sender changes nothing, a known one's
  // reactivates.
  rig.controller->SetSenderCodecBitrate(&other, 500000);
  EXPECT_FALSE(rig.controller->Active());
  rig.controller->SetSenderCodecBitrate(&rig.channel, 500000);
  EXPECT_TRUE(rig.controller->Active());
  rig.Report(5, 0);
  EXPECT_TRUE(rig.controller->EstimatorKey(&key));
}

TEST(BweSendController, PacketsAreTheWrappingDifferenceOfSequenceNumbers) {
  rtpbase_trace::TraceCapture trace;
  Rig rig;
  rig.Register();
  struct Case {
    uint32_t ext_seq;
    const char* line;
  };
  const Case cases[] = {
      {4294967290u, "packets=0)"},  // first block of the remote
      {4294967295u, "packets=5)"},
      {3u, "packets=4)"},            // across the wrap
      {1u, "packets=-2)"},           // a block older than the last
  };
  for (const Case& c : cases) {
    trace.Clear();
    rig.Report(5, 0, c.ext_seq);
    EXPECT_EQ(1, trace.Count(c.line)) << c.ext_seq;
  }
}

TEST(BweSendController, OneStateMachineFollowsTheRemoteThatReports) {
  rtpbase_trace::TraceCapture trace;
  Rig rig;
  rig.Register();
  rig.Report(0xA, 0);
  rig.clock.AdvanceTimeMilliseconds(1000);
  rig.Report(0xB, 0);
  uint32_t key = 0;
  ASSERT_TRUE(rig.controller->EstimatorKey(&key));
  EXPECT_EQ(0xBu, key);
  EXPECT_EQ(1, trace.Count("add)"));
  EXPECT_EQ(1, trace.Count("BWE: send controller(remote=10 add)"));
  std::map<uint32_t, uint32_t> available = {{77, 5}};
  ASSERT_TRUE(rig.controller->AvailableBandwidth(&available));
  EXPECT_EQ(2u, available.size());  // the other entry stays
  EXPECT_EQ(1u, available.count(0xB));
  EXPECT_FALSE(rig.controller->AvailableBandwidth(nullptr));
}

TEST(BweSendController, SilentRemoteGetsTheWorstLossEverySixSeconds) {
  rtpbase_trace::TraceCapture trace;
  Rig rig(0);
  rig.Register();
  SetClockMs(&rig.clock, 1000);
  rig.Report(5, 200);  // a first report: filtered = maximum = 200
  rig.controller->Process();
  struct Step {
    int64_t at_ms;
    int timeouts;  // time-out lines so far
  };
  const Step steps[] = {{6999, 0}, {7000, 1}, {8000, 1}, {12999, 1}, {13000, 2}, {19500, 3}};
  for (const Step& s : steps) {
    SetClockMs(&rig.clock, s.at_ms);
    EXPECT_EQ(0, rig.controller->Process());
    EXPECT_EQ(s.timeouts, trace.Count("BWE: send controller(remote=5 timeout)")) << s.at_ms;
  }
  // The time-out report carries the stored SSRC, the maximum loss and the
  // stored RTT at the current time.
  EXPECT_EQ(4, trace.Count("HandleRR(ssrc:5, loss:200(200), rtt:30"));  // the real report and three time-outs
  EXPECT_EQ(1, trace.Count("rtt:30, now:19500)"));
}

// The RTP/RTCP module gives a block's time as the low 32 bits of its
// clock's milliseconds; the observer reads it back to the full time, so a
// clock past 2^32 ms neither times a remote out early nor late.
TEST(BweSendController, ModuleTimesAreWidenedAgainstTheClock) {
  rtpbase_trace::TraceCapture trace;
  const int64_t base = (int64_t{1} << 32) + 10000;
  Rig rig(base);
  rig.Register();
  webrtc::BandwidthObserver* as_module_sees_it = rig.observer.get();
  as_module_sees_it->OnReceivedReportBlock(5, 0, 30, 100, static_cast<uint32_t>(base - 20));
  EXPECT_EQ(1, trace.Count("rtt:30, now:" + std::to_string(base - 20) + ")"));
  SetClockMs(&rig.clock, base + 1000);
  rig.controller->Process();
  EXPECT_EQ(0, trace.Count("timeout)"));
  SetClockMs(&rig.clock, base + 5980);
  rig.controller->Process();
  EXPECT_EQ(1, trace.Count("BWE: send controller(remote=5 timeout)"));
}

TEST(BweSendController, TimeUntilNextProcessCountsFromTheLastPass) {
  Rig rig;
  rig.controller->Process();
  struct Case {
    int64_t advance_ms;
    int32_t expected;
  };
  const Case cases[] = {{400, 600}, {600, 0}, {5000, 0}};
  for (const Case& c : cases) {
    rig.clock.AdvanceTimeMilliseconds(c.advance_ms);
    EXPECT_EQ(c.expected, rig.controller->TimeUntilNextProcess()) << c.advance_ms;
  }
  // A clock reading earlier than the last pass: at once.
  rig.controller->Process();
  rig.clock.AdvanceTimeMilliseconds(-100);
  EXPECT_EQ(0, rig.controller->TimeUntilNextProcess());
}

TEST(BweSendController, SenderSumsGoToTheCalculator) {
  Rig rig;
  int second = 0;
  rig.controller->SetSenderBitrates(&rig.channel, 1000000, 300000, 1500000);
  rig.controller->SetSenderBitrates(&second, 500000, 100000, 800000);
  EXPECT_EQ(1500000u, rig.calc.GetStartBitrate());
  EXPECT_EQ(400000u, rig.calc.GetMinBitrate());
  EXPECT_EQ(2300000u, rig.calc.GetMaxBitrate());
  rig.controller->SetSenderCodecBitrate(&second, 450000);
  EXPECT_EQ(450000u, rig.calc.GetCodecBitrate());  // the other sender adds 0
  rig.controller->SetSenderCodecBitrate(&rig.channel, 900000);
  // A new range for a known handle keeps its codec bitrate.
  rig.controller->SetSenderBitrates(&rig.channel, 800000, 200000, 1000000);
  EXPECT_EQ(2u, rig.controller->SenderCount());
  EXPECT_EQ(1300000u, rig.calc.GetStartBitrate());
  rig.Report(5, 0);  // creating the state machine pushes both sums again
  EXPECT_EQ(1350000u, rig.calc.GetCodecBitrate());
  // A REMB changes nothing.
  rig.observer->OnRtcpRemb(5, 100000);
  EXPECT_EQ(1350000u, rig.calc.GetCodecBitrate());
}

// The channel's frames, the RTP sender's reads and the controller's reports
// reach one calculator from three threads at once.
TEST(BweSendController, CalculatorIsSharedByThreeCallers) {
  Rig rig(0);
  rig.Register();
  constexpr int kFrames = 20000;
  std::thread channel([&] {
    for (int i = 1; i <= kFrames; ++i) rig.calc.UpdateBitrate(12500, static_cast<uint64_t>(i) * 100);
  });
  std::thread sender([&] {
    uint32_t last = 0;
    for (int i = 0; i < kFrames; ++i) last = std::max(last, rig.calc.CurrentBitrate());
    EXPECT_LE(last, 1000000u);
  });
  for (int i = 1; i <= kFrames / 10; ++i)
    rig.observer->OnRtcpReportBlock(5, 0, 30, static_cast<uint32_t>(i) * 20, static_cast<int64_t>(i) * 1000);
  channel.join();
  sender.join();
  // Every window of 11 frames measured 1000000 bit/s.
  EXPECT_EQ(1000000u, rig.calc.MeasuredBitrate());
  EXPECT_NEAR(1000000.0, rig.calc.GetCurrentBitrate(), 10.0);
}

}  // namespace bwesend_controller_test
