// REMB collection and sending: when an estimate makes a REMB due (the
// one-second interval, a fall of more than 3 % since the last REMB), which
// module carries it, and the REMB bytes that module's RTCP sender then
// writes into its compound packet.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/rtp_utility.h"
#include "test/avsync_test_util.h"
#include "test/rtpbase_trace_capture.h"
#include "video_engine/vie_remb.h"

namespace avsync_remb_test {

using webrtc::VieRemb;

constexpr char kRembSet[] = "BWE: recv remb(set=";

struct Step {
  int64_t at_ms;  // ms after construction
  uint32_t estimate;
  bool sends;
};

struct DecisionCase {
  const char* name;
  std::vector<Step> steps;
};

const DecisionCase kDecisions[] = {
    {"first REMB a second after construction", {{500, 1000000, false}, {999, 1000000, false}, {1000, 1000000, true}}},
    {"a fall below 97 % goes at once", {{1000, 1000000, true}, {1100, 969999, true}}},
    {"97 % exactly waits for the interval", {{1000, 1000000, true}, {1100, 970000, false}, {1999, 970000, false},
                                             {2000, 970000, true}}},
    {"the change since the previous estimate counts",
     {{1000, 1000000, true}, {1100, 980000, false}, {1200, 960000, false}}},
    // 1 000 000 - 2 000 000 + 500 000 is below the threshold: sent at once
    // (in 32-bit unsigned arithmetic it would wrap far above it and wait).
    {"a fall after a rise goes at once", {{1000, 1000000, true}, {1100, 2000000, false}, {1200, 500000, true}}},
    {"the reference never falls below 50", {{1000, 40, true}, {1100, 37, true}}},
    {"48 of a reference of 50 waits", {{1000, 40, true}, {1100, 38, false}}},
    {"the interval runs from the last decision", {{1000, 1000000, true}, {1999, 1000000, false},
                                                  {2000, 1000000, true}}},
};

// A module whose RTCP goes to a socket the test reads.
struct RembModule {
  RembModule(webrtc::Clock* clock, int32_t id) {
    link.SetPeer(sink.port());
    module = avsync_util::MakeModule(id, clock, &link, 8000);
    module->SetREMBStatus(true);
  }
  // The REMB of the module's next compound RTCP packet: bitrate and SSRCs;
  // false when the packet has none.
  bool NextRemb(uint32_t* bitrate, std::vector<uint32_t>* ssrcs) {
    EXPECT_EQ(0, module->SendRTCP(webrtc::kSendReport));
    const std::vector<uint8_t> p = sink.Receive(5000);
    EXPECT_FALSE(p.empty());
    size_t pos = 0;
    while (pos + 4 <= p.size()) {
      const size_t length = (static_cast<size_t>(webrtc::ReadU16BigEndian(&p[pos + 2])) + 1) * 4;
      if (pos + length > p.size()) break;
      if (p[pos + 1] == 206 && (p[pos] & 0x1F) == 15 && length >= 20 && p[pos + 12] == 'R' && p[pos + 13] == 'E' &&
          p[pos + 14] == 'M' && p[pos + 15] == 'B') {
        const uint8_t count = p[pos + 16];
        const uint32_t exponent = p[pos + 17] >> 2;
        const uint32_t mantissa = ((p[pos + 17] & 3u) << 16) | (uint32_t{p[pos + 18]} << 8) | p[pos + 19];
        *bitrate = mantissa << exponent;
        ssrcs->clear();
        EXPECT_EQ(20u + 4u * count, length);
        for (size_t i = 0; i < count; ++i) ssrcs->push_back(webrtc::ReadU32BigEndian(&p[pos + 20 + 4 * i]));
        return true;
      }
      pos += length;
    }
    return false;
  }

  avsync_util::UdpLink link;
  avsync_util::UdpLink sink;
  std::unique_ptr<webrtc::ModuleRtpRtcpImpl> module;
};

TEST(AvsyncRemb, SendDecisions) {
  for (const DecisionCase& c : kDecisions) {
    SCOPED_TRACE(c.name);
    rtpbase_trace::TraceCapture trace;
    webrtc::SimulatedClock clock(1000000);
    VieRemb remb(1, 2, &clock);
    RembModule receiver(&clock, 30);
    remb.AddReceiveChannel(receiver.module.get());
    const int64_t start = clock.TimeInMilliseconds();
    for (const Step& step : c.steps) {
      SCOPED_TRACE(step.at_ms);
      clock.AdvanceTimeMilliseconds(start + step.at_ms - clock.TimeInMilliseconds());
      const int before = trace.Count(kRembSet);
      remb.OnBitrateEstimate({0x1234}, step.estimate);
      EXPECT_EQ(step.sends ? before + 1 : before, trace.Count(kRembSet));
    }
    remb.RemoveReceiveChannel(receiver.module.get());
  }
}

TEST(AvsyncRemb, EstimatesWithoutModulesOrSsrcsAreAbsorbed) {
  rtpbase_trace::TraceCapture trace;
  webrtc::SimulatedClock clock(1000000);
  VieRemb remb(1, 2, &clock);
  clock.AdvanceTimeMilliseconds(1000);
  remb.OnBitrateEstimate({1, 2}, 500000);  // no receive module
  RembModule receiver(&clock, 30);
  remb.AddReceiveChannel(receiver.module.get());
  clock.AdvanceTimeMilliseconds(500);
  remb.OnBitrateEstimate({1, 2}, 500000);  // the interval restarted at 1000
  clock.AdvanceTimeMilliseconds(500);
  remb.OnBitrateEstimate({}, 500000);  // no SSRC: nothing, the interval restarts
  clock.AdvanceTimeMilliseconds(999);
  remb.OnBitrateEstimate({1, 2}, 500000);
  EXPECT_EQ(0, trace.Count(kRembSet));
  clock.AdvanceTimeMilliseconds(1);
  remb.OnBitrateEstimate({1, 2}, 500000);
  EXPECT_EQ(1, trace.Count("BWE: recv remb(set=500000)"));
  EXPECT_EQ(5, trace.Count("BWE: recv remb(cb=500000)"));
  remb.RemoveReceiveChannel(receiver.module.get());
}

// The first receive module carries the REMB until a REMB sender is named;
// the bytes are the estimate (mantissa and exponent) and the SSRC list.
TEST(AvsyncRemb, TheChosenModuleWritesTheRemb) {
  webrtc::SimulatedClock clock(1000000);
  VieRemb remb(1, 2, &clock);
  RembModule first(&clock, 30), second(&clock, 32), sender(&clock, 34);
  EXPECT_FALSE(remb.InUse());
  remb.AddReceiveChannel(nullptr);
  remb.AddReceiveChannel(first.module.get());
  remb.AddReceiveChannel(second.module.get());
  remb.AddReceiveChannel(first.module.get());  // once only
  EXPECT_TRUE(remb.InUse());

  uint32_t bitrate = 0;
  std::vector<uint32_t> ssrcs;
  EXPECT_FALSE(first.NextRemb(&bitrate, &ssrcs));  // nothing handed out yet

  clock.AdvanceTimeMilliseconds(1000);
  remb.OnBitrateEstimate({0x11111111, 0x22222222}, 1234567);
  ASSERT_TRUE(first.NextRemb(&bitrate, &ssrcs));
  // 1 234 567 needs exponent 3 (mantissa 154 320, 18 bits): the low bits go.
  EXPECT_EQ(1234567u >> 3 << 3, bitrate);
  EXPECT_EQ((std::vector<uint32_t>{0x11111111, 0x22222222}), ssrcs);
  EXPECT_FALSE(second.NextRemb(&bitrate, &ssrcs));

  remb.AddRembSender(sender.module.get());
  clock.AdvanceTimeMilliseconds(1000);
  remb.OnBitrateEstimate({0x33333333}, 200000);
  ASSERT_TRUE(sender.NextRemb(&bitrate, &ssrcs));
  EXPECT_EQ(200000u, bitrate);
  EXPECT_EQ(std::vector<uint32_t>{0x33333333}, ssrcs);

  // With the REMB sender gone the first receive module carries it again.
  remb.RemoveRembSender(sender.module.get());
  clock.AdvanceTimeMilliseconds(1000);
  remb.OnBitrateEstimate({0x44444444}, 90000);
  ASSERT_TRUE(first.NextRemb(&bitrate, &ssrcs));
  EXPECT_EQ(90000u, bitrate);

  remb.RemoveReceiveChannel(first.module.get());
  remb.RemoveReceiveChannel(first.module.get());  // absent: nothing
  EXPECT_TRUE(remb.InUse());
  remb.RemoveReceiveChannel(second.module.get());
  EXPECT_FALSE(remb.InUse());
}

// A REMB lists at most 255 SSRCs: a longer list is cut there (a count that
// wrapped modulo 256 would name 44 of 300).
TEST(AvsyncRemb, LongSsrcListIsCutAt255) {
  webrtc::SimulatedClock clock(1000000);
  VieRemb remb(1, 2, &clock);
  RembModule receiver(&clock, 30);
  remb.AddReceiveChannel(receiver.module.get());
  std::vector<uint32_t> many(300);
  for (size_t i = 0; i < many.size(); ++i) many[i] = 0x1000 + static_cast<uint32_t>(i);
  clock.AdvanceTimeMilliseconds(1000);
  remb.OnBitrateEstimate(many, 300000);
  uint32_t bitrate = 0;
  std::vector<uint32_t> ssrcs;
  ASSERT_TRUE(receiver.NextRemb(&bitrate, &ssrcs));
  ASSERT_EQ(255u, ssrcs.size());
  EXPECT_TRUE(std::equal(ssrcs.begin(), ssrcs.end(), many.begin()));
  remb.RemoveReceiveChannel(receiver.module.get());
}

}  // namespace avsync_remb_test
