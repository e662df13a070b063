// Two RTP/RTCP modules over loopback through the seeded lossy relay: the
// receiver's report-block figures (fraction lost, cumulative loss) equal
// what the relay dropped, and a NACK of the missing numbers makes the
// sender resend them in the system's own retransmission form, so that every
// frame reaches the far sink.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/rtp_header_reader.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "testing/lossy_relay.h"
#include "test/rtpmod_test_util.h"

namespace rtpmod_pair_test {

using webrtc::ModuleRtpRtcpImpl;
using webrtc::RtpRtcp;
using SteadyClock = std::chrono::steady_clock;
using rtpmod_util::Endpoint;
using rtpmod_util::IndexSink;
using rtpmod_util::MakeAudioModule;
using rtpmod_util::WaitFor;

struct FormTap {
  void Look(const uint8_t* p, size_t n) {
    size_t pos = 0;
    while (pos + 4 <= n) {
      const uint8_t count = p[pos] & 0x1F;
      const uint8_t type = p[pos + 1];
      const size_t length = (static_cast<size_t>(webrtc::ReadU16BigEndian(p + pos + 2)) + 1) * 4;
      if (pos + length > n) break;
      if (type == 205 && count == 1) ++generic_nacks;
      // SDES: chunk SSRC, then items; type 7 is the resend request.
      if (type == 202 && length >= 12 && p[pos + 8] == 7) ++rsq_requests;
      pos += length;
    }
  }
  std::atomic<int> generic_nacks{0};
  std::atomic<int> rsq_requests{0};
};

// The frames are numbered in their first payload bytes.
// Standard mode off: the receiver asks with RSQ requests (the system's own
// NACK form); on: with RFC 4585 generic NACK. Either way the sender's RTCP
// receiver turns the request into the NACK list it resends from.
class RtpmodPairNack : public ::testing::TestWithParam<bool> {};

TEST_P(RtpmodPairNack, LossFiguresMatchTheRelayAndNackRecoversEveryFrame) {
  const bool standard = GetParam();
  constexpr int kFrames = 300;
  testing_lossy_relay::LossyRelay relay(2027);
  ASSERT_TRUE(relay.ok());
  Endpoint side_a, side_b;
  IndexSink sink_a, sink_b;
  relay.SetEndpoints(side_a.port(), side_b.port());
  side_a.SetPeer(relay.port_a());
  side_b.SetPeer(relay.port_b());
  testing_lossy_relay::Impairment lossy;
  lossy.loss = 0.08;
  lossy.delay_ms = 10;
  lossy.select = [](const uint8_t* p, size_t n) { return !webrtc::RtpHeaderReader::IsRtcp(p, static_cast<int32_t>(n)); };
  relay.Configure(testing_lossy_relay::kAtoB, lossy);
  // A tap on what B sends back: generic NACKs (RTPFB, FMT 1) and RSQ
  // requests (an SDES item of type 7) seen in its compound packets.
  auto forms = std::make_shared<FormTap>();
  testing_lossy_relay::Impairment tap;
  tap.select = [forms](const uint8_t* p, size_t n) {
    forms->Look(p, n);
    return false;
  };
  relay.Configure(testing_lossy_relay::kBtoA, tap);
  ASSERT_TRUE(relay.Start());

  auto a = MakeAudioModule(1, &side_a, &sink_a);
  auto b = MakeAudioModule(2, &side_b, &sink_b);
  a->SetSendingMediaStatus(true);
  a->SetSendingStatus(true);
  a->SetStorePacketsStatus(true, 600, 600);
  a->SetTargetSendBitrate(2000000);
  a->SetStandardRtpMode(standard);
  b->SetStandardRtpMode(standard);
  a->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  b->SetRTCPStatus(webrtc::kRtcpMethodCompound);
  b->SetNACKStatus(standard ? 2 : 4, -1);
  side_a.Start(a.get());
  side_b.Start(b.get());

  uint8_t payload[160];
  for (int i = 0; i < kFrames; ++i) {
    std::memset(payload, 0x33, sizeof payload);
    payload[0] = static_cast<uint8_t>(i >> 8);
    payload[1] = static_cast<uint8_t>(i);
    ASSERT_EQ(0, a->SendOutgoingData(webrtc::kAudioFrameSpeech, 0, 160u * static_cast<uint32_t>(i), -1, payload,
                                     sizeof payload));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto c = relay.counters(testing_lossy_relay::kAtoB);
        return c.received >= kFrames && relay.pending() == 0 &&
               static_cast<uint64_t>(side_b.rtp_received()) >= c.forwarded;
      },
      5000));
  const auto counters = relay.counters(testing_lossy_relay::kAtoB);
  ASSERT_GT(counters.dropped, 5u);

  // The report-block figures of the receiving module: the first call takes
  // the snapshot, the next judges everything up to it.
  std::set<uint16_t> dropped_seqs;
  for (const auto& p : counters.dropped_packets) dropped_seqs.insert(webrtc::ReadU16BigEndian(p.data() + 2));
  const std::set<uint16_t> got = sink_b.Indices();
  uint16_t first_index = *got.begin();
  uint16_t last_index = *got.rbegin();
  uint32_t expected_lost = 0;
  for (uint16_t i = first_index; i <= last_index; ++i) expected_lost += got.count(i) == 0 ? 1 : 0;
  uint8_t fraction = 0;
  uint32_t cumulative = 0, ext_max = 0, jitter = 0, offset_jitter = 0;
  EXPECT_EQ(-1, b->ReportBlockStatistics(&fraction, &cumulative, &ext_max, &jitter, &offset_jitter, true));
  ASSERT_EQ(0, b->ReportBlockStatistics(&fraction, &cumulative, &ext_max, &jitter, &offset_jitter, true));
  EXPECT_EQ(expected_lost, cumulative);
  const uint32_t expected_packets = static_cast<uint32_t>(last_index - first_index + 1);
  EXPECT_EQ(static_cast<uint8_t>((expected_lost * 256) / expected_packets), fraction);
  // Every frame the relay dropped inside the received span, and nothing
  // else, counts as lost (drops at the very ends are not yet known).
  uint32_t dropped_in_span = 0;
  for (const auto& p : counters.dropped_packets) {
    const uint16_t index = static_cast<uint16_t>((p[12] << 8) | p[13]);
    if (index > first_index && index < last_index) ++dropped_in_span;
  }
  EXPECT_EQ(dropped_in_span, cumulative);
  EXPECT_EQ(dropped_in_span, expected_lost);

  // Resend what is missing (the numbers the sink lacks, as sequence
  // numbers of the dropped packets) without loss this time.
  relay.Configure(testing_lossy_relay::kAtoB, testing_lossy_relay::Impairment{});
  const std::vector<uint16_t> nack_list(dropped_seqs.begin(), dropped_seqs.end());
  const int rtcp_before = side_a.rtcp_received();
  ASSERT_EQ(0, b->SendNACK(nack_list.data(), static_cast<uint16_t>(nack_list.size())));
  ASSERT_TRUE(WaitFor([&] { return side_a.rtcp_received() > rtcp_before; }, 2000));
  ASSERT_TRUE(WaitFor([&] { return sink_b.Indices().size() == static_cast<size_t>(kFrames); }, 5000))
      << "frames at the far end: " << sink_b.Indices().size() << " dropped " << dropped_seqs.size();
  EXPECT_EQ(standard, forms->generic_nacks.load() > 0);
  EXPECT_EQ(!standard, forms->rsq_requests.load() > 0);
  side_a.Stop();
  side_b.Stop();
  relay.Stop();
}

INSTANTIATE_TEST_SUITE_P(Forms, RtpmodPairNack, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Rfc4585" : "Rsq"; });

// SR from the sending module, RR back from the receiving one, through a
// relay that holds each direction for half the round trip, on the modules'
// driven clock: the clock moves only while a report is held in the relay
// (and while the receiving module waits before it answers), so the sender's
// RTCP receiver measures the relay's round trip, whatever the machine's load
// does to the threads (the modules stamp a report when they handle it).
TEST(RtpmodPair, RoundTripTimeFollowsTheRelayDelay) {
  for (const int rtt_ms : {40, 120}) {
    SCOPED_TRACE(rtt_ms);
    webrtc::SimulatedClock clock(1'000'000'000);
    testing_lossy_relay::LossyRelay relay(static_cast<uint64_t>(rtt_ms));
    ASSERT_TRUE(relay.ok());
    Endpoint side_a, side_b;
    IndexSink sink_a, sink_b;
    relay.SetEndpoints(side_a.port(), side_b.port());
    side_a.SetPeer(relay.port_a());
    side_b.SetPeer(relay.port_b());
    testing_lossy_relay::Impairment half;
    half.delay_ms = rtt_ms / 2;
    relay.Configure(testing_lossy_relay::kAtoB, half);
    relay.Configure(testing_lossy_relay::kBtoA, half);
    relay.SetClock([&clock] { return clock.TimeInMicroseconds(); });
    ASSERT_TRUE(relay.Start());

    auto a = MakeAudioModule(1, &side_a, &sink_a, &clock);
    auto b = MakeAudioModule(2, &side_b, &sink_b, &clock);
    a->SetRTCPStatus(webrtc::kRtcpMethodCompound);
    b->SetRTCPStatus(webrtc::kRtcpMethodCompound);
    a->SetSendingMediaStatus(true);
    a->SetSendingStatus(true);
    side_a.Start(a.get());
    side_b.Start(b.get());

    // Once the relay has taken everything `from` sent in direction `dir`,
    // the clock moves on by the relay's delay and the relay lets it go; true
    // when `to` has then handled all of it.
    auto through_relay = [&](const Endpoint& from, testing_lossy_relay::Direction dir, const Endpoint& to) {
      if (!WaitFor([&] { return relay.counters(dir).received >= from.sent(); }, 5000)) return false;
      clock.AdvanceTimeMilliseconds(rtt_ms / 2);
      relay.Poke();
      return WaitFor(
          [&] { return static_cast<uint64_t>(to.rtp_received() + to.rtcp_received()) >= from.sent(); }, 5000);
    };

    uint8_t payload[160] = {};
    uint32_t timestamp = 0;
    uint16_t rtt = 0, avg = 0, min_rtt = 0, max_rtt = 0;
    // Each round starts a report interval (at most 1.5 s for audio) after
    // the last, so that B's RR is due and carries its report block. Round 0
    // only has B take the first snapshot of its reception statistics (its
    // report carries no block yet); rounds 1 to 3 measure.
    for (int round = 0; round <= 3; ++round) {
      SCOPED_TRACE(round);
      clock.AdvanceTimeMilliseconds(1500);
      const int rtp_at_b = side_b.rtp_received();
      const int rtcp_at_b = side_b.rtcp_received();
      const int rtcp_at_a = side_a.rtcp_received();
      for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(0, a->SendOutgoingData(webrtc::kAudioFrameSpeech, 0, timestamp, -1, payload, sizeof payload));
        timestamp += 160;
      }
      ASSERT_EQ(0, a->SendRTCP(webrtc::kSendSr));
      ASSERT_TRUE(through_relay(side_a, testing_lossy_relay::kAtoB, side_b)) << "A's packets did not reach B";
      ASSERT_GE(side_b.rtp_received(), rtp_at_b + 5);
      ASSERT_GT(side_b.rtcp_received(), rtcp_at_b) << "no SR at B";
      // B answers a while after the SR came (the delay its RR reports).
      clock.AdvanceTimeMilliseconds(30 + 7 * round);
      ASSERT_EQ(0, b->SendRTCP(webrtc::kSendReport));
      ASSERT_TRUE(through_relay(side_b, testing_lossy_relay::kBtoA, side_a)) << "B's RR did not reach A";
      ASSERT_GT(side_a.rtcp_received(), rtcp_at_a);
      if (round == 0) continue;
      ASSERT_EQ(0, a->RTT(b->SSRC(), &rtt, &avg, &min_rtt, &max_rtt)) << "no round trip measured";
      // The report's times travel in 1/65536 s: a millisecond of rounding.
      EXPECT_NEAR(rtt_ms, rtt, 1);
    }
    EXPECT_NEAR(rtt_ms, min_rtt, 1);
    EXPECT_NEAR(rtt_ms, max_rtt, 1);
    EXPECT_NEAR(rtt_ms, avg, 1);
    // The receiving module took A's SR as its remote's sender report.
    webrtc::SenderInfo info;
    EXPECT_EQ(0, b->RemoteRTCPStat(&info));
    EXPECT_GT(info.sendPacketCount, 0u);
    std::map<uint32_t, webrtc::RemoteRtcpStat> remotes;
    EXPECT_EQ(0, a->RemoteRTCPStat(&remotes));
    ASSERT_EQ(1u, remotes.count(b->SSRC()));
    EXPECT_TRUE(remotes[b->SSRC()].rttValid);
    EXPECT_TRUE(remotes[b->SSRC()].lossValid);
    side_a.Stop();
    side_b.Stop();
    relay.Stop();
  }
}

}  // namespace rtpmod_pair_test
