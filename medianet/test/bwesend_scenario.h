#pragma once
// The loss trace of the send-side bandwidth tests: a video channel stand-in
// that sends frames at its encoder rate to its bitrate calculator, registers
// itself with a send controller and follows every bitrate the controller's
// state machine tells it; and a driver that steps a simulated clock through
// phases of report blocks (0 % loss, then 10 %, then 0 % again), one block
// every 2 s (an RTP/RTCP module's receiver reports come 1 to 1.5 s apart at
// the least), handing each block to a delivery function (straight into a
// BweRtcpObserver, or through two RTP/RTCP modules).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "kit/clock.h"
#include "modules/bitrate_controller/bwe_observers.h"
#include "modules/bitrate_controller/bwe_send_controller.h"
#include "modules/bitrate_controller/send_side_bitrate_calc.h"

namespace bwesend_scenario {

enum class Kind { kTry, kStop, kIncrease, kDecrease };

// What the channel was told, at the time of the report that caused it; the
// value is the step of a trial, 0 for a stop, else the new bitrate.
struct Decision {
  int64_t time_ms;
  Kind kind;
  uint32_t value;
  bool operator==(const Decision& o) const { return time_ms == o.time_ms && kind == o.kind && value == o.value; }
};

inline std::ostream& operator<<(std::ostream& os, const Decision& d) {
  static const char* const kNames[] = {"try", "stop", "increase", "decrease"};
  return os << "{" << d.time_ms << ", " << kNames[static_cast<int>(d.kind)] << ", " << d.value << "}";
}

inline void SetClockMs(webrtc::SimulatedClock* clock, int64_t ms) {
  clock->AdvanceTimeMilliseconds(ms - clock->TimeInMilliseconds());
}

// The bitrates of the channel: its encoder runs at 1 Mbit/s first, below a
// start bitrate of 1.5 Mbit/s, the ceiling of every target (the maximum
// above it is only reported).
constexpr uint32_t kEncoderBitrate = 1000000;
constexpr uint32_t kStartBitrate = 1500000;
constexpr uint32_t kMinBitrate = 300000;
constexpr uint32_t kMaxBitrate = 2000000;
constexpr uint32_t kRemoteSsrc = 0x2222;
// Fraction lost of a report that says 10 % (2 of every 20 packets).
constexpr uint8_t kTenPercent = 25;
constexpr uint32_t kRtt = 20;

// One block every kReportPeriodMs from kReportPeriodMs on; each phase lasts
// up to its end time.
constexpr int64_t kReportPeriodMs = 2000;
struct Phase {
  int64_t until_ms;
  uint8_t fraction_lost;
};
inline const std::vector<Phase>& Phases() {
  static const std::vector<Phase> phases = {{100000, 0}, {200000, kTenPercent}, {320000, 0}};
  return phases;
}
// The fraction lost of the block at t (the last phase's beyond the end).
inline uint8_t LossAt(int64_t t) {
  for (const Phase& p : Phases())
    if (t <= p.until_ms) return p.fraction_lost;
  return Phases().back().fraction_lost;
}

// Every decision of the trace, in order:
// - 0 %: low loss from the first block (2 s) lasts more than 60 s at 64 s:
//   a trial of 102400 starts; more than 30 s later (96 s) it is confirmed and
//   the channel climbs from its first encoder rate to the averaged 999994
//   plus the step (the average of a steady 1000000 settles a few bit/s low).
// - 10 % from 102 s: the filter, restarted at 96 s, reaches 24 (high) at
//   128 s; more than 19 s of high loss decrease at 148 s: the fixed loss 24
//   scales to 26, so the step is 1102314 x 26 / 255 = 112392; each decrease
//   restarts the timing, so 168 s and 188 s decrease again.
// - 0 % from 202 s: the filtered loss falls below 5 at 218 s; a trial starts
//   at 280 s and is confirmed at 312 s: the channel climbs again.
inline const std::vector<Decision>& ExpectedDecisions() {
  static const std::vector<Decision> decisions = {
      {64000, Kind::kTry, 102400},       {96000, Kind::kStop, 0},          {96000, Kind::kIncrease, 1102394},
      {148000, Kind::kDecrease, 989922}, {168000, Kind::kDecrease, 887731}, {188000, Kind::kDecrease, 785496},
      {280000, Kind::kTry, 102400},      {312000, Kind::kStop, 0},          {312000, Kind::kIncrease, 887840},
  };
  return decisions;
}

class Channel : public webrtc::BweObserver, public webrtc::BweTryObserver {
 public:
  void OnIncreaseBitrate(uint64_t time_ms, uint32_t, uint32_t bitrate) override {
    decisions.push_back({static_cast<int64_t>(time_ms), Kind::kIncrease, bitrate});
    pending_rate = bitrate;
  }
  void OnDecreaseBitrate(uint64_t time_ms, uint32_t, uint32_t bitrate) override {
    decisions.push_back({static_cast<int64_t>(time_ms), Kind::kDecrease, bitrate});
    pending_rate = bitrate;
  }
  void OnTryIncrease(uint32_t delta, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override {
    decisions.push_back({report_time_ms, Kind::kTry, delta});
  }
  void OnStopTryIncrease() override { decisions.push_back({report_time_ms, Kind::kStop, 0}); }

  std::vector<Decision> decisions;
  int64_t report_time_ms = 0;
  uint32_t pending_rate = 0;
};

// delivery(time, fraction lost, rtt) brings one report block to the
// controller's observer and leaves the clock at time.
using Delivery = std::function<void(int64_t, uint8_t, uint32_t)>;

class Run {
 public:
  explicit Run(webrtc::SimulatedClock* clock)
      : clock_(clock), calc_(7, clock), controller_(webrtc::BweSendController::Create(1, 2, clock)) {
    controller_->SetBweObservers(&channel_, &channel_);
    controller_->SetBitrateCalculator(&calc_);
    controller_->SetSenderBitrates(&channel_, kStartBitrate, kMinBitrate, kMaxBitrate);
    controller_->SetSenderCodecBitrate(&channel_, kEncoderBitrate);
  }
  ~Run() {
    controller_->RemoveSender(&channel_);
    controller_->ClearBweObservers();
    controller_->ClearBitrateCalculator();
  }

  webrtc::BweSendController* controller() { return controller_.get(); }
  webrtc::SendSideBitrateCalcImpl* calc() { return &calc_; }
  const Channel& channel() const { return channel_; }
  // The encoder rate the channel sends at after each report, by time.
  const std::vector<std::pair<int64_t, uint32_t>>& Rates() const { return rates_; }

  // Frames every 100 ms sized to the encoder rate (rate / 80 bytes, so a
  // steady rate measures as itself), a report every kReportPeriodMs.
  void Drive(const Delivery& deliver) {
    const int64_t end = Phases().back().until_ms;
    for (int64_t t = 100; t <= end; t += 100) {
      if (t % kReportPeriodMs == 0) {
        channel_.report_time_ms = t;
        deliver(t, LossAt(t), kRtt);
        rates_.push_back({t, rate_});
      }
      SetClockMs(clock_, t);
      if (channel_.pending_rate != 0) {
        // What the channel does with a new send bitrate.
        rate_ = channel_.pending_rate;
        channel_.pending_rate = 0;
        calc_.ResetBitrate(webrtc::kBweResetRestart);
        controller_->SetSenderCodecBitrate(&channel_, rate_);
      }
      calc_.UpdateBitrate(rate_ / 80, static_cast<uint64_t>(t));
      if (controller_->TimeUntilNextProcess() <= 0) controller_->Process();
    }
  }

 private:
  webrtc::SimulatedClock* clock_;
  Channel channel_;
  webrtc::SendSideBitrateCalcImpl calc_;
  std::unique_ptr<webrtc::BweSendController> controller_;
  uint32_t rate_ = kEncoderBitrate;
  std::vector<std::pair<int64_t, uint32_t>> rates_;
};

}  // namespace bwesend_scenario
