/*
 * Turns outgoing RTP packets into RED form and gathers copies of them until a group closes, when
 * the group's FEC payloads join a bounded queue. Each queued payload carries a copy of the last
 * media packet's header, because the FEC packet is later sent under that header with a few fields
 * rewritten. Wrapping in RED is stateless and separate from grouping, so a packet to be protected
 * must be passed to both calls.
 */
#include "kit/producer_fec.h"

#include <algorithm>
#include <cstring>

namespace webrtc {

namespace producer_fec {

constexpr size_t kRtpFixedHeader = ForwardErrorCorrection::kRtpHeaderSize;
// FEC packets kept for the sender at most; older ones go first.
constexpr size_t kMaxPendingFec = ForwardErrorCorrection::kMaxMediaPackets;

uint16_t SequenceNumber(const std::vector<uint8_t>& packet) {
  // The number is big-endian in bytes 2 and 3; callers have already required the 12-byte fixed
  // header.
  return static_cast<uint16_t>((packet[2] << 8) | packet[3]);
}

}  // namespace producer_fec

ProducerFec::ProducerFec(ForwardErrorCorrection* fec) : fec_(fec) {}

void ProducerFec::SetFecParameters(const FecProtectionParams* params, int num_first_partition) {
  if (params == nullptr) return;
  // The rate and mask type are read when a group closes, so new parameters also govern packets
  // already gathered in the open group.
  params_ = *params;
  num_first_partition_ = std::max(num_first_partition, 0);
}

std::unique_ptr<RedPacket> ProducerFec::BuildRedPacket(const uint8_t* data_buffer,
                                                       size_t payload_length,
                                                       size_t rtp_header_length, int red_pl_type) {
  if (data_buffer == nullptr || rtp_header_length < producer_fec::kRtpFixedHeader ||
      red_pl_type < 0 || red_pl_type > 127) {
    return nullptr;
  }
  std::vector<uint8_t> red(rtp_header_length + kRedHeaderLength + payload_length);
  std::memcpy(red.data(), data_buffer, rtp_header_length);
  // The top bit is the marker and the low seven the payload type: 0xE0 (marker, type 96) with RED
  // type 100 becomes 0xE4, and the block header below gets 0x60.
  red[1] = static_cast<uint8_t>((data_buffer[1] & 0x80) | red_pl_type);
  red[rtp_header_length] = data_buffer[1] & 0x7F;  // F = 0, block PT
  if (payload_length > 0) {
    std::memcpy(red.data() + rtp_header_length + kRedHeaderLength, data_buffer + rtp_header_length,
                payload_length);
  }
  return std::make_unique<RedPacket>(std::move(red));
}

int ProducerFec::AddRtpPacketAndGenerateFec(const uint8_t* data_buffer, size_t payload_length,
                                            size_t rtp_header_length) {
  const size_t length = payload_length + rtp_header_length;
  if (data_buffer == nullptr || rtp_header_length < producer_fec::kRtpFixedHeader ||
      length > ForwardErrorCorrection::kMaxPacketLength) {
    return -1;
  }
  std::vector<uint8_t> packet(data_buffer, data_buffer + length);
  const uint16_t seq = producer_fec::SequenceNumber(packet);
  int result = 0;
  if (!media_.empty()) {
    // Unsigned 16-bit differences carry over the wrap: 65535 to 0 is a step of 1, while 10 to 9 is
    // 65535 and counts as backwards.
    const uint16_t step = static_cast<uint16_t>(seq - producer_fec::SequenceNumber(media_.back()));
    const uint16_t span = static_cast<uint16_t>(seq - producer_fec::SequenceNumber(media_.front()));
    if (step == 0 || step >= 0x8000) {
      media_.clear();  // out of order: the group cannot be protected
      frames_in_group_ = 0;
    } else if (span >= ForwardErrorCorrection::kMaxMediaPackets) {
      // The group must close before this packet joins, to keep its span within the mask: with 100
      // first, 147 still fits and 148 starts a new group.
      result = GenerateForGroup();
    }
  }
  media_.push_back(std::move(packet));
  last_header_length_ = rtp_header_length;
  const bool marker = (data_buffer[1] & 0x80) != 0;
  if (marker) {
    ++frames_in_group_;
    // A setting of zero or less acts as 1, closing the group at each marker.
    if (frames_in_group_ >= std::max(params_.max_fec_frames, 1)) {
      const int r = GenerateForGroup();
      // Only a failure is stored, so success here does not hide a -1 from the group closed above.
      if (r != 0) result = r;
    }
  }
  return result;
}

// Closes the group whether or not FEC could be made. Needs a non-empty media_, since the last
// packet supplies the header.
int ProducerFec::GenerateForGroup() {
  std::vector<std::span<const uint8_t>> group;
  group.reserve(media_.size());
  // The spans point into media_, which therefore must stay unchanged until GenerateFEC returns.
  for (const auto& p : media_) group.emplace_back(p.data(), p.size());
  std::vector<std::vector<uint8_t>> payloads;
  int result = 0;
  if (fec_ == nullptr ||
      fec_->GenerateFEC(group, params_.fec_rate, static_cast<FecMaskType>(params_.fec_mask_type),
                        &payloads) != 0) {
    result = -1;
  }
  if (result == 0) {
    const std::vector<uint8_t>& last = media_.back();
    std::vector<uint8_t> header(last.begin(),
                                last.begin() + static_cast<std::ptrdiff_t>(last_header_length_));
    for (auto& payload : payloads) {
      if (pending_.size() == producer_fec::kMaxPendingFec) pending_.pop_front();
      pending_.push_back(PendingFec{header, std::move(payload)});
    }
  }
  media_.clear();
  frames_in_group_ = 0;
  return result;
}

std::unique_ptr<RedPacket> ProducerFec::GetFecPacket(int red_pl_type, int fec_pl_type,
                                                     uint16_t seq_num, size_t rtp_header_length) {
  if (pending_.empty() || red_pl_type < 0 || red_pl_type > 127 || fec_pl_type < 0 ||
      fec_pl_type > 127) {
    return nullptr;
  }
  // The entry stays at the front until the RED packet is complete, so a refused header length
  // returns null without losing it.
  const PendingFec& fec = pending_.front();
  if (rtp_header_length < producer_fec::kRtpFixedHeader || rtp_header_length > fec.header.size()) {
    return nullptr;
  }
  std::vector<uint8_t> red(rtp_header_length + kRedHeaderLength + fec.payload.size());
  std::memcpy(red.data(), fec.header.data(), rtp_header_length);
  // The low four bits of byte 0 count the 4-byte CSRC entries: a count of 2 ends the list at 12 +
  // 8 = 20.
  const size_t csrc_end = producer_fec::kRtpFixedHeader + 4u * (red[0] & 0x0F);
  if (rtp_header_length < csrc_end) return nullptr;  // would cut the CSRC list
  red[0] &= static_cast<uint8_t>(~0x20);             // no padding
  // A header cut right at the end of the CSRC list has no extension block, and a set X bit would
  // make a receiver read the RED header and payload as one.
  if (rtp_header_length <= csrc_end) red[0] &= static_cast<uint8_t>(~0x10);
  red[1] = static_cast<uint8_t>(red_pl_type);  // marker clear
  red[2] = static_cast<uint8_t>(seq_num >> 8);
  red[3] = static_cast<uint8_t>(seq_num);
  red[rtp_header_length] = static_cast<uint8_t>(fec_pl_type);
  std::memcpy(red.data() + rtp_header_length + kRedHeaderLength, fec.payload.data(),
              fec.payload.size());
  // Popping destroys the entry that fec refers to, so it has to follow the last copy out of it.
  pending_.pop_front();
  return std::make_unique<RedPacket>(std::move(red));
}

}  // namespace webrtc
