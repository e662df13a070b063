/*
 * Adds up bytes and packets of an open interval, which Tick turns into one ring slot before it
 * recomputes both averages. The averages therefore move only on a Tick, while CurrentBitrate also
 * reflects bytes that arrived since.
 */
#include "modules/rtp_rtcp/source/bitrate_meter.h"

namespace webrtc {

BitrateMeter::BitrateMeter(Clock* clock) : clock_(clock) {}

void BitrateMeter::AddBytes(int32_t bytes) {
  byte_count_ += static_cast<uint32_t>(bytes);
  ++packet_count_;
}

uint32_t BitrateMeter::LastBitrate() const {
  const int slot = next_slot_ == 0 ? kRingSize - 1 : next_slot_ - 1;
  return static_cast<uint32_t>(bitrate_ring_[slot]);
}

uint32_t BitrateMeter::CurrentBitrate() const {
  const int64_t elapsed = clock_->TimeInMilliseconds() - last_update_ms_;
  // A clock that went back by a second or more would make the divisor 0 or
  // negative: the average stands then.
  if (elapsed > kMaxIntervalMs || elapsed + 1000 <= 0) return bitrate_;
  // With an average of 800000, 50000 open bytes and 500 ms elapsed, this is 1200000000 / 1500 =
  // 800000.
  const uint64_t bits = static_cast<uint64_t>(bitrate_) * 1000 + static_cast<uint64_t>(byte_count_) * 8 * 1000;
  return static_cast<uint32_t>(bits / static_cast<uint64_t>(elapsed + 1000));
}

void BitrateMeter::Tick() {
  const int64_t now = clock_->TimeInMilliseconds();
  const int64_t elapsed = now - last_update_ms_;
  if (elapsed < kMinIntervalMs) return;
  // After so long a gap the counts are dropped, but the ring and the averages keep their old
  // values.
  if (elapsed > kMaxIntervalMs) {
    last_update_ms_ = now;
    byte_count_ = 0;
    packet_count_ = 0;
    return;
  }
  packet_rate_ring_[next_slot_] = static_cast<int64_t>(packet_count_) * 1000 / elapsed;
  bitrate_ring_[next_slot_] = (static_cast<int64_t>(byte_count_) * 1000 / elapsed) * 8;
  interval_ring_[next_slot_] = elapsed;
  next_slot_ = static_cast<uint8_t>(next_slot_ + 1 == kRingSize ? 0 : next_slot_ + 1);

  int64_t sum_intervals = 0;
  int64_t sum_bits = 0;
  int64_t sum_packets = 0;
  // Slots not yet filled have interval 0 and weigh nothing; the slot just written holds at least
  // 100 ms, so the divisor is not 0.
  for (int i = 0; i < kRingSize; ++i) {
    sum_intervals += interval_ring_[i];
    sum_bits += bitrate_ring_[i] * interval_ring_[i];
    sum_packets += packet_rate_ring_[i] * interval_ring_[i];
  }
  last_update_ms_ = now;
  byte_count_ = 0;
  packet_count_ = 0;
  packet_rate_ = static_cast<uint32_t>(sum_packets / sum_intervals);
  bitrate_ = static_cast<uint32_t>(sum_bits / sum_intervals);
}

}  // namespace webrtc
