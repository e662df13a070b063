/*
 * Blends each round-trip sample into a running average and variance, then checks it against those
 * updated figures. Update computes the new values, asks DetectJump and then DetectDrift, and
 * restores the old average and variance when a sample is refused. Each detector gathers suspect
 * samples in its own buffer; once that is full, RefilterFromSamples replaces the average and the
 * maximum, and the sample count is set back so that later samples weigh more.
 */
#include "modules/video_coding/main/source/rtt_filter.h"

#include <cmath>
#include <cstdlib>

#include "kit/trace.h"

namespace webrtc {

namespace rtt_filter_cc {

// Caps the old average's weight at 34/35, so a new sample counts for at least 1/35 however long
// the filter runs.
constexpr uint32_t kFilterCountLimit = 35;
constexpr double kJumpStdDevs = 2.5;
constexpr double kDriftStdDevs = 3.5;

}  // namespace rtt_filter_cc

RttFilter::RttFilter(int32_t vcm_id, int32_t receiver_id)
    : vcm_id_(vcm_id),
      receiver_id_(receiver_id),
      filt_fact_max_(rtt_filter_cc::kFilterCountLimit),
      jump_std_devs_(rtt_filter_cc::kJumpStdDevs),
      drift_std_devs_(rtt_filter_cc::kDriftStdDevs),
      detect_threshold_(kDetectThreshold) {
  Reset();
}

RttFilter::RttFilter(const RttFilter& other)
    : vcm_id_(other.vcm_id_),
      receiver_id_(other.receiver_id_),
      filt_fact_max_(other.filt_fact_max_),
      jump_std_devs_(other.jump_std_devs_),
      drift_std_devs_(other.drift_std_devs_),
      detect_threshold_(other.detect_threshold_) {
  *this = other;
}

RttFilter& RttFilter::operator=(const RttFilter& other) {
  if (this == &other) return *this;
  got_non_zero_update_ = other.got_non_zero_update_;
  avg_rtt_ = other.avg_rtt_;
  var_rtt_ = other.var_rtt_;
  max_rtt_ = other.max_rtt_;
  filt_fact_count_ = other.filt_fact_count_;
  jump_count_ = other.jump_count_;
  drift_count_ = other.drift_count_;
  for (int i = 0; i < kDetectThreshold; ++i) {
    jump_buf_[i] = other.jump_buf_[i];
    drift_buf_[i] = other.drift_buf_[i];
  }
  return *this;
}

// Ids 1 and 2 give 65538: the first is shifted up 16 bits, the second added. Unsigned arithmetic
// keeps the shift free of signed overflow.
int32_t RttFilter::TraceId() const {
  return static_cast<int32_t>((static_cast<uint32_t>(vcm_id_) << 16) + static_cast<uint32_t>(receiver_id_));
}

void RttFilter::Reset() {
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "RttFilter: Reset");
  got_non_zero_update_ = false;
  avg_rtt_ = 0.0;
  var_rtt_ = 0.0;
  max_rtt_ = 0;
  filt_fact_count_ = 1;
  jump_count_ = 0;
  drift_count_ = 0;
  for (int i = 0; i < kDetectThreshold; ++i) {
    jump_buf_[i] = 0;
    drift_buf_[i] = 0;
  }
}

void RttFilter::Update(uint32_t rtt_ms) {
  if (!got_non_zero_update_) {
    if (rtt_ms == 0) return;
    got_non_zero_update_ = true;
  }
  if (rtt_ms > kMaxRttMs) rtt_ms = kMaxRttMs;

  // The first sample gets old weight 0 and replaces the initial average. Samples 100 and 200 then
  // give average 150 and variance 0.5 * 50 * 50 = 1250, since the deviation is taken from the
  // updated average.
  double weight = 0.0;
  if (filt_fact_count_ > 1) {
    weight = static_cast<double>(filt_fact_count_ - 1) / static_cast<double>(filt_fact_count_);
  }
  ++filt_fact_count_;
  if (filt_fact_count_ > filt_fact_max_) filt_fact_count_ = filt_fact_max_;

  const double old_avg = avg_rtt_;
  const double old_var = var_rtt_;
  const double sample = static_cast<double>(rtt_ms);
  avg_rtt_ = weight * avg_rtt_ + (1.0 - weight) * sample;
  var_rtt_ = weight * var_rtt_ + (1.0 - weight) * (sample - avg_rtt_) * (sample - avg_rtt_);
  if (rtt_ms > max_rtt_) max_rtt_ = rtt_ms;

  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "RttFilter: Update (rtt=%u avg=%f var=%f max=%lu)", rtt_ms,
             avg_rtt_, var_rtt_, static_cast<unsigned long>(max_rtt_));

  // A refused sample still leaves its mark on max_rtt_ and filt_fact_count_. DetectDrift doesn't
  // run for it, so a drift run is neither extended nor cleared.
  if (!DetectJump(rtt_ms) || !DetectDrift(rtt_ms)) {
    avg_rtt_ = old_avg;
    var_rtt_ = old_var;
  }
}

bool RttFilter::DetectJump(uint32_t rtt_ms) {
  const double diff = avg_rtt_ - static_cast<double>(rtt_ms);
  if (std::fabs(diff) > jump_std_devs_ * std::sqrt(var_rtt_)) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
               "RttFilter: Jump (sample. rtt=%lu diff=%f factor=%f var=%f)", static_cast<unsigned long>(rtt_ms), diff,
               jump_std_devs_, var_rtt_);
    // The sign of jump_count_ holds the side of the run: positive when samples lie below the
    // average. A change of side restarts the run at slot 0.
    const int32_t diff_sign = diff >= 0 ? 1 : -1;
    const int32_t count_sign = jump_count_ >= 0 ? 1 : -1;
    if (diff_sign != count_sign) jump_count_ = 0;
    if (std::abs(jump_count_) < detect_threshold_) {
      jump_buf_[std::abs(jump_count_)] = rtt_ms;
      jump_count_ += diff_sign;
    }
    // The fifth sample completes the run. Returning true makes Update keep the rebuilt average,
    // and a count of 6 gives the next sample a weight of 1/6.
    if (std::abs(jump_count_) >= detect_threshold_) {
      RefilterFromSamples(jump_buf_, static_cast<uint32_t>(std::abs(jump_count_)));
      Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
                 "RttFilter: Jump (Detect. count=%ld threshold=%ld avg=%f max=%lu)", static_cast<long>(jump_count_),
                 static_cast<long>(detect_threshold_), avg_rtt_, static_cast<unsigned long>(max_rtt_));
      filt_fact_count_ = static_cast<uint32_t>(detect_threshold_ + 1);
      jump_count_ = 0;
      return true;
    }
    return false;
  }
  jump_count_ = 0;
  return true;
}

// Compares the maximum, not the sample, with the average: maximum 500, average 100 and variance
// 400 give 400 > 3.5 * 20. Both paths return true, so drift never makes Update roll back.
bool RttFilter::DetectDrift(uint32_t rtt_ms) {
  const double diff = static_cast<double>(max_rtt_) - avg_rtt_;
  if (diff > drift_std_devs_ * std::sqrt(var_rtt_)) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
               "RttFilter: Drift (sample. rtt=%lu diff=%f factor=%f var=%f)", static_cast<unsigned long>(rtt_ms), diff,
               drift_std_devs_, var_rtt_);
    if (drift_count_ < detect_threshold_) {
      drift_buf_[drift_count_] = rtt_ms;
      ++drift_count_;
    }
    if (drift_count_ >= detect_threshold_) {
      RefilterFromSamples(drift_buf_, static_cast<uint32_t>(drift_count_));
      Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
                 "RttFilter: Drift (Detect. count=%ld threshold=%ld avg=%f max=%lu)", static_cast<long>(drift_count_),
                 static_cast<long>(detect_threshold_), avg_rtt_, static_cast<unsigned long>(max_rtt_));
      filt_fact_count_ = static_cast<uint32_t>(detect_threshold_ + 1);
      drift_count_ = 0;
    }
  } else {
    drift_count_ = 0;
  }
  return true;
}

// Samples 300, 310, 290, 300, 300 give average 300 and maximum 310. The variance keeps the value
// Update just computed.
void RttFilter::RefilterFromSamples(const uint32_t* samples, uint32_t count) {
  if (count == 0) return;
  uint32_t largest = 0;
  double sum = 0.0;
  for (uint32_t i = 0; i < count; ++i) {
    if (samples[i] > largest) largest = samples[i];
    sum += static_cast<double>(samples[i]);
  }
  max_rtt_ = largest;
  avg_rtt_ = sum / static_cast<double>(count);
}

uint32_t RttFilter::AverageRttMs() const { return static_cast<uint32_t>(avg_rtt_ + 0.5); }

}  // namespace webrtc
