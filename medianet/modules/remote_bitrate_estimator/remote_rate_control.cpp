/*
 * Keeps the receive side's target bitrate and moves it with a state machine of hold, increase and
 * decrease. Update stores the latest usage report and seeds the rate from the first sustained
 * traffic; RecomputeTarget then spends that report through ChangeBitRate, which picks the state,
 * computes a new rate and may change the region. The region compares the incoming rate with a
 * running average of the path's maximum, and sets both the size of a cut and the pace of growth.
 * Bitrates are in bps, while that average is in kbps. Nothing here locks, so callers must
 * serialise access.
 */
#include "modules/remote_bitrate_estimator/remote_rate_control.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>

#include "kit/trace.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

namespace remote_rate_control_cc {

constexpr uint32_t kMinConfiguredBitrateBps = 30000;
constexpr uint32_t kMaxConfiguredBitrateBps = 30000000;
constexpr int64_t kInitializationTimeMs = 500;
constexpr float kDefaultBeta = 0.9f;
constexpr float kNearMaxBeta = 0.95f;
constexpr uint32_t kDefaultRttMs = 200;

// A rate computed in floating point, truncated to bps. Rates beyond the
// 32-bit range saturate instead of wrapping; nothing below 0 (or NaN)
// becomes more than 0.
inline uint32_t ToBitrate(double value) {
  if (!(value > 0)) return 0;
  if (value >= 4294967295.0) return std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(value);
}

// The test subtracts so that it cannot wrap itself: for 4294967000 + 1000 it finds 4294967000 >
// 4294966295 and returns the limit.
inline uint32_t SaturatingAdd(uint32_t a, uint32_t b) {
  return a > std::numeric_limits<uint32_t>::max() - b ? std::numeric_limits<uint32_t>::max() : a + b;
}

}  // namespace remote_rate_control_cc

using namespace remote_rate_control_cc;

ReceiveRateControl::ReceiveRateControl(int32_t engine_id, int32_t channel_id)
    : engine_id_(engine_id), channel_id_(channel_id) {
  Reset();
  came_from_state_ = kRcDecrease;
}

// Goes back to the state before any traffic. Bounds from SetBitrateBounds and the round-trip time
// return to their defaults too, so a caller that needs its own values must set them again.
void ReceiveRateControl::Reset() {
  min_configured_bit_rate_ = kMinConfiguredBitrateBps;
  max_configured_bit_rate_ = kMaxConfiguredBitrateBps;
  current_bit_rate_ = max_configured_bit_rate_;
  max_hold_rate_ = 0;
  avg_max_bit_rate_ = -1.0f;
  var_max_bit_rate_ = 0.4f;
  rate_control_state_ = kRcHold;
  came_from_state_ = kRcHold;
  rate_control_region_ = kRcMaxUnknown;
  last_bit_rate_change_ = -1;
  current_input_ = UsageReport{kBwNormal, 0, 1.0};
  updated_ = false;
  time_first_incoming_estimate_ = -1;
  initialized_bit_rate_ = false;
  avg_change_period_ = 1000.0f;
  last_change_ms_ = -1;
  beta_ = kDefaultBeta;
  rtt_ = kDefaultRttMs;
}

int32_t ReceiveRateControl::TraceId() const { return VCMTraceId(engine_id_, channel_id_); }

MaxRateRegion ReceiveRateControl::Update(const UsageReport* input, int64_t now_ms) {
  assert(input && "input");
  if (!initialized_bit_rate_) {
    // The first report with traffic only starts a timer. Started at 1000, a report at 1500 is
    // still too early and one at 1501 sets the rate; by then the estimator's 500 ms meter window
    // lies wholly after the start.
    if (time_first_incoming_estimate_ < 0) {
      if (input->incoming_bitrate > 0) time_first_incoming_estimate_ = now_ms;
    } else if (now_ms - time_first_incoming_estimate_ > kInitializationTimeMs && input->incoming_bitrate > 0) {
      current_bit_rate_ = input->incoming_bitrate;
      initialized_bit_rate_ = true;
    }
  }
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(signal=%u incoming=%lu noise=%f)",
             static_cast<unsigned>(input->signal), static_cast<unsigned long>(input->incoming_bitrate),
             input->noise_variance);
  // updated_ marks a report that no step has consumed yet. A kBwNormal arriving then refreshes
  // only rate and noise, so a short over-use is not lost between two steps.
  if (updated_ && current_input_.signal == kBwOverusing) {
    // The over-use waits for the next rate-change step.
    current_input_.noise_variance = input->noise_variance;
    current_input_.incoming_bitrate = input->incoming_bitrate;
  } else {
    updated_ = true;
    current_input_ = *input;
  }
  return rate_control_region_;
}

bool ReceiveRateControl::ShouldReduceAgain(int64_t now_ms, uint32_t incoming_bitrate) const {
  // One round trip, held to 10..200 ms: an rtt_ of 350 counts as 200, one of 3 as 10.
  const int64_t interval_ms = std::max<int64_t>(std::min<int64_t>(rtt_, 200), 10);
  if (now_ms - last_bit_rate_change_ >= interval_ms) return true;
  if (initialized_bit_rate_) {
    // In 64 bits: with rates beyond 2^31 bps a 32-bit difference would
    // wrap and answer the opposite.
    const int64_t threshold = static_cast<int64_t>(1.05 * incoming_bitrate);
    // The answer is true once the estimate exceeds about 2.05 times the incoming rate: with
    // 1000000 bps arriving, 2200000 differs by 1200000, over the limit of 1050000, while 2000000
    // stays under it.
    const int64_t difference = static_cast<int64_t>(current_bit_rate_) - static_cast<int64_t>(incoming_bitrate);
    return difference > threshold;
  }
  return false;
}

int32_t ReceiveRateControl::SetBitrateBounds(uint32_t min_bitrate_bps, uint32_t max_bitrate_bps) {
  // Reversed bounds are refused before anything is written. Valid ones pull the current rate into
  // the new range at once, without waiting for a step.
  if (min_bitrate_bps > max_bitrate_bps) return -1;
  min_configured_bit_rate_ = min_bitrate_bps;
  max_configured_bit_rate_ = max_bitrate_bps;
  current_bit_rate_ = std::min(std::max(min_bitrate_bps, current_bit_rate_), max_bitrate_bps);
  return 0;
}

uint32_t ReceiveRateControl::RecomputeTarget(int64_t now_ms) {
  current_bit_rate_ =
      ChangeBitRate(current_bit_rate_, current_input_.incoming_bitrate, current_input_.noise_variance, now_ms);
  return current_bit_rate_;
}

// The parameter current_bit_rate is the candidate being worked on, while the member
// current_bit_rate_ keeps the previous rate until RecomputeTarget stores the result. Checks below
// compare the two, so they must not be merged.
uint32_t ReceiveRateControl::ChangeBitRate(uint32_t current_bit_rate, uint32_t incoming_bit_rate, double noise_var,
                                           int64_t now_ms) {
  if (!updated_) return current_bit_rate_;
  updated_ = false;
  UpdateChangePeriod(now_ms);
  ChangeStateFromInput(now_ms);
  // Converted to kbps to match the average. The deviation below undoes the variance's
  // normalisation: 0.4 at an average of 1000 gives sqrt(400) = 20 kbps.
  const float incoming_bit_rate_kbps = incoming_bit_rate / 1000.0f;
  // NaN while there is no average (-1): every comparison with it is false.
  const float std_max_bit_rate = std::sqrt(var_max_bit_rate_ * avg_max_bit_rate_);
  bool recovery = false;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(current=%lu incoming=%lu)",
             static_cast<unsigned long>(current_bit_rate), static_cast<unsigned long>(incoming_bit_rate));
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(),
             "BWE: recv ratectl(maxAvgK=%f maxVarK=%f maxStdK=%f maxHold=%lu region=%u)",
             static_cast<double>(avg_max_bit_rate_), static_cast<double>(var_max_bit_rate_),
             static_cast<double>(std_max_bit_rate), static_cast<unsigned long>(max_hold_rate_),
             static_cast<unsigned>(rate_control_region_));
  switch (rate_control_state_) {
    // Reached on under-use, as the other two signals have already moved the state on. The rate
    // stands still and the highest incoming rate is remembered for the next increase.
    case kRcHold:
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(state=kRcHold)");
      max_hold_rate_ = std::max(max_hold_rate_, incoming_bit_rate);
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(maxHold=%lu)",
                 static_cast<unsigned long>(max_hold_rate_));
      break;
    case kRcIncrease: {
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(state=kRcIncrease)");
      if (avg_max_bit_rate_ >= 0) {
        // With an average of 1000 and a deviation of 20 kbps, more than 1060 drops the old maximum
        // as outdated, and more than 1050 only counts as above it.
        if (incoming_bit_rate_kbps > avg_max_bit_rate_ + 3 * std_max_bit_rate) {
          Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(region=kRcMaxUnknown)");
          ChangeRegion(kRcMaxUnknown);
          avg_max_bit_rate_ = -1.0f;
        } else if (incoming_bit_rate_kbps > avg_max_bit_rate_ + 2.5 * std_max_bit_rate) {
          Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(region=kRcAboveMax)");
          ChangeRegion(kRcAboveMax);
        }
      }
      const uint32_t response_time =
          static_cast<uint32_t>(static_cast<int64_t>(avg_change_period_ + 0.5f)) + rtt_ + 300;
      // Straight out of a hold, last_bit_rate_change_ equals now_ms, so the factor is 1 and the
      // step is just the 1000 bps added below.
      const double alpha = IncreaseFactor(now_ms, last_bit_rate_change_, response_time, noise_var);
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(period=%f rtt=%lu noise=%f alpha=%f)",
                 static_cast<double>(avg_change_period_), static_cast<unsigned long>(rtt_), noise_var, alpha);
      current_bit_rate = SaturatingAdd(ToBitrate(current_bit_rate * alpha), 1000);
      // beta_ must be read before ChangeRegion, which replaces it. A hold peak of 2000000 at 0.9
      // lifts a lower target to about 1800000, and recovery exempts that jump from the check
      // against the incoming rate at the end.
      if (max_hold_rate_ > 0 && beta_ * static_cast<float>(max_hold_rate_) > static_cast<float>(current_bit_rate)) {
        Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(use maxHold beta=%f)",
                   static_cast<double>(beta_));
        current_bit_rate = ToBitrate(beta_ * static_cast<float>(max_hold_rate_));
        avg_max_bit_rate_ = beta_ * static_cast<float>(max_hold_rate_) / 1000.0f;
        Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(region=kRcNearMax)");
        ChangeRegion(kRcNearMax);
        recovery = true;
      }
      max_hold_rate_ = 0;
      last_bit_rate_change_ = now_ms;
      break;
    }
    case kRcDecrease:
      Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(state=kRcDecrease)");
      if (incoming_bit_rate < min_configured_bit_rate_) {
        Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(min=%lu)",
                   static_cast<unsigned long>(min_configured_bit_rate_));
        current_bit_rate = min_configured_bit_rate_;
      } else {
        // The cut is taken from what arrives, not from the old target: 1000000 incoming gives
        // about 900000 at 0.9.
        current_bit_rate = ToBitrate(static_cast<double>(beta_ * static_cast<float>(incoming_bit_rate)) + 0.5);
        Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(beta=%f)",
                   static_cast<double>(beta_));
        if (current_bit_rate > current_bit_rate_) {
          // Never raise the rate in answer to an over-use.
          Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(avoid increase rate when over-use)");
          // A known region implies a set average, since each change to kRcNearMax or kRcAboveMax
          // goes with one; otherwise the marker -1 would turn into a rate of 0 here.
          if (rate_control_region_ != kRcMaxUnknown) {
            current_bit_rate = ToBitrate(beta_ * avg_max_bit_rate_ * 1000.0f + 0.5f);
          }
          current_bit_rate = std::min(current_bit_rate, current_bit_rate_);
        }
        Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(region=kRcNearMax)");
        ChangeRegion(kRcNearMax);
        if (incoming_bit_rate_kbps < avg_max_bit_rate_ - 3 * std_max_bit_rate) {
          // Far below the running average: the path has changed.
          avg_max_bit_rate_ = -1.0f;
        }
        // The rate that caused over-use is a sample of the path's maximum; when the average is -1
        // it becomes the new average.
        UpdateMaxBitRateEstimate(incoming_bit_rate_kbps);
      }
      // Back to hold, so a further cut takes another over-use report, while a kBwNormal one starts
      // an increase.
      ChangeState(kRcHold);
      last_bit_rate_change_ = now_ms;
      break;
    default:
      assert(false && "false");
  }
  if (!recovery && (incoming_bit_rate > 100000 || current_bit_rate > 150000) &&
      current_bit_rate > 1.5 * incoming_bit_rate) {
    // The sender does not follow: do not run away from what arrives.
    Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(),
               "BWE: recv ratectl(target=%lu incoming=%lu sender too far off)",
               static_cast<unsigned long>(current_bit_rate), static_cast<unsigned long>(incoming_bit_rate));
    current_bit_rate = current_bit_rate_;
    // Restarting the time keeps the refused growth from being compounded into the next step.
    last_bit_rate_change_ = now_ms;
  }
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(target=%lu)",
             static_cast<unsigned long>(current_bit_rate));
  return current_bit_rate;
}

double ReceiveRateControl::IncreaseFactor(int64_t now_ms, int64_t last_ms, uint32_t reaction_time_ms,
                                          double noise_var) const {
  // A sigmoid of the reaction time, shifted by the noise: slow paths and
  // noisy delays increase more cautiously.
  const double B = 0.0407;
  const double b = 0.0025;
  const double c1 = -6700.0 / (33 * 33);
  const double c2 = 800.0;
  const double d = 0.85;
  // Before time and region are applied, the factor lies between 1.005 and 1.0457. With a reaction
  // time of 1500 ms it is about 1.0145 at noise 0 and 1.0100 at noise 50.
  double alpha = 1.005 + B / (1 + std::exp(b * (d * reaction_time_ms - (c1 * noise_var + c2))));
  alpha = std::min(std::max(alpha, 1.005), 1.3);
  // alpha is growth per second, so 500 ms apply its square root; with no earlier change a full
  // second is assumed.
  if (last_ms > -1) alpha = std::pow(alpha, static_cast<double>(now_ms - last_ms) / 1000.0);
  // The gain is halved near the maximum and tripled when the maximum is unknown: 1.02 becomes 1.01
  // or 1.06. Above the maximum it stays as it is.
  if (rate_control_region_ == kRcNearMax) {
    alpha = alpha - (alpha - 1.0) / 2.0;
  } else if (rate_control_region_ == kRcMaxUnknown) {
    alpha = alpha + (alpha - 1.0) * 2.0;
  }
  return alpha;
}

void ReceiveRateControl::UpdateChangePeriod(int64_t now_ms) {
  int64_t change_period = 0;
  // The first call has no predecessor and counts as 0, which takes the average from 1000 to 900.
  if (last_change_ms_ > -1) change_period = now_ms - last_change_ms_;
  last_change_ms_ = now_ms;
  avg_change_period_ = 0.9f * avg_change_period_ + 0.1f * static_cast<float>(change_period);
}

void ReceiveRateControl::UpdateMaxBitRateEstimate(float incoming_bit_rate_kbps) {
  const float alpha = 0.05f;
  if (avg_max_bit_rate_ == -1.0f) {
    avg_max_bit_rate_ = incoming_bit_rate_kbps;
  } else {
    avg_max_bit_rate_ = (1 - alpha) * avg_max_bit_rate_ + alpha * incoming_bit_rate_kbps;
  }
  // The variance is normalised by the average so that it reads alike at
  // every rate.
  const float norm = std::max(avg_max_bit_rate_, 1.0f);
  // Measured against the average just updated: from 1000 with variance 0.4, a sample of 900 gives
  // average 995, diff 95 and variance 0.38 + 0.05 * 9025 / 995, about 0.83.
  const float diff = avg_max_bit_rate_ - incoming_bit_rate_kbps;
  var_max_bit_rate_ = (1 - alpha) * var_max_bit_rate_ + alpha * diff * diff / norm;
  var_max_bit_rate_ = std::min(std::max(var_max_bit_rate_, 0.4f), 2.5f);
}

void ReceiveRateControl::ChangeStateFromInput(int64_t now_ms) {
  switch (current_input_.signal) {
    case kBwNormal:
      if (rate_control_state_ == kRcHold) {
        // Time spent holding must not count as growth time, hence the restart here.
        last_bit_rate_change_ = now_ms;
        ChangeState(kRcIncrease);
      }
      break;
    case kBwOverusing:
      if (rate_control_state_ != kRcDecrease) ChangeState(kRcDecrease);
      break;
    case kBwUnderusing:
      ChangeState(kRcHold);
      break;
    default:
      assert(false && "false");
  }
}

// Outside Reset, change the region only through here so that beta_ follows it: near the maximum a
// cut takes 5 percent, elsewhere 10.
void ReceiveRateControl::ChangeRegion(MaxRateRegion region) {
  rate_control_region_ = region;
  switch (region) {
    case kRcAboveMax:
    case kRcMaxUnknown:
      beta_ = kDefaultBeta;
      break;
    case kRcNearMax:
      beta_ = kNearMaxBeta;
      break;
    default:
      assert(false && "false");
  }
}

void ReceiveRateControl::ChangeState(RateControlMode new_state) {
  came_from_state_ = rate_control_state_;
  rate_control_state_ = new_state;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, TraceId(), "BWE: recv ratectl(signal=%s state=%s==>%s)",
             SignalStr(current_input_.signal), StateStr(came_from_state_), StateStr(rate_control_state_));
}

const char* ReceiveRateControl::StateStr(RateControlMode state) {
  switch (state) {
    case kRcHold:
      return "HOLD";
    case kRcIncrease:
      return "INCREASE";
    case kRcDecrease:
      return "DECREASE";
  }
  // An unlisted value asserts in debug builds and otherwise gives an empty string, so the trace's
  // %s still gets a valid pointer.
  assert(false && "false");
  return "";
}

const char* ReceiveRateControl::SignalStr(UsageSignal signal) {
  switch (signal) {
    case kBwNormal:
      return "NORMAL";
    case kBwUnderusing:
      return "UNDER-USE";
    case kBwOverusing:
      return "OVER-USE";
  }
  assert(false && "false");
  return "";
}

}  // namespace webrtc
