#pragma once
// The smoothed count of audio waiting for playout on one voice channel, in
// Q8 packets (256 = one packet): a first-order fixed-point low-pass filter
// that snaps to its input when truncation would keep it just short of it,
// and that takes out the samples a time-scaling operation has just added
// or removed. Signed 32-bit arithmetic, arithmetic shifts, truncating
// divisions. No locking: the owner serialises.

#include <cstdint>

namespace webrtc {

class BufferLevelFilter {
 public:
  explicit BufferLevelFilter(int trace_id);
  virtual ~BufferLevelFilter() = default;

  // Level 0, factor 200 (0.78125).
  virtual void Reset();
  // One filter step with the buffer size in packets, the samples the last
  // time-scaling stretched (0 for none) and the packet length in samples.
  virtual void Update(int buffer_size_packets, int time_stretched_samples, int packet_len_samples);
  // Sets the factor to 245 (0.957); the target itself is not used.
  virtual void SetTargetLevel(int target_buffer_level);
  // Q8 packets.
  virtual int FilteredLevel() const { return filtered_current_level_; }

  int LevelFactor() const { return level_factor_; }

 private:
  int32_t trace_id_;
  int32_t level_factor_ = 200;          // Q8
  int32_t filtered_current_level_ = 0;  // Q8 packets
};

}  // namespace webrtc
