// A sending module on a real UDP socket under a flood of generic NACKs in
// the receiver's name (500 a second, each asking for the last 64 packets),
// with no target bitrate set: the resends stay within the budget of each
// one-second window, a packet goes out again at most once per round trip,
// the heap stays flat, and the clean stream reaches a live receiving
// module on its own socket. The sender's clock is driven; the receiver
// runs on the real one.

#include <malloc.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/rtp_rtcp/source/rtp_sender.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "test/rtpmod_test_util.h"
#include "test/udp_test_util.h"

namespace rtpsend_nack_flood_test {

using Bytes = std::vector<uint8_t>;
using SteadyClock = std::chrono::steady_clock;
constexpr uint32_t kSenderSsrc = 0x5E4D0001;
constexpr uint32_t kReceiverSsrc = 0x2EC00001;

// The sender's socket: what the module sends goes to the receiver's port,
// noted with the sender's clock time.
class SenderSocket : public webrtc::Transport {
 public:
  explicit SenderSocket(webrtc::Clock* clock) : clock_(clock) {}
  udp_test_util::LoopbackUdp& udp() { return udp_; }
  void SetPeer(uint16_t port) { peer_ = port; }

  int SendPacket(int, const void* data, int len) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    sent.push_back({clock_->TimeInMilliseconds(), webrtc::ReadU16BigEndian(p + 2), len});
    udp_.SendTo(peer_, Bytes(p, p + len));
    return len;
  }
  int SendRTCPPacket(int, const void* data, int len) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    udp_.SendTo(peer_, Bytes(p, p + len));
    return len;
  }
  int SendRTCPPacketEx(int c, const void* data, int len, int) override { return SendRTCPPacket(c, data, len); }

  struct Sent {
    int64_t ms;
    uint16_t seq;
    int bytes;
  };
  std::vector<Sent> sent;

 private:
  webrtc::Clock* clock_;
  udp_test_util::LoopbackUdp udp_;
  uint16_t peer_ = 0;
};

// An RR in the receiver's name and a generic NACK of the 64 numbers up to
// `last` (four items: a number and the 16 after it).
Bytes Nack(uint16_t last) {
  Bytes b = {0x80, 201, 0, 1};
  for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(kReceiverSsrc >> (8 * i)));
  const Bytes head = {0x81, 205, 0, 6};
  b.insert(b.end(), head.begin(), head.end());
  for (uint32_t v : {kReceiverSsrc, kSenderSsrc}) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  for (int k = 3; k >= 0; --k) {
    const uint16_t pid = static_cast<uint16_t>(last - 63 + 17 * (3 - k));
    b.push_back(static_cast<uint8_t>(pid >> 8));
    b.push_back(static_cast<uint8_t>(pid));
    b.push_back(0xFF);
    b.push_back(0xFF);
  }
  return b;
}

size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

TEST(RtpSendNackFlood, ResendsStayWithinTheBudgetAndTheStreamGoesOn) {
  constexpr int kFrames = 400;     // 8 s of 20 ms frames
  constexpr int kFloodFrom = 100;  // the flood starts after 2 s
  constexpr int kNacksPerFrame = 10;
  webrtc::SimulatedClock clock(70'000'000'000);
  SenderSocket a_socket(&clock);
  a_socket.sent.reserve(400000);  // the test's own notes stay out of the heap figure
  rtpmod_util::Endpoint b_side;
  rtpmod_util::IndexSink sink_b;
  a_socket.SetPeer(b_side.port());
  b_side.SetPeer(a_socket.udp().port());

  auto a = rtpmod_util::MakeAudioModule(1, &a_socket, nullptr, &clock);
  a->SetSSRC(kSenderSsrc);
  a->SetStandardRtpMode(true);
  a->SetSendingMediaStatus(true);
  a->SetSendingStatus(true);
  a->SetStorePacketsStatus(true, 600, 600);
  a->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  a->SetTargetSendBitrate(0);

  auto b = rtpmod_util::MakeAudioModule(2, &b_side, &sink_b);
  b->SetSSRC(kReceiverSsrc);
  b->SetStandardRtpMode(true);
  b->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  b_side.Start(b.get());

  udp_test_util::LoopbackUdp flood;
  double rtcp_us = 0;
  int rtcp_datagrams = 0;
  // Every datagram that reached the sender's socket, to the module, until
  // `want` of the flood's have come (bounded) and no more are queued.
  auto drain = [&](int want) {
    int got = 0;
    const auto deadline = SteadyClock::now() + std::chrono::seconds(5);
    while (SteadyClock::now() < deadline) {
      Bytes d = a_socket.udp().Receive(got >= want ? 0 : 50);
      if (d.empty()) {
        if (got >= want) return got;
        continue;
      }
      if (!webrtc::RtpHeaderReader::IsRtcp(d.data(), static_cast<int32_t>(d.size()))) continue;
      const bool flooded = d.size() == Nack(0).size();
      const auto start = SteadyClock::now();
      a->IncomingRtcpPacket(d.data(), static_cast<uint16_t>(d.size()));
      if (flooded) {
        rtcp_us += std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count();
        ++rtcp_datagrams;
        ++got;
      }
    }
    return got;
  };

  size_t heap_at_flood = 0;
  uint8_t payload[160];
  for (int i = 0; i < kFrames; ++i) {
    std::memset(payload, 0x55, sizeof payload);
    payload[0] = static_cast<uint8_t>(i >> 8);
    payload[1] = static_cast<uint8_t>(i);
    ASSERT_EQ(0, a->SendOutgoingData(webrtc::kAudioFrameSpeech, 0, 160u * static_cast<uint32_t>(i), -1, payload,
                                     sizeof payload));
    if (i == kFloodFrom) heap_at_flood = HeapInUse();
    if (i >= kFloodFrom) {
      const Bytes nack = Nack(a_socket.sent.back().seq);
      for (int k = 0; k < kNacksPerFrame; ++k) flood.SendTo(a_socket.udp().port(), nack);
      ASSERT_EQ(kNacksPerFrame, drain(kNacksPerFrame)) << "frame " << i;
    } else {
      drain(0);
    }
    clock.AdvanceTimeMilliseconds(20);
    if (i % 25 == 0) a->Process();
  }
  const size_t heap_grown = HeapInUse() - std::min(HeapInUse(), heap_at_flood);

  // What went out: the clean stream once each, and resends.
  std::map<uint16_t, int> first_sent;
  std::map<int64_t, int64_t> resent_per_window;  // window index -> bytes
  std::map<std::pair<int64_t, uint16_t>, int> resends_at;
  int resends = 0;
  const int64_t start_ms = a_socket.sent.front().ms;
  for (const auto& s : a_socket.sent) {
    if (first_sent.emplace(s.seq, 1).second) continue;
    ++resends;
    resent_per_window[(s.ms - start_ms) / 1000] += s.bytes;
    ++resends_at[{s.ms, s.seq}];
  }
  // The sender's windows start at a NACK and last a little over a second:
  // one of these aligned seconds can hold parts of two of them.
  int64_t worst_window = 0, resent_bytes = 0;
  for (const auto& w : resent_per_window) {
    worst_window = std::max(worst_window, w.second);
    resent_bytes += w.second;
  }
  const int64_t budget = static_cast<int64_t>(webrtc::RTPSender::kRtxBudgetFloorBytes) + webrtc::IP_PACKET_SIZE;
  const int64_t flood_ms = static_cast<int64_t>(kFrames - kFloodFrom) * 20;
  int worst_repeat = 0;
  for (const auto& r : resends_at) worst_repeat = std::max(worst_repeat, r.second);
  const int nacks = (kFrames - kFloodFrom) * kNacksPerFrame;
  std::printf("NACK flood: %d NACKs, %d resends (%.2f a NACK), worst window %lld bytes, %.1f us a NACK datagram, "
              "heap +%zu bytes\n",
              nacks, resends, static_cast<double>(resends) / nacks, static_cast<long long>(worst_window),
              rtcp_us / std::max(1, rtcp_datagrams), heap_grown);
  EXPECT_EQ(static_cast<size_t>(kFrames), first_sent.size());
  EXPECT_GT(resends, 0);
  EXPECT_LE(worst_window, 2 * budget);
  EXPECT_LE(resent_bytes, (flood_ms / 1000 + 1) * budget);
  EXPECT_EQ(1, worst_repeat) << "a packet resent more than once at one instant";
  EXPECT_LT(heap_grown, 1024u * 1024u);

  // The clean stream reached the live receiver whole.
  EXPECT_TRUE(rtpmod_util::WaitFor([&] { return sink_b.Indices().size() == static_cast<size_t>(kFrames); }, 5000))
      << "frames at the receiver: " << sink_b.Indices().size();
  b_side.Stop();
}

}  // namespace rtpsend_nack_flood_test
