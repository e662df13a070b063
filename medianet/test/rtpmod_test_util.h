#pragma once
// Test support of the RTP/RTCP module tests: a sink that keeps the frame
// numbers it got, a UDP endpoint on 127.0.0.1 that carries a module's RTP
// and RTCP (a receive thread hands what arrives to the module), a voice
// module with PCMU registered both ways, and a bounded wait.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"

namespace rtpmod_util {

using webrtc::ModuleRtpRtcpImpl;
using webrtc::RtpRtcp;
using SteadyClock = std::chrono::steady_clock;

// Frames carry their index in the first two payload bytes.
class IndexSink : public webrtc::RtpData {
 public:
  int32_t OnReceivedPayloadData(const uint8_t* payload, uint16_t length, const webrtc::RtpPacketInfo*,
                                int64_t) override {
    if (payload == nullptr || length < 2) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    indices_.insert(static_cast<uint16_t>((payload[0] << 8) | payload[1]));
    ++deliveries_;
    return 0;
  }
  std::set<uint16_t> Indices() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return indices_;
  }

 private:
  mutable std::mutex mutex_;
  std::set<uint16_t> indices_;
  int deliveries_ = 0;
};

// One side: a UDP socket on 127.0.0.1 that sends RTP and RTCP to the relay
// and a thread that hands what arrives to the module.
class Endpoint : public webrtc::Transport {
 public:
  Endpoint() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    socklen_t len = sizeof(addr);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    reader_.reset(webrtc::RtpHeaderReader::Create(5));
    reader_->RegisterRtpHeaderExtension(webrtc::kRtpExtensionRtx, webrtc::kRtpLegacyIdRtx);
  }
  ~Endpoint() override {
    Stop();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  void SetPeer(uint16_t port) { peer_port_ = port; }

  void Start(ModuleRtpRtcpImpl* module) {
    module_ = module;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    if (!running_.exchange(false)) return;
    thread_.join();
  }
  int rtp_received() const { return rtp_received_.load(); }
  int rtcp_received() const { return rtcp_received_.load(); }
  // Datagrams sent (RTP and RTCP).
  uint64_t sent() const { return sent_.load(); }

  int SendPacket(int, const void* data, int len) override { return Send(data, len); }
  int SendRTCPPacket(int, const void* data, int len) override { return Send(data, len, true); }
  int SendRTCPPacketEx(int, const void* data, int len, int) override { return Send(data, len, true); }
  // RTCP to a port of its own (a peer with separate RTP and RTCP ports).
  void SetRtcpPeer(uint16_t port) { rtcp_peer_port_ = port; }

 private:
  int Send(const void* data, int len, bool rtcp = false) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(rtcp && rtcp_peer_port_ != 0 ? rtcp_peer_port_ : peer_port_);
    const int n = static_cast<int>(::sendto(fd_, data, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&to),
                                            sizeof(to)));
    if (n >= 0) ++sent_;
    return n;
  }
  void Run() {
    std::vector<uint8_t> buf(2048);
    while (running_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) continue;
      if (webrtc::RtpHeaderReader::IsRtcp(buf.data(), static_cast<int32_t>(n))) {
        module_->IncomingRtcpPacket(buf.data(), static_cast<uint16_t>(n));
        ++rtcp_received_;
        continue;
      }
      webrtc::RtpHeader header;
      if (!reader_->Parse(buf.data(), static_cast<int32_t>(n), &header)) continue;
      module_->IncomingRtpPacket(buf.data(), static_cast<uint16_t>(n), &header, 0, 0);
      ++rtp_received_;
    }
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<uint16_t> peer_port_{0};
  std::atomic<uint16_t> rtcp_peer_port_{0};
  std::unique_ptr<webrtc::RtpHeaderReader> reader_;
  ModuleRtpRtcpImpl* module_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<int> rtp_received_{0};
  std::atomic<int> rtcp_received_{0};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
};

// clock: the module's (null: the real clock).
inline std::unique_ptr<ModuleRtpRtcpImpl> MakeAudioModule(int32_t id, webrtc::Transport* transport, webrtc::RtpData* sink,
                                                          webrtc::Clock* clock = nullptr) {
  RtpRtcp::Config config;
  config.id = id;
  config.audio = true;
  config.clock = clock;
  config.outgoing_transport = transport;
  config.incoming_data = sink;
  auto module = std::unique_ptr<ModuleRtpRtcpImpl>(static_cast<ModuleRtpRtcpImpl*>(RtpRtcp::CreateModule(config)));
  webrtc::VoiceCodec pcmu{};
  pcmu.pltype = 0;
  std::strcpy(pcmu.plname, "PCMU");
  pcmu.plfreq = 8000;
  pcmu.pacsize = 160;
  pcmu.channels = 1;
  pcmu.rate = 64000;
  EXPECT_EQ(0, module->RegisterSendPayload(pcmu));
  EXPECT_EQ(0, module->RegisterReceivePayload(pcmu));
  return module;
}

template <typename Pred>
bool WaitFor(Pred pred, int timeout_ms) {
  const auto deadline = SteadyClock::now() + std::chrono::milliseconds(timeout_ms);
  while (!pred()) {
    if (SteadyClock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace rtpmod_util
