#pragma once
// ULPFEC of RFC 5109 over whole RTP packets: the FEC header and one ULP level
// (level 0, protection of the full packet after the fixed RTP header), with
// the 16-bit mask or, with the L bit, the 48-bit one.
//
// An FEC payload (what follows the RTP header, and the RED header when it is
// carried in RED) is laid out as RFC 5109 sections 7.3 and 7.4 give it:
//
//   byte 0      E (0) | L | P, X, CC recovery
//   byte 1      M, PT recovery
//   bytes 2-3   SN base: the lowest protected sequence number
//   bytes 4-7   TS recovery
//   bytes 8-9   length recovery (lengths minus the 12-byte fixed header)
//   bytes 10-11 level 0 protection length
//   bytes 12-13 mask (bit 15 is SN base + 0), and with L bytes 14-17 more
//   then the protection length's bytes: the XOR of the protected packets'
//   bytes from offset 12 on, each padded with zeros to that length.
//
// The class is a pure transform: no state of its own, no locking.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace webrtc {

// How the media packets of a group are spread over its FEC packets. Only the
// random-loss mask exists: FEC packet j of m protects the group's packets
// j, j + m, j + 2m...; every packet is protected once and any burst of up to
// m consecutive losses is recoverable.
enum FecMaskType : int32_t {
  kFecMaskRandom = 0,
};

class ForwardErrorCorrection {
 public:
  static constexpr size_t kRtpHeaderSize = 12;
  static constexpr size_t kFecHeaderSize = 10;
  static constexpr size_t kUlpHeaderSizeShortMask = 4;  // L = 0: 16-bit mask
  static constexpr size_t kUlpHeaderSizeLongMask = 8;   // L = 1: 48-bit mask
  static constexpr size_t kMaxMediaPackets = 48;        // span of one group
  // Longest RTP packet protected or rebuilt.
  static constexpr size_t kMaxPacketLength = 1500;

  // A parsed FEC payload (header and level 0 header).
  struct FecHeader {
    bool long_mask = false;
    uint8_t byte0_recovery = 0;  // P, X, CC recovery in the low 6 bits
    uint8_t byte1_recovery = 0;  // M and PT recovery
    uint16_t seq_base = 0;
    uint32_t ts_recovery = 0;
    uint16_t length_recovery = 0;
    uint16_t protection_length = 0;
    uint64_t mask = 0;       // bit 47 is seq_base + 0 (L clear: bits 47..32 only)
    size_t header_size = 0;  // FEC header plus level 0 header
  };

  explicit ForwardErrorCorrection(int32_t id);

  int32_t id() const { return id_; }

  // Bytes an FEC packet needs beyond the longest packet it protects (the RTP
  // header not counted twice): the FEC header and the long level 0 header.
  static constexpr size_t PacketOverhead() { return kFecHeaderSize + kUlpHeaderSizeLongMask; }

  // Number of FEC packets for a group of num_media_packets at a protection
  // factor of 0 to 255 (255 is one FEC packet per media packet): the share
  // rounded to the nearest whole packet.
  static int NumFecPackets(int num_media_packets, int protection_factor);

  // Builds the FEC payloads protecting media_packets (whole RTP packets,
  // each 12 to kMaxPacketLength bytes, sequence numbers strictly increasing
  // and spanning fewer than kMaxMediaPackets). Appends NumFecPackets of them
  // to fec_payloads. 0, or -1 for a group or a parameter out of range (then
  // nothing is appended).
  int32_t GenerateFEC(const std::vector<std::span<const uint8_t>>& media_packets,
                      int protection_factor, FecMaskType mask_type,
                      std::vector<std::vector<uint8_t>>* fec_payloads) const;

  // Reads an FEC payload of `length` bytes. False (and *header untouched)
  // when it is shorter than its headers claim, has the E bit, a zero mask or
  // a protection length that runs past its end.
  static bool ParseFecHeader(const uint8_t* data, size_t length, FecHeader* header);

  // Sequence numbers the header's mask names, in increasing order.
  static std::vector<uint16_t> ProtectedSequenceNumbers(const FecHeader& header);

  // Rebuilds the packet with sequence number missing_seq from the FEC
  // payload (already parsed into header) and every other protected packet
  // (present, whole RTP packets). The SSRC is the FEC packet's. False when
  // the bytes do not add up: a present packet or the rebuilt one longer than
  // the protection length, or a rebuilt length outside 12..kMaxPacketLength.
  static bool RecoverPacket(const FecHeader& header, const uint8_t* fec_payload,
                            size_t fec_payload_length,
                            const std::vector<std::span<const uint8_t>>& present,
                            uint16_t missing_seq, uint32_t ssrc, std::vector<uint8_t>* recovered);

 private:
  int32_t id_;
};

}  // namespace webrtc
