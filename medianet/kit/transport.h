#pragma once
// The outgoing transport an RTP/RTCP module sends through: RTP packets,
// RTCP packets, and RTCP packets with a flag word that the transport
// interprets. Each returns the number of bytes taken (the packet length on
// success), or a negative value.

namespace webrtc {

class Transport {
 public:
  virtual ~Transport() = default;
  virtual int SendPacket(int channel, const void* data, int len) = 0;
  virtual int SendRTCPPacket(int channel, const void* data, int len) = 0;
  virtual int SendRTCPPacketEx(int channel, const void* data, int len, int flags) = 0;
};

}  // namespace webrtc
