#pragma once
// RtpHeaderReader: parses a received RTP packet's fixed header and its
// header extensions into the parsed-header record, with its own locked
// table of extension kinds and ids. Channels own one each; the RTP
// packetizer owns one made with id -1 and uses IsRtcp alone.

#include <cstdint>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

class RtpHeaderReader {
 public:
  // A new reader tracing with id; the caller owns it.
  static RtpHeaderReader* Create(int32_t id);
  // At least 4 bytes, version 2 and packet type 192, 195 or 200..207.
  static bool IsRtcp(const uint8_t* packet, int32_t length);

  virtual ~RtpHeaderReader() = default;
  // Clears *header and fills it; false (with the ERROR trace
  // "IncomingPacket invalid RTP header") when the header is not valid.
  virtual bool Parse(const uint8_t* packet, int32_t length, RtpHeader* header) const = 0;
  // Id 0 is refused; a used id answers whether it carries the same kind.
  virtual bool RegisterRtpHeaderExtension(RtpExtensionType type, uint8_t id) = 0;
  // True whether or not the kind was registered.
  virtual bool DeregisterRtpHeaderExtension(RtpExtensionType type) = 0;
  virtual void DeregisterAllRtpHeaderExtensions() = 0;
};

}  // namespace webrtc
