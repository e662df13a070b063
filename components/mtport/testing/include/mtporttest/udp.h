#pragma once
// UDP on 127.0.0.1 for the tests that see what the media data switch
// forwards: sockets that play the media ends, free ports and small RTP and
// RTCP packets.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace mtporttest {

using Bytes = std::vector<uint8_t>;

// A UDP socket on 127.0.0.1 (the port the kernel chose unless one is given).
class UdpSocket {
 public:
  explicit UdpSocket(uint16_t port = 0);
  ~UdpSocket();
  UdpSocket(const UdpSocket&) = delete;
  UdpSocket& operator=(const UdpSocket&) = delete;
  bool ok() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  bool SendTo(uint16_t port, const Bytes& data) const;
  // The next datagram, waiting at most limitMs (real time: the data switch
  // runs on its own thread); nullopt when none came.
  std::optional<Bytes> Recv(int limitMs = 5000) const;
  // A datagram already queued (no wait).
  bool HasQueued() const;
  // Drops what is queued.
  void Drain() const;

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// A UDP port of 127.0.0.1 that was free a moment ago.
uint16_t FreeUdpPort();
// count different UDP ports of 127.0.0.1 that were free a moment ago (held
// together while they are chosen); empty when the kernel gave fewer.
std::vector<uint16_t> FreeUdpPorts(size_t count);
// Whether a UDP socket can bind 127.0.0.1:port now.
bool UdpPortFree(uint16_t port);

// An RTP packet: version 2, payload type 96, the sequence number, SSRC
// 0x11223344 and a payload naming the sequence number.
Bytes RtpPacket(uint16_t seq);
// An RTCP receiver report of SSRC 0x11223344 with no report blocks.
Bytes RtcpPacket();

}  // namespace mtporttest
