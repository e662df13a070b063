#pragma once
// The video jitter estimate: tracks the largest recent inter-frame delay
// (with a slow decay), adds an allowance for the operating system and, while
// retransmission is in use, allowances for the round trip and for each
// retransmission round, and scales the sum by 1.02. In peak-hold mode it
// hands out the largest estimate it has handed out so far.
// One estimator is a plain member of each jitter buffer; it has no lock of
// its own and is always called under the jitter buffer's lock.

#include <cstdint>

#include "modules/video_coding/main/source/rtt_filter.h"

namespace webrtc {

class Clock;

class JitterEstimator {
 public:
  // A null clock takes the kit's real-time clock (the clock is not owned).
  JitterEstimator(int32_t module_id, int32_t receiver_id, Clock* clock = nullptr);
  JitterEstimator(const JitterEstimator& other);
  // Copies the ids, the estimate mode, the held maximum, the NACK counts and
  // the round-trip filter's running state; the frame-delay tracking and the
  // clock stay the target's own.
  JitterEstimator& operator=(const JitterEstimator& other);

  // Restarts the frame-delay tracking, the NACK counts and the round-trip
  // filter; the estimate mode and the held maximum survive.
  void ResetState();

  // One frame's inter-frame delay (ms) and size; a size of 0 is ignored.
  // The incomplete flag has no effect.
  void AddFrameSample(int64_t frame_delay_ms, uint32_t frame_size_bytes, bool incomplete);

  // The jitter estimate in ms. allowance: retransmission rounds to allow for
  // (0 leaves out every retransmission term).
  uint32_t EstimateMs(uint8_t rtx_allowance, bool wait_for_rtt, bool wait_for_reorder,
                      int32_t trace_level, double rtt_multiplier);

  // Peak hold: hand out the highest estimate since the hold began.
  void SetPeakHold(bool hold);

  // A new round-trip time for the round-trip filter.
  void SetRoundTripMs(uint32_t rtt_ms);
  // The filtered round trip in whole ms; 0 until a non-zero one is known.
  uint32_t FilteredRoundTripMs() const;

  // The largest recent frame delay (ms).
  uint32_t MaxFrameDelayMs() const { return max_frame_delay_ms_; }

  // Frames for which NACK was used, packets dropped from the NACK list: both
  // counts stop at kNackLimit.
  void CountNack();
  void CountDroppedNack();
  void ResetNackCounts();

  static constexpr uint32_t kNackLimit = 3;

  // Read access for status and tests.
  int32_t est_mode() const { return est_mode_; }
  int32_t est_max() const { return est_max_; }
  int64_t max_update_time_ms() const { return max_update_time_ms_; }
  double avg_frame_delay_ms() const { return avg_frame_delay_ms_; }
  uint32_t new_max_count() const { return new_max_count_; }
  uint32_t nack_count() const { return nack_count_; }
  uint32_t dropped_nack_count() const { return dropped_nack_count_; }
  const RttFilter& rtt_filter() const { return rtt_filter_; }
  int32_t trace_module_id() const { return trace_module_id_; }
  int32_t trace_receiver_id() const { return trace_receiver_id_; }

 private:
  int32_t TraceId() const;

  int32_t trace_module_id_;
  int32_t trace_receiver_id_;
  uint32_t nack_count_ = 0;
  uint32_t dropped_nack_count_ = 0;
  RttFilter rtt_filter_;
  int32_t est_mode_ = 1;
  int32_t est_max_ = 0;
  Clock* clock_source_;
  int64_t max_update_time_ms_ = 0;
  uint32_t max_frame_delay_ms_ = 0;
  double avg_frame_delay_ms_ = 0.0;
  uint32_t new_max_count_ = 0;
};

}  // namespace webrtc
