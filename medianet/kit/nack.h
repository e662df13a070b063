#pragma once
// The missing-packet list of a receiving voice channel.
//
// Every received packet is noted (sequence number, timestamp); the numbers
// skipped between the newest packet and a newer one become missing, with a
// timestamp estimated from the packet size seen so far. A missing number is
// asked for (GetNackList) once at least the NACK threshold of newer packets
// has arrived, while its estimated playout time is still at least a round
// trip away, and again only when a round trip has passed since it was last
// asked for. It leaves the list when it arrives, when playout moves past it
// (UpdateLastDecodedPacket) or when it falls more than the maximum list
// size behind the newest packet. Sequence numbers wrap at 65535.
// Not locked: the owner serialises.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace webrtc {

class Nack {
 public:
  // Largest maximum list size accepted.
  static constexpr size_t kNackListSizeLimit = 500;

  Nack(int nack_threshold_packets, int32_t trace_id);

  // Sampling rate of the stream's timestamps (Hz, above 0).
  void UpdateSampleRate(int sample_rate_hz);
  // 0, or -1 (nothing changed) for 0 or more than kNackListSizeLimit.
  int SetMaxNackListSize(size_t max_nack_list_size);

  void UpdateLastReceivedPacket(uint16_t sequence_number, uint32_t timestamp);
  void UpdateLastDecodedPacket(uint16_t sequence_number, uint32_t timestamp);
  // The numbers to ask for now, oldest first.
  std::vector<uint16_t> GetNackList(int round_trip_time_ms, int64_t now_ms);
  // Forgets every packet seen; the settings stay.
  void Reset();

  // Missing numbers held (asked for or not), oldest first.
  std::vector<uint16_t> MissingList() const;
  int nack_threshold_packets() const { return nack_threshold_packets_; }
  size_t max_nack_list_size() const { return max_nack_list_size_; }

 private:
  struct Missing {
    uint16_t sequence_number;
    uint32_t estimated_timestamp;
    int64_t last_sent_ms;  // -1: not asked for yet
  };

  // The sequence number as a position on the unwrapped line of the newest.
  int64_t Unwrap(uint16_t sequence_number) const;
  void DropOlderThan(int64_t position);

  const int nack_threshold_packets_;
  const int32_t trace_id_;
  int sample_rate_hz_ = 8000;
  size_t max_nack_list_size_ = kNackListSizeLimit;

  bool any_received_ = false;
  uint16_t newest_sequence_number_ = 0;
  uint32_t newest_timestamp_ = 0;
  int64_t newest_position_ = 0;
  uint32_t samples_per_packet_ = 160;  // until two packets tell

  bool any_decoded_ = false;
  uint32_t last_decoded_timestamp_ = 0;

  std::map<int64_t, Missing> missing_;  // by unwrapped position
};

}  // namespace webrtc
