#pragma once
// One received audio packet as it travels from the voice channel's receive
// path through its packet buffer to the media frame layer, and the owned
// list those packets move in. The payload is opaque here: nothing decodes.

#include <cstdint>
#include <list>
#include <memory>

#include "modules/rtp_rtcp/source/rtp_rtcp_defines.h"

namespace webrtc {

struct Packet {
  // The parsed RTP header. Of it the buffer reads the payload type, the
  // sequence number, the timestamp, the redundant-audio extension's present
  // flag (extension.red.present: the packet came with, or was rebuilt from,
  // that extension) and the retransmission tag (extension.rtx.present).
  RtpHeader header;
  // The audio payload, released together with the packet.
  std::unique_ptr<uint8_t[]> payload;
  int32_t payload_length = 0;  // bytes
  bool primary = true;         // false for a redundant copy
  int32_t waiting_time = 0;    // raised by PacketBuffer::AddWaitingTime
  int64_t ntp_time_ms = 0;     // NTP time of the timestamp, 0 = none

  Packet() = default;
  Packet(const Packet&) = delete;
  Packet& operator=(const Packet&) = delete;
};

// Owned packet pointers: whoever holds the list deletes what is left in it
// (PacketBuffer::DeleteAll).
using PacketList = std::list<Packet*>;

}  // namespace webrtc
