#pragma once
// The received audio packets of one voice channel between their arrival and
// their extraction for decoding, in playout order. The buffer is bounded by
// a packet count and a payload byte count and flushes itself when full or
// when the speech or comfort-noise payload type changes; it drops
// duplicates and counts incoming packets and bytes for the channel's
// periodic status line. No lock of its own: the voice channel serialises
// every call under its channel lock.
//
// Ownership: a packet handed to InsertPacket belongs to the buffer from
// then on (also when the call fails: the buffer deletes it); GetNextPacket
// hands the first packet over to the caller.

#include <cstddef>
#include <cstdint>
#include <deque>

#include "kit/decoder_database.h"
#include "modules/audio_coding/neteq4/packet.h"

namespace webrtc {

class PacketBuffer {
 public:
  // Results, returned as plain integers.
  enum PacketBufferResult : int {
    Ok = 0,
    Flushed = 1,     // the buffer was flushed on the way; the packet(s) were still taken
    NoMatch = 2,     // no packet satisfies the query
    Empty = 3,       // the buffer holds no packet
    BadPacket = 4,   // null packet, packet without payload, negative length
    NullOutput = 5,  // a required output pointer was null
    Duplicate = 6,   // the packet (for a list: at least one) was a duplicate and was dropped
    DoesNotFit = 7,  // the packet does not fit even into the empty buffer and was dropped
  };

  // What a voice channel gives its buffer: 640 packets of at most 472 bytes.
  static constexpr size_t kVoiceChannelMaxPackets = 640;
  static constexpr size_t kVoiceChannelMaxMemoryBytes = 640 * 472;

  PacketBuffer(size_t max_number_of_packets, size_t max_memory_bytes, uint32_t trace_id);
  virtual ~PacketBuffer();
  PacketBuffer(const PacketBuffer&) = delete;
  PacketBuffer& operator=(const PacketBuffer&) = delete;

  // Deletes every held packet and restarts the rate statistics.
  virtual void Flush();
  virtual bool IsEmpty() const { return buffer_.empty(); }
  // Ok, Flushed, BadPacket, Duplicate or DoesNotFit.
  virtual int InsertPacket(Packet* packet);
  // Takes every packet of the list (the list ends empty). A change of the
  // speech payload type or of the comfort-noise payload type flushes the
  // buffer first; 255 in either variable means none seen yet. Telephone
  // events and RED packets change neither. Flushed when a flush happened,
  // else Duplicate when a packet was dropped as one, else Ok; an error of
  // InsertPacket deletes the rest of the list and is returned.
  virtual int InsertPacketList(PacketList* packet_list, const DecoderDatabase& decoder_database,
                               uint8_t* current_rtp_payload_type, uint8_t* current_cng_rtp_payload_type);
  virtual int FrontTimestamp(uint32_t* next_timestamp) const;
  // The first timestamp at or above the limit (plain unsigned order).
  virtual int FirstTimestampAtOrAbove(uint32_t timestamp, uint32_t* next_timestamp) const;
  // Valid until that packet leaves the buffer; null when empty.
  virtual const RtpHeader* FrontHeader() const;
  // The first packet, now the caller's; held packets with the same
  // timestamp are discarded and counted in *discard_count (may be null).
  virtual Packet* GetNextPacket(int* discard_count);
  virtual int DiscardNextPacket();
  // Discards from the front every packet older than the limit (at most
  // 0x7FFFFFFE timestamp units behind it); returns how many.
  virtual int DiscardOldPackets(uint32_t timestamp_limit);
  virtual int PacketCount() const { return current_number_of_packets_; }
  // Last minus first timestamp, modulo 2^32; 0 when empty.
  virtual int32_t TimestampSpan() const;
  // Samples held: each packet's duration as its decoder tells it, else
  // last_decoded_length.
  virtual int SampleCount(const DecoderDatabase& decoder_database, int last_decoded_length) const;
  virtual void AddWaitingTime(int increment);
  virtual int MemoryBytes() const { return current_memory_bytes_; }

  // Reports the incoming packet rate (packets/s) and payload byte rate
  // (bytes/s) of the window that began at the last report, and starts a new
  // window; within 1000 ms of a report with non-zero rates the same rates
  // come back and the window stays open.
  void IncomingRateStatistics(int* packet_rate, int* byte_rate, int64_t now_ms);

  // False for an empty list; else deletes the first packet.
  static bool DeleteFront(PacketList* packet_list);
  static void DeleteAll(PacketList* packet_list);

 private:
  void DeleteFirstHeld();

  // The held packets, first = next to play. A deque: arrivals in order
  // append at the back and extraction takes the front without a node
  // allocation per packet; a late packet moves at most half the buffer.
  using HeldPackets = std::deque<Packet*>;

  uint32_t trace_id_;
  size_t max_number_of_packets_;
  size_t max_memory_bytes_;
  int32_t current_number_of_packets_ = 0;
  int32_t current_memory_bytes_ = 0;
  HeldPackets buffer_;
  uint32_t window_packets_ = 0;
  uint32_t last_packet_rate_ = 0;
  uint32_t window_bytes_ = 0;
  uint32_t last_byte_rate_ = 0;
  uint32_t window_red_duplicate_bytes_ = 0;
  uint32_t last_red_duplicate_rate_ = 0;
  uint32_t window_duplicate_bytes_ = 0;
  uint32_t last_duplicate_rate_ = 0;
  int64_t window_start_ms_ = 0;
};

}  // namespace webrtc
