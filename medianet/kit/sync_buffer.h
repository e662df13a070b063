#pragma once
// The playout position of a receiving voice channel without the samples:
// a buffer of channels x length samples of which only the bookkeeping is
// kept (no sample memory). Samples from the next index to the end are the
// future (not yet played) part; the end timestamp is the RTP timestamp that
// playout expects next. A new buffer has its next index at the end (no
// future samples) and end timestamp 0.

#include <cstddef>
#include <cstdint>

namespace webrtc {

class SyncBuffer {
 public:
  SyncBuffer(size_t channels, size_t length) : channels_(channels), length_(length), next_index_(length) {}

  size_t Channels() const { return channels_; }
  // Samples per channel.
  size_t Size() const { return length_; }

  size_t next_index() const { return next_index_; }
  // Clamped to Size().
  void set_next_index(size_t index) { next_index_ = index < length_ ? index : length_; }
  // Samples per channel ahead of the playout point.
  size_t FutureLength() const { return length_ - next_index_; }

  uint32_t EndTimestamp() const { return end_timestamp_; }
  void set_end_timestamp(uint32_t timestamp) { end_timestamp_ = timestamp; }

 private:
  size_t channels_;
  size_t length_;
  size_t next_index_;
  uint32_t end_timestamp_ = 0;
};

}  // namespace webrtc
