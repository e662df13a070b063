// Reading the datagrams of a peer connection and the media sections of a
// session description (see rtp_header.h).

#include "rtp_header.h"

#include <charconv>
#include <string_view>

namespace rtcf::packets {

namespace {

// Sorts datagrams by their first bytes, decodes RTP headers and reads from a session description
// what is needed to match packets to media sections. ReadRtpHeader checks the sizes and records
// where the extension block lies; FindRtpHeaderExtension then walks that block, and the id it
// looks for can be the midExtensionId found by ReadSdpMediaSections. Nothing is kept between
// calls.
constexpr size_t kRtpFixedHeader = 12;
constexpr size_t kStunHeader = 20;
constexpr size_t kDtlsRecordHeader = 13;
constexpr size_t kTurnChannelHeader = 4;
constexpr uint16_t kOneByteProfile = 0xBEDE;
constexpr uint16_t kTwoByteProfile = 0x1000;  // the low four bits are the application's
constexpr std::string_view kMidExtensionUri = "urn:ietf:params:rtp-hdrext:sdes:mid";

// Reads big-endian and checks no bounds, as does Get32: the caller must have made sure of the
// bytes.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

uint32_t Get32(const uint8_t* p) {
  // Without the casts a first byte of 0x80 or more would be shifted into the sign bit of an int.
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

template <typename T>
bool ParseNumber(std::string_view text, T* out) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *out);
  // The whole text must be the number. "12a" returns false although 12 has already been stored, so
  // *out counts only on true.
  return error == std::errc() && end == text.data() + text.size();
}

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The text up to the first blank (or the end).
std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

}  // namespace

PacketKind ClassifyPacket(const uint8_t* data, size_t size) {
  if (!data || size == 0) return PacketKind::kUnknown;
  const uint8_t first = data[0];
  if (first <= 3) return size >= kStunHeader ? PacketKind::kStun : PacketKind::kUnknown;
  if (first >= 16 && first <= 19) return PacketKind::kZrtp;
  if (first >= 20 && first <= 63) return size >= kDtlsRecordHeader ? PacketKind::kDtls : PacketKind::kUnknown;
  if (first >= 64 && first <= 79) return size >= kTurnChannelHeader ? PacketKind::kTurnChannel : PacketKind::kUnknown;
  if (first >= 128 && first <= 191) {
    if (size < kRtpFixedHeader) return PacketKind::kUnknown;  // RTCP's smallest (8 bytes) is no use either
    const uint8_t second = data[1];
    // RTCP's packet type fills the whole second byte, while RTP keeps the marker in its top bit.
    // Marked RTP with payload type 64 to 95 would read as 192 to 223 and count as RTCP; payload
    // type 111 gives 111 or 239 and stays RTP.
    return (second >= 192 && second <= 223) ? PacketKind::kRtcp : PacketKind::kRtp;
  }
  return PacketKind::kUnknown;
}

bool ReadRtpHeader(const uint8_t* data, size_t size, RtpHeader* header) {
  if (!data || !header || size < kRtpFixedHeader) return false;
  if ((data[0] >> 6) != 2) return false;
  // Filled in a local first, so *header is untouched when false is returned.
  RtpHeader out;
  out.csrcCount = data[0] & 0x0F;
  out.marker = (data[1] & 0x80) != 0;
  out.payloadType = data[1] & 0x7F;
  out.sequenceNumber = Get16(data + 2);
  out.timestamp = Get32(data + 4);
  out.ssrc = Get32(data + 8);
  // Two contributing sources put the offset at 12 + 8 = 20. The check below also keeps the later
  // size - offset from wrapping round.
  size_t offset = kRtpFixedHeader + 4 * static_cast<size_t>(out.csrcCount);
  if (offset > size) return false;
  if (data[0] & 0x10) {
    if (size - offset < 4) return false;
    out.extensionProfile = Get16(data + offset);
    // The length counts 32-bit words after the four-byte extension header. With no contributing
    // sources and a count of 2, the block starts at 16, holds 8 bytes and the header ends at 24.
    const size_t words = Get16(data + offset + 2);
    offset += 4;
    if (words * 4 > size - offset) return false;
    out.extensionOffset = offset;
    out.extensionSize = words * 4;
    offset += out.extensionSize;
  }
  out.headerSize = offset;
  *header = out;
  return true;
}

// The header must come from ReadRtpHeader on this same datagram, since its offsets are used
// without a size to check them against. The value found points into data and is valid only as long
// as that is.
bool FindRtpHeaderExtension(const uint8_t* data, const RtpHeader& header, int id, const uint8_t** value,
                            size_t* length) {
  if (!data || !value || !length || header.extensionSize == 0 || id <= 0) return false;
  // One-byte elements: id and length - 1 in a byte's halves, ids 1..14;
  // two-byte elements: a byte each, ids 1..255.
  const bool one = header.extensionProfile == kOneByteProfile;
  if (!one && (header.extensionProfile & 0xFFF0) != kTwoByteProfile) return false;
  if (id > (one ? 14 : 255)) return false;
  const size_t elementHeader = one ? 1 : 2;
  const uint8_t* p = data + header.extensionOffset;
  const uint8_t* const end = p + header.extensionSize;
  while (p < end) {
    const int element = one ? *p >> 4 : *p;
    if (element == 0) {  // padding
      ++p;
      continue;
    }
    if (one && element == 15) return false;  // the rest is not to be read
    // A two-byte element needs its length byte inside the block too, or p[1] would be read past
    // the end.
    if (static_cast<size_t>(end - p) < elementHeader) return false;
    // In the one-byte form 0x32 means id 3 with 2 + 1 = 3 bytes, so a value is never empty; the
    // two-byte form can give length 0.
    const size_t size = one ? static_cast<size_t>(*p & 0x0F) + 1 : p[1];
    p += elementHeader;
    if (size > static_cast<size_t>(end - p)) return false;
    if (element == id) {
      *value = p;
      *length = size;
      return true;
    }
    p += size;
  }
  return false;
}

std::vector<SdpMediaSection> ReadSdpMediaSections(const std::string& sdp) {
  std::vector<SdpMediaSection> sections;
  std::string_view rest(sdp);
  while (!rest.empty()) {
    const size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
    // Lines may end in CRLF or a bare LF.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (StartsWith(line, "m=")) {
      SdpMediaSection section;
      section.media = std::string(FirstWord(line.substr(2)));
      sections.push_back(std::move(section));
      continue;
    }
    if (sections.empty()) continue;  // the session's own lines
    SdpMediaSection& section = sections.back();
    if (StartsWith(line, "a=mid:")) {
      section.mid = std::string(line.substr(6));
    } else if (StartsWith(line, "a=ssrc:")) {
      uint32_t ssrc = 0;
      if (!ParseNumber(FirstWord(line.substr(7)), &ssrc)) continue;
      bool known = false;
      // One SSRC often has several attribute lines, such as cname and msid; it is listed once, in
      // order of first appearance.
      for (uint32_t s : section.ssrcs) known |= s == ssrc;
      if (!known) section.ssrcs.push_back(ssrc);
    } else if (StartsWith(line, "a=extmap:")) {
      // "a=extmap:<id>[/<direction>] <uri> [<attributes>]"
      std::string_view value = line.substr(9);
      const size_t blank = value.find(' ');
      if (blank == std::string_view::npos) continue;
      std::string_view id_text = value.substr(0, blank);
      // Drops the direction, so "3/sendonly" gives 3.
      id_text = id_text.substr(0, id_text.find('/'));
      int id = 0;
      if (!ParseNumber(id_text, &id) || id < 1 || id > 255) continue;
      if (FirstWord(value.substr(blank + 1)) == kMidExtensionUri) section.midExtensionId = id;
    }
  }
  return sections;
}

}  // namespace rtcf::packets
