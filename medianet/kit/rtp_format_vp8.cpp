#include "kit/rtp_format_vp8.h"

#include <cstdint>
#include <cstring>

namespace webrtc {

namespace rtp_format_vp8 {

constexpr uint8_t kXBit = 0x80;
constexpr uint8_t kNBit = 0x20;
constexpr uint8_t kSBit = 0x10;
constexpr uint8_t kIBit = 0x80;
constexpr uint8_t kLBit = 0x40;
constexpr uint8_t kTBit = 0x20;
constexpr uint8_t kKBit = 0x10;
constexpr uint8_t kMBit = 0x80;
constexpr uint8_t kYBit = 0x20;

}  // namespace rtp_format_vp8

RtpFormatVp8::RtpFormatVp8(const uint8_t* payload_data, uint32_t payload_size,
                           const Vp8Header& hdr_info, int max_payload_len)
    : payload_data_(payload_data),
      payload_size_(payload_size),
      hdr_(hdr_info),
      has_picture_id_(hdr_info.pictureId >= 0),
      has_tl0_pic_idx_(hdr_info.layerZeroPicIdx >= 0),
      has_tid_(hdr_info.tid >= 0),
      has_key_idx_(hdr_info.keyIdx >= 0) {
  if (payload_data == nullptr || payload_size == 0) return;
  if (hdr_.layerZeroPicIdx > 255 || hdr_.tid > 3 || hdr_.keyIdx > 31) return;
  descriptor_length_ = 1;
  if (Extended()) ++descriptor_length_;
  if (has_picture_id_) descriptor_length_ += hdr_.pictureId > 0x7F ? 2 : 1;
  if (has_tl0_pic_idx_) ++descriptor_length_;
  if (has_tid_ || has_key_idx_) ++descriptor_length_;
  const int room = max_payload_len - descriptor_length_;
  if (room <= 0) return;
  const uint64_t per_packet = static_cast<uint64_t>(room);
  const uint64_t packets = (uint64_t{payload_size} + per_packet - 1) / per_packet;
  if (packets > static_cast<uint64_t>(INT32_MAX)) return;
  num_packets_ = static_cast<int>(packets);
  valid_ = true;
}

int RtpFormatVp8::WriteDescriptor(uint8_t* buffer, bool first) const {
  using rtp_format_vp8::kIBit, rtp_format_vp8::kKBit, rtp_format_vp8::kLBit, rtp_format_vp8::kMBit,
      rtp_format_vp8::kNBit, rtp_format_vp8::kSBit, rtp_format_vp8::kTBit, rtp_format_vp8::kXBit,
      rtp_format_vp8::kYBit;
  int n = 0;
  buffer[n++] = static_cast<uint8_t>((Extended() ? kXBit : 0) | (hdr_.nonReference ? kNBit : 0) |
                                     (first ? kSBit : 0));  // PID 0
  if (!Extended()) return n;
  buffer[n++] =
      static_cast<uint8_t>((has_picture_id_ ? kIBit : 0) | (has_tl0_pic_idx_ ? kLBit : 0) |
                           (has_tid_ ? kTBit : 0) | (has_key_idx_ ? kKBit : 0));
  if (has_picture_id_) {
    if (hdr_.pictureId > 0x7F) {
      buffer[n++] = static_cast<uint8_t>(kMBit | (hdr_.pictureId >> 8));
      buffer[n++] = static_cast<uint8_t>(hdr_.pictureId & 0xFF);
    } else {
      buffer[n++] = static_cast<uint8_t>(hdr_.pictureId);
    }
  }
  if (has_tl0_pic_idx_) buffer[n++] = static_cast<uint8_t>(hdr_.layerZeroPicIdx);
  if (has_tid_ || has_key_idx_) {
    uint8_t b = 0;
    if (has_tid_) b = static_cast<uint8_t>((hdr_.tid << 6) | (hdr_.layerSync ? kYBit : 0));
    if (has_key_idx_) b = static_cast<uint8_t>(b | (hdr_.keyIdx & 0x1F));
    buffer[n++] = b;
  }
  return n;
}

int RtpFormatVp8::NextPacket(uint8_t* buffer, int* bytes_to_send, bool* last_packet) {
  if (!valid_ || buffer == nullptr || bytes_to_send == nullptr || last_packet == nullptr ||
      packets_sent_ >= num_packets_) {
    return -1;
  }
  // Equal sizes: the first (size mod n) packets carry one byte more.
  const uint32_t n = static_cast<uint32_t>(num_packets_);
  const uint32_t index = static_cast<uint32_t>(packets_sent_);
  const uint32_t size = payload_size_ / n + (index < payload_size_ % n ? 1 : 0);
  const int d = WriteDescriptor(buffer, packets_sent_ == 0);
  std::memcpy(buffer + d, payload_data_ + bytes_sent_, size);
  bytes_sent_ += size;
  ++packets_sent_;
  *bytes_to_send = d + static_cast<int>(size);
  *last_packet = packets_sent_ == num_packets_;
  return 0;
}

}  // namespace webrtc
