/*
 * Makes XOR parity packets over groups of RTP packets and rebuilds a lost packet from the parity
 * and the rest of its group. GenerateFEC writes the header and parity that ParseFecHeader reads
 * back; ProtectedSequenceNumbers lists the packets the mask names, and RecoverPacket needs all of
 * these but one. Both directions must agree on the byte layout, the mask's bit order and the zero
 * padding of shorter packets.
 */
#include "kit/forward_error_correction.h"

#include <algorithm>

namespace webrtc {

namespace forward_error_correction {

uint16_t Read16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t Read32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

void Write16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}

void Write32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// The mask lives in the low 48 bits of a uint64_t, with the packet at base + i on bit 47 - i. A
// short mask uses bits 47 to 32, and a long one adds bits 31 to 0.
constexpr int kMaskTopBit = 47;

}  // namespace forward_error_correction

ForwardErrorCorrection::ForwardErrorCorrection(int32_t id) : id_(id) {}

int ForwardErrorCorrection::NumFecPackets(int num_media_packets, int protection_factor) {
  if (num_media_packets <= 0 || protection_factor <= 0) return 0;
  const int factor = std::min(protection_factor, 255);
  // Rounds to the nearest count: 10 packets at factor 51 give 637 / 255 = 2, while 4 packets at
  // factor 20 give 207 / 255 = 0, so a small factor may yield no parity. The result never exceeds
  // the media count.
  return (num_media_packets * factor + 127) / 255;
}

int32_t ForwardErrorCorrection::GenerateFEC(
    const std::vector<std::span<const uint8_t>>& media_packets, int protection_factor,
    FecMaskType mask_type, std::vector<std::vector<uint8_t>>* fec_payloads) const {
  if (fec_payloads == nullptr || mask_type != kFecMaskRandom) return -1;
  if (protection_factor < 0 || protection_factor > 255) return -1;
  const size_t k = media_packets.size();
  if (k == 0 || k > kMaxMediaPackets) return -1;
  // The whole input is checked before any output, so a -1 leaves fec_payloads as it was.
  std::vector<uint16_t> seqs(k);
  for (size_t i = 0; i < k; ++i) {
    const auto& p = media_packets[i];
    if (p.data() == nullptr || p.size() < kRtpHeaderSize || p.size() > kMaxPacketLength) {
      return -1;
    }
    seqs[i] = forward_error_correction::Read16(p.data() + 2);
    if (i > 0) {
      const uint16_t step = static_cast<uint16_t>(seqs[i] - seqs[i - 1]);
      if (step == 0 || step >= 0x8000) return -1;  // not strictly increasing
    }
  }
  // Small steps can still add up, so the distance from first to last is limited too, which bounds
  // the offsets in the mask.
  if (static_cast<uint16_t>(seqs[k - 1] - seqs[0]) >= kMaxMediaPackets) return -1;

  const int m = NumFecPackets(static_cast<int>(k), protection_factor);
  for (int j = 0; j < m; ++j) {
    // The packets of this FEC packet: indices j, j + m, ...
    const uint16_t base = seqs[static_cast<size_t>(j)];
    size_t span = 0;
    size_t protection_length = 0;
    // Taking every m-th packet spreads a burst: with k = 5 and m = 2 the groups are 0, 2, 4 and 1,
    // 3, so losing two neighbours costs each group one packet.
    for (size_t i = static_cast<size_t>(j); i < k; i += static_cast<size_t>(m)) {
      // Sequence numbers rise, so the last pass leaves the full span; base 100 and last 120 give
      // 21, which needs the long mask.
      span = static_cast<uint16_t>(seqs[i] - base) + 1u;
      protection_length = std::max(protection_length, media_packets[i].size() - kRtpHeaderSize);
    }
    const bool long_mask = span > 16;
    const size_t header_size =
        kFecHeaderSize + (long_mask ? kUlpHeaderSizeLongMask : kUlpHeaderSizeShortMask);
    std::vector<uint8_t> fec(header_size + protection_length, 0);
    uint8_t byte0 = 0;
    uint8_t byte1 = 0;
    uint32_t ts = 0;
    uint16_t len = 0;
    uint64_t mask = 0;
    for (size_t i = static_cast<size_t>(j); i < k; i += static_cast<size_t>(m)) {
      const auto& p = media_packets[i];
      byte0 ^= p[0];
      byte1 ^= p[1];
      ts ^= forward_error_correction::Read32(p.data() + 4);
      len ^= static_cast<uint16_t>(p.size() - kRtpHeaderSize);
      mask |= uint64_t{1} << (forward_error_correction::kMaskTopBit -
                              static_cast<uint16_t>(seqs[i] - base));
      uint8_t* out = fec.data() + header_size;
      for (size_t b = kRtpHeaderSize; b < p.size(); ++b) out[b - kRtpHeaderSize] ^= p[b];
    }
    // The top two bits of the first RTP byte, its version, give way to the E and long-mask flags;
    // RecoverPacket puts version 2 back.
    fec[0] = static_cast<uint8_t>((byte0 & 0x3F) | (long_mask ? 0x40 : 0x00));
    fec[1] = byte1;
    forward_error_correction::Write16(&fec[2], base);
    forward_error_correction::Write32(&fec[4], ts);
    forward_error_correction::Write16(&fec[8], len);
    forward_error_correction::Write16(&fec[10], static_cast<uint16_t>(protection_length));
    forward_error_correction::Write16(&fec[12], static_cast<uint16_t>(mask >> 32));
    if (long_mask) forward_error_correction::Write32(&fec[14], static_cast<uint32_t>(mask));
    fec_payloads->push_back(std::move(fec));
  }
  return 0;
}

bool ForwardErrorCorrection::ParseFecHeader(const uint8_t* data, size_t length, FecHeader* header) {
  if (data == nullptr || header == nullptr) return false;
  if (length < kFecHeaderSize + kUlpHeaderSizeShortMask) return false;
  if ((data[0] & 0x80) != 0) return false;  // E: no header extension defined
  FecHeader h;
  h.long_mask = (data[0] & 0x40) != 0;
  h.header_size = kFecHeaderSize + (h.long_mask ? kUlpHeaderSizeLongMask : kUlpHeaderSizeShortMask);
  // The first length check covers the short header only; the read at offset 14 relies on this one.
  if (length < h.header_size) return false;
  h.byte0_recovery = data[0] & 0x3F;
  h.byte1_recovery = data[1];
  h.seq_base = forward_error_correction::Read16(data + 2);
  h.ts_recovery = forward_error_correction::Read32(data + 4);
  h.length_recovery = forward_error_correction::Read16(data + 8);
  h.protection_length = forward_error_correction::Read16(data + 10);
  h.mask = static_cast<uint64_t>(forward_error_correction::Read16(data + 12)) << 32;
  if (h.long_mask) h.mask |= forward_error_correction::Read32(data + 14);
  if (h.mask == 0) return false;
  // The subtraction cannot wrap, as length is at least header_size by now.
  if (h.protection_length > length - h.header_size) return false;
  *header = h;
  return true;
}

std::vector<uint16_t> ForwardErrorCorrection::ProtectedSequenceNumbers(const FecHeader& header) {
  std::vector<uint16_t> seqs;
  for (int i = 0; i <= forward_error_correction::kMaskTopBit; ++i) {
    if ((header.mask >> (forward_error_correction::kMaskTopBit - i)) & 1) {
      // The cast wraps with the sequence space: base 65535 and i = 1 give 0.
      seqs.push_back(static_cast<uint16_t>(header.seq_base + i));
    }
  }
  return seqs;
}

// present must hold each protected packet except missing_seq, once, because XOR leaves the lost
// packet only when the others cancel out. Lengths 100 and 60 are stored as 88, and 88 ^ 60 gives
// 100 back.
bool ForwardErrorCorrection::RecoverPacket(const FecHeader& header, const uint8_t* fec_payload,
                                           size_t fec_payload_length,
                                           const std::vector<std::span<const uint8_t>>& present,
                                           uint16_t missing_seq, uint32_t ssrc,
                                           std::vector<uint8_t>* recovered) {
  if (fec_payload == nullptr || recovered == nullptr) return false;
  if (header.header_size + header.protection_length > fec_payload_length) return false;
  uint8_t byte0 = header.byte0_recovery;
  uint8_t byte1 = header.byte1_recovery;
  uint32_t ts = header.ts_recovery;
  uint16_t len = header.length_recovery;
  for (const auto& p : present) {
    if (p.data() == nullptr || p.size() < kRtpHeaderSize) return false;
    // GenerateFEC sets protection_length to the longest payload of the group, so a longer packet
    // cannot belong to it.
    if (p.size() - kRtpHeaderSize > header.protection_length) return false;
    byte0 ^= p[0];
    byte1 ^= p[1];
    ts ^= forward_error_correction::Read32(p.data() + 4);
    len ^= static_cast<uint16_t>(p.size() - kRtpHeaderSize);
  }
  // A mismatched group can yield an arbitrary length; the bound keeps the copy below inside the
  // protected bytes.
  if (len > header.protection_length || len + kRtpHeaderSize > kMaxPacketLength) {
    return false;
  }
  std::vector<uint8_t> out(kRtpHeaderSize + len, 0);
  out[0] = static_cast<uint8_t>(0x80 | (byte0 & 0x3F));  // version 2
  out[1] = byte1;
  // The parity does not cover the sequence number or the SSRC, so both come from the caller.
  forward_error_correction::Write16(&out[2], missing_seq);
  forward_error_correction::Write32(&out[4], ts);
  forward_error_correction::Write32(&out[8], ssrc);
  const uint8_t* protected_bytes = fec_payload + header.header_size;
  for (size_t b = 0; b < len; ++b) out[kRtpHeaderSize + b] = protected_bytes[b];
  for (const auto& p : present) {
    // Shorter packets add nothing past their end, which matches the zero padding in GenerateFEC.
    const size_t n = std::min<size_t>(p.size() - kRtpHeaderSize, len);
    for (size_t b = 0; b < n; ++b) out[kRtpHeaderSize + b] ^= p[kRtpHeaderSize + b];
  }
  *recovered = std::move(out);
  return true;
}

}  // namespace webrtc
