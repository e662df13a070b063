#pragma once
// Content metrics averaging for the send side's media optimisation: a
// long-term recursive average whose memory follows the frame rate, and a
// short-term uniform average of m0 and m1 since the last ClearShortTerm.
// No lock of its own.

#include <cstdint>
#include <memory>

namespace webrtc {

struct ContentMetrics {
  float m0 = 0.0f;
  float m1 = 0.0f;
  float m2 = 0.0f;
  float m3 = 0.0f;
};

class ContentMetricsAverager {
 public:
  ContentMetricsAverager();

  // Zeroes both averages, the count and the sums; the factor stays. 0.
  int32_t Clear();
  // Factor := 1000 / (frame_rate * 10000). A rate of 0 leaves the factor
  // as it was.
  void SetFrameRate(uint32_t frame_rate);
  const ContentMetrics* LongTermAverage() const { return long_term_.get(); }
  // Null before any sample of the window; otherwise m0 and m1 of the
  // window's average.
  const ContentMetrics* ShortTermAverage();
  void ClearShortTerm();
  // Null is ignored. Always 0.
  int32_t AddMetrics(const ContentMetrics* metrics);

  float RecursiveFactor() const { return factor_; }

 private:
  std::unique_ptr<ContentMetrics> long_term_;
  std::unique_ptr<ContentMetrics> short_term_;
  float factor_;
  uint32_t count_ = 0;
  float sum_m0_ = 0.0f;
  float sum_m1_ = 0.0f;
};

}  // namespace webrtc
