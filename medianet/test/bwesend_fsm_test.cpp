// The loss-based state machine: trials after low loss, confirmed after 30 s
// or failed by loss (the increase wait doubling and halving), decreases after
// more than 19 s of high loss, and the refusals of a trial.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/clock.h"
#include "modules/bitrate_controller/send_side_bandwidth_fsm.h"
#include "test/bwesend_scenario.h"

namespace bwesend_fsm_test {

using bwesend_scenario::Decision;
using bwesend_scenario::Kind;
using bwesend_scenario::SetClockMs;
using webrtc::SendSideBandwithFsmBaseOnLoss;
using webrtc::SimulatedClock;

// A calculator whose averaged bitrate the test sets.
class HeldCalc : public webrtc::SendSideBitrateCalcImpl {
 public:
  explicit HeldCalc(webrtc::Clock* clock) : SendSideBitrateCalcImpl(5, clock) {}
  void Hold(uint32_t current) {
    webrtc::CriticalSectionScoped lock(&lock_);
    current_bitrate_ = current;
  }
};

// A machine with a steady sent bitrate of 800000 against a codec bitrate
// of 800000 and a start of 1000000 (the start is the ceiling of targets).
struct Rig {
  Rig() : clock(0), calc(&clock), fsm(9, &calc, &channel, &channel, &clock) {
    calc.SetBitrateRange(1000000, 0, 300000);
    calc.SetCodecBitrate(800000);
    calc.Hold(800000);
  }
  // One report at time t (the clock follows the reports).
  void Report(int64_t t, uint8_t loss) {
    SetClockMs(&clock, t);
    channel.report_time_ms = t;
    fsm.HandleRR(0x77, loss, 40, static_cast<uint64_t>(t));
  }
  // Reports of loss every 1000 ms from `from` to `to`.
  void Reports(int64_t from, int64_t to, uint8_t loss) {
    for (int64_t t = from; t <= to; t += 1000) Report(t, loss);
  }
  uint32_t Wait() const {
    return static_cast<const webrtc::FsmStateNormal*>(fsm.GetState(webrtc::kFsmStateNormal))->IncreaseWait();
  }
  int Count(Kind kind) const {
    int n = 0;
    for (const Decision& d : channel.decisions) n += d.kind == kind ? 1 : 0;
    return n;
  }

  SimulatedClock clock;
  bwesend_scenario::Channel channel;
  HeldCalc calc;
  SendSideBandwithFsmBaseOnLoss fsm;
};

TEST(BweSendFsm, ZeroLossTriesConfirmsAndTriesAgain) {
  Rig rig;
  rig.Reports(1000, 160000, 0);
  const std::vector<Decision> expected = {
      {62000, Kind::kTry, 102400},
      {93000, Kind::kStop, 0},
      {93000, Kind::kIncrease, 902400},  // 800000 + 102400
      {154000, Kind::kTry, 102400},
  };
  EXPECT_EQ(expected, rig.channel.decisions);
  EXPECT_EQ(60000u, rig.Wait());  // half of 60000, raised to the floor
  EXPECT_EQ(webrtc::kFsmStateIncrease, rig.fsm.CurrentState());
  EXPECT_EQ(160000u, rig.fsm.GetLastReportTime());
  EXPECT_EQ(40u, rig.fsm.GetRtt());
  EXPECT_EQ(0x77u, rig.fsm.GetSsrc());
}

TEST(BweSendFsm, FailedTrialsDoubleTheWaitAndAConfirmedOneHalvesIt) {
  Rig rig;
  int64_t t = 1000;
  const uint32_t waits[] = {120000, 240000, 480000, 600000, 600000};
  for (const uint32_t wait : waits) {
    const int tries = rig.Count(Kind::kTry);
    while (rig.Count(Kind::kTry) == tries && t < 10000000) rig.Report(t += 1000, 0);
    // One report of loss right after the start fails the trial.
    rig.Report(t += 1000, 100);
    EXPECT_EQ(tries + 1, rig.Count(Kind::kStop));
    EXPECT_EQ(wait, rig.Wait());
    EXPECT_EQ(webrtc::kFsmStateNormal, rig.fsm.CurrentState());
  }
  EXPECT_EQ(0, rig.Count(Kind::kIncrease));
  const int tries = rig.Count(Kind::kTry);
  while (rig.Count(Kind::kTry) == tries && t < 10000000) rig.Report(t += 1000, 0);
  rig.Reports(t + 1000, t + 31000, 0);
  EXPECT_EQ(1, rig.Count(Kind::kIncrease));
  EXPECT_EQ(300000u, rig.Wait());
}

TEST(BweSendFsm, HighLossDecreasesAfterMoreThanNineteenSeconds) {
  Rig rig;
  rig.Reports(1000, 20000, 255);  // high from 1000: 19000 ms at 20000 is not enough
  EXPECT_TRUE(rig.channel.decisions.empty());
  rig.Reports(21000, 61000, 255);
  ASSERT_EQ(3u, rig.channel.decisions.size());
  // Each decrease restarts the timing at its own report.
  EXPECT_EQ(21000, rig.channel.decisions[0].time_ms);
  EXPECT_EQ(41000, rig.channel.decisions[1].time_ms);
  EXPECT_EQ(61000, rig.channel.decisions[2].time_ms);
  // Fixed loss 255 scales to 255: the step is the whole bitrate, the target
  // the minimum.
  for (const Decision& d : rig.channel.decisions) {
    EXPECT_EQ(Kind::kDecrease, d.kind);
    EXPECT_EQ(300000u, d.value);
  }
  EXPECT_EQ(webrtc::kFsmStateNormal, rig.fsm.CurrentState());
  EXPECT_EQ(webrtc::kFsmStateOveruse, rig.fsm.PreviousState());

  // Below the minimum nothing is told, the machine still passes Overuse.
  rig.calc.Hold(200000);
  rig.Reports(62000, 82000, 255);
  EXPECT_EQ(3u, rig.channel.decisions.size());
  EXPECT_EQ(webrtc::kFsmStateOveruse, rig.fsm.PreviousState());
}

TEST(BweSendFsm, NormalLossKeepsTheMachineInNormal) {
  Rig rig;
  rig.Reports(1000, 700000, 12);
  EXPECT_TRUE(rig.channel.decisions.empty());
  EXPECT_EQ(12, rig.fsm.GetLoss(webrtc::kLossTypeFiltered));
  EXPECT_EQ(webrtc::kFsmStateNormal, rig.fsm.CurrentState());
}

// A trial ends without an increase when the sent bitrate falls below 97 %
// of its value at the start or rises above the start bitrate; the wait
// stays.
TEST(BweSendFsm, TrialEndsWhenTheSentBitrateLeavesItsBand) {
  struct Case {
    uint32_t during;
    bool ends;
  };
  const Case cases[] = {{775999, true}, {776000, false}, {1000000, false}, {1000001, true}};
  for (const Case& c : cases) {
    Rig rig;
    rig.Reports(1000, 62000, 0);
    ASSERT_EQ(1, rig.Count(Kind::kTry));
    rig.calc.Hold(c.during);
    rig.Report(63000, 0);
    EXPECT_EQ(c.ends ? 1 : 0, rig.Count(Kind::kStop)) << c.during;
    EXPECT_EQ(0, rig.Count(Kind::kIncrease));
    EXPECT_EQ(60000u, rig.Wait());
  }
}

TEST(BweSendFsm, TrialsAreRefused) {
  struct Case {
    uint32_t codec;
    uint32_t current;
    const char* why;
  };
  const Case cases[] = {
      {1000000, 1000000, "codec at the start"},
      {800000, 719999, "sent below 90 % of the codec bitrate"},
      {900000, 909091, "sent above start / 1.1"},
      {0, 800000, "no codec bitrate"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.calc.SetCodecBitrate(c.codec);
    rig.calc.Hold(c.current);
    rig.Reports(1000, 200000, 0);
    EXPECT_EQ(0, rig.Count(Kind::kTry)) << c.why;
    EXPECT_EQ(webrtc::kFsmStateNormal, rig.fsm.CurrentState()) << c.why;
    EXPECT_EQ(60000u, rig.Wait()) << c.why;
  }
}

// A maximum above the start gives no room past the start: the trial rules
// and the confirmed target compare with the start bitrate.
TEST(BweSendFsm, AMaximumAboveTheStartLeavesTheStartTheCeiling) {
  struct Case {
    uint32_t codec_and_current;
    uint32_t during;  // the sent bitrate after the trial started
    int tries;
    uint32_t increase;  // 0: none
  };
  const Case cases[] = {
      {1000000, 1000000, 0, 0},  // codec at the start
      {920000, 920000, 0, 0},    // 1.1 x current above the start
      {900000, 900000, 1, 1000000},  // 900000 + 102400, held at the start
      {900000, 1000001, 1, 0},   // a trial that passes the start ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec_and_current);
    Rig rig;
    rig.calc.SetBitrateRange(1000000, 1500000, 300000);
    rig.calc.SetCodecBitrate(c.codec_and_current);
    rig.calc.Hold(c.codec_and_current);
    rig.Reports(1000, 62000, 0);
    rig.calc.Hold(c.during);
    rig.Reports(63000, 93000, 0);
    EXPECT_EQ(c.tries, rig.Count(Kind::kTry));
    EXPECT_EQ(c.increase != 0 ? 1 : 0, rig.Count(Kind::kIncrease));
    if (c.increase != 0) EXPECT_EQ(c.increase, rig.channel.decisions.back().value);
  }
}

TEST(BweSendFsm, StateTableIgnoresBadIds) {
  Rig rig;
  EXPECT_EQ(nullptr, rig.fsm.GetState(0));
  EXPECT_EQ(nullptr, rig.fsm.GetState(5));
  webrtc::FsmStateNormal extra(1);
  rig.fsm.RegisterState(7, &extra);
  EXPECT_EQ(nullptr, rig.fsm.GetState(7));
  rig.fsm.RegisterState(webrtc::kFsmStateNormal, nullptr);
  EXPECT_NE(nullptr, rig.fsm.GetState(webrtc::kFsmStateNormal));
  uint32_t bitrate = 1;
  EXPECT_TRUE(rig.fsm.QueryCurrentBitrate(&bitrate));
  EXPECT_EQ(800000u, bitrate);
  SendSideBandwithFsmBaseOnLoss bare(1, nullptr, nullptr, nullptr, &rig.clock);
  EXPECT_FALSE(bare.QueryCurrentBitrate(&bitrate));
  EXPECT_EQ(0u, bitrate);
}

}  // namespace bwesend_fsm_test
