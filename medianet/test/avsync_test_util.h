#pragma once
// Test support of the A/V sync tests: RTP/RTCP modules on the simulated
// clock that talk over UDP on 127.0.0.1 (kernel-chosen ports). Nothing
// runs on its own: the test sends, moves the clock, and hands each
// datagram to the far module itself, so every time in the exchange is the
// one the test chose.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"

namespace avsync_util {

using webrtc::ModuleRtpRtcpImpl;
using webrtc::RtpRtcp;

// A module's transport: a UDP socket that sends to the peer's port and
// from which the test reads what the peer sent.
class UdpLink : public webrtc::Transport {
 public:
  UdpLink() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    socklen_t len = sizeof(addr);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~UdpLink() override { ::close(fd_); }
  UdpLink(const UdpLink&) = delete;
  UdpLink& operator=(const UdpLink&) = delete;

  uint16_t port() const { return port_; }
  void SetPeer(uint16_t port) { peer_port_ = port; }

  int SendPacket(int, const void* data, int len) override { return Send(data, len); }
  int SendRTCPPacket(int, const void* data, int len) override { return Send(data, len); }
  int SendRTCPPacketEx(int, const void* data, int len, int) override { return Send(data, len); }

  // The next datagram that came in, waiting up to timeout_ms; empty when
  // none came.
  std::vector<uint8_t> Receive(int timeout_ms) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return {};
    std::vector<uint8_t> buf(2048);
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    buf.resize(n < 0 ? 0 : static_cast<size_t>(n));
    return buf;
  }

 private:
  int Send(const void* data, int len) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(peer_port_);
    return static_cast<int>(
        ::sendto(fd_, data, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)));
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  uint16_t peer_port_ = 0;
};

// Hands one datagram to the module: RTCP or RTP.
inline void Deliver(ModuleRtpRtcpImpl* module, std::vector<uint8_t>& bytes) {
  if (webrtc::RtpHeaderReader::IsRtcp(bytes.data(), static_cast<int32_t>(bytes.size()))) {
    module->IncomingRtcpPacket(bytes.data(), static_cast<uint16_t>(bytes.size()));
    return;
  }
  std::unique_ptr<webrtc::RtpHeaderReader> reader(webrtc::RtpHeaderReader::Create(5));
  webrtc::RtpHeader header;
  ASSERT_TRUE(reader->Parse(bytes.data(), static_cast<int32_t>(bytes.size()), &header));
  module->IncomingRtpPacket(bytes.data(), static_cast<uint16_t>(bytes.size()), &header, 0, 0);
}

// Waits (bounded) for one datagram on the link and hands it to the module;
// then hands over whatever else is already there. False when none came.
inline bool DeliverPending(UdpLink* link, ModuleRtpRtcpImpl* module) {
  std::vector<uint8_t> bytes = link->Receive(5000);
  if (bytes.empty()) return false;
  for (; !bytes.empty(); bytes = link->Receive(0)) Deliver(module, bytes);
  return true;
}

// An audio module on the clock with one codec of the rate registered both
// ways, compound RTCP on.
inline std::unique_ptr<ModuleRtpRtcpImpl> MakeModule(int32_t id, webrtc::Clock* clock, webrtc::Transport* transport,
                                                     int32_t frequency_hz,
                                                     webrtc::RttReportObserver* rtt_observer = nullptr) {
  RtpRtcp::Config config;
  config.id = id;
  config.audio = true;
  config.clock = clock;
  config.outgoing_transport = transport;
  config.rtt_observer = rtt_observer;
  auto module = std::unique_ptr<ModuleRtpRtcpImpl>(static_cast<ModuleRtpRtcpImpl*>(RtpRtcp::CreateModule(config)));
  webrtc::VoiceCodec codec{};
  codec.pltype = frequency_hz == 8000 ? 0 : 96;
  std::strcpy(codec.plname, frequency_hz == 8000 ? "PCMU" : "L16");
  codec.plfreq = frequency_hz;
  codec.pacsize = frequency_hz / 50;
  codec.channels = 1;
  codec.rate = frequency_hz * 16;
  EXPECT_EQ(0, module->RegisterSendPayload(codec));
  EXPECT_EQ(0, module->RegisterReceivePayload(codec));
  EXPECT_EQ(0, module->SetRTCPStatus(webrtc::kRtcpMethodCompound));
  return module;
}

// One sending module and one receiving module joined by two UDP links.
struct ModulePair {
  ModulePair(webrtc::Clock* clock, int32_t frequency_hz, int32_t id,
             webrtc::RttReportObserver* sender_rtt_observer = nullptr)
      : frequency(frequency_hz) {
    sender_link.SetPeer(receiver_link.port());
    receiver_link.SetPeer(sender_link.port());
    sender = MakeModule(id, clock, &sender_link, frequency_hz, sender_rtt_observer);
    receiver = MakeModule(id + 1, clock, &receiver_link, frequency_hz);
    sender->SetSendingStatus(true);
    sender->SetSendingMediaStatus(true);
  }
  // One packet of the stream captured at capture_ms (RTP timestamp
  // frequency x capture time), received by the far module now.
  void SendPacket(int64_t capture_ms) {
    uint8_t payload[20] = {};
    const uint32_t timestamp = static_cast<uint32_t>(capture_ms * (frequency / 1000));
    ASSERT_EQ(0, sender->SendOutgoingData(webrtc::kAudioFrameSpeech, frequency == 8000 ? 0 : 96, timestamp,
                                          capture_ms, payload, sizeof payload));
    ASSERT_TRUE(DeliverPending(&receiver_link, receiver.get()));
  }
  // The same packet sent but left in the receiver's socket until
  // DeliverToReceiver (it arrives then).
  void SendOnly(int64_t capture_ms) {
    uint8_t payload[20] = {};
    const uint32_t timestamp = static_cast<uint32_t>(capture_ms * (frequency / 1000));
    ASSERT_EQ(0, sender->SendOutgoingData(webrtc::kAudioFrameSpeech, frequency == 8000 ? 0 : 96, timestamp,
                                          capture_ms, payload, sizeof payload));
  }
  void DeliverToReceiver() { ASSERT_TRUE(DeliverPending(&receiver_link, receiver.get())); }
  // A sender report from the sending module, received by the far module.
  void SendSenderReport() {
    ASSERT_EQ(0, sender->SendRTCP(webrtc::kSendSr));
    ASSERT_TRUE(DeliverPending(&receiver_link, receiver.get()));
  }

  const int32_t frequency;
  UdpLink sender_link;    // what the receiver sends arrives here
  UdpLink receiver_link;  // what the sender sends arrives here
  std::unique_ptr<ModuleRtpRtcpImpl> sender;
  std::unique_ptr<ModuleRtpRtcpImpl> receiver;
};

}  // namespace avsync_util
