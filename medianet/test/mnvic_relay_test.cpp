// Two video channels over loopback UDP through the seeded relay: packets
// arrive on the channels' receive threads while the test thread runs the
// periodic work and pulls frames. On the real clock, a key frame and deltas
// come out byte-equal although one packet is lost on the way and the relay
// adds jitter; on a driven clock that the relay's delays follow, the
// receiving channel's round-trip probe measures the relay's round trip.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test/mnvic_test_util.h"
#include "testing/lossy_relay.h"

namespace mnvic_relay_test {

using namespace mnvic_util;
using testing_lossy_relay::Impairment;
using testing_lossy_relay::LossyRelay;

// Sender on relay side A, receiver on side B, on the real clock, or on a
// driven one that the relay's delays follow too.
class RelayPair {
 public:
  RelayPair(uint64_t seed, const Impairment& a_to_b, const Impairment& b_to_a,
            webrtc::SimulatedClock* driven = nullptr)
      : clock_(driven != nullptr ? static_cast<webrtc::Clock*>(driven) : webrtc::Clock::GetRealTimeClock()),
        relay_(seed),
        send_group_(clock_),
        recv_group_(clock_),
        send_ins_(clock_),
        recv_ins_(clock_) {
    EXPECT_TRUE(relay_.ok());
    sender = MakeChannel(1, true, clock_, &send_group_);
    receiver = MakeChannel(2, false, clock_, &recv_group_);
    relay_.SetEndpoints(send_ins_.port(), recv_ins_.port());
    relay_.Configure(testing_lossy_relay::kAtoB, a_to_b);
    relay_.Configure(testing_lossy_relay::kBtoA, b_to_a);
    if (driven != nullptr) relay_.SetClock([driven] { return driven->TimeInMicroseconds(); });
    send_ins_.SetPeer(relay_.port_a());
    recv_ins_.SetPeer(relay_.port_b());
    sender->SetRtpIns(&send_ins_);
    receiver->SetRtpIns(&recv_ins_);
    sender->Start();
    receiver->Start();
    EXPECT_TRUE(relay_.Start());
    send_ins_.Start(sender.get());
    recv_ins_.Start(receiver.get());
  }
  ~RelayPair() {
    send_ins_.Stop();
    recv_ins_.Stop();
    relay_.Stop();
  }

  webrtc::Clock& clock() { return *clock_; }
  LossyRelay& relay() { return relay_; }
  UdpIns& send_ins() { return send_ins_; }
  UdpIns& recv_ins() { return recv_ins_; }

  // Runs what is due on the test thread.
  void RunDue() {
    for (webrtc::MnetVic* ch : {sender.get(), receiver.get()}) {
      RunIfDue(ch);
      RunIfDue(ch->GetVideoRtpRtcp());
    }
  }

  int32_t Send(const Bytes& frame, bool key) {
    const int64_t now = clock_->TimeInMilliseconds();
    return sender->SendFrame(static_cast<uint32_t>(now * 90), now, frame.data(), static_cast<uint32_t>(frame.size()),
                             nullptr, key ? webrtc::kVideoFrameKey : webrtc::kVideoFrameDelta);
  }

  std::unique_ptr<webrtc::MnetVic> sender;
  std::unique_ptr<webrtc::MnetVic> receiver;

 private:
  webrtc::Clock* clock_;
  LossyRelay relay_;
  Group send_group_;
  Group recv_group_;
  UdpIns send_ins_;
  UdpIns recv_ins_;
};

TEST(MnvicRelay, FramesComeOutByteEqualDespiteLossAndJitter) {
  Impairment forward;
  forward.delay_ms = 10;
  forward.jitter_ms = 15;
  // The first copy of the fourth RTP packet is lost (its resend passes).
  int rtp_seen = 0;
  forward.select = [&rtp_seen](const uint8_t* p, size_t n) {
    if (n < 12 || webrtc::RtpHeaderReader::IsRtcp(p, static_cast<int32_t>(n))) return false;
    return ++rtp_seen == 4;
  };
  forward.loss = 1.0;
  Impairment back;
  back.delay_ms = 10;
  RelayPair pair(7, forward, back);
  ASSERT_EQ(0, pair.sender->EnableNack(true, 0));
  ASSERT_EQ(0, pair.receiver->EnableNack(true, 2));

  std::vector<Bytes> sent;
  sent.push_back(KeyFrame(5, 7000));
  for (int i = 0; i < 8; ++i) sent.push_back(DeltaFrame(40 + i, 400 + 700 * i));
  size_t next = 0;
  int64_t last_send = 0;
  std::vector<Bytes> got;
  ASSERT_TRUE(WaitFor(
      [&] {
        pair.RunDue();
        const int64_t now = pair.clock().TimeInMilliseconds();
        if (next < sent.size() && now - last_send >= 33) {
          EXPECT_EQ(0, pair.Send(sent[next], next == 0));
          ++next;
          last_send = now;
        }
        int64_t render = 0;
        while (webrtc::VCMEncodedFrame* f = pair.receiver->ExtractFrame(0, render, false)) {
          got.emplace_back(f->PayloadData(), f->PayloadData() + f->SizeBytes());
          pair.receiver->ReleaseFrame(f);
        }
        return got.size() >= sent.size();
      },
      20000))
      << got.size() << " frames";
  ASSERT_EQ(sent.size(), got.size());
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i], got[i]) << "frame " << i;
  EXPECT_EQ(1u, pair.relay().counters(testing_lossy_relay::kAtoB).dropped);
}

// The round trip of the relay (half of it each way) against the probe's
// samples, with the system's resend requests. The channels and the relay
// share a driven clock that moves only while a packet is held in the relay:
// each sample is the relay's round trip to the millisecond, however late
// the receive threads and the relay's thread get a core (the channels stamp
// what arrives with the clock's time when they take it).
class MnvicRelayProbe : public ::testing::TestWithParam<int> {};

// The rtt of the newest "Vic: Probe answer" line, -1 when there is none.
int NewestProbeRtt(const TraceLines& trace, int index) {
  const std::string line = trace.Nth("Vic: Probe answer", index);
  const size_t at = line.find("rtt=");
  return at == std::string::npos ? -1 : std::atoi(line.c_str() + at + 4);
}

TEST_P(MnvicRelayProbe, ProbeMeasuresTheRelaysRoundTrip) {
  const int rtt_ms = GetParam();
  constexpr int kRounds = 7;
  TraceLines trace;
  Impairment half;
  half.delay_ms = rtt_ms / 2;
  webrtc::SimulatedClock clock(1'000'000'000);
  RelayPair pair(static_cast<uint64_t>(rtt_ms), half, half, &clock);
  ASSERT_EQ(0, pair.sender->EnableNack(true, 0));
  ASSERT_EQ(0, pair.receiver->EnableNack(true, 1));
  // Once the relay has taken every datagram `from` sent, the clock moves
  // on by the relay's delay and the relay lets them go.
  auto through_relay = [&](UdpIns& from, testing_lossy_relay::Direction dir) {
    const uint64_t sent = from.Sent();
    if (!WaitFor([&] { return pair.relay().counters(dir).received >= sent; }, 5000)) return false;
    clock.AdvanceTimeMilliseconds(rtt_ms / 2);
    pair.relay().Poke();
    return true;
  };
  std::vector<int> samples;
  int frames = 0;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    // Ten one-packet frames: one of them carries a multiple of 10.
    for (int i = 0; i < 10; ++i, ++frames) ASSERT_EQ(0, pair.Send(DeltaFrame(frames, 200), frames == 0));
    ASSERT_TRUE(through_relay(pair.send_ins(), testing_lossy_relay::kAtoB));
    ASSERT_TRUE(WaitFor([&] { return pair.recv_ins().Received() >= frames; }, 5000));
    const int before = trace.Count("Vic: Probe answer");
    const uint64_t sent_before = pair.send_ins().Sent();
    // A second later the receiver's next pass sends the probe.
    clock.AdvanceTimeMilliseconds(1000);
    pair.receiver->Process();
    ASSERT_TRUE(through_relay(pair.recv_ins(), testing_lossy_relay::kBtoA)) << "the request did not reach the relay";
    // The sender resends when the request reaches it.
    ASSERT_TRUE(WaitFor([&] { return pair.send_ins().Sent() > sent_before; }, 5000)) << "no resend";
    ASSERT_TRUE(through_relay(pair.send_ins(), testing_lossy_relay::kAtoB)) << "the resend did not reach the relay";
    ASSERT_TRUE(WaitFor([&] { return trace.Count("Vic: Probe answer") > before; }, 5000)) << "no answer";
    samples.push_back(NewestProbeRtt(trace, before));
  }
  // Each sample is the relay's round trip: the request's time from the
  // receiver's pass to the sender, and the copy's back.
  for (int sample : samples) EXPECT_EQ(rtt_ms, sample);
}

INSTANTIATE_TEST_SUITE_P(Mnvic, MnvicRelayProbe, ::testing::Values(40, 120),
                         [](const ::testing::TestParamInfo<int>& p) { return std::to_string(p.param) + "ms"; });

}  // namespace mnvic_relay_test
