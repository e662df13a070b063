/*
 * Decides whether long inter-arrival times recur often enough to count as a pattern. Update
 * compares each arrival with the base level, records a peak with the time since the previous one,
 * and re-evaluates the condition; AddElapsedTime supplies that time between arrivals.
 */
#include "modules/audio_coding/neteq4/delay_peak_detector.h"

#include "kit/trace.h"

namespace webrtc {

DelayPeakDetector::DelayPeakDetector(int trace_id) : trace_id_(trace_id) {}

void DelayPeakDetector::Reset() {
  peak_period_counter_ms_ = -1;
  peak_found_ = false;
  peak_history_.clear();
}

void DelayPeakDetector::SetPacketAudioLength(int length_ms) {
  // The division truncates: at 20 ms the threshold is 3 packets.
  if (length_ms > 0) peak_detection_threshold_ = kPeakDetectionMs / length_ms;
}

int DelayPeakDetector::MaxPeakHeight() const {
  int max_height = -1;
  for (const Peak& peak : peak_history_) {
    if (peak.peak_height_packets > max_height) max_height = peak.peak_height_packets;
  }
  return max_height;
}

int DelayPeakDetector::AveragePeakHeight() const {
  if (peak_history_.empty()) return -1;
  int sum = 0;
  for (const Peak& peak : peak_history_) sum += peak.peak_height_packets;
  return sum / static_cast<int>(peak_history_.size());
}

int DelayPeakDetector::MaxPeakPeriod() const {
  int max_period = -1;
  for (const Peak& peak : peak_history_) {
    if (peak.period_ms > max_period) max_period = peak.period_ms;
  }
  return max_period;
}

bool DelayPeakDetector::Update(int inter_arrival_time, int target_level) {
  // Either test is enough. With a threshold of 3, a base of 10 needs 14 packets, by the first
  // test; a base of 2 needs 5, by the second.
  if (inter_arrival_time > target_level + peak_detection_threshold_ || inter_arrival_time > 2 * target_level) {
    Trace::Add(kTraceDebug, kTraceVoice, trace_id_, "DelayPeakDetector: Detect (iat=%d base=%d threshold=%d period=%d)",
               inter_arrival_time, target_level, peak_detection_threshold_, peak_period_counter_ms_);
    if (peak_period_counter_ms_ == -1) {
      // The first peak since a reset only starts the period.
      peak_period_counter_ms_ = 0;
    } else if (peak_period_counter_ms_ <= kMaxPeakPeriodMs) {
      Trace::Add(kTraceDebug, kTraceVoice, trace_id_, "DelayPeakDetector: Add (iat=%d period=%d)", inter_arrival_time,
                 peak_period_counter_ms_);
      peak_history_.push_back(Peak{peak_period_counter_ms_, inter_arrival_time});
      while (peak_history_.size() > kMaxNumPeaks) peak_history_.pop_front();
      peak_period_counter_ms_ = 0;
    } else if (peak_period_counter_ms_ <= kResetPeriodMs) {
      // Too long after the previous peak to count as a period.
      peak_period_counter_ms_ = 0;
    } else {
      Trace::Add(kTraceDebug, kTraceVoice, trace_id_, "DelayPeakDetector: Reset");
      // The counter returns to -1, so this peak is not kept even as a start; the next one begins
      // the period.
      Reset();
    }
  }
  // Evaluated on ordinary arrivals too, so the condition can lapse without a new peak: with a
  // longest period of 3000 ms it ends once more than 6000 ms have passed.
  peak_found_ = peak_history_.size() >= 2 && peak_period_counter_ms_ <= 2 * MaxPeakPeriod();
  return peak_found_;
}

void DelayPeakDetector::AddElapsedTime(int elapsed_ms) {
  if (peak_period_counter_ms_ >= 0) peak_period_counter_ms_ += elapsed_ms;
}

}  // namespace webrtc
