#pragma once
// Smoothed round-trip time for the video jitter estimate: an exponential
// filter whose weight grows with the sample count up to a limit, with a jump
// detector (a run of samples far from the average on one side) and a drift
// detector (the maximum far above the average) that rebuild the average from
// the run's samples so the filter follows a real change quickly.
// Leading zero samples are ignored; samples are capped at 3000 ms.
// Not locked: the owning estimator's owner serialises.

#include <cstdint>

namespace webrtc {

class RttFilter {
 public:
  RttFilter(int32_t vcm_id, int32_t receiver_id);
  RttFilter(const RttFilter& other);
  // Copies the running state only; ids and fixed parameters stay.
  RttFilter& operator=(const RttFilter& other);

  // Back to no samples (traces "RttFilter: Reset").
  void Reset();
  // One round-trip sample in ms.
  void Update(uint32_t rtt_ms);
  // The average, rounded half up; 0 until the first non-zero sample.
  uint32_t AverageRttMs() const;

  // Read access for tests and status.
  bool got_non_zero_update() const { return got_non_zero_update_; }
  double average_rtt_ms() const { return avg_rtt_; }
  double variance() const { return var_rtt_; }
  uint32_t max_rtt_ms() const { return max_rtt_; }
  uint32_t filter_count() const { return filt_fact_count_; }
  int32_t jump_count() const { return jump_count_; }
  int32_t drift_count() const { return drift_count_; }

  static constexpr uint32_t kMaxRttMs = 3000;
  static constexpr int32_t kDetectThreshold = 5;

 private:
  bool DetectJump(uint32_t rtt_ms);
  bool DetectDrift(uint32_t rtt_ms);
  void RefilterFromSamples(const uint32_t* samples, uint32_t count);
  int32_t TraceId() const;

  int32_t vcm_id_;
  int32_t receiver_id_;
  bool got_non_zero_update_ = false;
  double avg_rtt_ = 0.0;
  double var_rtt_ = 0.0;
  uint32_t max_rtt_ = 0;
  uint32_t filt_fact_count_ = 1;
  uint32_t filt_fact_max_;
  double jump_std_devs_;
  double drift_std_devs_;
  int32_t jump_count_ = 0;
  int32_t drift_count_ = 0;
  int32_t detect_threshold_;
  uint32_t jump_buf_[kDetectThreshold] = {};
  uint32_t drift_buf_[kDetectThreshold] = {};
};

}  // namespace webrtc
