#pragma once
// Packet rate and bitrate of a stream of packets. The owner adds every
// packet's size as it passes and ticks the meter periodically (the module
// ticks once a second); each tick closes one interval and recomputes both
// rates as the average of the last ten intervals weighted by their length.
//
// No lock of its own: the owner serialises every call under its lock.

#include <cstdint>

#include "kit/clock.h"

namespace webrtc {

class BitrateMeter {
 public:
  static constexpr int kRingSize = 10;
  // Ticks closer together than this leave the interval open.
  static constexpr int64_t kMinIntervalMs = 100;
  // An interval longer than this is discarded.
  static constexpr int64_t kMaxIntervalMs = 10000;

  explicit BitrateMeter(Clock* clock);

  // One packet of `bytes` bytes.
  void AddBytes(int32_t bytes);
  // Packets per second, averaged over the ring.
  uint32_t PacketsPerSecond() const { return packet_rate_; }
  // Bits per second, averaged over the ring.
  uint32_t AverageBitrate() const { return bitrate_; }
  // The same figure under the name the send and receive code use.
  uint32_t BitsPerSecond() const { return bitrate_; }
  // The average counted as one second of history beside the bytes of the
  // interval still open.
  uint32_t CurrentBitrate() const;
  // The bitrate of the interval closed last; 0 before the first.
  uint32_t LastBitrate() const;
  // Closes the open interval when it is old enough.
  void Tick();

 private:
  Clock* clock_;
  uint32_t packet_rate_ = 0;
  uint32_t bitrate_ = 0;
  uint8_t next_slot_ = 0;
  int64_t packet_rate_ring_[kRingSize] = {};
  int64_t bitrate_ring_[kRingSize] = {};
  int64_t interval_ring_[kRingSize] = {};
  int64_t last_update_ms_ = 0;
  uint32_t byte_count_ = 0;
  uint32_t packet_count_ = 0;
};

}  // namespace webrtc
