/*
 * Detects a growing or shrinking network queue from the arrival times of RTP packets. Update
 * collects packets with the same timestamp into a group, and once a later timestamp arrives it
 * compares the finished group with the one before. The difference between arrival spacing and
 * timestamp spacing goes into a Kalman filter whose state is a slope (delay per byte of size
 * change) and an offset (the delay trend). DetectUsage then holds the offset against a threshold
 * and leaves its verdict in signal_, which in turn influences the next filter step.
 */
#include "modules/remote_bitrate_estimator/overuse_detector.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "kit/trace.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

namespace overuse_detector_cc {

// The delta count stops here, so the 16-bit counter cannot wrap and make the detector behave as if
// it had just started.
constexpr uint16_t kMaxDeltaCount = 1000;
constexpr uint16_t kDeltaCountForThreshold = 60;  // largest multiplier of the offset
constexpr size_t kMinFramePeriodHistory = 60;
constexpr double kRtpTicksPerMs = 90.0;
constexpr double kFramePeriod30FpsMs = 1000.0 / 30.0;
constexpr double kOverUsingTimeThresholdMs = 100.0;
constexpr double kMinNoiseVariance = 1e-7;

// |value| taken in single precision, as the detector's comparisons do.
inline float AbsF(double value) { return std::fabs(static_cast<float>(value)); }

// Scales the offset by the number of deltas so far, up to 60, so an early offset based on few
// groups must be larger to cross the threshold.
inline double DeltaMultiplier(uint16_t deltas) { return std::min(deltas, kDeltaCountForThreshold); }

}  // namespace overuse_detector_cc

using namespace overuse_detector_cc;

// The -1 in time_over_using_ means that the over-use timer is not running. The filter values set
// here are the ones that RestartFilter restores, so the two must stay in step.
DelayOveruseDetector::DelayOveruseDetector(int32_t engine_id, int32_t channel_id,
                                           const DelayDetectorSettings& settings)
    : engine_id_(engine_id),
      channel_id_(channel_id),
      settings_(settings),
      num_of_deltas_(0),
      slope_(settings.initial_slope),
      offset_(settings.initial_offset),
      E_{{settings.initial_e[0][0], settings.initial_e[0][1]}, {settings.initial_e[1][0], settings.initial_e[1][1]}},
      process_noise_{settings.initial_process_noise[0], settings.initial_process_noise[1]},
      avg_noise_(settings.initial_avg_noise),
      var_noise_(settings.initial_var_noise),
      threshold_(settings.initial_threshold),
      prev_offset_(0.0),
      time_over_using_(-1.0),
      over_use_counter_(0),
      signal_(kBwNormal),
      last_packet_time_ms_(-1) {}

int32_t DelayOveruseDetector::TraceId() const { return VCMTraceId(engine_id_, channel_id_); }

// A group counts as finished only when a packet with a later timestamp arrives, so the verdict on
// a frame comes with the first packet of the next one.
void DelayOveruseDetector::Update(uint16_t payload_size, uint32_t rtp_timestamp, int64_t arrival_time_ms) {
  // Set before the order check, so reordered packets update it as well.
  last_packet_time_ms_ = arrival_time_ms;
  const bool new_group = static_cast<int64_t>(rtp_timestamp) != current_frame_.timestamp;
  // The timestamp is held in 64 bits so that -1 can mean "no group yet" while every 32-bit RTP
  // timestamp, 0 included, stays valid.
  if (current_frame_.timestamp == -1) {
    current_frame_.timestamp = rtp_timestamp;
  } else {
    // A packet from before the current group (reordered by the network)
    // neither grows the group nor moves its completion time.
    if (!IsInOrder(rtp_timestamp)) return;
    if (new_group) {
      Trace::Add(kTraceStream, kTraceRtpRtcp, TraceId(), "BWE: recv filter(TS=%lld local=%lld size=%lu)",
                 static_cast<long long>(current_frame_.timestamp),
                 static_cast<long long>(current_frame_.complete_time_ms),
                 static_cast<unsigned long>(current_frame_.size));
      // A delta needs two finished groups; the first finished group is only stored for the next
      // comparison.
      if (prev_frame_.complete_time_ms >= 0) {
        int64_t t_delta = 0;
        double ts_delta = 0;
        TimeDeltas(current_frame_, prev_frame_, &t_delta, &ts_delta);
        UpdateKalman(t_delta, ts_delta, current_frame_.size, prev_frame_.size);
      }
      prev_frame_ = current_frame_;
      current_frame_.timestamp = rtp_timestamp;
      current_frame_.size = 0;
    }
  }
  current_frame_.size += payload_size;
  current_frame_.complete_time_ms = arrival_time_ms;
}

// Near or above the known maximum rate half the threshold applies, so over-use is reported at a
// smaller offset. Both cases start from the configured value, so repeated calls do not halve it
// again.
void DelayOveruseDetector::AdaptThreshold(MaxRateRegion region) {
  switch (region) {
    case kRcNearMax:
    case kRcAboveMax:
      threshold_ = settings_.initial_threshold / 2;
      break;
    case kRcMaxUnknown:
      threshold_ = settings_.initial_threshold;
      break;
  }
}

void DelayOveruseDetector::TimeDeltas(const FrameGroupSample& current, const FrameGroupSample& previous,
                                      int64_t* t_delta, double* ts_delta) {
  assert(t_delta && "t_delta");
  assert(ts_delta && "ts_delta");
  if (num_of_deltas_ < kMaxDeltaCount) ++num_of_deltas_;
  // Unsigned 32-bit subtraction gives the right distance across a timestamp wrap; 3000 ticks are
  // 33.3 ms.
  const uint32_t ticks = static_cast<uint32_t>(current.timestamp) - static_cast<uint32_t>(previous.timestamp);
  *ts_delta = ticks / kRtpTicksPerMs;
  *t_delta = current.complete_time_ms - previous.complete_time_ms;
  // Groups only ever follow in order (1 .. 2^31 - 1 ticks apart).
  assert(*ts_delta > 0 && "*ts_delta > 0");
}

bool DelayOveruseDetector::IsInOrder(uint32_t rtp_timestamp) const {
  if (current_frame_.timestamp < 0) return true;
  // Modulo 2^32: from 0xFFFFFF00 to 0x00000100 is 512 ticks ahead, so it is in order, while 3000
  // ticks back gives 4294964296 and is not. An equal timestamp gives 0 and counts as in order.
  const uint32_t ahead = rtp_timestamp - static_cast<uint32_t>(current_frame_.timestamp);
  return ahead < 0x80000000u;
}

// Returns the smallest group spacing among the last 60, this one included. The history is scanned
// anew each time because the dropped entry may have been the minimum.
double DelayOveruseDetector::MinFramePeriod(double ts_delta) {
  if (ts_delta_hist_.size() >= kMinFramePeriodHistory) ts_delta_hist_.pop_front();
  double min_period = ts_delta;
  for (double old : ts_delta_hist_) min_period = std::min(min_period, old);
  ts_delta_hist_.push_back(ts_delta);
  return min_period;
}

void DelayOveruseDetector::UpdateKalman(int64_t t_delta, double ts_delta, uint32_t frame_size,
                                        uint32_t prev_frame_size) {
  const double min_frame_period = MinFramePeriod(ts_delta);
  const double drift = 1.0;
  // The delay this group gained on the previous one: an arrival gap of 40 ms against a timestamp
  // gap of 33.3 ms gives 6.7 ms. Positive values mean a filling queue or a larger frame.
  const double t_ts_delta = static_cast<double>(t_delta) - ts_delta / drift;
  const double fs_delta = static_cast<double>(frame_size) - static_cast<double>(prev_frame_size);
  Trace::Add(kTraceStream, kTraceRtpRtcp, TraceId(), "BWE: recv filter(dTS=%f dLocal=%lld dTime=%f dSize=%f)",
             ts_delta, static_cast<long long>(t_delta), t_ts_delta, fs_delta);

  // Faster frame rates add process noise more slowly per group.
  const double scale_factor = min_frame_period / kFramePeriod30FpsMs;
  E_[0][0] += process_noise_[0] * scale_factor;
  E_[1][1] += process_noise_[1] * scale_factor;
  // The offset moving against the verdict: let it move faster.
  if ((signal_ == kBwOverusing && offset_ < prev_offset_) || (signal_ == kBwUnderusing && offset_ > prev_offset_)) {
    E_[1][1] += 10 * process_noise_[1] * scale_factor;
  }

  // The size change multiplies the slope and 1.0 the offset, so a delay caused only by a bigger
  // frame is not taken for congestion.
  const double h[2] = {fs_delta, 1.0};
  const double Eh[2] = {E_[0][0] * h[0] + E_[0][1] * h[1], E_[1][0] * h[0] + E_[1][1] * h[1]};
  // What the model fails to explain: slope 0.01, offset 1, a size change of 500 and a measured 8
  // ms leave 8 - 5 - 1 = 2.
  const double residual = t_ts_delta - slope_ * h[0] - offset_;

  // The same comparison as in DetectUsage, but with the offset from before this update. The noise
  // is learned only in this state; otherwise delays from congestion would pass for noise and dull
  // the filter.
  const bool stable_state =
      threshold_ > static_cast<float>(DeltaMultiplier(num_of_deltas_)) * AbsF(offset_);
  // Outliers enter the noise estimate clipped to three deviations.
  if (3 * std::sqrt(var_noise_) > AbsF(residual)) {
    UpdateNoise(residual, min_frame_period, stable_state);
  } else {
    UpdateNoise(3 * std::sqrt(var_noise_), min_frame_period, stable_state);
  }

  // The gain falls as the noise variance grows, so a noisy link moves slope and offset less per
  // group.
  const double denom = var_noise_ + h[0] * Eh[0] + h[1] * Eh[1];
  const double K[2] = {Eh[0] / denom, Eh[1] / denom};
  // The top row is overwritten first, while the bottom row still needs its old values.
  const double e00 = E_[0][0];
  const double e01 = E_[0][1];
  E_[0][0] = e00 * (1 - K[0] * h[0]) + E_[1][0] * (-K[0] * h[1]);
  E_[0][1] = e01 * (1 - K[0] * h[0]) + E_[1][1] * (-K[0] * h[1]);
  E_[1][0] = e00 * (-K[1] * h[0]) + E_[1][0] * (1 - K[1] * h[1]);
  E_[1][1] = e01 * (-K[1] * h[0]) + E_[1][1] * (1 - K[1] * h[1]);

  // Uses the full residual, since clipping applies to the noise estimate alone. The results stay
  // in locals until the check below has passed.
  const double new_slope = slope_ + K[0] * residual;
  const double new_offset = offset_ + K[1] * residual;
  // The update keeps the covariance positive semi-definite in exact
  // arithmetic; with extreme group sizes or arrival gaps rounding can break
  // that (or the state can leave the finite range). The filter then starts
  // over from its start values instead of going on from a broken state.
  const bool sound = E_[0][0] + E_[1][1] >= 0 && E_[0][0] * E_[1][1] - E_[0][1] * E_[1][0] >= 0 &&
                     E_[0][0] >= 0 && std::isfinite(new_slope) && std::isfinite(new_offset) &&
                     std::isfinite(E_[0][1]) && std::isfinite(E_[1][0]) && std::isfinite(var_noise_) &&
                     std::isfinite(avg_noise_);
  // Returns before DetectUsage, so the last verdict in signal_ stands for this group.
  if (!sound) {
    RestartFilter();
    return;
  }
  slope_ = new_slope;
  // Must be saved before offset_ changes: DetectUsage uses it to see whether the offset still
  // rises, and the next update to see whether it moves against the verdict.
  prev_offset_ = offset_;
  offset_ = new_offset;
  Trace::Add(kTraceStream, kTraceRtpRtcp, TraceId(), "BWE: recv filter(slope=%f offset=%f)", slope_, offset_);
  DetectUsage(ts_delta);
}

// Resets only the filter and its noise estimate. The delta count, spacing history, threshold,
// over-use timer and verdict carry on.
void DelayOveruseDetector::RestartFilter() {
  slope_ = settings_.initial_slope;
  offset_ = settings_.initial_offset;
  prev_offset_ = 0.0;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) E_[i][j] = settings_.initial_e[i][j];
  }
  avg_noise_ = settings_.initial_avg_noise;
  var_noise_ = settings_.initial_var_noise;
}

void DelayOveruseDetector::UpdateNoise(double residual, double ts_delta, bool stable_state) {
  if (!stable_state) return;
  // Faster adaptation at the start, slower once many deltas are in.
  const double alpha = num_of_deltas_ > 300 ? 0.002 : 0.01;
  // Weighted by the frame period: at 30 fps exactly alpha per group.
  const double beta = std::pow(1 - alpha, ts_delta * 30.0 / 1000.0);
  // The mean is updated first, and the variance on the next line is measured from the new mean.
  avg_noise_ = beta * avg_noise_ + (1 - beta) * residual;
  var_noise_ = beta * var_noise_ + (1 - beta) * (avg_noise_ - residual) * (avg_noise_ - residual);
  // At a variance of 0 the limit of three deviations would be 0 too, and every residual would
  // count as an outlier.
  if (var_noise_ < kMinNoiseVariance) var_noise_ = kMinNoiseVariance;
}

// Over-use must last before it is signalled, whereas under-use and a return to normal take effect
// with a single group. While the timer builds up, signal_ keeps its previous verdict.
UsageSignal DelayOveruseDetector::DetectUsage(double ts_delta) {
  if (num_of_deltas_ < 2) return kBwNormal;
  // With 60 or more deltas and a threshold of 25, for example, an offset beyond about 0.42 in
  // either direction crosses it.
  const double T = DeltaMultiplier(num_of_deltas_) * offset_;
  Trace::Add(kTraceStream, kTraceRtpRtcp, TraceId(), "BWE: recv detector(offset=%f T=%f threshold=%f)", offset_, T,
             threshold_);
  if (AbsF(T) > threshold_) {
    if (offset_ > 0) {
      if (time_over_using_ == -1) {
        // Start the timer at half a group: the over-use began somewhere
        // between the two groups.
        time_over_using_ = ts_delta / 2;
      } else {
        time_over_using_ += ts_delta;
      }
      ++over_use_counter_;
      Trace::Add(kTraceStream, kTraceRtpRtcp, TraceId(), "BWE: recv detector(ou_counter=%u ou_timer=%f signal=%d)",
                 static_cast<unsigned>(over_use_counter_), time_over_using_, static_cast<int>(signal_));
      // At 30 fps the timer reads 16.7, 50, 83.3 and 116.7 ms, so the fourth group in a row can
      // signal. If the offset is already falling, the signal is withheld but the timer runs on.
      if (time_over_using_ > kOverUsingTimeThresholdMs && over_use_counter_ > 1 && offset_ >= prev_offset_) {
        Trace::Add(kTraceStream, kTraceRtpRtcp, TraceId(), "BWE: recv detector(signal=kBwOverusing)");
        // Starts a new count at 0 rather than -1, so the next group adds its full spacing instead
        // of half.
        time_over_using_ = 0;
        over_use_counter_ = 0;
        signal_ = kBwOverusing;
      }
    } else {
      Trace::Add(kTraceStream, kTraceRtpRtcp, TraceId(), "BWE: recv detector(signal=kBwUnderusing)");
      time_over_using_ = -1;
      over_use_counter_ = 0;
      signal_ = kBwUnderusing;
    }
  } else {
    Trace::Add(kTraceStream, kTraceRtpRtcp, TraceId(), "BWE: recv detector(signal=kBwNormal)");
    time_over_using_ = -1;
    over_use_counter_ = 0;
    signal_ = kBwNormal;
  }
  return signal_;
}

}  // namespace webrtc
