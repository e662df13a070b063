/*
 * Turns sent frame sizes into a measured bitrate with a running average, and turns the state
 * machine's decisions into steps and a target bitrate. Frames drive UpdateBitrate, which closes a
 * measuring window after more than a second and hands the result to CalcAvg. Separately,
 * CalcBitrate records the state type and stores a step, and a later GetTargetBitrate applies that
 * step to the average, so a new decision needs the two calls in that order. Methods that call one
 * another take lock_ again on the same thread, which relies on a re-entrant critical section.
 */
#include "modules/bitrate_controller/send_side_bitrate_calc.h"

#include "kit/trace.h"
#include "modules/bitrate_controller/loss_rate_calc.h"

namespace webrtc {

namespace send_side_bitrate_calc {

constexpr double kIncreaseFactor = 0.1;
constexpr uint32_t kMinIncreaseStep = 102400;
constexpr uint32_t kMaxIncreaseStep = 512000;
constexpr double kDecreaseFactor = 1.12;
constexpr uint32_t kMinDecreaseStep = 102400;
constexpr uint32_t kMaxDecreaseStep = 4096000;
constexpr uint64_t kMeasureWindowMs = 1000;
constexpr uint64_t kFastWindowMs = 8000;
constexpr double kAvgFastWeight = 0.5;
constexpr double kAvgSlowWeight = 0.85;
constexpr double kRatioFastWeight = 0.5;
constexpr double kRatioSlowWeight = 0.9;
// An overshoot of up to 0.05 % leaves the target uncorrected.
constexpr double kOvershootThreshold = 1.0005;

// State types (the state machine's ids).
constexpr int32_t kTypeUnderuse = 1;
constexpr int32_t kTypeIncrease = 2;
constexpr int32_t kTypeNormal = 3;
constexpr int32_t kTypeOveruse = 4;

}  // namespace send_side_bitrate_calc

SendSideBitrateCalcBase::SendSideBitrateCalcBase(int32_t trace_id, Clock* clock)
    : clock_(clock != nullptr ? clock : Clock::GetRealTimeClock()), trace_id_(trace_id) {}

// Only reads the stored target; SendSideBitrateCalcImpl overrides this to recompute and store it.
uint32_t SendSideBitrateCalcBase::GetTargetBitrate() {
  CriticalSectionScoped lock(&lock_);
  return target_bitrate_;
}

void SendSideBitrateCalcBase::SetCodecBitrate(uint32_t codec_bitrate) {
  CriticalSectionScoped lock(&lock_);
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "SendSideBitrateCalcImpl::SetCodecBitrate(old:%u, new:%u, now:%llu)", codec_bitrate_, codec_bitrate,
             static_cast<unsigned long long>(clock_->TimeInMilliseconds()));
  codec_bitrate_ = codec_bitrate;
}

// Replaces a codec bitrate set earlier, so the increase step and the overshoot ratio refer to the
// start bitrate until the next SetCodecBitrate. Before the first call the ceiling is 0 and so is
// every computed target.
void SendSideBitrateCalcBase::SetBitrateRange(uint32_t start_bitrate, uint32_t max_bitrate, uint32_t min_bitrate) {
  CriticalSectionScoped lock(&lock_);
  start_bitrate_ = start_bitrate;
  max_bitrate_ = max_bitrate;
  min_bitrate_ = min_bitrate;
  codec_bitrate_ = start_bitrate;
}

uint32_t SendSideBitrateCalcBase::GetCurrentBitrate() const {
  CriticalSectionScoped lock(&lock_);
  return current_bitrate_;
}
uint32_t SendSideBitrateCalcBase::GetMinBitrate() const {
  CriticalSectionScoped lock(&lock_);
  return min_bitrate_;
}
uint32_t SendSideBitrateCalcBase::GetMaxBitrate() const {
  CriticalSectionScoped lock(&lock_);
  return max_bitrate_;
}
uint32_t SendSideBitrateCalcBase::GetStartBitrate() const {
  CriticalSectionScoped lock(&lock_);
  return start_bitrate_;
}
uint32_t SendSideBitrateCalcBase::GetCodecBitrate() const {
  CriticalSectionScoped lock(&lock_);
  return codec_bitrate_;
}

SendSideBitrateCalcImpl::SendSideBitrateCalcImpl(int32_t trace_id, Clock* clock) : SendSideBitrateCalcBase(trace_id, clock) {}

void SendSideBitrateCalcImpl::UpdateBitrate(uint32_t bytes, uint64_t time_ms) {
  CriticalSectionScoped lock(&lock_);
  // 0 means that no window is open; the first frame, also after a full reset, opens one.
  if (window_start_ms_ == 0) window_start_ms_ = time_ms;
  const uint64_t elapsed = time_ms - window_start_ms_;
  if (elapsed > send_side_bitrate_calc::kMeasureWindowMs) {
    // Divides by the real length of the window, not by 1000 ms: 50000 bytes over 1250 ms are
    // 400000 bits and give 320000 bit/s.
    measured_bitrate_ = static_cast<uint32_t>(static_cast<double>(bits_) * 1000.0 / static_cast<double>(elapsed));
    window_start_ms_ = time_ms;
    bits_ = 0;
    CalcAvg(time_ms);
  }
  // Added after the check, so the frame that closes a window counts towards the next one.
  bits_ += bytes * 8u;
}

// Runs once per closed window. With an old average of 1000000 and a measurement of 2000000 the new
// average is 1500000 at the fast weight and about 1150000 at the slow one.
void SendSideBitrateCalcImpl::CalcAvg(uint64_t now_ms) {
  using namespace send_side_bitrate_calc;
  CriticalSectionScoped lock(&lock_);
  const uint32_t last_avg = current_bitrate_;
  double weight = kAvgFastWeight;
  if (average_start_ms_ != 0 && now_ms - average_start_ms_ >= kFastWindowMs) {
    weight = kAvgSlowWeight;
  } else if (average_start_ms_ == 0) {
    // The fast weight applies from this first measurement until 8000 ms have passed.
    average_start_ms_ = now_ms;
  }
  current_bitrate_ = static_cast<uint32_t>(measured_bitrate_ * (1.0 - weight) + last_avg * weight);
  double ratio = 0.0;
  double previous = 0.0;
  // Without a codec bitrate there is nothing to compare with, and the last overshoot ratio stays.
  if (codec_bitrate_ != 0) {
    ratio = static_cast<double>(measured_bitrate_) / codec_bitrate_;
    if (ratio_start_ms_ == 0) {
      // The first ratio is taken whole, since there is no earlier one to blend it with.
      overshoot_ratio_ = ratio;
      ratio_start_ms_ = now_ms;
    } else {
      previous = overshoot_ratio_;
      const double factor = now_ms - ratio_start_ms_ < kFastWindowMs ? kRatioFastWeight : kRatioSlowWeight;
      overshoot_ratio_ = previous * factor + ratio * (1.0 - factor);
    }
  }
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "SendSideBitrateCalcImpl::CalcAvg(bitrate:%u, last_avg:%u, new_avg:%u, codec_bitrate:%u factor:%f, "
             "cur_orf:%f, last_orf:%f, new_orf:%f, now:%llu)",
             measured_bitrate_, last_avg, current_bitrate_, codec_bitrate_, weight, ratio, previous, overshoot_ratio_,
             static_cast<unsigned long long>(now_ms));
}

uint32_t SendSideBitrateCalcImpl::CalcBitrate(int32_t state_type, uint8_t loss) {
  using namespace send_side_bitrate_calc;
  CriticalSectionScoped lock(&lock_);
  // GetTargetBitrate chooses between adding and subtracting by this value, so it is stored for the
  // types that return 0 as well.
  state_type_ = state_type;
  switch (state_type) {
    case kTypeOveruse:
      return CalcDecreaseBitrate(loss);
    case kTypeIncrease:
      return CalcIncreaseBitrate();
    case kTypeUnderuse:
      // Confirms the step of the preceding trial instead of deriving a new one from a codec
      // bitrate that may have changed since.
      return increase_step_;
    default:
      return 0;
  }
}

uint32_t SendSideBitrateCalcImpl::CalcIncreaseBitrate() {
  using namespace send_side_bitrate_calc;
  CriticalSectionScoped lock(&lock_);
  // Based on the codec bitrate, not on the average: 800000 gives 80000, raised to 102400; 3000000
  // gives 300000; 6000000 gives 600000, cut to 512000.
  const uint32_t raw = static_cast<uint32_t>(codec_bitrate_ * kIncreaseFactor);
  uint32_t step = raw > kMaxIncreaseStep ? kMaxIncreaseStep : raw;
  if (step < kMinIncreaseStep) step = kMinIncreaseStep;
  increase_step_ = step;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "SendSideBitrateCalcImpl::CalcIncreaseBitrate(f_inc:%f, cur_br:%u, o_inc_br:%u, f_inc_br:%u)",
             kIncreaseFactor, current_bitrate_, raw, step);
  return step;
}

uint32_t SendSideBitrateCalcImpl::CalcDecreaseBitrate(uint8_t loss) {
  using namespace send_side_bitrate_calc;
  CriticalSectionScoped lock(&lock_);
  const double scaled_d = loss * kDecreaseFactor;
  // The cap keeps the value within uint8_t. It is reached from a loss of 228, where the raw step
  // equals the whole averaged bitrate.
  const uint8_t scaled = scaled_d >= 255.0 ? 255 : static_cast<uint8_t>(scaled_d);
  // The product needs 64 bits, as 32 would overflow above about 16.8 Mbit/s. A loss of 51 scales
  // to 57, so an average of 2000000 gives a step of 447058.
  const uint32_t raw = static_cast<uint32_t>(static_cast<uint64_t>(current_bitrate_) * scaled / 255u);
  uint32_t step = raw > kMaxDecreaseStep ? kMaxDecreaseStep : raw;
  if (step < kMinDecreaseStep) step = kMinDecreaseStep;
  decrease_step_ = step;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "SendSideBitrateCalcImpl::CalcDecreaseBitrate(o_lr:%hhu, f_lr:%hhu, f_dec:%f, cur_br:%u, o_dec_br:%u, "
             "f_dec_br:%u)",
             loss, scaled, kDecreaseFactor, current_bitrate_, raw, step);
  return step;
}

uint32_t SendSideBitrateCalcImpl::GetTargetBitrate() {
  using namespace send_side_bitrate_calc;
  CriticalSectionScoped lock(&lock_);
  // With state type 3 or 0 neither branch below applies, and the previous target goes through the
  // bounds again.
  uint32_t target = target_bitrate_;
  if (state_type_ == kTypeOveruse) {
    // The lower bound of the step can exceed a small average; 0 then stands in for an unsigned
    // wrap-around.
    target = decrease_step_ > current_bitrate_ ? 0 : current_bitrate_ - decrease_step_;
  } else if (state_type_ == kTypeUnderuse || state_type_ == kTypeIncrease) {
    const uint64_t sum = static_cast<uint64_t>(current_bitrate_) + increase_step_;
    target = sum > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(sum);
  }
  // The start bitrate is the ceiling of every target (the maximum is only
  // reported).
  if (target > start_bitrate_) target = start_bitrate_;
  // Checked after the ceiling, so the minimum wins if the two conflict.
  if (target < min_bitrate_) target = min_bitrate_;
  // Lowers the target by as much as the encoder exceeds its setting: 1000000 at a ratio of 1.25
  // becomes 800000. This follows the bounds, so the result can lie below the minimum.
  if (current_bitrate_ > codec_bitrate_ && overshoot_ratio_ > kOvershootThreshold)
    target = static_cast<uint32_t>(target / overshoot_ratio_);
  target_bitrate_ = target;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "SendSideBitrateCalcImpl::GetTargetBitrate(start_br:%u, min_br:%u, max_br:%u, target_br:%u, "
             "codec_br:%u, cur_br:%u, orf:%f)(state:%d, increase_br:%u, decrease_br:%u)",
             start_bitrate_, min_bitrate_, max_bitrate_, target, codec_bitrate_, current_bitrate_, overshoot_ratio_,
             state_type_, increase_step_, decrease_step_);
  return target;
}

void SendSideBitrateCalcImpl::ResetBitrate(int32_t level) {
  using namespace send_side_bitrate_calc;
  CriticalSectionScoped lock(&lock_);
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "SendSideBitrateCalcImpl::ResetBitrate(level:%d)", level);
  // The averaged bitrate, the codec bitrate, the range and the last target survive a full reset;
  // the next average still blends with the old one.
  if (level == kBweResetFull) {
    average_start_ms_ = 0;
    bits_ = 0;
    window_start_ms_ = 0;
    measured_bitrate_ = 0;
    overshoot_ratio_ = 1.0;
    state_type_ = kTypeNormal;
    increase_step_ = 0;
    decrease_step_ = 0;
  } else if (level == kBweResetRestart) {
    // The fast weights are chosen by the distance from these start times, so the times given to
    // UpdateBitrate must come from the same time base as clock_. A nonzero ratio start also makes
    // the next ratio blend with the old one instead of replacing it.
    average_start_ms_ = static_cast<uint64_t>(clock_->TimeInMilliseconds()) - 5;
    ratio_start_ms_ = average_start_ms_;
  }
}

uint32_t SendSideBitrateCalcImpl::MeasuredBitrate() const {
  CriticalSectionScoped lock(&lock_);
  return measured_bitrate_;
}
double SendSideBitrateCalcImpl::OvershootRatio() const {
  CriticalSectionScoped lock(&lock_);
  return overshoot_ratio_;
}
int32_t SendSideBitrateCalcImpl::StateType() const {
  CriticalSectionScoped lock(&lock_);
  return state_type_;
}

}  // namespace webrtc
