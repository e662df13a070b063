#pragma once
// Smoothed retransmission round trip of the video jitter buffer
// (rtx_rtt_ms_, whole ms, 400 to start). A sample is the largest arrival
// spread of a frame holding retransmitted packets; it passes four stages:
// a level check (240..5000), a rate limit (one value per 400 ms window, the
// window's maximum), a level shape (up to a multiple of 50) and a smoothing
// that ignores changes of 50 ms or less, follows a rise at once and a fall
// only after five samples.
// Not locked: the jitter buffer calls it under its lock.

#include <cstdint>

namespace webrtc {

class RtxRttSmoother {
 public:
  static constexpr uint16_t kStartRttMs = 400;

  explicit RtxRttSmoother(int32_t trace_id);

  // Constructor, Start and Flush values.
  void Reset();

  // A frame's raw sample (its largest retransmission spread, ms) at now_ms.
  // The jitter buffer calls it for frames with retransmitted packets whose
  // spread is known.
  void UpdateFromSpread(uint16_t raw_ms, int64_t now_ms);

  // The four stages; 0 means no value.
  uint16_t RtxRttLevelCheck(uint16_t v) const;
  uint16_t RtxRttRateLimit(uint16_t v, int64_t now_ms);
  uint16_t RtxRttLevelShape(uint16_t v) const;
  uint16_t RtxRttSmooth(uint16_t v);

  uint16_t rtx_rtt_ms() const { return rtx_rtt_ms_; }
  uint32_t jump_dir() const { return rtx_rtt_jump_dir_; }
  uint16_t jump_count() const { return rtx_rtt_jump_count_; }
  uint16_t smooth_ms() const { return rtx_rtt_smooth_ms_; }

 private:
  int32_t trace_id_;
  uint16_t rtx_rtt_ms_ = kStartRttMs;
  uint16_t rtx_rtt_rate_value_ms_ = 0;
  int64_t rtx_rtt_rate_start_ms_ = 0;
  uint16_t rtx_rtt_rate_max_ms_ = 0;
  uint16_t rtx_rtt_smooth_ms_ = 0;
  uint32_t rtx_rtt_jump_dir_ = 0;
  uint16_t rtx_rtt_jump_count_ = 0;
  uint64_t rtx_rtt_jump_sum_ = 0;
};

}  // namespace webrtc
