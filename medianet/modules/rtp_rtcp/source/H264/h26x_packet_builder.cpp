/*
 * Moves queued RTCP packets into the header extension of an RTP packet. CarryRtcp appends elements
 * at header_length, and CloseExtension must follow once all are in, since it pads the block and
 * writes its final length.
 */
#include "modules/rtp_rtcp/source/H264/h26x_packet_builder.h"

#include <cstring>

#include "modules/rtp_rtcp/source/rtp_sender_defines.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"

namespace webrtc {

void H26xPacketBuilder::CarryRtcp(RtpSenderInterface* rtp, uint16_t payload_room, uint16_t reserve) {
  std::list<RtcpByRtpPacket*>& queue = rtp->RtcpQueue();
  rtp->LockRtcpQueue();
  while (!queue.empty()) {
    const int32_t remain = static_cast<int32_t>(payload_room) - ExtensionBytes() - reserve;
    RtcpByRtpPacket* entry = queue.front();
    if (entry == nullptr || entry->len > kRtcpExtMaxLength || entry->data == nullptr) {
      // Nothing an element can carry: drop it rather than block the queue.
      rtp->PopRtcpQueue();
      delete entry;
      continue;
    }
    // Counts 4 bytes for an extension not yet started, 2 for id and length, and 3 for the worst
    // padding: a first entry of 20 bytes needs 29. One that does not fit stays queued.
    const int32_t need = (started ? 0 : 4) + 2 + entry->len + 3;
    if (remain < need) break;
    StartExtension();
    buffer[header_length] = kH26xRtcpElementId;
    buffer[header_length + 1] = static_cast<uint8_t>(entry->len);
    std::memcpy(buffer + header_length + 2, entry->data.get(), entry->len);
    header_length = static_cast<uint16_t>(header_length + 2 + entry->len);
    rtp->PopRtcpQueue();
    delete entry;
  }
  rtp->UnlockRtcpQueue();
}

void H26xPacketBuilder::CloseExtension() {
  if (!started) return;
  buffer[0] |= 0x10;
  WriteU16BigEndian(buffer + common, 0x1000);
  // The length field counts 32-bit words without the 4-byte extension header: 22 bytes of elements
  // get 2 of padding and give 6.
  const uint16_t length = static_cast<uint16_t>(header_length - common - 4);
  const uint16_t pad = (length % 4) == 0 ? 0 : static_cast<uint16_t>(4 - length % 4);
  WriteU16BigEndian(buffer + common + 2, static_cast<uint16_t>((length + pad) / 4));
  for (uint16_t i = 0; i < pad; ++i) buffer[header_length++] = 0;
}

}  // namespace webrtc
