#pragma once
// Copies of the RTP packets one sender has sent, in a ring of fixed size:
// for resends on NACK (no more often than a minimum interval), for paced
// sending from the stored copy, and for finding an earlier packet's header
// by its timestamp.
//
// Off until enabled. Enables are counted (one sender may have several
// users); the first sizes the ring, a later one that asks for more entries
// rebuilds it larger and drops its packets, and the disable that brings the
// count to 0 frees everything. While on, a failed look-up of a sequence
// number older than the newest stored one grows the ring to the largest
// maximum any enable gave, dropping its packets.
//
// Every public operation holds the history's lock for its whole run; under
// it the history calls only the clock, the trace and the allocator, so the
// lock is a leaf.

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "kit/critical_section.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

class RTPPacketHistory {
 public:
  RTPPacketHistory(int32_t id, Clock* clock);
  ~RTPPacketHistory();
  RTPPacketHistory(const RTPPacketHistory&) = delete;
  RTPPacketHistory& operator=(const RTPPacketHistory&) = delete;

  void SetStorePacketsStatus(bool enable, uint16_t number_to_store, uint16_t max_number_to_store);
  bool StorePackets() const;
  // Always 0; number = the ring's entries.
  int32_t GetStoreSize(int32_t* number) const;

  // Stores length bytes of packet (a whole RTP packet of at least 4 bytes)
  // under its sequence number; the entries' buffers grow to
  // max_packet_length first. time is kept as given. 0, or -1 when the
  // packet is longer than the buffers. kStorageNone and an inactive
  // history store nothing and give 0.
  int32_t PutRTPPacket(const uint8_t* packet, uint16_t packet_length, uint16_t max_packet_length, int64_t time,
                       PacketStorage type);
  // Writes the first rtp_header_length bytes of header over the stored
  // packet with that sequence number. 0, or -1.
  int32_t ReplaceRTPHeader(const uint8_t* header, uint16_t sequence_number, uint16_t rtp_header_length);
  // Copies the stored packet into packet (*packet_length: capacity in,
  // length out) with its time and storage kind. False (with a trace) when
  // it was resent less than min_elapsed_time_ms ago.
  bool GetRTPPacket(uint16_t sequence_number, uint32_t min_elapsed_time_ms, uint8_t* packet,
                    uint16_t* packet_length, int64_t* stored_time_ms, PacketStorage* type);
  void UpdateResendTime(uint16_t sequence_number);
  bool HasRTPPacket(uint16_t sequence_number) const;
  // Copies the fixed header and CSRCs of the stored packet whose time value
  // is this RTP timestamp (*length: capacity in, header length out; 72
  // always suffices).
  bool GetRTPHeaderByTimestamp(uint32_t timestamp, uint8_t* packet, uint8_t* length) const;

 private:
  void Allocate(uint16_t number_to_store);
  void Free();
  void VerifyAndAllocatePacketLength(uint16_t packet_length);
  bool FindSequenceNumber(uint16_t sequence_number, int32_t* index) const;
  bool FindTimestamp(uint32_t timestamp, int32_t* index) const;
  int32_t NewestIndex() const;

  const int32_t id_;
  Clock* const clock_;
  std::unique_ptr<CriticalSectionWrapper> critsect_;
  uint8_t store_count_ = 0;
  uint16_t store_size_ = 0;
  uint16_t max_store_size_ = 0;
  uint32_t next_index_ = 0;
  bool wrapped_ = false;
  uint16_t max_packet_length_ = 0;
  std::vector<std::vector<uint8_t>> stored_packets_;
  std::vector<uint16_t> stored_seq_nums_;
  std::vector<uint16_t> stored_lengths_;
  std::vector<int64_t> stored_times_;
  std::vector<int64_t> stored_resend_times_;
  std::vector<PacketStorage> stored_types_;
};

}  // namespace webrtc
