#pragma once
// The packet list of one video frame under assembly. The frame buffer
// keeps the frame's payload bytes in one contiguous buffer; the session
// keeps, in sequence-number order, a copy of every packet inserted, whose
// payload pointer points at that packet's bytes inside the buffer, and
// keeps the bytes back to back in list order. It refuses duplicates,
// writes Annex B start codes ahead of H.264/H.265 units, judges
// completeness and cuts out units that cannot be decoded.
//
// No lock of its own: the owner serializes every call.

#include <cstdint>
#include <list>
#include <set>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"
#include "modules/video_coding/main/source/packet.h"

namespace webrtc {

// Most packets one frame holds, payload-less ones included, and the widest
// run of sequence numbers they may span. A frame of the largest size the
// frame buffer takes in full-size packets needs about 3,300 packets; real
// frames (a 1080p key frame is a few hundred packets, with its padding and
// FEC packets) stay far below this. Without a bound a sender that withholds
// a frame's marker grows its list for ever (padding with the frame's
// timestamp: 200,000 packets, 30 MB), and every insert walks that list.
constexpr uint32_t kMaxPacketsPerFrame = 2048;

class VCMFrameSession {
 public:
  explicit VCMFrameSession(int32_t trace_id = -1);

  // Empty list, frame kind delta, flags false, empty marks -1, no drops;
  // the trace id stays.
  void Clear();

  // Inserts a copy of packet and places its payload (with a start code
  // when it asks for one) into the buffer at buffer_start. Returns the
  // bytes added to the frame (0 for a packet without payload), -2 for a
  // duplicate (a second copy of a packet with payload, of a payload-less
  // packet, or of one unit of an aggregation packet), -1 when the frame's
  // bytes plus this packet's size and start code would not fit the
  // buffer's capacity, or -3 when the frame holds kMaxPacketsPerFrame
  // packets or the packet lies that far from them (nothing is stored).
  int32_t AddPacket(const VCMVideoPacket& packet, uint8_t* buffer_start,
                    bool update_decodable, int32_t rtt_ms,
                    uint32_t buffer_capacity = UINT32_MAX);
  // The frame buffer moved from old_base to new_base: every packet that
  // has a payload keeps its offset.
  void UpdateDataPointers(const uint8_t* old_base, const uint8_t* new_base);

  bool IsComplete() const { return complete_; }
  bool IsDecodable() const { return decodable_; }
  FrameKind FrameType() const { return frame_type_; }
  void SetPreviousFrameLost() { previous_frame_lost_ = true; }
  bool PreviousFrameLost() const { return previous_frame_lost_; }

  bool FirstPacketPresent() const;
  bool LastPacketPresent() const;
  // Flag the first / last held packet as the frame's edge (nothing when
  // the list is empty), then judge completeness again.
  void MarkFirstPacket();
  void MarkLastPacket();
  // Key-frame heuristics: may the first packet of the frame already be
  // held though none is flagged first.
  bool H264MayHaveFirstPacket() const;
  bool H265MayHaveFirstPacket() const;

  // -1 when there is neither a packet nor an empty packet.
  int32_t FirstSeqNum() const;
  int32_t LastSeqNum() const;
  void CollectSeqNums(std::set<uint16_t>* seq_nums) const;
  // A packet with media of this number is held.
  bool HoldsSeqNum(uint16_t sn) const;
  uint32_t PacketCount() const { return static_cast<uint32_t>(packets_.size()); }
  uint32_t TotalLength() const { return total_length_; }

  // VP8 values of the first held packet; defaults when none or not VP8.
  int32_t VP8PictureId() const;
  int32_t VP8Tl0PicIndex() const;
  int32_t VP8TemporalIndex() const;
  bool VP8LayerSync() const;
  bool VP8NonReference() const;

  // Cuts out the units whose start is missing; returns the bytes removed.
  int32_t DropUndecodablePackets();
  int32_t DroppedPacketCount() const { return dropped_packets_; }

  // Partition table of a VP8 frame; returns the sum of the partition
  // lengths.
  int32_t BuildVP8FragmentationHeader(const uint8_t* buffer_start, int32_t frame_buffer_length,
                                      RTPFragmentationHeader* fragmentation);

  // Spread of the packets' arrival times: false, outputs untouched, for
  // fewer than two packets.
  bool RetransmitArrivalSpread(uint16_t* min_ms, uint16_t* max_ms) const;
  // The frame checksum summary: valid is false when a packet flagged first
  // lacks the checksum or a later one carries one.
  void FrameChecksum(bool* valid, bool* present, uint16_t* checksum) const;

  const std::list<VCMVideoPacket>& Packets() const { return packets_; }
  int32_t trace_id() const { return trace_id_; }

 private:
  using PacketIterator = std::list<VCMVideoPacket>::iterator;

  void NoteEmptyPacket(uint16_t sn);
  // The packet's number would widen the frame's range to
  // kMaxPacketsPerFrame numbers or more.
  bool OutsideSpan(uint16_t sn) const;
  // held, a packet with the same number as p, is the same packet.
  static bool IsCopyOf(const VCMVideoPacket& held, const VCMVideoPacket& p);
  int32_t PlaceInBuffer(uint8_t* buffer_start, PacketIterator it);
  void MoveFollowingPackets(PacketIterator it, int64_t shift);
  void RefreshComplete();
  PacketIterator FindNalUnitEnd(PacketIterator it);
  int32_t ErasePacketData(PacketIterator first, PacketIterator last);
  PacketIterator SkipToPartitionStart(PacketIterator it);
  PacketIterator FindPartitionEnd(PacketIterator it) const;

  int32_t trace_id_;
  bool complete_ = false;
  bool decodable_ = false;
  FrameKind frame_type_ = kFrameKindDelta;
  bool previous_frame_lost_ = false;
  std::list<VCMVideoPacket> packets_;
  uint32_t total_length_ = 0;  // the sum of the packets' sizes
  int32_t empty_seq_low_ = -1;
  int32_t empty_seq_high_ = -1;
  int32_t dropped_packets_ = 0;
  bool refusal_traced_ = false;  // the bound's refusal traced once a frame
};

using SessionInfo = VCMFrameSession;

}  // namespace webrtc
