/*
 * Turns inter-frame delays into a jitter estimate in ms. AddFrameSample keeps a running average
 * and a maximum of the delays; EstimateMs combines that maximum with the round trip fed in through
 * SetRoundTripMs and stores nothing but the held maximum. The average enters the estimate only
 * indirectly, as the floor below which a decaying maximum may not fall. Decay is driven by
 * arriving frames, not by a timer, so the maximum stands still while no samples come in. The NACK
 * counts are kept alongside and do not influence the estimate.
 */
#include "modules/video_coding/main/source/jitter_estimator.h"

#include "kit/clock.h"
#include "kit/trace.h"

namespace webrtc {

namespace jitter_estimator_cc {

constexpr double kOsAllowanceMs = 10.0;
constexpr double kRtxAllowanceMs = 20.0;
constexpr double kFinalScale = 1.02;
// The two weights must add up to 1, or a constant delay would make the average drift away from it.
constexpr double kAverageOldWeight = 0.95;
constexpr double kAverageNewWeight = 0.05;
constexpr int64_t kMaxTimeoutMs = 120000;
constexpr uint32_t kRefreshWindowMs = 50;

}  // namespace jitter_estimator_cc

JitterEstimator::JitterEstimator(int32_t module_id, int32_t receiver_id, Clock* clock)
    : trace_module_id_(module_id),
      trace_receiver_id_(receiver_id),
      rtt_filter_(module_id, receiver_id),
      clock_source_(clock != nullptr ? clock : Clock::GetRealTimeClock()) {
  // The filter traced its own reset when it was built; the estimator's reset
  // below resets it (and traces) once more.
  ResetState();
}

// Unlike assignment, copying takes over the frame-delay tracking and the clock pointer as well, so
// both objects then read the same clock, which must outlive both.
JitterEstimator::JitterEstimator(const JitterEstimator& other)
    : trace_module_id_(other.trace_module_id_),
      trace_receiver_id_(other.trace_receiver_id_),
      nack_count_(other.nack_count_),
      dropped_nack_count_(other.dropped_nack_count_),
      rtt_filter_(other.rtt_filter_),
      est_mode_(other.est_mode_),
      est_max_(other.est_max_),
      clock_source_(other.clock_source_),
      max_update_time_ms_(other.max_update_time_ms_),
      max_frame_delay_ms_(other.max_frame_delay_ms_),
      avg_frame_delay_ms_(other.avg_frame_delay_ms_),
      new_max_count_(other.new_max_count_) {}

JitterEstimator& JitterEstimator::operator=(const JitterEstimator& other) {
  if (this == &other) return *this;
  trace_module_id_ = other.trace_module_id_;
  trace_receiver_id_ = other.trace_receiver_id_;
  nack_count_ = other.nack_count_;
  dropped_nack_count_ = other.dropped_nack_count_;
  est_mode_ = other.est_mode_;
  est_max_ = other.est_max_;
  rtt_filter_ = other.rtt_filter_;
  return *this;
}

// The module id fills the upper 16 bits: module 1 with receiver 2 gives 65538. The shift is done
// unsigned so that it cannot overflow a signed value.
int32_t JitterEstimator::TraceId() const {
  return static_cast<int32_t>((static_cast<uint32_t>(trace_module_id_) << 16) +
                              static_cast<uint32_t>(trace_receiver_id_));
}

void JitterEstimator::ResetState() {
  nack_count_ = 0;
  dropped_nack_count_ = 0;
  rtt_filter_.Reset();
  max_update_time_ms_ = 0;
  // A maximum of 0 marks "no sample yet": the next sample takes the first-sample branch and stamps
  // the update time before anything compares it with the zero set above.
  max_frame_delay_ms_ = 0;
  avg_frame_delay_ms_ = 0.0;
  new_max_count_ = 0;
}

void JitterEstimator::AddFrameSample(int64_t frame_delay_ms, uint32_t frame_size_bytes, bool /*incomplete*/) {
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "Jitter estimate updated with: frameSize=%d frameDelayMS=%d",
             static_cast<int>(frame_size_bytes), static_cast<int>(frame_delay_ms));
  if (frame_size_bytes == 0) return;

  const uint32_t cur = static_cast<uint32_t>(frame_delay_ms);
  // An average of exactly 0 means nothing to blend with, so the sample is taken whole. A first 40
  // gives 40; a following 60 gives 40 * 0.95 + 60 * 0.05 = 41.
  if (avg_frame_delay_ms_ == 0.0) {
    avg_frame_delay_ms_ = cur;
  } else {
    avg_frame_delay_ms_ =
        avg_frame_delay_ms_ * jitter_estimator_cc::kAverageOldWeight + jitter_estimator_cc::kAverageNewWeight * cur;
  }

  int new_max = 0;
  if (max_frame_delay_ms_ == 0) {
    max_frame_delay_ms_ = cur;
    max_update_time_ms_ = clock_source_->TimeInMilliseconds();
  } else {
    const int64_t now = clock_source_->TimeInMilliseconds();
    // After more than two minutes without a new or nearly reached maximum, it drops by a quarter,
    // but not below the rounded average: 200 becomes 150, or 160 if the average is 160.4.
    // Restamping makes the next drop wait a full timeout again.
    if (now - max_update_time_ms_ > jitter_estimator_cc::kMaxTimeoutMs) {
      const uint32_t decayed = (max_frame_delay_ms_ * 3) >> 2;
      Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "Jitter estimate max timeout: max=(%d,%d) avg=%f",
                 static_cast<int>(max_frame_delay_ms_), static_cast<int>(decayed), avg_frame_delay_ms_);
      max_frame_delay_ms_ = decayed;
      const uint32_t rounded_avg = static_cast<uint32_t>(avg_frame_delay_ms_ + 0.5);
      if (max_frame_delay_ms_ < rounded_avg) max_frame_delay_ms_ = rounded_avg;
      max_update_time_ms_ = now;
    }
    // Compared after the decay, so a frame of 180 that follows a drop from 200 to 150 counts as a
    // new maximum.
    if (max_frame_delay_ms_ < cur) {
      max_frame_delay_ms_ = cur;
      max_update_time_ms_ = clock_source_->TimeInMilliseconds();
      new_max = 1;
      ++new_max_count_;
      Trace::Add(kTraceWarning, kTraceVideoCoding, TraceId(),
                 "Jitter estimate update state: cur=%d max=%d newMax=%d newMaxCount=%d avg=%f", static_cast<int>(cur),
                 static_cast<int>(max_frame_delay_ms_), 1, static_cast<int>(new_max_count_), avg_frame_delay_ms_);
    } else if (cur + jitter_estimator_cc::kRefreshWindowMs > max_frame_delay_ms_) {
      max_update_time_ms_ = clock_source_->TimeInMilliseconds();
    }
  }
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
             "Jitter estimate update state: cur=%d max=%d newMax=%d newMaxCount=%d avg=%f", static_cast<int>(cur),
             static_cast<int>(max_frame_delay_ms_), new_max, static_cast<int>(new_max_count_), avg_frame_delay_ms_);
}

uint32_t JitterEstimator::EstimateMs(uint8_t rtx_allowance, bool wait_for_rtt, bool wait_for_reorder,
                                     int32_t trace_level, double rtt_multiplier) {
  const double base = static_cast<double>(max_frame_delay_ms_) + jitter_estimator_cc::kOsAllowanceMs;
  const uint32_t rtt = rtt_filter_.AverageRttMs();
  double estimate = base;
  if (rtx_allowance != 0) {
    // Reordering doubles the base, not the round-trip part. With a maximum of 50, an rtt of 100, a
    // multiplier of 1, one round and both waits off: 60 + 100 + 20 = 180, times 1.02 and rounded
    // gives 184.
    if (wait_for_reorder) estimate = base + base;
    estimate += static_cast<double>(rtt) * rtt_multiplier;
    estimate += rtx_allowance * jitter_estimator_cc::kRtxAllowanceMs;
    if (wait_for_rtt) estimate += static_cast<double>(rtt);
  }
  estimate *= jitter_estimator_cc::kFinalScale;
  const int32_t current = static_cast<int32_t>(estimate + 0.5);

  Trace::Add(static_cast<uint32_t>(trace_level), kTraceVideoCoding, TraceId(),
             "Video JB status: base jitterCur=%f jitterFilter=%f rtt=%u rttMulti=%f rtxCount=%u rtxWaitRTT=%u "
             "rtxWaitReorder=%u estMode=%d estMax=%d estCur=%d",
             base, 0.0, rtt, rtt_multiplier, static_cast<unsigned>(rtx_allowance), wait_for_rtt ? 1u : 0u,
             wait_for_reorder ? 1u : 0u, est_mode_, est_max_, current);

  // Mode 1 returns the fresh value and leaves est_max_ untouched. Otherwise a held 200 answers a
  // fresh 150 with 200, and a fresh 220 raises it to 220.
  if (est_mode_ == 1) return static_cast<uint32_t>(current);
  if (current > est_max_) est_max_ = current;
  return static_cast<uint32_t>(est_max_);
}

void JitterEstimator::SetPeakHold(bool hold) { est_mode_ = hold ? 0 : 1; }

void JitterEstimator::SetRoundTripMs(uint32_t rtt_ms) { rtt_filter_.Update(rtt_ms); }

uint32_t JitterEstimator::FilteredRoundTripMs() const { return rtt_filter_.AverageRttMs(); }

void JitterEstimator::CountNack() {
  if (nack_count_ < kNackLimit) ++nack_count_;
}

void JitterEstimator::CountDroppedNack() {
  if (dropped_nack_count_ < kNackLimit) ++dropped_nack_count_;
}

void JitterEstimator::ResetNackCounts() {
  nack_count_ = 0;
  dropped_nack_count_ = 0;
}

}  // namespace webrtc
