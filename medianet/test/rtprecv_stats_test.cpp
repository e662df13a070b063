// Receive statistics of the RTP receiver against figures worked out by hand
// from RFC 3550: the loss of report intervals (A.3), one interval late as
// the receiver reports it, the extended highest sequence number across the
// 16-bit wrap, and the interarrival jitter (A.8) of a fixed arrival trace.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "kit/clock.h"
#include "modules/rtp_rtcp/source/rtp_payload_registry.h"
#include "modules/rtp_rtcp/source/rtp_receiver.h"
#include "test/rtprecv_test_support.h"
#include "test/rtpbase_trace_capture.h"

namespace rtprecv_stats_test {

using rtprecv_testing::PacketSpec;

// A whole second, so that 1/64 s steps give exact NTP fractions.
constexpr int64_t kStartUs = 1700000000LL * 1000000;

struct Report {
  int32_t result = 0;
  uint8_t fraction = 0;
  uint32_t cumulative = 0;
  uint32_t ext_max = 0;
  uint32_t jitter = 0;
  uint32_t max_jitter = 0;
  uint32_t offset_jitter = 0;
  int32_t missing = -1;
};

class RtprecvStatsTest : public ::testing::Test {
 protected:
  RtprecvStatsTest()
      : clock_(kStartUs),
        registry_(1, webrtc::CreatePayloadPolicy(true)),
        media_(new rtprecv_testing::FakeMediaReceiver(&sink_, 8000)),
        receiver_(1, &clock_, &owner_, nullptr, &sink_, &observer_, media_, &registry_) {
    EXPECT_EQ(0, receiver_.RegisterReceivePayload("PCMU", 0, 8000, 1, 0));
  }

  int32_t Receive(uint16_t seq, uint32_t timestamp, int32_t recovered = 0,
                  std::vector<std::pair<uint8_t, rtprecv_testing::Bytes>> elements = {}) {
    PacketSpec spec;
    spec.seq = seq;
    spec.timestamp = timestamp;
    spec.payload.assign(20, 0x55);
    spec.elements = std::move(elements);
    rtprecv_testing::Bytes packet = rtprecv_testing::BuildPacket(spec);
    webrtc::RtpHeader header;
    EXPECT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
    return receiver_.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), 0, recovered);
  }

  // The same, with the arrival time the caller took with the datagram.
  int32_t ReceiveAt(uint16_t seq, uint32_t timestamp, int64_t arrival_ms) {
    PacketSpec spec;
    spec.seq = seq;
    spec.timestamp = timestamp;
    spec.payload.assign(20, 0x55);
    rtprecv_testing::Bytes packet = rtprecv_testing::BuildPacket(spec);
    webrtc::RtpHeader header;
    EXPECT_TRUE(rtprecv_testing::ParseHeader(packet, &header));
    return receiver_.IncomingRTPPacket(&header, packet.data(), static_cast<uint16_t>(packet.size()), arrival_ms, 0);
  }

  Report Stats(bool reset) {
    Report r;
    r.result = receiver_.Statistics(&r.fraction, &r.cumulative, &r.ext_max, &r.jitter, &r.max_jitter,
                                    &r.offset_jitter, &r.missing, reset);
    return r;
  }

  rtpbase_trace::TraceCapture trace_;
  webrtc::SimulatedClock clock_;
  rtprecv_testing::FakeOwner owner_;
  rtprecv_testing::FakeObserver observer_;
  rtprecv_testing::FakeSink sink_;
  webrtc::RtpPayloadRegistry registry_;
  rtprecv_testing::FakeMediaReceiver* media_;
  webrtc::RTPReceiver receiver_;
};

TEST_F(RtprecvStatsTest, NoFiguresBeforeTheSecondCall) {
  int32_t missing = 0;
  EXPECT_EQ(-1, receiver_.Statistics(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &missing, true));
  Receive(100, 0);
  EXPECT_EQ(-1, receiver_.Statistics(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, true));
  EXPECT_EQ(-1, Stats(false).result);  // takes the first snapshot
  EXPECT_EQ(-1, Stats(false).result);  // no report yet
  EXPECT_EQ(0, Stats(true).result);
  EXPECT_EQ(0, Stats(false).result);
}

// Each interval: the sequence numbers that arrive, then a report. The
// first report after the first snapshot judges first_seq..snapshot.
TEST_F(RtprecvStatsTest, LossOfReportIntervals) {
  struct Interval {
    std::vector<uint16_t> arrive;
    uint8_t fraction;
    uint32_t cumulative;
    int32_t missing;
    uint32_t ext_max;
  };
  // Snapshot 1 after 100..109 with 102, 105, 107 lost (7 of 10).
  for (uint16_t s : {100, 101, 103, 104, 106, 108, 109}) Receive(s, s * 160u);
  EXPECT_EQ(-1, Stats(true).result);
  const Interval intervals[] = {
      // judges 100..109: 3 of 10 lost, 3 * 255 / 10 = 76
      {{110, 111, 112, 113, 114, 115, 116, 117, 118, 119}, 76, 3, 3, 119},
      // judges 110..119: nothing lost; the next interval keeps 3 of 10 (120, 124, 129)
      {{120, 124, 129}, 0, 3, 0, 129},
      // judges 120..129: 7 of 10 lost, 7 * 255 / 10 = 178
      {{}, 178, 10, 7, 129},
  };
  for (const Interval& in : intervals) {
    for (uint16_t s : in.arrive) Receive(s, s * 160u);
    const Report r = Stats(true);
    ASSERT_EQ(0, r.result);
    EXPECT_EQ(in.fraction, r.fraction);
    EXPECT_EQ(in.cumulative, r.cumulative);
    EXPECT_EQ(in.missing, r.missing);
    EXPECT_EQ(in.ext_max, r.ext_max);
    // A report without reset repeats the figures.
    const Report again = Stats(false);
    EXPECT_EQ(r.fraction, again.fraction);
    EXPECT_EQ(r.cumulative, again.cumulative);
    EXPECT_EQ(r.ext_max, again.ext_max);
  }
  EXPECT_TRUE(trace_.Has("exp=10 miss=7 fracLostRaw=70 fracLost=178 cumLost=10"));
}

TEST_F(RtprecvStatsTest, OneLostInAThousandRoundsUp) {
  for (uint32_t s = 1; s <= 1000; ++s) {
    if (s != 500) Receive(static_cast<uint16_t>(s), s * 160);
  }
  Stats(true);
  Receive(1001, 1001 * 160);
  const Report r = Stats(true);
  EXPECT_EQ(1, r.missing);
  EXPECT_EQ(1, r.fraction);  // 255 / 1000 truncates to 0, raised to 1
  EXPECT_TRUE(trace_.Has("exp=1000 miss=1 fracLostRaw=1 fracLost=1 cumLost=1"));
}

TEST_F(RtprecvStatsTest, DuplicatesCountNoLossAndLeaveTheCumulativeCount) {
  for (uint16_t s = 10; s < 20; ++s) Receive(s, s * 160u);
  Stats(true);
  // 20..29 with 25 lost, and 22 and 27 arriving three times each.
  for (uint16_t s = 20; s < 30; ++s) {
    if (s == 25) continue;
    Receive(s, s * 160u);
    if (s == 22 || s == 27) {
      Receive(s, s * 160u);
      Receive(s, s * 160u);
    }
  }
  Report r = Stats(true);  // judges 10..19
  EXPECT_EQ(0, r.fraction);
  EXPECT_EQ(0u, r.cumulative);
  r = Stats(true);  // judges 20..29: 13 received for 10 expected
  EXPECT_EQ(0, r.missing);
  EXPECT_EQ(0, r.fraction);
  EXPECT_EQ(0u, r.cumulative);
  uint32_t bytes = 0, packets = 0;
  receiver_.DataCounters(&bytes, &packets);
  EXPECT_EQ(23u, packets);
  EXPECT_EQ(23u * 20, bytes);
}

TEST_F(RtprecvStatsTest, SequenceWrapExtendsTheHighestNumber) {
  for (uint16_t s : {65534, 65535}) Receive(s, s * 160u);
  EXPECT_FALSE(trace_.Has("SN wrap detected"));
  Receive(0, 65536u * 160);
  EXPECT_TRUE(trace_.Has("RTP: recv SN wrap detected (cur=0 max=65535 wrap=1)"));
  Receive(1, 65537u * 160);
  Stats(true);
  const Report r = Stats(true);
  ASSERT_EQ(0, r.result);
  EXPECT_EQ(65537u, r.ext_max);
  EXPECT_EQ(0u, r.cumulative);
}

TEST_F(RtprecvStatsTest, FirstPacketOfSequenceZeroIsTakenAsFirstAgain) {
  Receive(0, 0);
  Receive(1, 160);
  Receive(2, 320);
  Stats(true);
  Receive(3, 480);
  const Report r = Stats(true);
  // first_seq is 1: the span 1..2 was judged whole.
  EXPECT_EQ(0, r.missing);
  EXPECT_EQ(3u, receiver_.PacketCountReceived());  // packet 0 was forgotten
}

// Arrival trace in 1/64 s steps (125 RTP units at 8000 Hz), packets sent
// every 1000 units; the timestamps run across 2^32.
//   packet   ts (mod 2^32)   arrival   transit change D   J*16 after
//   0        2^32-1000       0         -                  0
//   1        0               1125      |1125-1000| = 125  0+(2000-0+8)>>4 = 125
//   2        1000            2000      |875-1000|  = 125  125+(2000-125+8)>>4 = 242
//   3        2000            3375      |1375-1000| = 375  242+(6000-242+8)>>4 = 602
//   4        3000            4000      |625-1000|  = 375  602+(6000-602+8)>>4 = 939
// reported jitter 939 >> 4 = 58 (RFC 3550 A.8 in floating point: 58.7).
TEST_F(RtprecvStatsTest, JitterOfAFixedArrivalTrace) {
  const uint32_t ts0 = 0xFFFFFFFFu - 999;
  const int arrival_64ths[] = {0, 9, 16, 27, 32};
  int64_t at = 0;
  for (int i = 0; i < 5; ++i) {
    clock_.AdvanceTimeMicroseconds((arrival_64ths[i] - at) * 15625);
    at = arrival_64ths[i];
    ASSERT_EQ(0, Receive(static_cast<uint16_t>(500 + i), ts0 + 1000u * i));
  }
  Stats(true);
  const Report r = Stats(true);
  ASSERT_EQ(0, r.result);
  EXPECT_EQ(58u, r.jitter);
  EXPECT_EQ(58u, r.max_jitter);
  EXPECT_EQ(58u, r.offset_jitter);  // no transmission offsets
  EXPECT_EQ(504u, r.ext_max);
}

// The arrival times the caller gives (taken at the socket) are the ones
// the jitter is measured on; the clock stands still meanwhile. Arrivals
// 0, 140, 250, 420, 500 ms at 8000 Hz (8 units a ms), sent 1000 apart:
// D = 120, 120, 360, 360; J*16 = 120, 233, 578, 902; 902 >> 4 = 56.
TEST_F(RtprecvStatsTest, JitterIsMeasuredOnTheGivenArrivalTimes) {
  const int64_t arrivals[] = {1000, 1140, 1250, 1420, 1500};
  for (int i = 0; i < 5; ++i) ASSERT_EQ(0, ReceiveAt(static_cast<uint16_t>(10 + i), 1000u * i, arrivals[i]));
  Stats(true);
  const Report r = Stats(true);
  ASSERT_EQ(0, r.result);
  EXPECT_EQ(56u, r.jitter);
}

TEST_F(RtprecvStatsTest, JitterIgnoresHugeSamplesAndRepeatedTimestamps) {
  Receive(1, 1000);
  clock_.AdvanceTimeMicroseconds(15625);  // 125 units, sent 1000 apart: D = 875
  Receive(2, 2000);
  clock_.AdvanceTimeMicroseconds(15625);
  Receive(3, 2000);  // same timestamp: no sample, the arrival time moves on
  clock_.AdvanceTimeMicroseconds(15625);
  Receive(4, 3000);  // D = |125 - 1000| = 875 again
  clock_.AdvanceTimeMilliseconds(60000);  // 480000 units: not taken
  Receive(5, 4000);
  Stats(true);
  const Report r = Stats(true);
  // 0 + (14000 + 8) >> 4 = 875; 875 + (14000 - 875 + 8) >> 4 = 1695; >> 4 = 105
  EXPECT_EQ(105u, r.jitter);
}

TEST_F(RtprecvStatsTest, LatePacketsJoinTheIntervalTheyBelongTo) {
  for (uint16_t s = 1; s <= 10; ++s) {
    if (s != 4 && s != 8) Receive(s, s * 160u);
  }
  Stats(true);  // snapshot at 10
  for (uint16_t s = 11; s <= 20; ++s) Receive(s, s * 160u);
  Receive(4, 4 * 160u);  // older than the snapshot: the next report counts it
  EXPECT_TRUE(trace_.Has("SN 4, last inorder"));
  Report r = Stats(true);  // judges 1..10: only 8 lost
  EXPECT_EQ(1, r.missing);
  Receive(8, 8 * 160u);  // older than both snapshots: no interval changes
  EXPECT_TRUE(trace_.Has("SN 8, lastreport inorder"));
  r = Stats(true);  // judges 11..20
  EXPECT_EQ(0, r.missing);
  EXPECT_EQ(1u, r.cumulative);
}

TEST_F(RtprecvStatsTest, RetransmittedRedAndRecoveredPacketsAreNotOriginals) {
  Receive(1, 160);
  Receive(2, 320);
  const uint32_t originals = receiver_.PacketCountReceived();
  Receive(3, 480, 1);                                                  // FEC-recovered, in order
  Receive(4, 640, 0, {{webrtc::kRtpLegacyIdRtx, {0x00, 0x04}}});       // tagged retransmission
  Receive(5, 800, 0, {{webrtc::kRtpLegacyIdRed, {}}});                 // RED element
  Receive(2, 320, 0, {{webrtc::kRtpLegacyIdRtx, {0x00, 0x02}}});       // out-of-order retransmission
  EXPECT_EQ(originals, receiver_.PacketCountReceived());
  uint32_t bytes = 0, packets = 0;
  receiver_.DataCounters(&bytes, &packets);
  EXPECT_EQ(6u * 20, bytes);
  EXPECT_EQ(originals + 1, packets);  // only the out-of-order retransmission counts
}

TEST_F(RtprecvStatsTest, HeaderOverheadMovesBySixteenths) {
  Receive(1, 160);
  EXPECT_EQ(12, receiver_.PacketOverheadReceived());
  Receive(2, 320, 0, {{webrtc::kRtpLegacyIdRtx, {0x00, 0x02}}, {77, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}});
  // header 12 + 4 + 16 bytes of elements = 32: (12 * 15 + 32) >> 4 = 13
  EXPECT_EQ(13, receiver_.PacketOverheadReceived());
}

TEST_F(RtprecvStatsTest, ResetStartsOver) {
  for (uint16_t s = 1; s <= 5; ++s) Receive(s, s * 160u);
  Stats(true);
  receiver_.ResetStatistics();
  EXPECT_EQ(-1, Stats(true).result);
  EXPECT_EQ(0u, receiver_.ByteCountReceived());
  EXPECT_EQ(12, receiver_.PacketOverheadReceived());
}

// Packets in on one thread while another reads the figures and ticks the
// meters; the figures stay coherent and the run ends.
TEST_F(RtprecvStatsTest, StatisticsReadWhilePacketsArrive) {
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      Report r = Stats(true);
      if (r.result == 0) {
        EXPECT_LE(r.missing, 3000);
      }
      uint32_t bytes = 0, packets = 0;
      receiver_.DataCounters(&bytes, &packets);
      receiver_.ProcessBitrate();
      receiver_.CheckPacketTimeout();
      (void)receiver_.LastTimestamp();
      std::this_thread::yield();
    }
  });
  for (uint32_t s = 1; s <= 3000; ++s) {
    clock_.AdvanceTimeMilliseconds(20);
    if (s % 10 != 0) {
      ASSERT_EQ(0, Receive(static_cast<uint16_t>(s), s * 160));
    }
  }
  done.store(true);
  reader.join();
  EXPECT_EQ(2700u, receiver_.PacketCountReceived());
}

}  // namespace rtprecv_stats_test
