// The video jitter buffer's pool, late packets, timestamp fixing, NACK list
// poll and congestion rule, lifecycle, paced extraction and statistics.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "vcmjb_test_support.h"

namespace vcmjb_buffer_test {

using vcmjb_testing::Harness;
using vcmjb_testing::TestPacket;

TestPacket Single(uint16_t sn, uint32_t ts, bool key = false, bool marker = true) {
  TestPacket p;
  p.sn = sn;
  p.ts = ts;
  p.first = true;
  p.marker = marker;
  p.kind = key ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta;
  p.nalu = webrtc::kNaluWhole;
  p.payload = {0x65, static_cast<uint8_t>(sn), static_cast<uint8_t>(ts >> 8), 0x11};
  return p;
}

webrtc::VCMEncodedFrame* ExtractNext(Harness& h) {
  uint32_t ts = 0;
  if (!h.jb().NextCompleteTimestamp(0, &ts)) return nullptr;
  return h.jb().ExtractAndSetDecode(ts);
}

TEST(VcmjbBufferTest, FirstPacketAndSingleKeyFrame) {
  Harness h;
  TestPacket start = Single(500, 3000, true, false);
  EXPECT_EQ(webrtc::kInsertNewFrame, h.Insert(start));
  EXPECT_EQ(500, h.peer().FirstSeqNum());
  EXPECT_EQ(500, h.peer().NewestSeqNum());
  EXPECT_EQ(0u, h.peer().Nack().size());

  Harness k;
  EXPECT_EQ(webrtc::kInsertCompleted, k.Insert(Single(10, 3000, true)));
  EXPECT_EQ(1, k.jb().FrameListSize());
  uint32_t ts = 0;
  EXPECT_TRUE(k.jb().NextCompleteTimestamp(0, &ts));
  EXPECT_EQ(3000u, ts);
}

TEST(VcmjbBufferTest, PoolGrowsTo122ThenRecyclesUpToAKeyFrame) {
  Harness h;
  // 122 incomplete delta frames: each a first packet without its marker.
  for (int i = 0; i < 122; ++i) {
    EXPECT_EQ(webrtc::kInsertNewFrame, h.Insert(Single(static_cast<uint16_t>(1000 + 2 * i), 3000u * (i + 1), false, false)));
  }
  EXPECT_EQ(122, h.jb().FramePoolSize());
  EXPECT_EQ(1, h.trace().Count("JB: Increased to 7 frames"));
  EXPECT_EQ(122, h.jb().IncompleteListSize());
  // The 123rd frame: no key frame to recycle to, every incomplete frame goes.
  EXPECT_EQ(webrtc::kInsertNewFrame, h.Insert(Single(1300, 3000u * 200, false, false)));
  EXPECT_TRUE(h.trace().Has("JB: Reached max size 122, cannot increase", webrtc::kTraceError));
  EXPECT_TRUE(h.trace().Has("JB Recycle: Unable to get empty frame"));
  EXPECT_TRUE(h.trace().Has("Jitter buffer drop count: cur=122 total=122 kf_found=0"));
  EXPECT_EQ(122, h.jb().FramePoolSize());
  EXPECT_EQ(1, h.jb().IncompleteListSize());
  // Recycling emptied the NACK list; the new packet lists the gap in front
  // of it again (1243..1299).
  EXPECT_EQ(57u, h.jb().NackListSize());
}

TEST(VcmjbBufferTest, PoolOfFramesHeldByTheDecoderFlushes) {
  Harness h;
  std::vector<webrtc::VCMEncodedFrame*> held;
  for (int i = 0; i < 122; ++i) {
    ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(static_cast<uint16_t>(i), 3000u * (i + 1), i == 0)));
    webrtc::VCMEncodedFrame* f = ExtractNext(h);
    ASSERT_NE(nullptr, f);
    held.push_back(f);
  }
  EXPECT_EQ(122, h.peer().FramesInState(webrtc::kStateDecoding));
  EXPECT_EQ(webrtc::kInsertNoFrame, h.Insert(Single(122, 3000u * 123)));
  EXPECT_TRUE(h.trace().Has("JB get frame failed: no empty frame", webrtc::kTraceError));
  EXPECT_TRUE(h.trace().Has("JB: Flush"));
  // Frames the decoder holds survive the flush.
  EXPECT_EQ(122, h.peer().FramesInState(webrtc::kStateDecoding));
  for (auto* f : held) h.jb().ReturnFrame(f);
  EXPECT_EQ(122, h.peer().FramesInState(webrtc::kStateFree));
  EXPECT_EQ(webrtc::kInsertCompleted, h.Insert(Single(123, 3000u * 124, true)));
}

TEST(VcmjbBufferTest, SixtyOneLatePacketsFlush) {
  Harness h;
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(100, 90000, true)));
  webrtc::VCMEncodedFrame* f = ExtractNext(h);
  ASSERT_NE(nullptr, f);
  h.jb().ReturnFrame(f);
  // A stream whose timestamps jumped back (its numbers go on): copies of
  // frames already handed out would be refused without counting.
  for (int i = 0; i < 60; ++i) {
    TestPacket late = Single(static_cast<uint16_t>(140 + i), 3000u + i);
    if (i == 5) late.payload.clear();
    EXPECT_EQ(webrtc::kInsertWhileDecoding, h.Insert(late));
  }
  EXPECT_EQ(60u, h.jb().DroppedFrameTotal());
  EXPECT_EQ(59u, h.jb().LatePacketCount());  // the empty one is not media
  EXPECT_EQ(webrtc::kInsertFlushed, h.Insert(Single(200, 4000)));
  EXPECT_TRUE(h.trace().Has("JB flush: receive old packet before last decoded state", webrtc::kTraceError));
  EXPECT_EQ(webrtc::kInsertCompleted, h.Insert(Single(300, 5000, true)));
}

TEST(VcmjbBufferTest, StopFreesHeldFramesFlushKeepsThem) {
  Harness h;
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(1, 3000, true)));
  webrtc::VCMEncodedFrame* f = ExtractNext(h);
  ASSERT_NE(nullptr, f);
  h.jb().Flush();
  EXPECT_EQ(1, h.peer().FramesInState(webrtc::kStateDecoding));
  EXPECT_TRUE(h.jb().IsStarted());
  h.jb().Stop();
  EXPECT_EQ(0, h.peer().FramesInState(webrtc::kStateDecoding));
  EXPECT_FALSE(h.jb().IsStarted());
  EXPECT_EQ(nullptr, h.jb().ExtractAndSetDecode(0));
  h.jb().Start();
  EXPECT_EQ(0, h.jb().FrameListSize());
}

TEST(VcmjbBufferTest, CopyFromCopiesFramesAndFlipsPrimary) {
  Harness a;
  ASSERT_EQ(webrtc::kInsertCompleted, a.Insert(Single(1, 3000, true)));
  ASSERT_EQ(webrtc::kInsertNewFrame, a.Insert(Single(3, 9000, false, false)));
  Harness b;
  b.jb().CopyFrom(b.jb());
  EXPECT_TRUE(b.peer().Primary());
  b.jb().CopyFrom(a.jb());
  EXPECT_FALSE(b.peer().Primary());
  EXPECT_TRUE(b.peer().Check());
  EXPECT_EQ(1, b.jb().FrameListSize());
  EXPECT_EQ(1, b.jb().IncompleteListSize());
  webrtc::VCMEncodedFrame* f = ExtractNext(b);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(3000u, f->TimeStamp());
  EXPECT_EQ(4u, f->SizeBytes());
  b.jb().ReturnFrame(f);
}

TEST(VcmjbBufferTest, WaitEndsWhenAnotherThreadCompletesAFrame) {
  Harness h;
  std::atomic<bool> got{false};
  uint32_t ts = 0;
  std::thread waiter([&] { got = h.jb().NextCompleteTimestamp(60000, &ts); });
  // The waiter blocks on the frame-ready event; the insert sets it.
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(1, 3000, true)));
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(3000u, ts);
  // Stop releases a waiter on an empty buffer.
  ASSERT_NE(nullptr, h.jb().ExtractAndSetDecode(ts));
  std::thread stopped([&] { got = h.jb().NextCompleteTimestamp(60000, &ts); });
  h.jb().Stop();
  stopped.join();
  // Either the wait saw the stopped buffer or it began after Stop.
  EXPECT_FALSE(got);
}

// A 5 fps sender that steps its timestamps by 3600 gets a 15000 grid after
// three one-second windows; a 25 fps one is left alone.
TEST(VcmjbBufferTest, TimestampFixing3600Step) {
  for (int fps : {5, 25}) {
    Harness h;
    h.jb().EnableFixTimestamp(true);
    std::vector<uint32_t> out;
    const uint32_t base = 90000;
    for (int i = 0; i < 30; ++i) {
      h.clock().AdvanceTimeMilliseconds(1000 / fps);
      ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(static_cast<uint16_t>(i), base + 3600u * i, i == 0)));
      uint32_t ts = 0;
      ASSERT_TRUE(h.jb().NextCompleteTimestamp(0, &ts));
      webrtc::VCMEncodedFrame* f = h.jb().ExtractAndSetDecode(0);
      ASSERT_NE(nullptr, f);
      EXPECT_EQ(ts, f->TimeStamp()) << "the query and the extraction agree";
      out.push_back(f->TimeStamp());
      h.jb().ReturnFrame(f);
    }
    if (fps == 25) {
      EXPECT_TRUE(h.trace().Has("JB FixTS: LowFPS: High FPS"));
      for (int i = 0; i < 30; ++i) EXPECT_EQ(base + 3600u * i, out[i]);
      continue;
    }
    ASSERT_TRUE(h.trace().Has("JB FixTS: LowFPS: Low FPS with 3600 TS"));
    EXPECT_TRUE(h.jb().IsFixingTimestamps());
    size_t d = 0;
    while (d + 1 < out.size() && out[d + 1] == base + 3600u * (d + 1)) ++d;
    ASSERT_GT(d, 10u);
    ASSERT_LT(d, 20u);
    for (size_t k = d + 1; k < out.size(); ++k) EXPECT_EQ(out[d] + 15000u * (k - d), out[k]) << k;
    // A timestamp-addressed extraction is refused while fixing.
    ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(30, base + 3600u * 30)));
    EXPECT_EQ(nullptr, h.jb().ExtractAndSetDecode(base + 3600u * 30));
  }
}

TEST(VcmjbBufferTest, TimestampFixingSmallStep) {
  Harness h;
  h.jb().EnableFixTimestamp(true);
  const uint32_t t = 50000;
  std::vector<uint32_t> out;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(static_cast<uint16_t>(i), t + 40u * i, i == 0)));
    webrtc::VCMEncodedFrame* f = ExtractNext(h);
    if (i > 0) {
      ASSERT_EQ(nullptr, f) << "addressed by timestamp: refused while fixing";
      f = h.jb().ExtractAndSetDecode(0);
    }
    ASSERT_NE(nullptr, f);
    out.push_back(f->TimeStamp());
    h.jb().ReturnFrame(f);
  }
  EXPECT_EQ((std::vector<uint32_t>{t, t + 3600, t + 7200, t + 10800}), out);
}

// A burst of 30 lost packets: the poll lists them oldest first, twice (the
// retry limit), and the retransmissions complete every frame.
TEST(VcmjbBufferTest, NackListForABurstOf30) {
  Harness h(true);
  uint16_t sn = 65530;
  uint32_t ts = 3000;
  std::vector<TestPacket> lost;
  for (int i = 0; i < 50; ++i, ++sn, ts += 3000) {
    TestPacket p = Single(sn, ts, i == 0);
    if (i >= 10 && i < 40) {
      lost.push_back(p);
      continue;
    }
    ASSERT_GE(h.Insert(p), 0);
    h.Drain();
  }
  EXPECT_EQ(10u, h.delivered().size());
  std::vector<uint16_t> expected;
  for (const auto& p : lost) expected.push_back(p.sn);
  for (int poll = 0; poll < 3; ++poll) {
    std::vector<uint16_t> nack;
    bool key = false;
    h.jb().GetNackList(&nack, &key);
    EXPECT_FALSE(key);
    EXPECT_EQ(poll < 2 ? expected : std::vector<uint16_t>{}, nack) << "poll " << poll;
  }
  EXPECT_EQ(webrtc::kNackCongestOff, h.peer().Congestion().state());
  for (const auto& p : lost) {
    ASSERT_GE(h.Insert(p), 0);
    h.Drain();
  }
  EXPECT_EQ(50u, h.delivered().size());
  EXPECT_EQ(0u, h.jb().NackListSize());
}

// The jitter estimator's NACK counts: a frame handed out with a resent
// packet counts as one that used NACK, a request given up unanswered as a
// dropped one; setting a NACK mode in which NACK is not in use (off, or the
// round trip at the high threshold) starts both again.
TEST(VcmjbBufferTest, EstimatorNackCounts) {
  Harness h(true);
  auto poll = [&] {
    std::vector<uint16_t> nack;
    bool key = false;
    h.jb().GetNackList(&nack, &key);
    return nack;
  };
  ASSERT_GE(h.Insert(Single(100, 3000, true)), 0);
  h.Drain();
  // 101 is lost, asked for and resent.
  ASSERT_GE(h.Insert(Single(102, 9000)), 0);
  h.Drain();
  EXPECT_EQ(std::vector<uint16_t>{101}, poll());
  ASSERT_GE(h.Insert(Single(101, 6000)), 0);
  h.Drain();
  ASSERT_EQ(3u, h.delivered().size());
  EXPECT_EQ(1u, h.peer().EstimatorNackCount());
  EXPECT_EQ(0u, h.peer().EstimatorDroppedNackCount());
  // 103 is lost and asked for, 104 and 105 go out without it.
  h.jb().SetDecodeWithErrors(true);
  ASSERT_GE(h.Insert(Single(104, 15000)), 0);
  ASSERT_GE(h.Insert(Single(105, 18000)), 0);
  EXPECT_EQ(std::vector<uint16_t>{103}, poll());
  h.Drain();
  ASSERT_EQ(5u, h.delivered().size());
  EXPECT_EQ(1u, h.peer().EstimatorNackCount());
  EXPECT_EQ(1u, h.peer().EstimatorDroppedNackCount());

  h.jb().SetNackMode(0, -1, -1);  // still in use: kept
  EXPECT_EQ(1u, h.peer().EstimatorNackCount());
  EXPECT_EQ(1u, h.peer().EstimatorDroppedNackCount());
  h.jb().SetNackMode(1, -1, -1);
  EXPECT_EQ(0u, h.peer().EstimatorNackCount());
  EXPECT_EQ(0u, h.peer().EstimatorDroppedNackCount());
  h.jb().SetNackMode(0, -1, -1);
  h.jb().SetDecodeWithErrors(false);
  ASSERT_GE(h.Insert(Single(107, 24000)), 0);
  EXPECT_EQ(std::vector<uint16_t>{106}, poll());
  ASSERT_GE(h.Insert(Single(106, 21000)), 0);
  h.Drain();
  EXPECT_EQ(1u, h.peer().EstimatorNackCount());
  h.jb().SetRoundTripMs(300);
  h.jb().SetNackMode(0, 100, 200);  // the round trip is past the high threshold
  EXPECT_EQ(0u, h.peer().EstimatorNackCount());
}

// The congestion rule: a run of 100 consecutive missing numbers starts a
// probe on the 100th; more than 300 missing suppress the list and drop the
// incomplete frames.
TEST(VcmjbBufferTest, NackCongestionRule) {
  {
    Harness h(true);
    ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(1000, 3000, true)));
    h.Drain();
    ASSERT_GE(h.Insert(Single(1101, 9000)), 0);  // 1001..1100 missing
    std::vector<uint16_t> nack;
    bool key = false;
    h.jb().GetNackList(&nack, &key);
    EXPECT_EQ(webrtc::kNackCongestProbe, h.peer().Congestion().state());
    EXPECT_EQ(1100, h.peer().Congestion().probe_seq_num());
    EXPECT_EQ(100u, nack.size());
  }
  {
    Harness h(true);
    ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(1000, 3000, true)));
    h.Drain();
    ASSERT_GE(h.Insert(Single(1302, 9000, false, false)), 0);  // 301 missing
    EXPECT_EQ(1, h.jb().IncompleteListSize());
    std::vector<uint16_t> nack;
    bool key = false;
    h.jb().GetNackList(&nack, &key);
    EXPECT_EQ(webrtc::kNackCongestOn, h.peer().Congestion().state());
    EXPECT_TRUE(nack.empty());
    EXPECT_EQ(0u, h.jb().NackListSize());
    EXPECT_EQ(0, h.jb().IncompleteListSize());
    EXPECT_TRUE(h.peer().Check());
  }
}

// A NACK list beyond its size limit with no key frame to recycle to: the
// packet is stored, its frame listed, and the caller told to ask for a key
// frame.
TEST(VcmjbBufferTest, TooLargeNackListFlushesButKeepsThePacket) {
  Harness h;
  h.jb().SetNackSettings(10, 30000, 0);
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Single(100, 3000, true)));
  h.Drain();
  ASSERT_EQ(1u, h.delivered().size());
  EXPECT_EQ(webrtc::kInsertFlushed, h.Insert(Single(120, 9000, false, false)));  // 19 missing
  EXPECT_TRUE(h.trace().Has("JB Recycle: NACK list has grown too large"));
  EXPECT_EQ(1, h.jb().IncompleteListSize()) << "the packet's frame is listed";
  EXPECT_EQ(webrtc::kInsertCompleted, h.Insert(Single(121, 9000, false, true)))
      << "its frame goes on collecting packets";
  EXPECT_TRUE(h.peer().Check());
}

TEST(VcmjbBufferTest, DejitterHoldsAReserveSizedByTheRoundTrip) {
  Harness h;
  // The start round trip 400 ms: a reserve of 11 frames, a margin of 5.
  for (int i = 0; i < 11; ++i) ASSERT_GE(h.Insert(Single(static_cast<uint16_t>(i), 3000u * (i + 1), i == 0)), 0);
  uint32_t ts = 0;
  EXPECT_EQ(nullptr, h.jb().ExtractAndSetDecodeWithDejitter(&ts));
  EXPECT_TRUE(h.trace().Has("JB Extract: Dejitter: Buffering1"));
  for (int i = 11; i < 15; ++i) ASSERT_GE(h.Insert(Single(static_cast<uint16_t>(i), 3000u * (i + 1))), 0);
  EXPECT_EQ(nullptr, h.jb().ExtractAndSetDecodeWithDejitter(&ts));
  EXPECT_TRUE(h.trace().Has("JB Extract: Dejitter: Buffering2"));
  ASSERT_GE(h.Insert(Single(15, 3000u * 16)), 0);
  webrtc::VCMEncodedFrame* f = h.jb().ExtractAndSetDecodeWithDejitter(&ts);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(3000u, ts);
  EXPECT_TRUE(h.trace().Has("JB Extract: Rate: First frame"));
  h.jb().ReturnFrame(f);
  ASSERT_GE(h.Insert(Single(16, 3000u * 17)), 0);
  // Normal pace: the next frame (3000 units on) is due 33 ms after the first.
  EXPECT_EQ(nullptr, h.jb().ExtractAndSetDecodeWithDejitter(&ts));
  h.clock().AdvanceTimeMilliseconds(34);
  f = h.jb().ExtractAndSetDecodeWithDejitter(&ts);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(6000u, ts);
  h.jb().ReturnFrame(f);
}

TEST(VcmjbBufferTest, StatisticsAndSpan) {
  Harness h;
  for (int i = 0; i < 25; ++i) ASSERT_GE(h.Insert(Single(static_cast<uint16_t>(i), 3600u * (i + 1), i % 10 == 0)), 0);
  h.clock().AdvanceTimeMilliseconds(1000 - 50);
  uint32_t fps = 0, bps = 0;
  h.jb().IncomingRateStatistics(&fps, &bps);
  EXPECT_EQ(12u, fps);  // (0 + 25) / 2
  EXPECT_EQ(25u * 4 * 8 * 100 / 1000 * 10, bps);
  uint32_t delta = 0, key = 0;
  h.jb().FrameStatistics(&delta, &key);
  EXPECT_EQ(3u, key);
  EXPECT_EQ(22u, delta);
  h.clock().AdvanceTimeMilliseconds(1000);
  h.jb().IncomingRateStatistics(&fps, &bps);
  EXPECT_EQ(0u, fps);
  EXPECT_TRUE(h.trace().Has("Video incoming status: fps=0"));

  Harness w;
  ASSERT_GE(w.Insert(Single(1, 0xFFFFFFFFu - 7295, true, false)), 0);
  ASSERT_GE(w.Insert(Single(5, 3000, false, false)), 0);
  EXPECT_EQ(10296u, w.jb().BufferedTimestampSpan());
}

// The first tagged retransmission is reported once, as an error line; the
// flag outlives a flush.
TEST(VcmjbBufferTest, PeerTaggingRetransmissionsIsReportedOnce) {
  Harness h;
  h.jb().SetPeerTagsRtx(false);
  EXPECT_EQ(0, h.trace().Count("JB Peer: RTX packet is tagged"));
  h.jb().SetPeerTagsRtx(true);
  h.jb().Flush();
  h.jb().SetPeerTagsRtx(true);
  EXPECT_EQ(1, h.trace().Count("JB Peer: RTX packet is tagged"));
  EXPECT_EQ(1, h.trace().Count("JB Peer: RTX packet is tagged", webrtc::kTraceError));
  EXPECT_FALSE(h.jb().PeerTagsNothing());
}

}  // namespace vcmjb_buffer_test
