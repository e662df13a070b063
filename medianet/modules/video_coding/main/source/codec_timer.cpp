#include "modules/video_coding/main/source/codec_timer.h"

namespace webrtc {

DecodeTimeMaxFilter::DecodeTimeMaxFilter() { Clear(); }

void DecodeTimeMaxFilter::Clear() {
  filtered_max_ = 0;
  first_pending_ = true;
  bucket_max_ = 0;
  for (Entry& e : history_) e = Entry();
}

int32_t DecodeTimeMaxFilter::AddDecodeTime(int64_t start_ms, int64_t now_ms) {
  const int32_t duration = static_cast<int32_t>(now_ms - start_ms);
  if (first_pending_) {
    first_pending_ = false;
    return duration;
  }
  Bucket(duration, now_ms);
  ScanHistory(now_ms);
  return duration;
}

void DecodeTimeMaxFilter::Bucket(int32_t duration, int64_t now_ms) {
  if (history_[0].time_ms != -1 && now_ms - history_[0].time_ms < kBucketMs) {
    if (duration > bucket_max_) bucket_max_ = duration;
    return;
  }
  if (history_[0].time_ms == -1) {
    bucket_max_ = duration;
  } else {
    for (int i = kHistoryLength - 1; i > 0; --i) history_[i] = history_[i - 1];
  }
  if (bucket_max_ == 0) bucket_max_ = duration;
  history_[0].max_ms = bucket_max_;
  history_[0].time_ms = now_ms;
  bucket_max_ = 0;
}

void DecodeTimeMaxFilter::ScanHistory(int64_t now_ms) {
  filtered_max_ = bucket_max_;
  if (history_[0].time_ms == -1) return;
  for (const Entry& e : history_) {
    if (e.time_ms == -1 || now_ms - e.time_ms > kHistoryWindowMs) break;
    if (e.max_ms > filtered_max_) filtered_max_ = e.max_ms;
  }
}

int32_t DecodeTimeMaxFilter::MaxDecodeTimeMs(FrameKind kind) const {
  (void)kind;
  return filtered_max_;
}

}  // namespace webrtc
