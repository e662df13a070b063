// RTP to sender NTP time: the straight line through two sender reports,
// its unwrapping across the 32-bit timestamp wrap and the reports it
// refuses; and the measurements a stream keeps, read from a receiving
// RTP/RTCP module that got its sender's packets and reports over UDP.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit/clock.h"
#include "modules/remote_bitrate_estimator/rtp_to_ntp.h"
#include "test/avsync_test_util.h"
#include "test/rtpbase_trace_capture.h"

namespace avsync_rtp_to_ntp_test {

using webrtc::RtcpList;
using webrtc::RtcpTimePair;

constexpr uint32_t kWrap = 0xFFFFFFFFu;

// A report at NTP time ms (ms of the NTP era) with an RTP timestamp.
RtcpTimePair Report(int64_t ntp_ms, uint32_t rtp_timestamp) {
  uint32_t secs = 0, frac = 0;
  webrtc::MsToNtp(ntp_ms, &secs, &frac);
  return RtcpTimePair(secs, frac, rtp_timestamp);
}

RtcpList Pair(const RtcpTimePair& newer, const RtcpTimePair& older) { return RtcpList{newer, older}; }

struct ConversionCase {
  const char* name;
  int64_t old_ntp_ms;
  uint32_t old_rtp;
  int64_t new_ntp_ms;
  uint32_t new_rtp;
  int64_t rtp;        // timestamp to convert
  bool ok;
  int64_t ntp_ms;     // expected when ok
  const char* trace;  // expected failure line when not ok
};

// Reports 1000 ms apart with 90 000 ticks between them: 90 ticks per ms.
const ConversionCase kConversions[] = {
    {"half a second past the newer report", 5000, 1000, 6000, 91000, 91000 + 45000, true, 6500, nullptr},
    {"the newer report itself", 5000, 1000, 6000, 91000, 91000, true, 6000, nullptr},
    {"between the reports", 5000, 1000, 6000, 91000, 1000 + 9000, true, 5100, nullptr},
    {"newer report across the wrap", 5000, kWrap - 255, 6000, 90000 - 256, 90000 - 256 + 900, true, 6010, nullptr},
    {"timestamp across the wrap after both reports", 5000, kWrap - 90000 * 2 + 1, 6000, kWrap - 90000 + 1,
     45000, true, 7000 + 500, nullptr},
    {"timestamp behind the older report across the wrap", 5000, 256, 6000, 90256, kWrap - 255, false, 0,
     "RtpToNtpMs: CompensateForWrapAround rtp failed"},
    {"newer report behind the older across the wrap", 5000, 256, 6000, kWrap - 255, 0, false, 0,
     "RtpToNtpMs: CompensateForWrapAround rtcp failed"},
    {"sender clock stepped back", 6000, 1000, 5000, 91000, 91000, false, 0, "RtpToNtpMs: CalculateFrequency failed"},
    {"same NTP time", 6000, 1000, 6000, 91000, 91000, false, 0, "RtpToNtpMs: CalculateFrequency failed"},
    // Two reports with one RTP timestamp give no rate; the line would
    // divide by zero.
    {"same RTP timestamp", 5000, 91000, 6000, 91000, 91000, false, 0, "RtpToNtpMs: CalculateFrequency failed"},
    {"before NTP time zero", 5000, 1000000, 6000, 1090000, 1000, false, 0, "RtpToNtpMs: NTP is negative"},
};

TEST(AvsyncRtpToNtp, ConversionTable) {
  for (const ConversionCase& c : kConversions) {
    SCOPED_TRACE(c.name);
    rtpbase_trace::TraceCapture trace;
    const RtcpList rtcp = Pair(Report(c.new_ntp_ms, c.new_rtp), Report(c.old_ntp_ms, c.old_rtp));
    int64_t ntp_ms = -77;
    EXPECT_EQ(c.ok, webrtc::RtpToNtpMs(c.rtp, rtcp, &ntp_ms, 5));
    if (c.ok) {
      EXPECT_EQ(c.ntp_ms, ntp_ms);
    } else {
      EXPECT_EQ(-77, ntp_ms);  // untouched
      EXPECT_EQ(1, trace.Count(c.trace, webrtc::kTraceDebug)) << trace.All();
    }
  }
}

// The 0.5 ms of rounding is added before the sign test. Reports at NTP 0
// and 1000 ms, 10 000 ticks apart: ticks 10 000 are 0 ms, 9996 are -0.4 ms
// (0.1 after rounding: 0), 9994 are -0.6 ms (fails).
TEST(AvsyncRtpToNtp, RoundingBeforeTheSignTest) {
  const RtcpList line = Pair(Report(1000, 20000), RtcpTimePair(0, 0, 10000));
  int64_t ntp_ms = -1;
  EXPECT_TRUE(webrtc::RtpToNtpMs(9996, line, &ntp_ms));
  EXPECT_EQ(0, ntp_ms);
  EXPECT_FALSE(webrtc::RtpToNtpMs(9994, line, &ntp_ms));
  EXPECT_EQ(0, ntp_ms);
  EXPECT_TRUE(webrtc::RtpToNtpMs(10005, line, &ntp_ms));
  EXPECT_EQ(1, ntp_ms);  // 0.5 rounds half up
}

// Only the low 32 bits of the timestamp count.
TEST(AvsyncRtpToNtp, HighBitsOfTheTimestampAreIgnored) {
  const RtcpList line = Pair(Report(6000, 91000), Report(5000, 1000));
  int64_t a = 0, b = 0;
  ASSERT_TRUE(webrtc::RtpToNtpMs(91000 + 900, line, &a));
  ASSERT_TRUE(webrtc::RtpToNtpMs((int64_t{7} << 32) + 91000 + 900, line, &b));
  EXPECT_EQ(6010, a);
  EXPECT_EQ(a, b);
}

TEST(AvsyncRtpToNtp, WrapDirectionAndUnwrap) {
  struct Case {
    uint32_t newer, older;
    int32_t direction;
    bool ok;
    int64_t unwrapped;
  };
  const Case cases[] = {
      {256, kWrap - 255, 1, true, 0x100000000LL + 256},
      {kWrap - 255, 256, -1, false, 0},
      {1000, 10, 0, true, 1000},
      {10, 1000, 0, true, 10},  // a small step back is no wrap
      {0x80000000u, 0, 0, true, 0x80000000LL},  // exactly 2^31: neither way
      {0, 0x80000000u, 0, true, 0},
      {0x80000001u, 0, -1, false, 0},
      {0, 0x80000001u, 1, true, 0x100000000LL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.newer << " vs " << c.older);
    EXPECT_EQ(c.direction, webrtc::WrapDirection(c.newer, c.older));
    int64_t out = -5;
    EXPECT_EQ(c.ok, webrtc::CompensateForWrapAround(c.newer, c.older, &out));
    EXPECT_EQ(c.ok ? c.unwrapped : -5, out);
  }
  double freq = -1;
  EXPECT_TRUE(webrtc::CalculateFrequency(2000, 256, 1000, kWrap - 89743, &freq));
  EXPECT_DOUBLE_EQ(90.0, freq);  // the 32-bit difference spans the wrap
}

// A receiving module gets its sender's packets and reports over UDP on the
// simulated clock. The measurements keep the two newest distinct reports,
// newest first; the sender's timestamps cross the 32-bit wrap between two
// reports, and the newest packet still converts to its capture time.
TEST(AvsyncRtpToNtp, ReadSenderReportsFromAReceivingModule) {
  webrtc::SimulatedClock clock(1000000LL * 1000000);  // some 11.6 days after the Unix epoch
  avsync_util::ModulePair pair(&clock, 8000, 10);
  // The sender's timestamps reach the wrap 1500 ms from now.
  const int64_t start_ms = clock.TimeInMilliseconds();
  ASSERT_EQ(0, pair.sender->SetStartTimestamp(static_cast<uint32_t>(kWrap - 8 * 1500 + 1 - start_ms * 8)));

  webrtc::SyncMeasurements m;
  EXPECT_EQ(-1, webrtc::SyncReadSenderReport(&m, pair.receiver.get(), 1));  // nothing yet
  pair.SendPacket(clock.TimeInMilliseconds());
  clock.AdvanceTimeMilliseconds(40);
  EXPECT_EQ(-1, webrtc::SyncReadSenderReport(&m, pair.receiver.get(), 1));
  EXPECT_EQ(start_ms, m.last_receive_ms);  // refreshed all the same
  EXPECT_TRUE(m.rtcp.empty());
  const uint32_t first_timestamp = m.last_timestamp;
  EXPECT_GT(first_timestamp, kWrap - 8 * 1500);

  pair.SendSenderReport();
  EXPECT_EQ(0, webrtc::SyncReadSenderReport(&m, pair.receiver.get(), 1));
  ASSERT_EQ(1u, m.rtcp.size());
  // The same report read again does not make a pair.
  EXPECT_EQ(0, webrtc::SyncReadSenderReport(&m, pair.receiver.get(), 1));
  EXPECT_EQ(1u, m.rtcp.size());

  bool straddled = false;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    clock.AdvanceTimeMilliseconds(1000);
    pair.SendPacket(clock.TimeInMilliseconds());
    clock.AdvanceTimeMilliseconds(30);
    pair.SendSenderReport();
    EXPECT_EQ(0, webrtc::SyncReadSenderReport(&m, pair.receiver.get(), 1));
    ASSERT_EQ(2u, m.rtcp.size());
    const RtcpTimePair& newest = m.rtcp.front();
    const RtcpTimePair& older = m.rtcp.back();
    EXPECT_EQ(clock.TimeInMilliseconds() - pair.receiver->LocalTimeOfRemoteTimeStamp(), 30);
    EXPECT_GT(webrtc::NtpToMs(newest.ntp_secs, newest.ntp_frac), webrtc::NtpToMs(older.ntp_secs, older.ntp_frac));
    straddled = straddled || newest.rtp_timestamp < older.rtp_timestamp;
    // The newest packet was captured 30 ms before the newest report.
    int64_t capture_ntp_ms = 0;
    ASSERT_TRUE(webrtc::RtpToNtpMs(m.last_timestamp, m.rtcp, &capture_ntp_ms, 1));
    EXPECT_EQ(webrtc::NtpToMs(newest.ntp_secs, newest.ntp_frac) - 30, capture_ntp_ms);
  }
  EXPECT_TRUE(straddled);
  // Both reports are past the wrap now; the first packet lies behind them
  // across it and is refused.
  int64_t refused = -3;
  EXPECT_FALSE(webrtc::RtpToNtpMs(first_timestamp, m.rtcp, &refused, 1));
  EXPECT_EQ(-3, refused);
}

}  // namespace avsync_rtp_to_ntp_test
