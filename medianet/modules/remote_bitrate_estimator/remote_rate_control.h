#pragma once
// ReceiveRateControl: the receive side's bitrate controller. Each estimate
// update hands it a UsageReport (the worst usage of all streams, the
// incoming bitrate, the mean noise variance); it holds the receive-side
// estimate, which starts from the incoming rate once that rate has been
// seen for more than 500 ms.
//
// RecomputeTarget is the rate-change step: a hold / increase / decrease
// state machine with a multiplicative increase (faster while the largest
// sustainable rate is unknown, slower near it), a decrease to beta times
// the incoming rate, and a running average of the incoming rate at
// decreases (the largest sustainable rate, with its variance).
//
// No lock: it lives inside the estimator and runs under the estimator's
// lock.

#include <cstdint>

#include "modules/remote_bitrate_estimator/remote_bitrate_estimator.h"

namespace webrtc {

enum RateControlMode : int32_t {
  kRcHold = 0,
  kRcIncrease = 1,
  kRcDecrease = 2,
};

class ReceiveRateControl {
 public:
  ReceiveRateControl(int32_t engine_id, int32_t channel_id);

  // Takes a report (required) and returns the current region. An over-use
  // that no rate-change step has consumed yet stays stored: later reports
  // only refresh its incoming rate and noise variance.
  MaxRateRegion Update(const UsageReport* input, int64_t now_ms);
  // Back to the start values (no estimate, RTT 200 ms); the state came
  // from kRcHold.
  void Reset();
  bool HasEstimate() const { return initialized_bit_rate_; }
  uint32_t CurrentBitrate() const { return current_bit_rate_; }
  // Whether a stream that keeps over-using should cut the rate again: a
  // round-trip (10..200 ms) has passed since the last change, or the
  // estimate is still far above the incoming rate.
  bool ShouldReduceAgain(int64_t now_ms, uint32_t incoming_bitrate) const;
  void SetRoundTripTime(uint32_t rtt_ms) { rtt_ = rtt_ms; }
  // -1, nothing changed, when min > max; else 0 with the estimate moved
  // into the bounds.
  int32_t SetBitrateBounds(uint32_t min_bitrate_bps, uint32_t max_bitrate_bps);
  // One rate-change step from the stored report; the new estimate.
  uint32_t RecomputeTarget(int64_t now_ms);

  // Inspection.
  RateControlMode State() const { return rate_control_state_; }
  RateControlMode CameFromState() const { return came_from_state_; }
  MaxRateRegion Region() const { return rate_control_region_; }
  float AvgMaxBitrateKbps() const { return avg_max_bit_rate_; }
  float VarMaxBitrate() const { return var_max_bit_rate_; }
  float Beta() const { return beta_; }
  uint32_t RoundTripTime() const { return rtt_; }
  int64_t LastBitrateChangeMs() const { return last_bit_rate_change_; }
  uint32_t MaxHoldRate() const { return max_hold_rate_; }
  const UsageReport& StoredReport() const { return current_input_; }

  // Multiplicative increase factor for the time since the last change and
  // the region (exposed for its table).
  double IncreaseFactor(int64_t now_ms, int64_t last_ms, uint32_t reaction_time_ms, double noise_var) const;

 private:
  int32_t TraceId() const;
  uint32_t ChangeBitRate(uint32_t current_bit_rate, uint32_t incoming_bit_rate, double noise_var, int64_t now_ms);
  void UpdateChangePeriod(int64_t now_ms);
  void UpdateMaxBitRateEstimate(float incoming_bit_rate_kbps);
  void ChangeStateFromInput(int64_t now_ms);
  void ChangeState(RateControlMode new_state);
  void ChangeRegion(MaxRateRegion region);
  static const char* StateStr(RateControlMode state);
  static const char* SignalStr(UsageSignal signal);

  int32_t engine_id_;
  int32_t channel_id_;
  uint32_t min_configured_bit_rate_;
  uint32_t max_configured_bit_rate_;
  uint32_t current_bit_rate_;
  uint32_t max_hold_rate_;
  float avg_max_bit_rate_;
  float var_max_bit_rate_;
  RateControlMode rate_control_state_;
  RateControlMode came_from_state_;
  MaxRateRegion rate_control_region_;
  int64_t last_bit_rate_change_;
  UsageReport current_input_;
  bool updated_;
  int64_t time_first_incoming_estimate_;
  bool initialized_bit_rate_;
  float avg_change_period_;
  int64_t last_change_ms_;
  float beta_;
  uint32_t rtt_;
};

}  // namespace webrtc
