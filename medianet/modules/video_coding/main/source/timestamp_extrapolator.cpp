/*
 * Predicts the local time that belongs to a frame's RTP timestamp. Update fits a line by recursive
 * least squares, with w[0] as ticks per millisecond and w[1] as the offset, and Extrapolate
 * inverts it. Both unwrap the timestamp through TrackWrapArounds first and so share its state.
 * DetectDelayChangeLocked watches the residuals of the fit and frees the offset when they lean one
 * way for long. TrackWrapArounds and the methods ending in Locked expect lock_ to be held.
 */
#include "modules/video_coding/main/source/timestamp_extrapolator.h"

#include "kit/trace.h"
#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

namespace timestamp_extrapolator_cc {

// The unwrap step: one counted wrap-around moves a timestamp by 2^32 - 1.
constexpr int64_t kWrapStep = 4294967295LL;

// The traces print with %lu, whose type is 32 or 64 bits wide depending on the platform; the cut
// makes the output the same on both.
unsigned long Low32(int64_t value) { return static_cast<unsigned long>(static_cast<uint32_t>(value)); }

}  // namespace timestamp_extrapolator_cc

VCMTsExtrapolator::VCMTsExtrapolator(Clock* clock, int32_t vcm_id, int32_t receiver_id)
    : vcm_id_(vcm_id), receiver_id_(receiver_id), clock_(clock) {
  Reset();
}

VCMTsExtrapolator::~VCMTsExtrapolator() = default;

int32_t VCMTsExtrapolator::TraceId() const { return VCMTraceId(vcm_id_, receiver_id_); }

void VCMTsExtrapolator::Reset() {
  Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTsExtrapolator: Reset");
  WriteLockScoped wl(lock_);
  ResetLocked();
}

// The slope starts at 90 ticks per millisecond, the rate of a 90 kHz clock. In the previous
// timestamps -1 means that none was seen yet.
void VCMTsExtrapolator::ResetLocked() {
  start_ms_ = clock_->TimeInMilliseconds();
  prev_ms_ = start_ms_;
  first_timestamp_ = 0;
  w_[0] = 90.0;
  w_[1] = 0.0;
  p_[0][0] = 1.0;
  p_[0][1] = 0.0;
  p_[1][0] = 0.0;
  p_[1][1] = kP11;
  first_after_reset_ = true;
  prev_unwrapped_timestamp_ = -1;
  prev_timestamp_ = -1;
  wrap_arounds_ = 0;
  packet_count_ = 0;
  first_extrapolation_ = true;
  first_extrapolation_ms_ = 0;
  detector_accumulator_pos_ = 0.0;
  detector_accumulator_neg_ = 0.0;
}

// The sign of the 32-bit difference tells a wrap from a plain step. From 4294967290 to 10 it is
// +16, so the count goes up; a late 4294967290 after 10 takes it down again.
void VCMTsExtrapolator::TrackWrapArounds(uint32_t timestamp) {
  if (prev_timestamp_ == -1) {
    prev_timestamp_ = timestamp;
    return;
  }
  const uint32_t prev = static_cast<uint32_t>(prev_timestamp_);
  if (timestamp < prev) {
    // Numerically smaller but ahead in wrap-around order: a forward wrap.
    if (static_cast<int32_t>(timestamp - prev) > 0) ++wrap_arounds_;
  } else if (static_cast<int32_t>(prev - timestamp) > 0) {
    // Numerically larger but behind: the stream went back over the wrap.
    --wrap_arounds_;
  }
  prev_timestamp_ = timestamp;
}

void VCMTsExtrapolator::Update(int64_t now_ms, uint32_t timestamp, bool trace) {
  using timestamp_extrapolator_cc::kWrapStep;
  lock_.AcquireLockExclusive();
  if (now_ms - prev_ms_ > kMaxUpdateGapMs) {
    // Too long without frames: start a new fit. Reset takes the lock
    // itself and traces.
    lock_.ReleaseLockExclusive();
    Reset();
    lock_.AcquireLockExclusive();
  } else {
    prev_ms_ = now_ms;
  }
  // Has to come after the gap test, because a reset moves start_ms_.
  const double t = static_cast<double>(now_ms - start_ms_);
  TrackWrapArounds(timestamp);
  const int64_t unwrapped = static_cast<int64_t>(timestamp) + wrap_arounds_ * kWrapStep;
  if (prev_unwrapped_timestamp_ >= 0 && unwrapped < prev_unwrapped_timestamp_) {
    // An older frame than the last one fitted: nothing more to learn.
    lock_.ReleaseLockExclusive();
    return;
  }
  if (first_after_reset_) {
    // Offset chosen so the first residual is 0.
    w_[1] = -w_[0] * t;
    first_timestamp_ = static_cast<uint32_t>(unwrapped);
    first_after_reset_ = false;
  }
  const double residual = static_cast<double>(unwrapped) - static_cast<double>(first_timestamp_) -
                          t * w_[0] - w_[1];
  // The detector stands first in the condition so that it sees the residuals of the start-up
  // frames too; with the count tested first, its sums would miss them.
  if (DetectDelayChangeLocked(residual, trace) && packet_count_ >= kStartUpFilterDelay) {
    // A delay change: let the offset move freely again.
    p_[1][1] = kP11;
  }
  // Recursive least-squares step with the regressor (t, 1).
  double k0 = p_[0][0] * t + p_[0][1];
  double k1 = p_[1][0] * t + p_[1][1];
  const double denom = kLambda + t * k0 + k1;
  k0 /= denom;
  k1 /= denom;
  w_[0] += k0 * residual;
  w_[1] += k1 * residual;
  // All four new values are computed from the old matrix before any is stored, since each needs
  // entries that another replaces. Dividing by kLambda is the forgetting step: the smaller it is,
  // the more the recent frames weigh.
  const double p00 = (p_[0][0] - (k0 * t * p_[0][0] + k0 * p_[1][0])) / kLambda;
  const double p01 = (p_[0][1] - (k0 * t * p_[0][1] + k0 * p_[1][1])) / kLambda;
  const double p10 = (p_[1][0] - (k1 * t * p_[0][0] + k1 * p_[1][0])) / kLambda;
  const double p11 = (p_[1][1] - (k1 * t * p_[0][1] + k1 * p_[1][1])) / kLambda;
  p_[0][0] = p00;
  p_[0][1] = p01;
  p_[1][0] = p10;
  p_[1][1] = p11;
  prev_unwrapped_timestamp_ = unwrapped;
  // The count stops at kStartUpFilterDelay; Extrapolate needs it just to choose its method.
  if (packet_count_ < kStartUpFilterDelay) ++packet_count_;
  if (trace) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
               "VCMTsExtrapolator: Update (curTS=%lu curMs=%lu w[0]=%f w[1]=%f)",
               static_cast<unsigned long>(timestamp), timestamp_extrapolator_cc::Low32(prev_ms_), w_[0], w_[1]);
  }
  lock_.ReleaseLockExclusive();
}

// Takes the write lock although it predicts, because the wrap tracking and the first-call time
// change here.
int64_t VCMTsExtrapolator::Extrapolate(uint32_t timestamp, int64_t now_ms) {
  using timestamp_extrapolator_cc::kWrapStep;
  using timestamp_extrapolator_cc::Low32;
  WriteLockScoped wl(lock_);
  TrackWrapArounds(timestamp);
  const double unwrapped = static_cast<double>(timestamp) + static_cast<double>(wrap_arounds_) * kWrapStep;
  int64_t local_ms = 0;
  if (packet_count_ == 0) {
    if (first_extrapolation_) {
      first_extrapolation_ms_ = now_ms;
      first_extrapolation_ = false;
    }
    // Until a frame has been fitted, each call returns the time of the first one: calls at 5000
    // and 5040 both give 5000.
    local_ms = first_extrapolation_ms_;
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
               "VCMTsExtrapolator: Extrapolate (count=0 firstTS=%f firstMs=%lu)", unwrapped,
               Low32(first_extrapolation_ms_));
  } else if (packet_count_ < kStartUpFilterDelay) {
    // The fit is still too young, so the nominal rate is applied from the last update: 3000 ticks
    // further on are 33.3 ms, rounded to 33.
    local_ms = prev_ms_ + static_cast<int64_t>(
                              (unwrapped - static_cast<double>(prev_unwrapped_timestamp_)) / 90.0 + 0.5);
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
               "VCMTsExtrapolator: Extrapolate (count=%lu prevTS=%lld curTS=%f prevMs=%lu curMs=%lu)",
               static_cast<unsigned long>(packet_count_), static_cast<long long>(prev_unwrapped_timestamp_),
               unwrapped, Low32(prev_ms_), Low32(local_ms));
  } else if (w_[0] < 1e-3) {
    local_ms = start_ms_;
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTsExtrapolator: Extrapolate (w[0] too small)");
  } else {
    // The fitted line solved for time. With w[0] = 90, w[1] = 0 and a timestamp 9000 ticks past
    // the first, the result is 100 ms after start_ms_.
    const double fitted =
        static_cast<double>(start_ms_) + (unwrapped - static_cast<double>(first_timestamp_) - w_[1]) / w_[0] + 0.5;
    local_ms = static_cast<int64_t>(fitted);
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(),
               "VCMTsExtrapolator: Extrapolate (wrap=%ld curTS=(%lu,%f) firstTS=%lu w[1]=%f w[0]=%f startMs=%lu "
               "curMs=%lu)",
               static_cast<long>(wrap_arounds_), static_cast<unsigned long>(timestamp), unwrapped,
               static_cast<unsigned long>(first_timestamp_), w_[1], w_[0], Low32(start_ms_), Low32(local_ms));
  }
  return local_ms;
}

bool VCMTsExtrapolator::DetectDelayChange(double error, bool trace) {
  WriteLockScoped wl(lock_);
  return DetectDelayChangeLocked(error, trace);
}

// Keeps two running sums, one for residuals above kAccDrift and one for those below -kAccDrift;
// smaller ones pull both back towards 0. The clamp limits what a single outlier adds, so an alarm
// shows a lasting shift rather than one odd frame. After an alarm both sums start again from 0.
bool VCMTsExtrapolator::DetectDelayChangeLocked(double error, bool trace) {
  if (error > kAccMaxError) error = kAccMaxError;
  if (error < -kAccMaxError) error = -kAccMaxError;
  detector_accumulator_pos_ = detector_accumulator_pos_ + error - kAccDrift;
  if (detector_accumulator_pos_ < 0.0) detector_accumulator_pos_ = 0.0;
  detector_accumulator_neg_ = detector_accumulator_neg_ + error + kAccDrift;
  if (detector_accumulator_neg_ > 0.0) detector_accumulator_neg_ = 0.0;
  if (detector_accumulator_pos_ > kAlarmThreshold || detector_accumulator_neg_ < -kAlarmThreshold) {
    if (trace) {
      Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTsExtrapolator: Delay (g1=%f g2=%f alarm=1)",
                 detector_accumulator_pos_, detector_accumulator_neg_);
    }
    detector_accumulator_pos_ = 0.0;
    detector_accumulator_neg_ = 0.0;
    return true;
  }
  if (trace) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, TraceId(), "VCMTsExtrapolator: Delay (g1=%f g2=%f alarm=0)",
               detector_accumulator_pos_, detector_accumulator_neg_);
  }
  return false;
}

VCMTsExtrapolator::State VCMTsExtrapolator::Snapshot() const {
  ReadLockScoped rl(lock_);
  State s;
  s.w0 = w_[0];
  s.w1 = w_[1];
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) s.p[i][j] = p_[i][j];
  }
  s.start_ms = start_ms_;
  s.prev_ms = prev_ms_;
  s.first_timestamp = first_timestamp_;
  s.wrap_count = wrap_arounds_;
  s.prev_unwrapped_timestamp = prev_unwrapped_timestamp_;
  s.prev_timestamp = prev_timestamp_;
  s.packet_count = packet_count_;
  s.g1 = detector_accumulator_pos_;
  s.g2 = detector_accumulator_neg_;
  return s;
}

}  // namespace webrtc
