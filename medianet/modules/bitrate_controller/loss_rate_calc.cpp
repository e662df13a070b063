/*
 * Smooths raw loss reports exponentially and tracks the peak of the smoothed value; callers read
 * either through GetLoss. window_start_ms_ links the methods: UpdateLoss seeds the filter while it
 * is 0 and otherwise picks the weight by its age, and Reset steers both by rewriting it.
 */
#include "modules/bitrate_controller/loss_rate_calc.h"

#include "kit/trace.h"

namespace webrtc {

namespace loss_rate_calc {

constexpr uint64_t kFastWindowMs = 8000;
constexpr double kFastOldWeight = 0.4;
constexpr double kSlowOldWeight = 0.83;

}  // namespace loss_rate_calc

LossRateCalcImpl::LossRateCalcImpl(int32_t trace_id, Clock* clock)
    : trace_id_(trace_id), clock_(clock != nullptr ? clock : Clock::GetRealTimeClock()) {
  Reset(kBweResetFull);
}

void LossRateCalcImpl::UpdateLoss(uint8_t fraction_lost, uint64_t now_ms) {
  using namespace loss_rate_calc;
  last_raw_loss_ = fraction_lost;
  double previous = 0.0;
  double factor = 0.0;
  if (window_start_ms_ == 0) {
    filtered_loss_ = fraction_lost;
    window_start_ms_ = now_ms;
  } else {
    previous = filtered_loss_;
    factor = now_ms - window_start_ms_ < kFastWindowMs ? kFastOldWeight : kSlowOldWeight;
    // From 10 with a new report of 20: 20 * 0.6 + 0.4 * 10 = 16 inside the window, 20 * 0.17 +
    // 0.83 * 10 = 11.7 after it.
    filtered_loss_ = fraction_lost * (1.0 - factor) + factor * previous;
  }
  if (filtered_loss_ > max_loss_) max_loss_ = filtered_loss_;
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_,
             "LossRateCalcImpl::UpdateLoss(loss_in:%hhu, last_loss:%f new_loss:%f, max_loss:%f factor:%f, now:%llu)",
             fraction_lost, previous, filtered_loss_, max_loss_, factor, static_cast<unsigned long long>(now_ms));
}

uint8_t LossRateCalcImpl::GetLoss(int32_t type) const {
  const double value = type == kLossTypeMax ? max_loss_ : filtered_loss_;
  return static_cast<uint8_t>(value);
}

void LossRateCalcImpl::Reset(int32_t level) {
  Trace::Add(kTraceStateInfo, kTraceRtpRtcp, trace_id_, "LossRateCalcImpl::Reset(level:%d)", level);
  if (level == kBweResetFull) {
    last_raw_loss_ = 0;
    filtered_loss_ = 0.0;
    max_loss_ = 0.0;
    window_start_ms_ = 0;
  } else if (level == kBweResetRestart) {
    // A non-zero start keeps UpdateLoss from seeding afresh, so the next report is blended with
    // the old filtered value.
    window_start_ms_ = static_cast<uint64_t>(clock_->TimeInMilliseconds()) - 5;
    max_loss_ = 0.0;
  }
}

}  // namespace webrtc
