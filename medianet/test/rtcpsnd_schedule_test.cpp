// The RTCP sender's report schedule on a simulated clock (the first report,
// the RFC 3550 interval and its randomisation from the process-wide
// generator, the video interval that shrinks with the send bit rate, the
// key-frame margin), its SR history for round-trip times, the SR's RTP
// timestamp and the checks of its configuration calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "modules/rtp_rtcp/source/rtcp_receiver_help.h"
#include "modules/rtp_rtcp/source/rtcp_sender.h"
#include "rtcpsnd_test_util.h"
#include "rtpbase_trace_capture.h"

namespace rtcpsnd_schedule_test {

using namespace webrtc;
using rtcpsnd_util::Bytes;
using rtcpsnd_util::kOwnSsrc;
using rtcpsnd_util::SenderRig;
using rtcpsnd_util::U32;

// The number after "key=" in the last trace line that has it, -1 if none.
long LastValue(const rtpbase_trace::TraceCapture& trace, const std::string& key) {
  // A key also matches the tail of a longer key, so "rand=" would be found inside "xrand=" too.
  // The search runs from the end, so with several reports traced the newest figure wins. The
  // number stops at the first character that is not a digit.
  const std::string all = trace.All();
  const size_t at = all.rfind(key + "=");
  if (at == std::string::npos) return -1;
  return std::strtol(all.c_str() + at + key.size() + 1, nullptr, 10);
}

// Moves the clock to just after the next report is due.
void AdvanceUntilDue(SenderRig& rig) {
  // A sender that is already due leaves the clock where it is. The limit of 3000 steps is about
  // twice the longest interval of 1499 ms, so a schedule that never falls due fails the assertion
  // instead of looping forever. That assertion only leaves this helper; the calling test records
  // the failure and runs on.
  for (int i = 0; i < 3000 && !rig.sender.IsReportDue(); ++i) rig.clock.AdvanceTimeMilliseconds(1);
  ASSERT_TRUE(rig.sender.IsReportDue());
}

TEST(RtcpSenderSchedule, FirstReportIs500MsAfterTheMethodIsSet) {
  for (bool audio : {true, false}) {
    SenderRig rig(audio);
    EXPECT_FALSE(rig.sender.IsReportDue());  // method off
    rig.sender.SetRTCPStatus(kRtcpMethodCompound);
    // The comparison is strict: with exactly 500 ms gone the report is not yet due, and one more
    // millisecond makes it so.
    rig.clock.AdvanceTimeMilliseconds(500);
    EXPECT_FALSE(rig.sender.IsReportDue());
    rig.clock.AdvanceTimeMilliseconds(1);
    EXPECT_TRUE(rig.sender.IsReportDue());
  }
}

TEST(RtcpSenderSchedule, IntervalUsesTheProcessWideGenerator) {
  rtpbase_trace::TraceCapture trace;
  SenderRig rig(true);
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  // Only a report sent when due draws a new interval, so the clock has to get there before the
  // generator is seeded.
  AdvanceUntilDue(rig);
  // Seeding twice with the same value lets the test read the first draw in advance and then have
  // the sender repeat it. Nothing between the second srand and SendRTCP may call rand, or the two
  // draws would differ.
  srand(4242);
  const long expected_r = rand() % 1000;
  srand(4242);
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  EXPECT_EQ(expected_r, LastValue(trace, "rand"));
  EXPECT_EQ(1000 + expected_r / 2, LastValue(trace, "interval"));
  EXPECT_EQ(1, trace.Count("unit=1000", kTraceStream));
}

// Audio: 1000..1499 ms; video at rate R: base min(1000, 360000 / kbit/s)
// and base..1.5 x base. Each interval is checked against IsReportDue at
// its two ends, and a spread of draws must reach near both bounds.
TEST(RtcpSenderSchedule, IntervalBoundsForAudioAndVideo) {
  struct Case {
    const char* name;
    bool audio;
    bool sending;
    // In bit/s, cut to whole kbit/s before use. 999 becomes 0 and must fall back to 1000 ms rather
    // than be divided by; 720000 gives 360000 / 720 = 500; 200000 gives 1800, which is capped at
    // 1000.
    uint32_t bitrate;
    long base;
  } cases[] = {
      {"audio", true, true, 2000000, 1000},       {"video not sending", false, false, 2000000, 1000},
      {"video at 0 kbit/s", false, true, 999, 1000}, {"video at 720 kbit/s", false, true, 720000, 500},
      {"video at 1 Mbit/s", false, true, 1000000, 360}, {"video at 4 Mbit/s", false, true, 4000000, 90},
      {"video at 200 kbit/s", false, true, 200000, 1000},
  };
  // A fixed seed makes the draws repeat from run to run, so the spread checks below do not pass or
  // fail by luck.
  srand(7);
  for (const Case& c : cases) {
    rtpbase_trace::TraceCapture trace;
    SenderRig rig(c.audio);
    rig.owner.total_bitrate = c.bitrate;
    rig.sender.SetRTCPStatus(kRtcpMethodNonCompound);
    rig.sender.SetSendingStatus(c.sending);
    long lowest = 1 << 30;
    long highest = 0;
    for (int i = 0; i < 200; ++i) {
      // From the second round on, the report is already due here, so the clock stays put and the
      // interval is measured from the moment of sending.
      AdvanceUntilDue(rig);
      ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport)) << c.name;
      const long interval = LastValue(trace, "interval");
      const long r = LastValue(trace, "rand");
      // Both divisions drop the remainder, and their order matters for an exact match. With base
      // 90 and a draw of 999: 90 * 999 / 1000 = 89, halved to 44, so the interval is 134 ms.
      ASSERT_EQ(c.base + (c.base * r / 1000) / 2, interval) << c.name;
      lowest = std::min(lowest, interval);
      highest = std::max(highest, interval);
      rig.clock.AdvanceTimeMilliseconds(interval);
      ASSERT_FALSE(rig.sender.IsReportDue()) << c.name;
      rig.clock.AdvanceTimeMilliseconds(1);
      ASSERT_TRUE(rig.sender.IsReportDue()) << c.name;
    }
    EXPECT_GE(lowest, c.base) << c.name;
    EXPECT_LE(highest, c.base + (c.base * 999 / 1000) / 2) << c.name;
    // About one draw in ten falls in the lowest twentieth of the base, and as many above nine
    // twentieths, so 200 draws all but surely reach both ends.
    EXPECT_LT(lowest, c.base + c.base / 20) << c.name;   // the draws spread
    EXPECT_GT(highest, c.base + c.base * 9 / 20) << c.name;
    if (!c.audio && c.sending && c.bitrate >= 1000) {
      EXPECT_EQ(static_cast<long>(c.bitrate / 1000), LastValue(trace, "kbps")) << c.name;
    }
  }
}

TEST(RtcpSenderSchedule, KeyFrameMarginAndEarlyReports) {
  SenderRig rig(false);
  rig.owner.has_statistics = true;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.clock.AdvanceTimeMilliseconds(401);  // due at +500: 99 ms to go
  EXPECT_FALSE(rig.sender.IsReportDue(false));
  EXPECT_TRUE(rig.sender.IsReportDue(true));
  // A report ahead of its time repeats the last figures and leaves the
  // schedule alone.
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  // The owner notes one flag for each report here: false for the early one, true for the one sent
  // on time.
  EXPECT_EQ(std::vector<bool>{false}, rig.owner.resets);
  // 501 ms have now passed since the method was set. Being due here shows that the early report
  // did not push the first deadline back.
  rig.clock.AdvanceTimeMilliseconds(100);
  EXPECT_TRUE(rig.sender.IsReportDue(false));
  // One sent when due starts a new interval and moves the schedule.
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  EXPECT_EQ((std::vector<bool>{false, true}), rig.owner.resets);
  EXPECT_FALSE(rig.sender.IsReportDue(false));

  // Audio ignores the margin.
  SenderRig audio(true);
  audio.sender.SetRTCPStatus(kRtcpMethodCompound);
  audio.clock.AdvanceTimeMilliseconds(401);
  EXPECT_FALSE(audio.sender.IsReportDue(true));
}

TEST(RtcpSenderSchedule, NewSsrcMovesTheNextReportTo100Ms) {
  SenderRig rig(true);
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  // The SSRC has to change after the method is set, because setting the method schedules the
  // report at 500 ms and this call then replaces that with 100 ms.
  rig.sender.SetSSRC(0x999);
  rig.clock.AdvanceTimeMilliseconds(100);
  EXPECT_FALSE(rig.sender.IsReportDue());
  rig.clock.AdvanceTimeMilliseconds(1);
  EXPECT_TRUE(rig.sender.IsReportDue());
}

TEST(RtcpSenderSchedule, ClockWrapMakesTheReportDue) {
  SenderRig rig(true, 0xFFFF0000LL + 10);
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  // The step is negative and leaves the clock at 5, while the report was due near the top of the
  // 32-bit range. A plain comparison would hold the report back for some 49 days, so a time far
  // below the deadline has to count as due.
  rig.clock.AdvanceTimeMilliseconds(-(0xFFFF0000LL + 10) + 5);  // the clock came round
  EXPECT_TRUE(rig.sender.IsReportDue());
}

TEST(RtcpSenderHistory, SendTimeOfReportRemembers60Reports) {
  SenderRig rig(false);
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetSendingStatus(true);
  EXPECT_EQ(0u, rig.sender.SendTimeOfReport(0x12345678));  // none sent
  std::vector<uint32_t> middles;
  std::vector<uint32_t> times;
  // One report more than the history holds, so the first is pushed out and the second becomes the
  // oldest still known.
  for (int i = 0; i < 61; ++i) {
    ASSERT_EQ(0, rig.sender.SendRTCP(kSendSr));
    const Bytes& sr = rig.transport.packets.back();
    // The key is the middle 32 bits of the NTP time, which is what a report block carries as its
    // last SR. The shift drops the upper half of the seconds: 0x83AA7E80 and 0x80000000 give
    // 0x7E808000.
    middles.push_back((U32(sr, 8) << 16) + (U32(sr, 12) >> 16));
    times.push_back(static_cast<uint32_t>(NtpToMs(U32(sr, 8), U32(sr, 12))));
    rig.clock.AdvanceTimeMilliseconds(1000);
  }
  EXPECT_EQ(times[1], rig.sender.SendTimeOfReport(middles[1]));
  EXPECT_EQ(times[60], rig.sender.SendTimeOfReport(middles[60]));
  EXPECT_EQ(0u, rig.sender.SendTimeOfReport(middles[0]));  // forgotten
  EXPECT_EQ(0u, rig.sender.SendTimeOfReport(0x0BADF00D));
  // Zero is what a report block carries when its sender has seen no SR, so it must not match an
  // entry.
  EXPECT_EQ(0u, rig.sender.SendTimeOfReport(0));
  uint32_t ms = 0;
  EXPECT_EQ(middles[60], rig.sender.LastSentReport(&ms));
  EXPECT_EQ(times[60], ms);

  // An RR sent later must not change the send time of the last SR, which
  // the far end's report blocks still refer to.
  rig.owner.has_statistics = true;
  // With the method on, this call already sends an RR with a BYE, so the history has to survive
  // that packet as well as the RR below.
  rig.sender.SetSendingStatus(false);
  rig.clock.AdvanceTimeMilliseconds(777);
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendRr));
  EXPECT_EQ(times[60], rig.sender.SendTimeOfReport(middles[60]));
  EXPECT_EQ(middles[60], rig.sender.LastSentReport(&ms));
  EXPECT_EQ(times[60], ms);
}

TEST(RtcpSenderHistory, SrTimestampIsWhatAFrameCapturedNowWouldGet) {
  // A video rig leaves the frequency at 0 and still counts 90 ticks per millisecond; audio takes
  // its rate from the owner.
  struct Case {
    bool audio;
    int32_t frequency;
    uint32_t per_ms;
  } cases[] = {{false, 0, 90}, {true, 8000, 8}, {true, 48000, 48}};
  for (const Case& c : cases) {
    SenderRig rig(c.audio, 20000);
    rig.owner.frequency = c.frequency;
    rig.sender.SetRTCPStatus(kRtcpMethodCompound);
    rig.sender.SetSendingStatus(true);
    rig.sender.SetStartTimestamp(1000);
    ASSERT_EQ(0, rig.sender.SendRTCP(kSendSr));
    // No frame yet: capture time -1.
    EXPECT_EQ(1000u + (20000u + 1) * c.per_ms, U32(rig.transport.packets.back(), 16));
    // The frame was captured 10 ms before the current 20000, so the SR adds ten milliseconds of
    // ticks to the frame's timestamp. For video that is 1000 + 5000 + 900 = 6900.
    rig.sender.SetLastRtpTime(5000, 19990);
    ASSERT_EQ(0, rig.sender.SendRTCP(kSendSr));
    EXPECT_EQ(1000u + 5000 + 10 * c.per_ms, U32(rig.transport.packets.back(), 16));
    // A capture time of -1 stands for the clock's present value, so only the 3 ms that follow are
    // added: at 48 kHz, 1000 + 7000 + 144 = 8144.
    rig.sender.SetLastRtpTime(7000, -1);  // now
    rig.clock.AdvanceTimeMilliseconds(3);
    ASSERT_EQ(0, rig.sender.SendRTCP(kSendSr));
    EXPECT_EQ(1000u + 7000 + 3 * c.per_ms, U32(rig.transport.packets.back(), 16));
    // The NTP time is the clock's.
    uint32_t sec = 0;
    uint32_t frac = 0;
    rig.clock.CurrentNtp(sec, frac);
    EXPECT_EQ(sec, U32(rig.transport.packets.back(), 8));
    EXPECT_EQ(frac, U32(rig.transport.packets.back(), 12));
  }
}

TEST(RtcpSenderHistory, DelaySinceLastSrCountsFromItsArrival) {
  SenderRig rig(false);
  rig.owner.has_statistics = true;
  rig.owner.has_remote_sr = true;
  uint32_t sec = 0;
  uint32_t frac = 0;
  rig.clock.CurrentNtp(sec, frac);
  rig.owner.remote_sr_secs = sec;
  rig.owner.remote_sr_frac = frac;
  rig.clock.AdvanceTimeMilliseconds(1500);  // 1.5 s = 98304 / 65536
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendRr));
  // The first block starts after the 8 bytes of RR header and SSRC, and its delay field is the
  // last word, 20 bytes in. The tolerance leaves room for rounding in the NTP fraction.
  const uint32_t dlsr = U32(rig.transport.packets.back(), 8 + 20);
  EXPECT_NEAR(98304.0, static_cast<double>(dlsr), 2.0);
}

// ---- configuration ----

TEST(RtcpSenderConfig, SetterChecks) {
  rtpbase_trace::TraceCapture trace;
  SenderRig rig;
  // The limit is inclusive on both sides, and each refused call leaves one error in the trace.
  EXPECT_EQ(0, rig.sender.SetCameraDelay(1000));
  EXPECT_EQ(0, rig.sender.SetCameraDelay(-1000));
  EXPECT_EQ(-1, rig.sender.SetCameraDelay(1001));
  EXPECT_EQ(-1, rig.sender.SetCameraDelay(-1001));
  EXPECT_EQ(2, trace.Count("SetCameraDelay invalid argument, delay can't be larger than 1 sec", kTraceError));

  for (uint32_t ssrc = 1; ssrc <= 15; ++ssrc) ASSERT_EQ(0, rig.sender.AddMixedCNAME(ssrc, "m"));
  EXPECT_EQ(-1, rig.sender.AddMixedCNAME(16, "m"));
  EXPECT_EQ(-1, rig.sender.AddMixedCNAME(3, "m"));  // full, even for a stored SSRC
  // Removing an entry frees its place for a new one; removing it again finds nothing and fails.
  EXPECT_EQ(0, rig.sender.RemoveMixedCNAME(3));
  EXPECT_EQ(-1, rig.sender.RemoveMixedCNAME(3));
  EXPECT_EQ(0, rig.sender.AddMixedCNAME(3, "again"));
  EXPECT_EQ(-1, rig.sender.AddMixedCNAME(4, nullptr));

  const uint8_t four[4] = {1, 2, 3, 4};
  const uint8_t six[6] = {};
  EXPECT_EQ(0, rig.sender.SetApplicationSpecificData(3, 0x41414141, four, 4));
  // The data length must be a multiple of 4 bytes, as RTCP packets are made of 32-bit words.
  EXPECT_EQ(-1, rig.sender.SetApplicationSpecificData(3, 0x42424242, six, 6));
  EXPECT_EQ(-1, rig.sender.SetApplicationSpecificData(32, 0x42424242, four, 4));  // subtype has 5 bits
  // Two refused data calls and the null name make three. The two names refused because the list
  // was full are not reported as invalid arguments.
  EXPECT_EQ(3, trace.Count("SetApplicationSpecificData invalid argument", kTraceError) +
                   trace.Count("AddMixedCNAME invalid argument", kTraceError));
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  ASSERT_EQ(0, rig.sender.SendRTCP(kSendReport));
  const Bytes& p = rig.transport.packets.back();
  // An RR without blocks takes 8 bytes, followed by an APP packet of 12 header bytes and 4 of
  // data.
  ASSERT_EQ(8u + 16, p.size());
  // Version 2 in the top bits gives 0x80, and the subtype 3 fills the low five.
  EXPECT_EQ(0x83, p[8]);  // the earlier data stayed
  EXPECT_EQ(0x41414141u, U32(p, 16));

  uint32_t csrcs[16] = {};
  EXPECT_EQ(-1, rig.sender.SetCSRCs(csrcs, 16));
  EXPECT_EQ(0, rig.sender.SetCSRCs(csrcs, 15));
  // A null list is refused when the count is not zero.
  EXPECT_EQ(-1, rig.sender.SetCSRCs(nullptr, 2));

  std::string longer(300, 'x');
  // A name that is too long is accepted and cut to 255 characters, the most that the one-byte
  // length of an SDES item can express.
  EXPECT_EQ(0, rig.sender.SetCNAME(longer.c_str()));
  char cname[RTCPSender::kCnameSize];
  EXPECT_EQ(0, rig.sender.CNAME(cname));
  EXPECT_EQ(255u, std::strlen(cname));
  EXPECT_EQ(-1, rig.sender.SetCNAME(nullptr));
  EXPECT_EQ(-1, rig.sender.CNAME(nullptr));
  EXPECT_EQ(-1, rig.sender.SetREMBData(1, 2, nullptr));
  EXPECT_EQ(-1, rig.sender.SetRTCPVoIPMetrics(nullptr));
}

TEST(RtcpSenderConfig, StoppingToSendSaysBye) {
  SenderRig rig;
  // The sending state changes even while the method is off, but no packet goes out.
  EXPECT_EQ(0, rig.sender.SetSendingStatus(true));
  EXPECT_EQ(0, rig.sender.SetSendingStatus(false));  // method off: nothing
  EXPECT_TRUE(rig.transport.packets.empty());
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  EXPECT_EQ(0, rig.sender.SetSendingStatus(true));
  EXPECT_TRUE(rig.sender.Sending());
  EXPECT_EQ(0, rig.sender.SetSendingStatus(false));
  // The single packet comes from stopping; starting to send produced none.
  ASSERT_EQ(1u, rig.transport.packets.size());
  const std::vector<rtcpsnd_util::Block> blocks = rtcpsnd_util::Blocks(rig.transport.packets[0]);
  ASSERT_EQ(2u, blocks.size());
  EXPECT_EQ(201, blocks[0].pt);  // no longer sending: RR, then BYE
  EXPECT_EQ(203, blocks[1].pt);
  EXPECT_EQ(0, rig.sender.SetSendingStatus(false));  // no fall, no BYE
  EXPECT_EQ(1u, rig.transport.packets.size());
}

TEST(RtcpSenderConfig, InitResetsTheStateButKeepsTheBlocks) {
  SenderRig rig;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetREMBStatus(true);
  rig.sender.SetIJStatus(true);
  rig.sender.SetTMMBRStatus(true);
  rig.sender.SetCNAME("abc");
  RTCPReportBlock block;
  rig.sender.AddReportBlock(9, &block);
  ASSERT_EQ(0, rig.sender.Init());
  EXPECT_EQ(kRtcpMethodOff, rig.sender.Status());
  EXPECT_FALSE(rig.sender.REMB());
  EXPECT_FALSE(rig.sender.IJ());
  EXPECT_FALSE(rig.sender.TMMBR());
  char cname[RTCPSender::kCnameSize];
  rig.sender.CNAME(cname);
  EXPECT_STREQ("", cname);
  // Success means the block was still registered after Init.
  EXPECT_EQ(0, rig.sender.RemoveReportBlock(9));  // kept
  // The method is switched on again so that being off cannot be the reason for the failure below.
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  EXPECT_EQ(-1, rig.sender.SendRTCP(kSendReport));  // the transport went too
}

// Reports from one thread, configuration and feedback from another (for
// ThreadSanitizer).
TEST(RtcpSenderConfig, ConcurrentSendAndConfigure) {
  SenderRig rig;
  rig.owner.standard_mode = true;
  rig.sender.SetRTCPStatus(kRtcpMethodCompound);
  rig.sender.SetSendingStatus(true);
  std::thread reporter([&] {
    // The sending state stays on throughout, so no BYE is added and each call yields exactly one
    // packet, which the final count relies on.
    for (int i = 0; i < 300; ++i) rig.sender.SendRTCP(kSendReport);
  });
  const uint16_t nacks[3] = {1, 2, 3};
  for (int i = 0; i < 300; ++i) {
    rig.sender.SetCNAME(i % 2 ? "a" : "bb");
    const uint32_t ssrc = static_cast<uint32_t>(i);
    rig.sender.SetREMBData(static_cast<uint32_t>(1000 * i), 1, &ssrc);
    rig.sender.SetREMBStatus(i % 3 == 0);
    rig.sender.IsReportDue(true);
    rig.sender.SendTimeOfReport(static_cast<uint32_t>(i));
  }
  // The packet list is read without a lock below, so the reporting thread must have ended first.
  reporter.join();
  (void)nacks;
  EXPECT_EQ(300u, rig.transport.packets.size());
}

}  // namespace rtcpsnd_schedule_test
