#pragma once
// One RTP packet of the H.264/H.265 packetizers under construction: the
// fixed header at its start, then the system's two-byte-form header
// extension (checksum 102, key frame 103, RTCP 101 elements, zero padding
// to 4 bytes) when it has elements, then the payload.

#include <cstdint>

#include "modules/rtp_rtcp/source/csum_extension_writer.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

// Element ids of the two-byte form.
constexpr uint8_t kH26xRtcpElementId = 101;
constexpr uint8_t kH26xKeyframeElementId = 103;

struct H26xPacketBuilder {
  // Room for the longest packet the RTP sender builds.
  static constexpr uint16_t kBufferSize = IP_PACKET_SIZE;

  explicit H26xPacketBuilder(uint16_t common_header_length) { Restart(common_header_length); }

  // Forgets the extension; the header stays.
  void Restart(uint16_t common_header_length) {
    common = common_header_length;
    header_length = common_header_length;
    started = false;
    csum_written = false;
  }
  uint16_t ExtensionBytes() const { return static_cast<uint16_t>(header_length - common); }
  void StartExtension() {
    if (!started) {
      started = true;
      header_length = static_cast<uint16_t>(header_length + 4);
    }
  }
  // The checksum element (frame checksum and start-code length when not 0).
  void AddCsumElement(uint16_t frame_csum, uint8_t start_code_length) {
    StartExtension();
    csum.Init(buffer, header_length);
    csum.SetBufferLength(kBufferSize);
    const uint16_t n = csum.WriteCsumElement(frame_csum, start_code_length, 0);
    header_length = static_cast<uint16_t>(header_length + n);
    csum_written = n != 0;
  }
  void AddKeyframeElement(uint16_t first_sequence_number) {
    StartExtension();
    buffer[header_length] = kH26xKeyframeElementId;
    buffer[header_length + 1] = 2;
    buffer[header_length + 2] = static_cast<uint8_t>(first_sequence_number >> 8);
    buffer[header_length + 3] = static_cast<uint8_t>(first_sequence_number);
    header_length = static_cast<uint16_t>(header_length + 4);
  }
  // Moves queued RTCP packets into elements while payload_room less the
  // extension so far less reserve leaves room for them; what does not fit
  // stays queued.
  void CarryRtcp(RtpSenderInterface* rtp, uint16_t payload_room, uint16_t reserve);
  // Sets the extension bit, writes the block header and the padding.
  void CloseExtension();
  // Fills the packet CRC over the header and payload_length bytes.
  void FinishCsum(uint16_t payload_length) {
    if (csum_written) csum.UpdatePacketCsum(buffer, static_cast<size_t>(header_length) + payload_length);
  }
  // Whether payload_length more bytes fit behind the header.
  bool Fits(uint32_t payload_length) const { return header_length + payload_length <= kBufferSize; }

  uint8_t buffer[kBufferSize];
  uint16_t common = 0;
  uint16_t header_length = 0;
  bool started = false;
  bool csum_written = false;
  CsumExtensionWriter csum{buffer, 0};
};

}  // namespace webrtc
