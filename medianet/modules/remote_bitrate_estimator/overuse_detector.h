#pragma once
// DelayOveruseDetector: watches one received RTP stream and decides whether
// the path towards us is over-used, under-used or in balance.
//
// Packets with one RTP timestamp form a frame group. For each pair of
// completed groups the detector compares how far apart they arrived with
// how far apart they were sent (90 kHz timestamps) and runs a two-state
// Kalman filter over the difference: the slope (extra delay per byte of
// size difference) and the offset (the trend of the queuing delay, ms).
// The offset, scaled by the number of deltas seen (at most 60), is held
// against an adaptive threshold: a sustained positive excess is
// kBwOverusing, a negative excess kBwUnderusing, anything inside
// kBwNormal.
//
// A value type with no lock: the estimator keeps one per SSRC by value and
// calls it under its own lock.

#include <cstdint>
#include <deque>

#include "modules/remote_bitrate_estimator/remote_bitrate_estimator.h"

namespace webrtc {

// Start values of a detector.
struct DelayDetectorSettings {
  double initial_slope = 8.0 / 512.0;
  double initial_offset = 0.0;
  double initial_e[2][2] = {{100.0, 0.0}, {0.0, 0.1}};
  double initial_process_noise[2] = {1e-10, 1e-2};
  double initial_avg_noise = 0.0;
  double initial_var_noise = 50.0;
  double initial_threshold = 25.0;
};

// One frame group: the packets of one RTP timestamp.
struct FrameGroupSample {
  uint32_t size = 0;             // bytes of the group's accepted packets
  int64_t complete_time_ms = -1;  // arrival of its latest accepted packet
  int64_t timestamp = -1;        // its RTP timestamp; -1 = no group
};

class DelayOveruseDetector {
 public:
  DelayOveruseDetector(int32_t engine_id, int32_t channel_id, const DelayDetectorSettings& settings);

  // One packet: the low 16 bits of its payload size, its RTP timestamp
  // (with the transmission time offset applied) and its arrival time (ms).
  void Update(uint16_t payload_size, uint32_t rtp_timestamp, int64_t arrival_time_ms);
  UsageSignal Signal() const { return signal_; }
  double NoiseVariance() const { return var_noise_; }
  double Threshold() const { return threshold_; }
  double Offset() const { return offset_; }
  uint16_t DeltaCount() const { return num_of_deltas_; }
  // Arrival time of the last packet given to Update, -1 before the first.
  int64_t LastPacketTimeMs() const { return last_packet_time_ms_; }
  // Near or above the largest sustainable rate the threshold is half the
  // start threshold; with that rate unknown it is the start threshold.
  void AdaptThreshold(MaxRateRegion region);

 private:
  int32_t TraceId() const;
  void TimeDeltas(const FrameGroupSample& current, const FrameGroupSample& previous, int64_t* t_delta,
                  double* ts_delta);
  void UpdateKalman(int64_t t_delta, double ts_delta, uint32_t frame_size, uint32_t prev_frame_size);
  bool IsInOrder(uint32_t rtp_timestamp) const;
  double MinFramePeriod(double ts_delta);
  void UpdateNoise(double residual, double ts_delta, bool stable_state);
  UsageSignal DetectUsage(double ts_delta);
  void RestartFilter();

  int32_t engine_id_;
  int32_t channel_id_;
  DelayDetectorSettings settings_;
  FrameGroupSample current_frame_;
  FrameGroupSample prev_frame_;
  uint16_t num_of_deltas_;
  double slope_;
  double offset_;
  double E_[2][2];
  double process_noise_[2];
  double avg_noise_;
  double var_noise_;
  double threshold_;
  std::deque<double> ts_delta_hist_;
  double prev_offset_;
  double time_over_using_;
  uint16_t over_use_counter_;
  UsageSignal signal_;
  int64_t last_packet_time_ms_;
};

}  // namespace webrtc
