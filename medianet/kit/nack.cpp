/*
 * Keeps the gaps of a received sequence in a map ordered by unwrapped position, so a wrap of the
 * 16-bit number does not disturb the order and old entries go in one range erase. Arrivals add and
 * remove entries, decoding progress trims the old end, and GetNackList reads the map and stamps
 * what it returns. Unwrapping is relative to the newest packet, so that packet's number, timestamp
 * and position must change together.
 */
#include "kit/nack.h"

#include <algorithm>

namespace webrtc {

Nack::Nack(int nack_threshold_packets, int32_t trace_id)
    : nack_threshold_packets_(nack_threshold_packets < 0 ? 0 : nack_threshold_packets), trace_id_(trace_id) {
  (void)trace_id_;
  UpdateSampleRate(8000);
}

void Nack::UpdateSampleRate(int sample_rate_hz) {
  if (sample_rate_hz <= 0) return;
  sample_rate_hz_ = sample_rate_hz;
  // Once a packet has arrived, a measured packet size may be in place, and a rate change must not
  // overwrite it.
  if (!any_received_) samples_per_packet_ = static_cast<uint32_t>(sample_rate_hz / 50);  // 20 ms
}

int Nack::SetMaxNackListSize(size_t max_nack_list_size) {
  if (max_nack_list_size == 0 || max_nack_list_size > kNackListSizeLimit) return -1;
  max_nack_list_size_ = max_nack_list_size;
  DropOlderThan(newest_position_ - static_cast<int64_t>(max_nack_list_size_));
  return 0;
}

int64_t Nack::Unwrap(uint16_t sequence_number) const {
  // The signed 16-bit difference picks the nearer direction: with 65534 newest, number 1 lies 3
  // ahead and 65530 lies 4 behind.
  return newest_position_ + static_cast<int16_t>(static_cast<uint16_t>(sequence_number - newest_sequence_number_));
}

void Nack::DropOlderThan(int64_t position) {
  missing_.erase(missing_.begin(), missing_.lower_bound(position));
}

void Nack::UpdateLastReceivedPacket(uint16_t sequence_number, uint32_t timestamp) {
  if (!any_received_) {
    any_received_ = true;
    newest_sequence_number_ = sequence_number;
    newest_timestamp_ = timestamp;
    newest_position_ = sequence_number;
    return;
  }
  const int64_t position = Unwrap(sequence_number);
  if (position <= newest_position_) {
    missing_.erase(position);  // late or duplicate
    return;
  }
  const int64_t step = position - newest_position_;
  const uint32_t timestamp_step = timestamp - newest_timestamp_;
  // A timestamp that stood still or went backwards leaves the estimate as it was; otherwise 480
  // samples over 3 sequence steps give 160 per packet.
  if (timestamp_step > 0 && timestamp_step < 0x80000000u) {
    const uint32_t per_packet = timestamp_step / static_cast<uint32_t>(step);
    if (per_packet > 0) samples_per_packet_ = per_packet;
  }
  // Only the numbers that stay within the list size are kept.
  const int64_t oldest_kept = position - static_cast<int64_t>(max_nack_list_size_);
  // Going from 100 to 103 adds 101 and 102. After a large jump the start moves up to oldest_kept,
  // which bounds the loop by the list size.
  for (int64_t p = std::max(newest_position_ + 1, oldest_kept); p < position; ++p) {
    const int64_t behind = position - p;
    Missing entry;
    entry.sequence_number = static_cast<uint16_t>(sequence_number - behind);
    entry.estimated_timestamp = timestamp - static_cast<uint32_t>(behind) * samples_per_packet_;
    entry.last_sent_ms = -1;
    missing_.emplace(p, entry);
  }
  newest_sequence_number_ = sequence_number;
  newest_timestamp_ = timestamp;
  newest_position_ = position;
  DropOlderThan(oldest_kept);
}

void Nack::UpdateLastDecodedPacket(uint16_t sequence_number, uint32_t timestamp) {
  any_decoded_ = true;
  last_decoded_timestamp_ = timestamp;
  if (!any_received_) return;
  // The 1 added drops the decoded packet's own position too.
  DropOlderThan(Unwrap(sequence_number) + 1);
}

std::vector<uint16_t> Nack::GetNackList(int round_trip_time_ms, int64_t now_ms) {
  std::vector<uint16_t> list;
  const int64_t newest_due = newest_position_ - nack_threshold_packets_;
  for (auto& [position, entry] : missing_) {
    // With a threshold of 2 and the newest at 103, 101 is due and 102 must wait; positions ascend,
    // so nothing later can be due.
    if (position > newest_due) break;
    if (any_decoded_) {
      // The signed difference holds across a timestamp wrap. 1600 samples ahead at 8000 Hz is 200
      // ms: asked for at a round trip of 150 ms, skipped at 250 ms.
      const int32_t ahead = static_cast<int32_t>(entry.estimated_timestamp - last_decoded_timestamp_);
      const int64_t time_to_play_ms = static_cast<int64_t>(ahead) * 1000 / sample_rate_hz_;
      if (time_to_play_ms < round_trip_time_ms) continue;  // a resend would come too late
    }
    if (entry.last_sent_ms >= 0 && now_ms - entry.last_sent_ms < round_trip_time_ms) continue;
    entry.last_sent_ms = now_ms;
    list.push_back(entry.sequence_number);
  }
  return list;
}

void Nack::Reset() {
  missing_.clear();
  any_received_ = false;
  any_decoded_ = false;
  newest_sequence_number_ = 0;
  newest_timestamp_ = 0;
  newest_position_ = 0;
  last_decoded_timestamp_ = 0;
  samples_per_packet_ = static_cast<uint32_t>(sample_rate_hz_ / 50);
}

std::vector<uint16_t> Nack::MissingList() const {
  std::vector<uint16_t> list;
  list.reserve(missing_.size());
  for (const auto& entry : missing_) list.push_back(entry.second.sequence_number);
  return list;
}

}  // namespace webrtc
