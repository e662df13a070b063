#pragma once
// The sending side of ULPFEC in RED (RFC 5109 section 9, RFC 2198): wraps
// media packets in RED and collects the protected ones into groups; at the
// end of a group it makes the group's FEC packets, which the sender takes
// one by one as RED packets.
//
// A group ends with the packet that carries the marker bit of its
// max_fec_frames-th frame. A packet that cannot join the group (its sequence
// number is not after the last one's, or lies kMaxMediaPackets or more past
// the group's first) ends the group before it: the group so far gets its FEC
// packets, or is dropped when the sequence went backwards.
//
// Single-threaded: the caller serialises every call.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "kit/forward_error_correction.h"

namespace webrtc {

// Protection of one kind of frame, as the sender hands it on unchanged.
struct FecProtectionParams {
  int32_t fec_rate = 0;             // protection factor, 0 to 255
  bool use_uep_protection = false;  // unequal protection of important packets
  int32_t max_fec_frames = 1;       // frames one group may span
  int32_t fec_mask_type = kFecMaskRandom;
};

// One RED packet: RTP header, RED header, block.
class RedPacket {
 public:
  explicit RedPacket(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
  const uint8_t* data() const { return bytes_.data(); }
  size_t length() const { return bytes_.size(); }

 private:
  std::vector<uint8_t> bytes_;
};

class ProducerFec {
 public:
  // The header of the single-block RED payload (F = 0, block PT).
  static constexpr size_t kRedHeaderLength = 1;

  explicit ProducerFec(ForwardErrorCorrection* fec);

  // Parameters for the frames that follow. num_first_partition is the count
  // of packets to favour under unequal protection; protection is equal in
  // this implementation, so it and use_uep_protection are kept but not
  // used. Null params are ignored.
  void SetFecParameters(const FecProtectionParams* params, int num_first_partition);

  // The RED form of an RTP packet (rtp_header_length bytes of header, then
  // payload_length bytes): the header with its payload type replaced by
  // red_pl_type (marker kept), one RED header byte with the packet's own
  // payload type, then the payload. Null for a header shorter than 12 bytes,
  // a null buffer or a payload type above 127.
  static std::unique_ptr<RedPacket> BuildRedPacket(const uint8_t* data_buffer,
                                                   size_t payload_length, size_t rtp_header_length,
                                                   int red_pl_type);

  // Adds a protected media packet to the group; may end the group, after
  // which FecAvailable tells whether FEC packets wait. 0, or -1 for a packet
  // that cannot be protected (header under 12 bytes, longer than
  // kMaxPacketLength, null buffer) or a group the FEC code refused.
  int AddRtpPacketAndGenerateFec(const uint8_t* data_buffer, size_t payload_length,
                                 size_t rtp_header_length);

  bool FecAvailable() const { return !pending_.empty(); }
  size_t NumPendingFecPackets() const { return pending_.size(); }

  // Takes the next waiting FEC packet as a RED packet: the first
  // rtp_header_length bytes of the group's last media packet's header with
  // payload type red_pl_type, marker and padding cleared (and the X bit
  // cleared when those bytes hold no extension block), sequence number
  // seq_num, then one RED header byte with fec_pl_type and the FEC payload.
  // Null when none waits, or for a header length shorter than that header's
  // fixed part and CSRC list or longer than the whole header, or a payload
  // type above 127.
  std::unique_ptr<RedPacket> GetFecPacket(int red_pl_type, int fec_pl_type, uint16_t seq_num,
                                          size_t rtp_header_length);

 private:
  struct PendingFec {
    std::vector<uint8_t> header;   // header of the group's last media packet
    std::vector<uint8_t> payload;  // FEC payload
  };

  int GenerateForGroup();

  ForwardErrorCorrection* fec_;
  FecProtectionParams params_;
  int num_first_partition_ = 0;
  std::vector<std::vector<uint8_t>> media_;  // the group's packets
  size_t last_header_length_ = 0;
  int frames_in_group_ = 0;
  std::deque<PendingFec> pending_;
};

}  // namespace webrtc
