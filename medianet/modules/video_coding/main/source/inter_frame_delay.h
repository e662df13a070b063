#pragma once
// Inter-frame delay of received video frames: the wall-clock time between a
// frame and the one before it, minus the time their 90 kHz RTP timestamps say
// should have passed. Wraps of the 32-bit timestamp are counted so the
// timestamp difference stays right across them; frames older than the
// previous one are refused.
// Not locked: the jitter buffer calls it under its own lock.

#include <cstdint>

namespace webrtc {

class InterFrameDelay {
 public:
  InterFrameDelay(int32_t trace_module_id, int32_t trace_receiver_id);

  // Forgets every frame: the next one only primes the estimator.
  void Reset();

  // The delay of the frame with this timestamp arriving at wall_clock_ms.
  // False (delay 0) for a frame older than the previous one; the first frame
  // after a reset gives true with delay 0. A wall clock of 0 does not prime.
  bool ComputeDelay(uint32_t timestamp, int64_t* delay_ms, int64_t wall_clock_ms);

  // Updates the wrap count against the previous timestamp.
  void CountWraps(uint32_t timestamp);

  // The timestamp difference (ms) of the last frame that got a delay; 0 when
  // negative.
  uint32_t LastTimestampDiffMs() const;

  // Read access for the owner's status and tests.
  int32_t wrap_count() const { return wrap_count_; }
  uint32_t previous_timestamp() const { return prev_timestamp_; }
  int64_t previous_wall_clock_ms() const { return prev_wall_clock_ms_; }

 private:
  int32_t trace_module_id_;
  int32_t trace_receiver_id_;
  int32_t wrap_count_ = 0;
  uint32_t prev_timestamp_ = 0;
  int64_t prev_wall_clock_ms_ = 0;
  int64_t last_timestamp_diff_ms_ = 0;
};

}  // namespace webrtc
