#pragma once
// Decode-time maximum filter: the largest decode duration seen in
// one-second buckets over roughly the last 20 seconds. The first duration
// after construction or Clear is returned but not recorded. No lock of its
// own: the timing calls it under its lock.

#include <cstdint>

#include "modules/video_coding/main/source/video_coding_types.h"

namespace webrtc {

class DecodeTimeMaxFilter {
 public:
  static constexpr int kHistoryLength = 20;
  static constexpr int64_t kBucketMs = 1000;
  static constexpr int64_t kHistoryWindowMs = kHistoryLength * kBucketMs;

  DecodeTimeMaxFilter();

  void Clear();
  // Feeds one decode (start to now); returns the duration, cut to 32 bits.
  int32_t AddDecodeTime(int64_t start_ms, int64_t now_ms);
  // The filtered maximum of the last AddDecodeTime; the kind is ignored.
  int32_t MaxDecodeTimeMs(FrameKind kind = kFrameKindDelta) const;

 private:
  struct Entry {
    int32_t max_ms = 0;
    int64_t time_ms = -1;  // -1: empty
  };

  void Bucket(int32_t duration, int64_t now_ms);
  void ScanHistory(int64_t now_ms);

  int32_t filtered_max_ = 0;
  bool first_pending_ = true;
  int32_t bucket_max_ = 0;
  Entry history_[kHistoryLength];
};

}  // namespace webrtc
