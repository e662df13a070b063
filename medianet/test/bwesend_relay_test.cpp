// The loss trace of the send controller carried by two real RTP/RTCP
// modules over the seeded relay on 127.0.0.1: module A sends RTP and sender
// reports, the relay drops 2 of every 20 RTP packets while the trace says
// 10 %, module B answers with receiver reports, and A's RTCP receiver hands
// every report block to the controller's observer. The decisions are the
// ones of the trace table.
//
// A receiver report judges the packets up to the previous report (the
// module takes its statistics snapshot one report ahead), so the packets
// sent before the block at t carry the loss of the block after it. One simulated clock drives both modules and the
// controller; the test thread moves every datagram itself, so the clock
// reads are the same on every run.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kit/clock.h"
#include "kit/trace.h"
#include "kit/transport.h"
#include "modules/bitrate_controller/bwe_send_controller.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "test/bwesend_scenario.h"
#include "test/rtpbase_trace_capture.h"
#include "testing/lossy_relay.h"

namespace bwesend_relay_test {

using bwesend_scenario::SetClockMs;
using webrtc::ModuleRtpRtcpImpl;
using webrtc::RtpRtcp;

constexpr int kPacketsPerReport = 20;

// One side: a UDP socket on 127.0.0.1 that carries its module's RTP and
// RTCP to the relay. What arrives is handed to the module by Deliver, on the
// caller's thread.
class Side : public webrtc::Transport {
 public:
  Side() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    socklen_t len = sizeof(addr);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    reader_.reset(webrtc::RtpHeaderReader::Create(5));
  }
  ~Side() override { ::close(fd_); }
  uint16_t port() const { return port_; }
  void SetPeer(uint16_t port) { peer_port_ = port; }

  int SendPacket(int, const void* data, int len) override { return Send(data, len); }
  int SendRTCPPacket(int, const void* data, int len) override { return Send(data, len); }
  int SendRTCPPacketEx(int, const void* data, int len, int) override { return Send(data, len); }

  // Hands datagrams to the module until rtp RTP and rtcp RTCP packets have
  // arrived; false when they did not within 5 s.
  bool Deliver(ModuleRtpRtcpImpl* module, int rtp, int rtcp) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::vector<uint8_t> buf(2048);
    while (rtp > 0 || rtcp > 0) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 50) <= 0) continue;
      const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) continue;
      if (webrtc::RtpHeaderReader::IsRtcp(buf.data(), static_cast<int32_t>(n))) {
        module->IncomingRtcpPacket(buf.data(), static_cast<uint16_t>(n));
        --rtcp;
        continue;
      }
      webrtc::RtpHeader header;
      if (!reader_->Parse(buf.data(), static_cast<int32_t>(n), &header)) continue;
      module->IncomingRtpPacket(buf.data(), static_cast<uint16_t>(n), &header, 0, 0);
      --rtp;
    }
    return true;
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
  std::unique_ptr<webrtc::RtpHeaderReader> reader_;
};

std::unique_ptr<ModuleRtpRtcpImpl> MakeModule(int32_t id, webrtc::Clock* clock, webrtc::Transport* transport,
                                              webrtc::BandwidthObserver* bandwidth) {
  RtpRtcp::Config config;
  config.id = id;
  config.audio = true;
  config.clock = clock;
  config.outgoing_transport = transport;
  config.bandwidth_callback = bandwidth;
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
  module->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  return module;
}

// RTP packets carry their running index in the first two payload bytes
// (behind the 12-byte header); the relay drops those whose index ends in 5.
bool DroppedIndex(const uint8_t* p, size_t n) {
  if (n < 14 || webrtc::RtpHeaderReader::IsRtcp(p, static_cast<int32_t>(n))) return false;
  return ((p[12] << 8) | p[13]) % 10 == 5;
}

TEST(BweSendRelay, ModulesOverTheRelayGiveTheTraceTableDecisions) {
  rtpbase_trace::TraceCapture trace;
  webrtc::Trace::SetLevelFilter(webrtc::kTraceStream);
  webrtc::SimulatedClock clock(0);
  bwesend_scenario::Run run(&clock);
  std::unique_ptr<webrtc::BweRtcpObserver> observer(run.controller()->CreateRtcpObserver());

  testing_lossy_relay::LossyRelay relay(510);
  ASSERT_TRUE(relay.ok());
  Side side_a, side_b;
  relay.SetEndpoints(side_a.port(), side_b.port());
  side_a.SetPeer(relay.port_a());
  side_b.SetPeer(relay.port_b());
  ASSERT_TRUE(relay.Start());
  auto a = MakeModule(1, &clock, &side_a, observer.get());
  auto b = MakeModule(2, &clock, &side_b, nullptr);
  a->SetSendingMediaStatus(true);
  a->SetSendingStatus(true);

  uint32_t index = 0;
  uint32_t timestamp = 0;
  uint8_t payload[160];
  auto send_rtp = [&](int count, uint8_t loss) {
    testing_lossy_relay::Impairment impairment;
    if (loss != 0) {
      impairment.loss = 1.0;
      impairment.select = DroppedIndex;
    }
    relay.Configure(testing_lossy_relay::kAtoB, impairment);
    int dropped = 0;
    for (int i = 0; i < count; ++i, ++index) {
      std::memset(payload, 0x55, sizeof payload);
      payload[0] = static_cast<uint8_t>(index >> 8);
      payload[1] = static_cast<uint8_t>(index);
      dropped += loss != 0 && index % 10 == 5 ? 1 : 0;
      a->SendOutgoingData(webrtc::kAudioFrameSpeech, 0, timestamp, -1, payload, sizeof payload);
      timestamp += 160;
    }
    return count - dropped;
  };
  // Before the trace: B reports at once when A's first packet reaches it,
  // before it has counted the packet, and its next report only takes the
  // first statistics snapshot; neither carries a block.
  SetClockMs(&clock, 100);
  bool delivered = side_b.Deliver(b.get(), send_rtp(1, 0), 0);
  SetClockMs(&clock, 200);
  b->SendRTCP(webrtc::kSendReport);
  delivered = delivered && side_a.Deliver(a.get(), 0, 2);
  run.Drive([&](int64_t t, uint8_t, uint32_t) {
    if (!delivered) return;
    SetClockMs(&clock, t - 60);
    const int arriving = send_rtp(kPacketsPerReport, bwesend_scenario::LossAt(t + bwesend_scenario::kReportPeriodMs));
    delivered = side_b.Deliver(b.get(), arriving, 0);
    SetClockMs(&clock, t - 40);
    a->SendRTCP(webrtc::kSendSr);
    SetClockMs(&clock, t - 30);
    delivered = delivered && side_b.Deliver(b.get(), 0, 1);
    SetClockMs(&clock, t - 10);
    b->SendRTCP(webrtc::kSendReport);
    SetClockMs(&clock, t);
    delivered = delivered && side_a.Deliver(a.get(), 0, 1);
  });
  relay.Stop();
  ASSERT_TRUE(delivered) << "a datagram did not come through the relay";
  // 2 of every 20 packets in the 50 rounds before the 10 % blocks.
  EXPECT_EQ(50u * 2, relay.counters(testing_lossy_relay::kAtoB).dropped);

  EXPECT_EQ(bwesend_scenario::ExpectedDecisions(), run.channel().decisions);
  // Every block carried the trace's loss and the round trip of the clock
  // reads (the SR sent 40 ms before the answer, held 20 ms at B).
  const std::string remote = "BWE: send controller(remote=" + std::to_string(b->SSRC());
  EXPECT_EQ(160, trace.Count(remote + " fracLoss="));
  EXPECT_EQ(110, trace.Count(remote + " fracLoss=0 rtt=20 "));
  EXPECT_EQ(50, trace.Count(remote + " fracLoss=25 rtt=20 "));
  EXPECT_EQ(159, trace.Count(remote + " fracLoss=0 rtt=20 packets=20)") +
                     trace.Count(remote + " fracLoss=25 rtt=20 packets=20)"));
}

}  // namespace bwesend_relay_test
