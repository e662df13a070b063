#include "modules/video_coding/main/source/content_metrics_processing.h"

namespace webrtc {

ContentMetricsAverager::ContentMetricsAverager()
    : long_term_(std::make_unique<ContentMetrics>()),
      short_term_(std::make_unique<ContentMetrics>()),
      factor_(1.0f / 150.0f) {}

int32_t ContentMetricsAverager::Clear() {
  *long_term_ = ContentMetrics();
  *short_term_ = ContentMetrics();
  ClearShortTerm();
  return 0;
}

void ContentMetricsAverager::SetFrameRate(uint32_t frame_rate) {
  const uint32_t product = frame_rate * 10000u;
  if (product == 0) return;  // a factor of 1000/0 would poison the averages
  factor_ = 1000.0f / static_cast<float>(product);
}

const ContentMetrics* ContentMetricsAverager::ShortTermAverage() {
  if (count_ == 0) return nullptr;
  short_term_->m0 = sum_m0_ / static_cast<float>(count_);
  short_term_->m1 = sum_m1_ / static_cast<float>(count_);
  return short_term_.get();
}

void ContentMetricsAverager::ClearShortTerm() {
  count_ = 0;
  sum_m0_ = 0.0f;
  sum_m1_ = 0.0f;
}

int32_t ContentMetricsAverager::AddMetrics(const ContentMetrics* s) {
  if (s == nullptr) return 0;
  const float f = factor_;
  long_term_->m1 = (1.0f - f) * long_term_->m1 + f * s->m1;
  long_term_->m2 = (1.0f - f) * long_term_->m2 + f * s->m2;
  long_term_->m3 = (1.0f - f) * long_term_->m3 + f * s->m3;
  long_term_->m0 = (1.0f - f) * long_term_->m0 + f * s->m0;
  ++count_;
  sum_m0_ += s->m0;
  sum_m1_ += s->m1;
  return 0;
}

}  // namespace webrtc
