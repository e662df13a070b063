// The round-trip probe over a real RTP/RTCP module: which received numbers
// it asks for and when (on a simulated clock, the requests read back from
// the module's RTCP), the round trip it derives from the answers, its pause
// when nobody answers, and a wrap of the sequence numbers.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "kit/clock.h"
#include "kit/transport.h"
#include "modules/rtp_rtcp/source/rtp_rtcp_impl.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "modules/utility/source/rtt_probe.h"

namespace procthr_rtt_probe_test {

using webrtc::RttProbe;

// Reads the generic NACKs (RTPFB, FMT 1) out of the module's RTCP packets:
// the numbers asked for, in order.
class NackTap : public webrtc::Transport {
 public:
  int SendPacket(int, const void*, int len) override { return len; }
  int SendRTCPPacket(int, const void* data, int len) override {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    const size_t n = static_cast<size_t>(len);
    std::lock_guard<std::mutex> hold(mutex_);
    for (size_t pos = 0; pos + 4 <= n;) {
      const size_t length = (static_cast<size_t>(webrtc::ReadU16BigEndian(p + pos + 2)) + 1) * 4;
      if (pos + length > n) break;
      if (p[pos + 1] == 205 && (p[pos] & 0x1F) == 1) {
        for (size_t fci = pos + 12; fci + 4 <= pos + length; fci += 4) {
          asked_.push_back(webrtc::ReadU16BigEndian(p + fci));
          if (webrtc::ReadU16BigEndian(p + fci + 2) != 0) asked_.push_back(0xFFFF);  // never expected
        }
      }
      pos += length;
    }
    return len;
  }
  int SendRTCPPacketEx(int channel, const void* data, int len, int) override {
    return SendRTCPPacket(channel, data, len);
  }
  std::vector<uint16_t> Asked() {
    std::lock_guard<std::mutex> hold(mutex_);
    return asked_;
  }

 private:
  std::mutex mutex_;
  std::vector<uint16_t> asked_;
};

constexpr int64_t kStartMs = 1000000;

class ProcthrRttProbe : public ::testing::Test {
 protected:
  ProcthrRttProbe() : clock_(kStartMs * 1000) {
    webrtc::RtpRtcp::Config config;
    config.id = 7;
    config.audio = true;
    config.clock = &clock_;
    config.outgoing_transport = &tap_;
    module_.reset(static_cast<webrtc::ModuleRtpRtcpImpl*>(webrtc::RtpRtcp::CreateModule(config)));
    module_->SetRTCPStatus(webrtc::kRtcpMethodCompound);
    module_->SetNACKStatus(2, -1);
    module_->SetRemoteSSRC(0x1234);
    probe_ = std::make_unique<RttProbe>(&clock_, module_.get(), 1, 3);
  }
  uint64_t Now() { return static_cast<uint64_t>(clock_.TimeInMilliseconds()); }
  void Receive(uint16_t first, uint16_t last) {
    for (uint16_t s = first;; ++s) {
      probe_->OnReceivedSequence(s);
      if (s == last) break;
    }
  }

  webrtc::SimulatedClock clock_;
  NackTap tap_;
  std::unique_ptr<webrtc::ModuleRtpRtcpImpl> module_;
  std::unique_ptr<RttProbe> probe_;
};

TEST_F(ProcthrRttProbe, AsksOnlyForReceivedMultiplesOfTen) {
  Receive(1, 9);
  EXPECT_FALSE(probe_->SendProbe(0));  // no candidate yet
  // A first multiple of 0 equals the "last probed" number 0: nothing until 10.
  probe_->OnReceivedSequence(0);
  EXPECT_FALSE(probe_->SendProbe(0));
  Receive(10, 17);
  EXPECT_TRUE(probe_->SendProbe(0));
  EXPECT_EQ(std::vector<uint16_t>{10}, tap_.Asked());

  // Candidates: multiples of 10 that are newer than everything before.
  struct Case {
    uint16_t seq;
    bool taken;
  };
  const Case cases[] = {{18, false}, {20, true}, {19, false}, {20, false}, {21, false}, {30, true}, {25, false}};
  for (const Case& k : cases) EXPECT_EQ(k.taken, probe_->OnReceivedSequence(k.seq)) << k.seq;
  clock_.AdvanceTimeMilliseconds(1000);
  EXPECT_TRUE(probe_->SendProbe(0));
  EXPECT_EQ((std::vector<uint16_t>{10, 30}), tap_.Asked());
}

TEST_F(ProcthrRttProbe, AnswerGivesTheRoundTrip) {
  struct Case {
    int64_t answer_after;  // ms after the request; negative: the clock stepped back
    int32_t rtt;
  };
  const Case cases[] = {{87, 87}, {0, 1}, {-5, 0}, {4999, 4999}};
  uint16_t seq = 1230;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.answer_after);
    Receive(seq, static_cast<uint16_t>(seq + 9));
    clock_.AdvanceTimeMilliseconds(1000);
    const uint64_t sent = Now();
    ASSERT_TRUE(probe_->SendProbe(sent));
    EXPECT_EQ(seq, tap_.Asked().back());
    EXPECT_EQ(0, probe_->OnReceivedAck(static_cast<uint16_t>(seq + 5), sent + 10));  // not a multiple of 10
    EXPECT_EQ(0, probe_->OnReceivedAck(static_cast<uint16_t>(seq + 10), sent + 10));  // never asked for
    EXPECT_EQ(k.rtt, probe_->OnReceivedAck(seq, static_cast<uint64_t>(static_cast<int64_t>(sent) + k.answer_after)));
    EXPECT_EQ(0, probe_->OnReceivedAck(seq, sent + 100));  // answered (or dropped) once
    seq = static_cast<uint16_t>(seq + 10);
  }
}

// Requests go out at most once a second, and only for a new candidate.
TEST_F(ProcthrRttProbe, AtMostOneRequestASecond) {
  struct Step {
    int64_t at;       // ms after the start
    uint16_t newest;  // the newest number received by then (0: none new)
    bool sent;
  };
  const Step steps[] = {
      {0, 10, true},    {500, 20, false},  {999, 0, false}, {1000, 0, true},   {1100, 30, false},
      {2000, 0, true},  {3000, 0, false},  // no new candidate
      {3100, 40, true}, {3600, 0, false},  {4099, 50, false}, {4100, 0, true},
  };
  std::vector<uint16_t> expected;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.at);
    if (s.newest != 0) probe_->OnReceivedSequence(s.newest);
    const uint64_t now = static_cast<uint64_t>(kStartMs + s.at);
    EXPECT_EQ(s.sent, probe_->SendProbe(now));
    if (s.sent) {
      expected.push_back(tap_.Asked().empty() ? 0 : tap_.Asked().back());
      // Answer each at once, so that the probe never pauses.
      EXPECT_EQ(3, probe_->OnReceivedAck(expected.back(), now + 3));
    }
  }
  EXPECT_EQ((std::vector<uint16_t>{10, 20, 30, 40, 50}), expected);
  EXPECT_EQ(expected, tap_.Asked());
}

// An unanswered request is forgotten by the first request more than
// 5000 ms after it, not at 5000 ms.
TEST_F(ProcthrRttProbe, UnansweredRequestsTimeOut) {
  struct Case {
    int64_t next_request_after;
    int32_t late_answer_rtt;
  };
  const Case cases[] = {{5000, 5000}, {5001, 0}};
  uint16_t seq = 100;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.next_request_after);
    probe_->Reset();
    probe_->OnReceivedSequence(seq);
    const uint64_t first = Now();
    ASSERT_TRUE(probe_->SendProbe(first));
    probe_->OnReceivedSequence(static_cast<uint16_t>(seq + 10));
    const uint64_t second = first + static_cast<uint64_t>(k.next_request_after);
    ASSERT_TRUE(probe_->SendProbe(second));
    EXPECT_EQ(k.late_answer_rtt, probe_->OnReceivedAck(seq, second));
    EXPECT_GT(probe_->OnReceivedAck(static_cast<uint16_t>(seq + 10), second + 20), 0);
    clock_.AdvanceTimeMilliseconds(k.next_request_after + 20);
    seq = static_cast<uint16_t>(seq + 100);
  }
}

// With new candidates every second and no answers, requests go out for
// 10 s from construction, none for the next 30 s, then again for 10 s. An
// answer during the pause ends it at once.
TEST_F(ProcthrRttProbe, PausesWhileNobodyAnswers) {
  struct Case {
    const char* name;
    int answer_at;  // the request of the second before is answered 500 ms after this second; -1: never
    std::set<int> sent;
  };
  std::set<int> silent;
  for (int s = 0; s <= 9; ++s) silent.insert(s);
  for (int s = 41; s <= 50; ++s) silent.insert(s);
  std::set<int> answered = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // The answer at 10.5 s to the request of 9 s restarts the 10 s window
  // from there: requests from 11 s to 20 s, a pause until 51 s (40 s after
  // that answer), then 51 s to 60 s.
  for (int s = 11; s <= 20; ++s) answered.insert(s);
  for (int s = 51; s <= 60; ++s) answered.insert(s);
  const Case cases[] = {{"never answered", -1, silent}, {"answered during the pause", 10, answered}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    webrtc::SimulatedClock clock(kStartMs * 1000);
    RttProbe probe(&clock, module_.get(), 1, 4);
    std::set<int> sent;
    uint16_t seq = 10;
    for (int s = 0; s <= 60; ++s) {
      const uint64_t now = static_cast<uint64_t>(kStartMs) + static_cast<uint64_t>(s) * 1000;
      probe.OnReceivedSequence(seq);
      if (probe.SendProbe(now)) sent.insert(s);
      if (s == k.answer_at) {
        EXPECT_EQ(1500, probe.OnReceivedAck(static_cast<uint16_t>(seq - 10), now + 500));
      }
      seq = static_cast<uint16_t>(seq + 10);
    }
    EXPECT_EQ(k.sent, sent);
  }
}

// Numbers wrapping from 65530 to 0 reset the probe: the open request is
// forgotten and the next request is for 10, with no wait for the interval.
TEST_F(ProcthrRttProbe, SequenceWrapResets) {
  Receive(65521, 65530);
  ASSERT_TRUE(probe_->SendProbe(Now()));
  Receive(65531, 65535);
  EXPECT_TRUE(probe_->OnReceivedSequence(0));
  EXPECT_EQ(0, probe_->OnReceivedAck(65530, Now() + 10));
  EXPECT_FALSE(probe_->SendProbe(Now() + 20));  // candidate 0 = last probed 0
  Receive(1, 10);
  EXPECT_TRUE(probe_->SendProbe(Now() + 30));
  EXPECT_EQ((std::vector<uint16_t>{65530, 10}), tap_.Asked());
  EXPECT_EQ(12, probe_->OnReceivedAck(10, Now() + 42));
  EXPECT_TRUE(probe_->Reset());
}

}  // namespace procthr_rtt_probe_test
