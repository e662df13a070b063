// The round-trip probe between two real RTP/RTCP modules over loopback
// through the seeded relay: the receiving side asks the sender again for a
// received multiple of 10, the sender resends it, and the time until the
// copy is back is the relay's round trip.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/utility/source/rtt_probe.h"
#include "test/rtpmod_test_util.h"
#include "testing/lossy_relay.h"

namespace procthr_probe_relay_test {

using webrtc::ModuleRtpRtcpImpl;
using webrtc::RttProbe;

// The receiving side: what a channel's receive path does with the probe.
// Every RTP packet is first offered to the probe as an answer; an answer is
// a round-trip sample and goes no further. Other packets go to the module,
// and those that are not retransmissions report their number to the probe.
class ProbingReceiver : public webrtc::Transport {
 public:
  explicit ProbingReceiver(webrtc::Clock* clock) : clock_(clock) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(0, ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)));
    socklen_t len = sizeof(addr);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    reader_.reset(webrtc::RtpHeaderReader::Create(9));
    reader_->RegisterRtpHeaderExtension(webrtc::kRtpExtensionRtx, webrtc::kRtpLegacyIdRtx);
  }
  ~ProbingReceiver() override {
    Stop();
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  void SetPeer(uint16_t port) { peer_port_ = port; }
  void Start(ModuleRtpRtcpImpl* module, RttProbe* probe) {
    module_ = module;
    probe_ = probe;
    running_ = true;
    thread_ = std::thread([this] { Run(); });
  }
  void Stop() {
    if (!running_.exchange(false)) return;
    thread_.join();
  }

  std::vector<int32_t> Samples() {
    std::lock_guard<std::mutex> hold(mutex_);
    return samples_;
  }
  // Numbers that arrived a second time (the answers).
  std::vector<uint16_t> Repeated() {
    std::lock_guard<std::mutex> hold(mutex_);
    return repeated_;
  }
  uint16_t Newest() {
    std::lock_guard<std::mutex> hold(mutex_);
    return newest_;
  }
  int Received() {
    std::lock_guard<std::mutex> hold(mutex_);
    return received_;
  }
  // Datagrams sent (the module's RTCP).
  uint64_t Sent() const { return sent_.load(); }

  int SendPacket(int, const void* data, int len) override { return Send(data, len); }
  int SendRTCPPacket(int, const void* data, int len) override { return Send(data, len); }
  int SendRTCPPacketEx(int, const void* data, int len, int) override { return Send(data, len); }

 private:
  int Send(const void* data, int len) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(peer_port_.load());
    const int n = static_cast<int>(
        ::sendto(fd_, data, static_cast<size_t>(len), 0, reinterpret_cast<sockaddr*>(&to), sizeof(to)));
    if (n >= 0) ++sent_;
    return n;
  }
  void Run() {
    std::vector<uint8_t> buf(2048);
    std::vector<bool> seen(65536, false);
    while (running_.load()) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
      if (n <= 0) continue;
      const uint64_t arrival = static_cast<uint64_t>(clock_->TimeInMilliseconds());
      if (webrtc::RtpHeaderReader::IsRtcp(buf.data(), static_cast<int32_t>(n))) {
        module_->IncomingRtcpPacket(buf.data(), static_cast<uint16_t>(n));
        continue;
      }
      webrtc::RtpHeader header;
      if (!reader_->Parse(buf.data(), static_cast<int32_t>(n), &header)) continue;
      const uint16_t seq = header.sequenceNumber;
      {
        std::lock_guard<std::mutex> hold(mutex_);
        if (seen[seq]) repeated_.push_back(seq);
        seen[seq] = true;
      }
      const int32_t rtt = probe_->OnReceivedAck(seq, arrival);
      if (rtt != 0) {
        std::lock_guard<std::mutex> hold(mutex_);
        samples_.push_back(rtt);
        continue;
      }
      const bool resent = header.extension.rtx.present;
      module_->IncomingRtpPacket(buf.data(), static_cast<uint16_t>(n), &header, static_cast<int64_t>(arrival), 0);
      if (!resent) probe_->OnReceivedSequence(seq);
      std::lock_guard<std::mutex> hold(mutex_);
      ++received_;
      newest_ = seq;
    }
  }

  webrtc::Clock* clock_;
  int fd_ = -1;
  uint16_t port_ = 0;
  std::atomic<uint16_t> peer_port_{0};
  std::unique_ptr<webrtc::RtpHeaderReader> reader_;
  ModuleRtpRtcpImpl* module_ = nullptr;
  RttProbe* probe_ = nullptr;
  std::atomic<bool> running_{false};
  std::atomic<uint64_t> sent_{0};
  std::thread thread_;
  std::mutex mutex_;
  std::vector<int32_t> samples_;
  std::vector<uint16_t> repeated_;
  uint16_t newest_ = 0;
  int received_ = 0;
};

// The receiver asks with the system's own resend requests (NACK method 4)
// or with RFC 4585 generic NACK (2); the relay delays each direction by
// half the round trip. The modules, the probe and the relay share a driven
// clock that moves only while a packet is held in the relay, so each sample
// is the relay's round trip however late the threads get a core (the
// receiving side stamps an arrival with the clock's time when it takes it).
struct Case {
  int32_t nack_method;
  int rtt_ms;
};

class ProcthrProbeRelay : public ::testing::TestWithParam<Case> {};

TEST_P(ProcthrProbeRelay, RoundTripOfTheRelay) {
  const Case k = GetParam();
  constexpr int kRounds = 7;
  webrtc::SimulatedClock clock(1'000'000'000);
  testing_lossy_relay::LossyRelay relay(static_cast<uint64_t>(k.rtt_ms + k.nack_method));
  ASSERT_TRUE(relay.ok());
  rtpmod_util::Endpoint sender_side;
  ProbingReceiver receiver_side(&clock);
  rtpmod_util::IndexSink sender_sink, receiver_sink;
  relay.SetEndpoints(sender_side.port(), receiver_side.port());
  sender_side.SetPeer(relay.port_a());
  receiver_side.SetPeer(relay.port_b());
  testing_lossy_relay::Impairment half;
  half.delay_ms = k.rtt_ms / 2;
  relay.Configure(testing_lossy_relay::kAtoB, half);
  relay.Configure(testing_lossy_relay::kBtoA, half);
  relay.SetClock([&clock] { return clock.TimeInMicroseconds(); });
  ASSERT_TRUE(relay.Start());

  auto sender = rtpmod_util::MakeAudioModule(1, &sender_side, &sender_sink, &clock);
  auto receiver = rtpmod_util::MakeAudioModule(2, &receiver_side, &receiver_sink, &clock);
  sender->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  receiver->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  sender->SetSendingMediaStatus(true);
  sender->SetSendingStatus(true);
  sender->SetStorePacketsStatus(true, 600, 600);
  sender->SetTargetSendBitrate(2000000);
  receiver->SetNACKStatus(k.nack_method, -1);
  RttProbe probe(&clock, receiver.get(), 1, 2);
  sender_side.Start(sender.get());
  receiver_side.Start(receiver.get(), &probe);

  // Once the relay has taken all that was sent in direction `dir` (`sent`
  // datagrams in all), the clock moves on by the relay's delay and the relay
  // lets them go.
  auto through_relay = [&](uint64_t sent, testing_lossy_relay::Direction dir) {
    if (!rtpmod_util::WaitFor([&] { return relay.counters(dir).received >= sent; }, 5000)) return false;
    clock.AdvanceTimeMilliseconds(k.rtt_ms / 2);
    relay.Poke();
    return true;
  };
  uint8_t payload[160] = {};
  uint32_t timestamp = 0;
  int sent_frames = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Ten frames: one of them carries a multiple of 10.
    for (int i = 0; i < 10; ++i, ++sent_frames, timestamp += 160)
      ASSERT_EQ(0, sender->SendOutgoingData(webrtc::kAudioFrameSpeech, 0, timestamp, -1, payload, sizeof payload));
    ASSERT_TRUE(through_relay(sender_side.sent(), testing_lossy_relay::kAtoB));
    ASSERT_TRUE(rtpmod_util::WaitFor([&] { return receiver_side.Received() >= sent_frames; }, 5000));
    const size_t samples_before = receiver_side.Samples().size();
    const uint64_t sender_sent = sender_side.sent();
    ASSERT_TRUE(probe.SendProbe(0));
    EXPECT_FALSE(probe.SendProbe(0)) << "a second request within the second";
    ASSERT_TRUE(through_relay(receiver_side.Sent(), testing_lossy_relay::kBtoA)) << "the request did not reach the relay";
    // The sender resends when the request reaches it.
    ASSERT_TRUE(rtpmod_util::WaitFor([&] { return sender_side.sent() > sender_sent; }, 5000)) << "no resend";
    ASSERT_TRUE(through_relay(sender_side.sent(), testing_lossy_relay::kAtoB));
    ASSERT_TRUE(rtpmod_util::WaitFor([&] { return receiver_side.Samples().size() > samples_before; }, 5000))
        << "no answer to the probe";
    clock.AdvanceTimeMilliseconds(1000);
  }
  receiver_side.Stop();
  sender_side.Stop();
  relay.Stop();

  // Only received multiples of 10 were asked for, one per request.
  const std::vector<uint16_t> repeated = receiver_side.Repeated();
  EXPECT_EQ(static_cast<size_t>(kRounds), repeated.size());
  for (uint16_t seq : repeated) EXPECT_EQ(0, seq % 10) << seq;
  // Each sample is the relay's round trip: the request's way to the sender
  // and the copy's way back.
  const std::vector<int32_t> samples = receiver_side.Samples();
  ASSERT_EQ(static_cast<size_t>(kRounds), samples.size());
  for (int32_t sample : samples) EXPECT_EQ(k.rtt_ms, sample);
}

INSTANTIATE_TEST_SUITE_P(Procthr, ProcthrProbeRelay,
                         ::testing::Values(Case{4, 40}, Case{2, 40}, Case{4, 120}),
                         [](const ::testing::TestParamInfo<Case>& p) {
                           return std::string(p.param.nack_method == 4 ? "Rsq" : "GenericNack") +
                                  std::to_string(p.param.rtt_ms) + "ms";
                         });

}  // namespace procthr_probe_relay_test
