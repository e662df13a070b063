/*
 * Measures how much later or earlier a frame arrived than its RTP timestamp predicts, compared
 * with the last accepted frame. ComputeDelay stores the first frame as a reference; for later ones
 * it lets CountWraps detect a timestamp wrap, refuses older frames, and then moves the reference
 * on.
 */
#include "modules/video_coding/main/source/inter_frame_delay.h"

#include "kit/trace.h"

namespace webrtc {

namespace inter_frame_delay_cc {

constexpr double kTicksPerMs = 90.0;
constexpr int64_t kWarnDelayMs = 1500;

// Module id in the upper half, receiver id added below: 1 and 2 give 65538. The shift is unsigned
// to avoid signed overflow.
int32_t TraceIdOf(int32_t module_id, int32_t receiver_id) {
  return static_cast<int32_t>((static_cast<uint32_t>(module_id) << 16) +
                              static_cast<uint32_t>(receiver_id));
}

}  // namespace inter_frame_delay_cc

InterFrameDelay::InterFrameDelay(int32_t trace_module_id, int32_t trace_receiver_id)
    : trace_module_id_(trace_module_id), trace_receiver_id_(trace_receiver_id) {
  Reset();
}

void InterFrameDelay::Reset() {
  wrap_count_ = 0;
  prev_timestamp_ = 0;
  prev_wall_clock_ms_ = 0;
  last_timestamp_diff_ms_ = 0;
}

// The sign of the 32-bit difference tells a wrap from a plain step: from 4294966396 to 900 the
// value falls but the difference is +1800, so a wrap is counted. It must run before
// prev_timestamp_ is replaced.
void InterFrameDelay::CountWraps(uint32_t timestamp) {
  if (timestamp < prev_timestamp_) {
    if (static_cast<int32_t>(timestamp - prev_timestamp_) > 0) ++wrap_count_;
  } else if (static_cast<int32_t>(prev_timestamp_ - timestamp) > 0) {
    --wrap_count_;
  }
}

bool InterFrameDelay::ComputeDelay(uint32_t timestamp, int64_t* delay_ms, int64_t wall_clock_ms) {
  int64_t delay = 0;
  if (prev_wall_clock_ms_ == 0) {
    prev_timestamp_ = timestamp;
    prev_wall_clock_ms_ = wall_clock_ms;
    if (delay_ms != nullptr) *delay_ms = 0;
    return true;
  }

  const int32_t prev_wrap = wrap_count_;
  CountWraps(timestamp);
  const int32_t wraps_since_prev = wrap_count_ - prev_wrap;

  if ((wraps_since_prev == 0 && timestamp < prev_timestamp_) || wraps_since_prev < 0) {
    // The reference timestamp and clock stay, so the next frame is compared with the last accepted
    // one.
    if (delay_ms != nullptr) *delay_ms = 0;
    return false;
  }

  // With one wrap, 4294966396 to 900 gives 1800 ticks, which is 20 ms. If the frames arrived 33 ms
  // apart, the delay is 13 ms; an early frame gives a negative delay.
  const int64_t ticks = static_cast<int64_t>(wraps_since_prev) * (int64_t{1} << 32) +
                        static_cast<int64_t>(timestamp) - static_cast<int64_t>(prev_timestamp_);
  last_timestamp_diff_ms_ = static_cast<int64_t>(static_cast<double>(ticks) / inter_frame_delay_cc::kTicksPerMs + 0.5);

  delay = wall_clock_ms - prev_wall_clock_ms_ - last_timestamp_diff_ms_;

  Trace::Add(delay > inter_frame_delay_cc::kWarnDelayMs ? kTraceWarning : kTraceDebug, kTraceVideoCoding,
             inter_frame_delay_cc::TraceIdOf(trace_module_id_, trace_receiver_id_),
             "IFD: TS %lu prevTS %lu wrap %ld prevWrap %ld wrapSincePrev %ld dTS %lld Ms %lld prevMs %lld delay %lld",
             static_cast<unsigned long>(timestamp), static_cast<unsigned long>(prev_timestamp_),
             static_cast<long>(wrap_count_), static_cast<long>(prev_wrap), static_cast<long>(wraps_since_prev),
             static_cast<long long>(last_timestamp_diff_ms_), static_cast<long long>(wall_clock_ms),
             static_cast<long long>(prev_wall_clock_ms_), static_cast<long long>(delay));

  prev_timestamp_ = timestamp;
  prev_wall_clock_ms_ = wall_clock_ms;
  if (delay_ms != nullptr) *delay_ms = delay;
  return true;
}

uint32_t InterFrameDelay::LastTimestampDiffMs() const {
  if (last_timestamp_diff_ms_ < 0) return 0;
  return static_cast<uint32_t>(last_timestamp_diff_ms_);
}

}  // namespace webrtc
