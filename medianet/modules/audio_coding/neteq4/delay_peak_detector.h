#pragma once
// Delay peaks of one voice channel: inter-arrival times that stand clearly
// above the delay manager's base target level, kept with their spacing
// (at most the last 8). The peak condition holds while at least two peaks
// are recorded and the time since the last one is within twice the longest
// recorded period. No locking: the delay manager's owner serialises.

#include <cstddef>
#include <cstdint>
#include <list>

namespace webrtc {

class DelayPeakDetector {
 public:
  struct Peak {
    int32_t period_ms;            // since the previous peak
    int32_t peak_height_packets;  // the inter-arrival time
  };

  static constexpr size_t kMaxNumPeaks = 8;
  static constexpr int kPeakDetectionMs = 78;
  // A peak further than this from the previous one starts a new period
  // without being recorded; further than kMaxPeakPeriodMs resets.
  static constexpr int kMaxPeakPeriodMs = 10000;
  static constexpr int kResetPeriodMs = 20000;

  explicit DelayPeakDetector(int trace_id);
  virtual ~DelayPeakDetector() = default;

  virtual void Reset();
  // Above 0: the threshold becomes 78 ms in packets of this length.
  virtual void SetPacketAudioLength(int length_ms);
  virtual bool PeakFound() const { return peak_found_; }
  // -1 when no peak is recorded.
  virtual int MaxPeakHeight() const;
  virtual int AveragePeakHeight() const;
  virtual int MaxPeakPeriod() const;
  // One arrival's inter-arrival time and the base target level, both in
  // packets; returns the new peak condition.
  virtual bool Update(int inter_arrival_time, int target_level);
  virtual void AddElapsedTime(int elapsed_ms);

  int PeakDetectionThreshold() const { return peak_detection_threshold_; }
  // -1 while no peak has been seen since the last reset.
  int PeakPeriodCounterMs() const { return peak_period_counter_ms_; }
  const std::list<Peak>& History() const { return peak_history_; }

 private:
  int32_t trace_id_;
  std::list<Peak> peak_history_;
  bool peak_found_ = false;
  int32_t peak_detection_threshold_ = 0;  // packets
  int32_t peak_period_counter_ms_ = -1;
};

}  // namespace webrtc
