/*
 * Turns raw arrival spreads into the round trip that rtx_rtt_ms reports. UpdateFromSpread clamps a
 * sample, lets the rate limit hold it back or release a window's maximum, rounds the released
 * value up and passes it to the smoother. A 0 from the rate limit or the smoother means nothing
 * new, which works because clamping keeps real values at 240 or more. No timer runs: a window
 * closes only when a sample arrives after its time is up.
 */
#include "modules/video_coding/main/source/rtx_rtt_smoother.h"

#include "kit/trace.h"

namespace webrtc {

namespace rtx_rtt_smoother_cc {

constexpr uint16_t kLevelLowMs = 240;
constexpr uint16_t kLevelHighMs = 5000;
constexpr uint64_t kRateWindowMs = 400;
constexpr uint16_t kShapeStepMs = 50;
// Equal to the shape step, so a move of one step is ignored: from 400, a value of 450 changes
// nothing.
constexpr uint16_t kSmoothDeadbandMs = 50;
constexpr uint32_t kJumpUp = 1;
constexpr uint32_t kJumpDown = 2;
constexpr uint16_t kFallSamples = 5;

}  // namespace rtx_rtt_smoother_cc

RtxRttSmoother::RtxRttSmoother(int32_t trace_id) : trace_id_(trace_id) {}

// A zero rate value and a zero smooth value mark those stages as empty, so the next sample passes
// both at once.
void RtxRttSmoother::Reset() {
  rtx_rtt_ms_ = kStartRttMs;
  rtx_rtt_rate_value_ms_ = 0;
  rtx_rtt_rate_start_ms_ = 0;
  rtx_rtt_rate_max_ms_ = 0;
  rtx_rtt_smooth_ms_ = 0;
  rtx_rtt_jump_dir_ = 0;
  rtx_rtt_jump_count_ = 0;
  rtx_rtt_jump_sum_ = 0;
}

void RtxRttSmoother::UpdateFromSpread(uint16_t raw_ms, int64_t now_ms) {
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTT: RTX RTT raw is %u", static_cast<unsigned>(raw_ms));
  uint16_t v = RtxRttLevelCheck(raw_ms);
  v = RtxRttRateLimit(v, now_ms);
  // A held-back sample must stop here: RtxRttSmooth would take the 0 as a real value, either as
  // its first one or as a deep fall.
  if (v == 0) return;
  v = RtxRttLevelShape(v);
  v = RtxRttSmooth(v);
  if (v != 0) rtx_rtt_ms_ = v;
}

uint16_t RtxRttSmoother::RtxRttLevelCheck(uint16_t v) const {
  if (v < rtx_rtt_smoother_cc::kLevelLowMs) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTT: RTX RTT levelcheck is 240");
    return rtx_rtt_smoother_cc::kLevelLowMs;
  }
  if (v > rtx_rtt_smoother_cc::kLevelHighMs) {
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTT: RTX RTT levelcheck is 5000");
    return rtx_rtt_smoother_cc::kLevelHighMs;
  }
  return v;
}

uint16_t RtxRttSmoother::RtxRttRateLimit(uint16_t v, int64_t now_ms) {
  // The opening sample goes straight through and isn't counted in the maximum of the window it
  // starts.
  if (rtx_rtt_rate_value_ms_ == 0) {
    rtx_rtt_rate_start_ms_ = now_ms;
    rtx_rtt_rate_value_ms_ = v;
    rtx_rtt_rate_max_ms_ = 0;
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTT: RTX RTT ratelimit is %u",
               static_cast<unsigned>(rtx_rtt_rate_value_ms_));
    return rtx_rtt_rate_value_ms_;
  }
  // The sample that closes the window is part of its maximum. After an opening at 0 ms, 300 at 100
  // ms and 260 at 200 ms return 0, and 240 at 400 ms returns 300.
  if (v > rtx_rtt_rate_max_ms_) rtx_rtt_rate_max_ms_ = v;
  if (static_cast<uint64_t>(now_ms - rtx_rtt_rate_start_ms_) < rtx_rtt_smoother_cc::kRateWindowMs) return 0;
  rtx_rtt_rate_start_ms_ = now_ms;
  rtx_rtt_rate_value_ms_ = rtx_rtt_rate_max_ms_;
  rtx_rtt_rate_max_ms_ = 0;
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTT: RTX RTT ratelimit is %u",
             static_cast<unsigned>(rtx_rtt_rate_value_ms_));
  return rtx_rtt_rate_value_ms_;
}

uint16_t RtxRttSmoother::RtxRttLevelShape(uint16_t v) const {
  uint16_t shaped = v;
  if (v % rtx_rtt_smoother_cc::kShapeStepMs != 0) {
    // 240 becomes 250 and 401 becomes 450; multiples of 50 stay, so the 5000 ceiling still holds.
    shaped = static_cast<uint16_t>((v / rtx_rtt_smoother_cc::kShapeStepMs + 1) * rtx_rtt_smoother_cc::kShapeStepMs);
  }
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTT: RTX RTT levelshape is %u", static_cast<unsigned>(shaped));
  return shaped;
}

uint16_t RtxRttSmoother::RtxRttSmooth(uint16_t v) {
  if (rtx_rtt_smooth_ms_ == 0) {
    rtx_rtt_smooth_ms_ = v;
    rtx_rtt_jump_dir_ = 0;
    rtx_rtt_jump_count_ = 0;
    rtx_rtt_jump_sum_ = 0;
    Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_, "JB RTT: RTX RTT smooth is %u", static_cast<unsigned>(v));
    return v;
  }
  if (v == rtx_rtt_smooth_ms_) return 0;
  uint32_t dir = rtx_rtt_smoother_cc::kJumpUp;
  uint16_t diff = 0;
  if (v > rtx_rtt_smooth_ms_) {
    diff = static_cast<uint16_t>(v - rtx_rtt_smooth_ms_);
  } else {
    dir = rtx_rtt_smoother_cc::kJumpDown;
    diff = static_cast<uint16_t>(rtx_rtt_smooth_ms_ - v);
  }
  if (diff <= rtx_rtt_smoother_cc::kSmoothDeadbandMs) {
    rtx_rtt_jump_dir_ = 0;
    rtx_rtt_jump_count_ = 0;
    rtx_rtt_jump_sum_ = 0;
    return 0;
  }
  if (rtx_rtt_jump_count_ == 0) {
    rtx_rtt_jump_dir_ = dir;
  } else if (dir != rtx_rtt_jump_dir_) {
    // A turn restarts the pending jump but keeps its old direction.
    rtx_rtt_jump_count_ = 0;
    rtx_rtt_jump_sum_ = 0;
  }
  ++rtx_rtt_jump_count_;
  rtx_rtt_jump_sum_ += v;
  const bool accepted = (rtx_rtt_jump_dir_ == rtx_rtt_smoother_cc::kJumpUp && rtx_rtt_jump_count_ >= 1) ||
                        (rtx_rtt_jump_dir_ != rtx_rtt_smoother_cc::kJumpUp &&
                         rtx_rtt_jump_count_ >= rtx_rtt_smoother_cc::kFallSamples);
  if (!accepted) return 0;
  // For a rise taken on its first sample this is v itself. A fall from 600 with 400, 400, 450,
  // 400, 350 gives 2000 / 5 = 400; the mean need not be a multiple of 50.
  const uint16_t avg = static_cast<uint16_t>(rtx_rtt_jump_sum_ / rtx_rtt_jump_count_);
  Trace::Add(kTraceDebug, kTraceVideoCoding, trace_id_,
             "JB RTT: RTX RTT smooth is %u (last smooth %u, jumpdir %u, jumpcnt %u)", static_cast<unsigned>(avg),
             static_cast<unsigned>(rtx_rtt_smooth_ms_), static_cast<unsigned>(rtx_rtt_jump_dir_),
             static_cast<unsigned>(rtx_rtt_jump_count_));
  rtx_rtt_smooth_ms_ = avg;
  rtx_rtt_jump_dir_ = 0;
  rtx_rtt_jump_count_ = 0;
  rtx_rtt_jump_sum_ = 0;
  return avg;
}

}  // namespace webrtc
