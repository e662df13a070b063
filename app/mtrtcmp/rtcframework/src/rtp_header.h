// The bytes on a peer connection's UDP sockets, read without the library:
// which protocol a datagram belongs to (STUN, DTLS, RTP, RTCP, ...: the
// first byte tells them apart), the fixed RTP header with its header
// extensions, and the media sections of a session description with their
// SSRCs and MID extension ids. Every input is a peer's: nothing is trusted,
// nothing is read beyond the given size.
//
// After DTLS the media packets are SRTP: the RTP header (and, unless the
// encrypted header extensions were negotiated, its extensions) is in the
// clear, the payload enciphered and followed by the authentication tag.

#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace rtcf::packets {

enum class PacketKind { kUnknown, kStun, kZrtp, kDtls, kTurnChannel, kRtp, kRtcp };

// The kind of one datagram: the first byte's ranges, and for RTP/RTCP the
// second byte (RTCP packet types 192 to 223). A datagram too short for its
// kind's fixed header is kUnknown.
PacketKind ClassifyPacket(const uint8_t* data, size_t size);

struct RtpHeader {
  bool marker = false;
  uint8_t payloadType = 0;
  uint16_t sequenceNumber = 0;
  uint32_t timestamp = 0;
  uint32_t ssrc = 0;
  uint8_t csrcCount = 0;
  uint16_t extensionProfile = 0;  // 0 without extensions
  size_t extensionOffset = 0;     // the extension elements' first byte
  size_t extensionSize = 0;       // their bytes
  size_t headerSize = 0;          // fixed header, CSRCs and extensions
};

// The header of an RTP packet (version 2, the whole header within `size`).
bool ReadRtpHeader(const uint8_t* data, size_t size, RtpHeader* header);

// The value of header extension element `id` (one-byte or two-byte form);
// false when the packet has none of that id.
bool FindRtpHeaderExtension(const uint8_t* data, const RtpHeader& header, int id, const uint8_t** value,
                            size_t* length);

// One media section of a session description.
struct SdpMediaSection {
  std::string media;  // "audio", "video", "application", ...
  std::string mid;
  int midExtensionId = 0;  // the clear MID header extension's id, 0 without
  std::vector<uint32_t> ssrcs;
};

// The media sections in their order; an "m=" line starts each.
std::vector<SdpMediaSection> ReadSdpMediaSections(const std::string& sdp);

}  // namespace rtcf::packets
