#pragma once
// VP8 RTP packetization (RFC 7741): each packet is a VP8 payload descriptor
// followed by a run of the frame's bytes. The frame is taken as one
// partition and cut into the fewest packets that fit the maximum payload
// length, of sizes that differ by at most one byte (equal-size mode).
//
// Descriptor (RFC 7741 section 4.2), written in every packet:
//   |X|R|N|S|R| PID |        N non-reference, S start of partition (first
//                            packet only), PID 0
//   |I|L|T|K| RSV   |        when any of the fields below is present
//   |M| PictureID   |        I: 7 bits for 0..127, else M = 1 and 15 bits
//   | PictureID     |
//   |  TL0PICIDX    |        L
//   |TID|Y| KEYIDX  |        T (TID, Y) or K (KEYIDX)

#include <cstddef>
#include <cstdint>

namespace webrtc {

// The VP8 part of a video packet's header; negative values mean "none".
// partitionId and beginningOfPartition describe a received packet: the
// packetizer takes the frame as partition 0 and sets S on its first packet.
struct Vp8Header {
  bool nonReference = false;
  int16_t pictureId = -1;        // 0..0x7FFF
  int16_t layerZeroPicIdx = -1;  // TL0PICIDX, 0..255
  int8_t tid = -1;               // temporal layer index, 0..3
  bool layerSync = false;        // Y, written with the TID
  int32_t keyIdx = -1;           // 0..31
  int32_t partitionId = 0;
  bool beginningOfPartition = false;
};

class RtpFormatVp8 {
 public:
  // Largest descriptor: 1 + 1 + 2 + 1 + 1 bytes.
  static constexpr int kMaxDescriptorLength = 6;

  // Packetizes payload_size bytes (not copied: they must outlive the
  // packetizer) with hdr_info's fields into packets of at most
  // max_payload_len bytes each, descriptor included.
  RtpFormatVp8(const uint8_t* payload_data, uint32_t payload_size, const Vp8Header& hdr_info,
               int max_payload_len);

  // Writes the next packet (descriptor, then data) to buffer, which has room
  // for max_payload_len bytes; sets *bytes_to_send to its length and
  // *last_packet when it is the frame's last. Returns the packet's partition
  // index (0), or -1 when nothing is left or the packetization is
  // impossible: no payload, a field out of range, or a maximum length with
  // no room for a data byte after the descriptor.
  int NextPacket(uint8_t* buffer, int* bytes_to_send, bool* last_packet);

  // Packets of the frame; 0 when the packetization is impossible.
  int NumPackets() const { return valid_ ? num_packets_ : 0; }
  int DescriptorLength() const { return descriptor_length_; }

 private:
  bool Extended() const { return has_picture_id_ || has_tl0_pic_idx_ || has_tid_ || has_key_idx_; }
  int WriteDescriptor(uint8_t* buffer, bool first) const;

  const uint8_t* payload_data_;
  uint32_t payload_size_;
  Vp8Header hdr_;
  bool has_picture_id_;
  bool has_tl0_pic_idx_;
  bool has_tid_;
  bool has_key_idx_;
  bool valid_ = false;
  int descriptor_length_ = 0;
  int num_packets_ = 0;
  int packets_sent_ = 0;
  uint32_t bytes_sent_ = 0;
};

}  // namespace webrtc
