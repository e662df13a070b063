#pragma once
// The RTP header as the system reads it, and the small shared helpers of
// the RTP/RTCP code: big-endian reads and writes, the case-insensitive
// payload-name comparison, NTP-to-RTP and NTP-to-milliseconds conversions
// and the payload bounds of a parsed packet.
//
// Fixed header (RFC 3550), then CC CSRCs, then, with X set, an extension
// block: profile (2 bytes), length in 32-bit words (2 bytes), element area.
//   0xBEDE one-byte form (RFC 5285): id nibble, length-1 nibble, data.
//          Transmission time offset and absolute send time, 3 data bytes.
//   0x1000 the system's two-byte form: id byte, length byte, data. RED
//          block (a 6-byte header and up to 249 bytes, continued in
//          elements of up to 255 bytes), Rtx tag, an RTCP packet, the
//          checksum block, the key-frame mark, the audio level.
// Zero bytes between elements are padding. Element ids mean what the
// stream's extension map says.
//
// Every read is bounded by the packet's length: an element, RED block or
// checksum item that claims more bytes than its element area or element
// holds is not read.

#include <cstddef>
#include <cstdint>

#include "modules/rtp_rtcp/source/rtp_header_extension.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

// Serial-number order across wrap-around: a is newer than b.
inline bool IsNewerSequenceNumber(uint16_t a, uint16_t b) {
  return a != b && static_cast<uint16_t>(a - b) < 0x8000;
}
inline bool IsNewerTimestamp(uint32_t a, uint32_t b) {
  return a != b && static_cast<uint32_t>(a - b) < 0x80000000u;
}

// Big-endian fields (the low 24 bits as 3 bytes for the 24-bit forms),
// inline: report and header writers call them for every field.
inline void WriteU64BigEndian(uint8_t* buffer, uint64_t value) {
  for (int i = 7; i >= 0; --i) {
    buffer[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

inline void WriteU32BigEndian(uint8_t* buffer, uint32_t value) {
  buffer[0] = static_cast<uint8_t>(value >> 24);
  buffer[1] = static_cast<uint8_t>(value >> 16);
  buffer[2] = static_cast<uint8_t>(value >> 8);
  buffer[3] = static_cast<uint8_t>(value);
}

inline void WriteU24BigEndian(uint8_t* buffer, uint32_t value) {
  buffer[0] = static_cast<uint8_t>(value >> 16);
  buffer[1] = static_cast<uint8_t>(value >> 8);
  buffer[2] = static_cast<uint8_t>(value);
}

inline void WriteU16BigEndian(uint8_t* buffer, uint16_t value) {
  buffer[0] = static_cast<uint8_t>(value >> 8);
  buffer[1] = static_cast<uint8_t>(value);
}

inline uint16_t ReadU16BigEndian(const uint8_t* buffer) {
  return static_cast<uint16_t>((buffer[0] << 8) | buffer[1]);
}

inline uint32_t ReadU24BigEndian(const uint8_t* buffer) {
  return (static_cast<uint32_t>(buffer[0]) << 16) | (static_cast<uint32_t>(buffer[1]) << 8) | buffer[2];
}

inline uint32_t ReadU32BigEndian(const uint8_t* buffer) {
  return (static_cast<uint32_t>(buffer[0]) << 24) | (static_cast<uint32_t>(buffer[1]) << 16) |
         (static_cast<uint32_t>(buffer[2]) << 8) | buffer[3];
}

inline uint64_t ReadU64BigEndian(const uint8_t* buffer) {
  uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value = (value << 8) | buffer[i];
  return value;
}

// 1 << (n mod 32).
uint32_t Pow2(uint8_t n);
// The first n characters of both names equal, ignoring letter case.
bool RtpNameEquals(const char* name1, const char* name2, size_t n);
// seconds x frequency + the fraction's share of it (single precision,
// truncated), in 32-bit arithmetic.
uint32_t ConvertNtpTimeToRtp(uint32_t ntp_seconds, uint32_t ntp_fraction, uint32_t frequency);
uint32_t ConvertNtpTimeToMs(uint32_t ntp_seconds, uint32_t ntp_fraction);

// The payload of a parsed packet: packet + headerLength.
const uint8_t* GetPayloadData(const RtpHeader& header, const uint8_t* packet);
// packet length - paddingLength - headerLength (16 bits; check the header
// and padding fit before taking it).
uint16_t GetPayloadLength(const RtpHeader& header, uint16_t packet_length);

class RtpHeaderParser {
 public:
  // A parser over [packet, packet + length); no packet is an empty range.
  RtpHeaderParser(const uint8_t* packet, size_t length, int32_t id = -1);

  // At least 4 bytes of version 2 with packet type 192, 195 or 200..207.
  bool IsRtcp() const;
  // Fills header (which the caller hands in cleared). False when the fixed
  // header, the CSRCs or the extension block do not fit or the version is
  // not 2; a bad element never fails the parse. Without a map no element
  // is read.
  bool Parse(RtpHeader* header, const RtpExtensionMap* map = nullptr) const;

 private:
  void ParseOneByteExtensionHeader(RtpHeader* header, const RtpExtensionMap* map, const uint8_t* area,
                                   size_t area_length) const;
  void ParseTwoByteExtensionHeader(RtpHeader* header, const RtpExtensionMap* map, const uint8_t* area,
                                   size_t area_length) const;
  void ParseCsumBlock(RtpHeader* header, const uint8_t* data, size_t length) const;

  const uint8_t* begin_;
  size_t length_;
  int32_t id_;
};

}  // namespace webrtc
