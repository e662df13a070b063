// The receive side of the video channel on the driven clock: a packet the
// jitter buffer refuses is still taken (and counted), the start-up key-frame
// wait, the one soft reset after FEC starts rebuilding packets, a change of
// the remote SSRC, the periodic timers and the extraction counters of the
// status pass, and the status reads.

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "test/mnvic_test_util.h"

namespace mnvic_receive_test {

using namespace mnvic_util;

// A hand-made H.264 single-unit packet record as the module hands it over.
webrtc::RtpPacketInfo H264Info(uint16_t seq, uint32_t timestamp, bool marker) {
  webrtc::RtpPacketInfo info;
  info.header.payloadType = kH264PayloadType;
  info.header.sequenceNumber = seq;
  info.header.timestamp = timestamp;
  info.header.ssrc = 0x1234;
  info.header.markerBit = marker;
  info.frameType = webrtc::kVideoFrameDelta;
  info.video.codec = webrtc::kRtpH264Video;
  info.video.codecHeader.H26x.packetization = 23;
  info.video.codecHeader.H26x.firstPacket = true;
  info.video.codecHeader.H26x.lastPacket = true;
  return info;
}

// The jitter buffer's answer only shows in the receive line: the channel
// answers 0 for every packet, so the RTP receiver counts each one it
// delivered, those the buffer refused included.
TEST(MnvicReceive, ARefusedPacketIsStillTakenByTheChannel) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000'000);
  Group group(&clock);
  auto ch = MakeChannel(2, false, &clock, &group);
  EXPECT_EQ(0, ch->OnReceivedPayloadData(nullptr, 0, nullptr, 0)) << "no header: nothing to take";
  // One frame grows past the largest frame buffer (4 MB): the buffer
  // refuses the packet that would overflow it, and every one after it.
  const Bytes unit(60000, 0x41);
  for (int i = 0; i < 80; ++i) {
    const webrtc::RtpPacketInfo info = H264Info(static_cast<uint16_t>(100 + i), 9000, false);
    EXPECT_EQ(0, ch->OnReceivedPayloadData(unit.data(), static_cast<uint16_t>(unit.size()), &info,
                                           clock.TimeInMilliseconds()))
        << i;
  }
  // The buffer grows by doubling: it refuses once the next size would pass
  // 4 MB, past 2 MB of payload.
  const int refused = trace.Count("ret=-1");
  EXPECT_GT(refused, 0);
  EXPECT_LT(refused, 80 - 2000000 / 60000) << "refused too early";

  // The same through the RTP path: the RTP receiver counts the packets the
  // buffer refused as it counts those of a frame it takes.
  auto received = [&](size_t payload, int32_t id, int* refusals) {
    auto rtp = MakeChannel(id, false, &clock, &group);
    trace.Clear();
    for (int i = 0; i < 80; ++i) {
      Bytes packet = {0x80, kH264PayloadType, 0, static_cast<uint8_t>(i), 0, 0, 0x23, 0x28, 0, 0, 0x12, 0x34};
      packet.insert(packet.end(), payload, 0x41);
      rtp->InsertRTPPacket(packet.data(), static_cast<int32_t>(packet.size()), nullptr, 0,
                           clock.TimeInMilliseconds(), 0, nullptr);
    }
    *refusals = trace.Count("ret=-1");
    uint32_t bytes = 0, packets = 0;
    EXPECT_EQ(0, rtp->GetVideoRtpRtcp()->DataCountersRTP(nullptr, nullptr, &bytes, &packets));
    return packets;
  };
  int small_refusals = -1, large_refusals = -1;
  const uint32_t small = received(300, 3, &small_refusals);
  const uint32_t large = received(unit.size(), 4, &large_refusals);
  EXPECT_EQ(0, small_refusals);
  EXPECT_EQ(refused, large_refusals);
  EXPECT_GE(small, 79u);
  EXPECT_EQ(small, large);
}

// The buffer status gives the bytes of the frames held, and the jitter
// estimate the estimator's own answer (the buffer writes no status line
// of its own for it).
TEST(MnvicReceive, BufferStatusAndJitterEstimateOfTheFramesHeld) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000'000);
  Group group(&clock);
  auto ch = MakeChannel(2, false, &clock, &group);
  const Bytes unit(300, 0x41);
  for (uint16_t seq : {100, 101}) {
    const webrtc::RtpPacketInfo info = H264Info(seq, 9000 + (seq - 100) * 3000u, false);
    ASSERT_EQ(0, ch->OnReceivedPayloadData(unit.data(), static_cast<uint16_t>(unit.size()), &info,
                                           clock.TimeInMilliseconds()));
  }
  int32_t bytes = -1;
  ASSERT_EQ(0, ch->GetBufferStatus(&bytes, nullptr));
  EXPECT_EQ(2 * (4 + 300), bytes) << "each unit behind its start code";
  trace.Clear();
  int32_t jitter = -1;
  ASSERT_EQ(0, ch->GetJitterEstimate(&jitter));
  EXPECT_EQ(1, trace.Count("Video JB status: base jitterCur=")) << "the estimator's line";
  EXPECT_EQ(0, trace.Count("Video JB status: target jitter=")) << "not the buffer's";
  EXPECT_EQ(static_cast<int32_t>(ch->GetJitterBuffer()->JitterEstimateMs(webrtc::kTraceDebug, false)), jitter);
}

// The start-up wait after a second, with nothing to ask for: it goes on
// while the first incomplete frame is a key frame, and stops when the first
// one is a delta frame even though an incomplete key frame waits behind it.
TEST(MnvicReceive, KeyFrameWaitAsksWhetherTheFirstIncompleteFrameIsAKeyFrame) {
  struct Case {
    bool key_first;
    bool stops;
  };
  for (const Case& c : {Case{true, false}, Case{false, true}}) {
    SCOPED_TRACE(c.key_first ? "key frame first" : "delta frame first");
    TraceLines trace;
    webrtc::SimulatedClock clock(1'000'000'000);
    Group group(&clock);
    auto ch = MakeChannel(2, false, &clock, &group);
    const Bytes unit(300, 0x41);
    for (int i = 0; i < 2; ++i) {
      webrtc::RtpPacketInfo info = H264Info(static_cast<uint16_t>(100 + 10 * i), 9000 + 3000u * i, false);
      if ((i == 0) == c.key_first) info.frameType = webrtc::kVideoFrameKey;
      ASSERT_EQ(0, ch->OnReceivedPayloadData(unit.data(), static_cast<uint16_t>(unit.size()), &info,
                                             clock.TimeInMilliseconds()));
    }
    int64_t render = 0;
    EXPECT_EQ(nullptr, ch->ExtractFrame(0, render, false));
    ASSERT_EQ(1, trace.Count("JB Keyframe: Start wait"));
    clock.AdvanceTimeMilliseconds(1000);
    if (webrtc::VCMEncodedFrame* f = ch->ExtractFrame(0, render, false)) ch->ReleaseFrame(f);
    EXPECT_EQ(c.stops ? 1 : 0, trace.Count("JB Keyframe: Stop wait (elapse=1000)"));
    EXPECT_EQ(!c.stops, ch->KeyFrameWaitActive());
  }
}

// Incomplete frames at 20 % loss: the retry count is set to what the
// residual-loss target asks (the frame waits for its resends) and stays
// there once the loss is over; nothing wears it off.
TEST(MnvicReceive, TheRetryCountForTheLossIsSetAndStays) {
  TraceLines trace;
  SimPair pair;
  ASSERT_EQ(0, pair.sender->EnableNack(true, 0));
  ASSERT_EQ(0, pair.receiver->EnableNack(true, 2));
  bool lossy = true;
  pair.to_receiver().SetDrop([&](const Bytes& p, bool rtcp) { return lossy && !rtcp && SeqOf(p) % 5 == 0; });
  ASSERT_EQ(0, pair.Send(KeyFrame(1, 3000), true));
  auto stream = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      pair.Pump(33);
      ASSERT_EQ(0, pair.Send(DeltaFrame(i, 2500), false));
      int64_t render = 0;
      while (webrtc::VCMEncodedFrame* f = pair.receiver->ExtractFrame(0, render, false))
        pair.receiver->ReleaseFrame(f);
    }
  };
  stream(150);
  // 51 of 255 lost: need 10.70, so 11 (the buffer's own increase may add
  // to it later).
  webrtc::JitterBuffer* jb = pair.receiver->GetJitterBuffer();
  EXPECT_GE(trace.Count("JB RTX: Count (Set. count=11)"), 1) << trace.Last("rtxcount:");
  const uint8_t count = jb->RtxRetryCount();
  EXPECT_GE(count, 11);
  lossy = false;
  stream(300);  // 10 s
  EXPECT_EQ(count, jb->RtxRetryCount());
}

// Each extraction sets the target delay and steps the current delay toward
// it: the first resend request after a clean spell raises the target (the
// retry rounds enter it) but resets nothing.
TEST(MnvicReceive, TheDelayStepsTowardTheTargetWithoutAReset) {
  TraceLines trace;
  SimPair pair;
  ASSERT_EQ(0, pair.sender->EnableNack(true, 0));
  ASSERT_EQ(0, pair.receiver->EnableNack(true, 2));
  std::map<uint16_t, int> copies;
  uint16_t lost = 0;
  bool losing = false;
  pair.to_receiver().SetDrop([&](const Bytes& p, bool rtcp) {
    if (rtcp) return false;
    const uint16_t seq = SeqOf(p);
    if (losing && lost == 0) lost = seq;
    return seq == lost && ++copies[seq] == 1;
  });
  ASSERT_EQ(0, pair.Send(KeyFrame(1, 3000), true));
  auto stream = [&](int frames) {
    for (int i = 0; i < frames; ++i) {
      pair.Pump(33);
      ASSERT_EQ(0, pair.Send(DeltaFrame(i, 800), false));
      int64_t render = 0;
      while (webrtc::VCMEncodedFrame* f = pair.receiver->ExtractFrame(0, render, false))
        pair.receiver->ReleaseFrame(f);
    }
  };
  stream(120);  // 4 s clean: the start-up wait is long over
  ASSERT_FALSE(pair.receiver->KeyFrameWaitActive());
  const int resets = trace.Count("VCMTiming: Reset (");
  losing = true;
  stream(60);
  ASSERT_NE(0, lost);
  EXPECT_GE(copies[lost], 2) << "the lost packet was asked for and resent";
  EXPECT_TRUE(pair.receiver->GetJitterBuffer()->RtxAllowanceOn());
  EXPECT_EQ(resets, trace.Count("VCMTiming: Reset (")) << trace.Last("VCMTiming: Reset (");
}

TEST(MnvicReceive, StatusReads) {
  webrtc::SimulatedClock clock(1'000'000'000);
  Group group(&clock);
  auto ch = MakeChannel(2, false, &clock, &group);
  EXPECT_EQ(-1, ch->GetJitterEstimate(nullptr));
  int32_t jitter = -5;
  EXPECT_EQ(0, ch->GetJitterEstimate(&jitter));
  EXPECT_GE(jitter, 0);
  EXPECT_EQ(0, ch->GetBufferStatus(nullptr, nullptr));
  int32_t bytes = -1, target = -1;
  EXPECT_EQ(0, ch->GetBufferStatus(&bytes, &target));
  EXPECT_GE(bytes, 0);
  EXPECT_GE(target, 0);
  uint8_t fraction = 9, module_fraction = 9;
  EXPECT_EQ(ch->GetVideoRtpRtcp()->StatisticsRTP(&module_fraction, nullptr, nullptr, nullptr, nullptr),
            ch->StatisticsRTP(&fraction, nullptr, nullptr, nullptr, nullptr));
  EXPECT_EQ(module_fraction, fraction);
}

// TimeUntilNextProcess at times after a pass: at most the NACK period,
// never negative.
TEST(MnvicReceive, ProcessTimers) {
  webrtc::SimulatedClock clock(1'000'000'000);
  Group group(&clock);
  auto ch = MakeChannel(2, false, &clock, &group);
  ch->Process();
  struct Step {
    int advance_ms;
    int32_t want;
  };
  const Step steps[] = {{0, 20}, {7, 13}, {13, 0}, {45, 0}};
  for (const Step& s : steps) {
    clock.AdvanceTimeMilliseconds(s.advance_ms);
    EXPECT_EQ(s.want, ch->TimeUntilNextProcess()) << s.advance_ms;
  }
  ch->Process();
  EXPECT_EQ(20, ch->TimeUntilNextProcess());
}

// The numbers of one "Video extract status" line.
struct ExtractLine {
  int all = 0, complete = 0, incomplete = 0, all_complete = 0, empty = 0, key = 0, delta = 0, other = 0;
};
ExtractLine ParseExtract(const std::string& line) {
  ExtractLine e;
  const size_t at = line.find("all=");
  if (at != std::string::npos) {
    std::sscanf(line.c_str() + at, "all=%d complete=%d incomplete=%d allComplete=%d (empty=%d key=%d delta=%d other=%d)",
                &e.all, &e.complete, &e.incomplete, &e.all_complete, &e.empty, &e.key, &e.delta, &e.other);
  }
  return e;
}

TEST(MnvicReceive, StatusPassCountsExtractedFrames) {
  TraceLines trace;
  SimPair pair;
  pair.Pump(1000);
  ASSERT_GE(trace.Count("Video extract status"), 1);
  EXPECT_EQ(0, ParseExtract(trace.Nth("Video extract status", 0)).all_complete) << "no frame yet";
  ASSERT_EQ(0, pair.Send(KeyFrame(1, 3000), true));
  for (int i = 0; i < 4; ++i) {
    pair.Pump(33);
    ASSERT_EQ(0, pair.Send(DeltaFrame(i, 600), false));
  }
  ASSERT_EQ(5u, pair.Extract(5, 2000).size());
  pair.Pump(2100);
  ExtractLine sum;
  int lines_with_frames = 0;
  bool zero_after = false;
  for (int i = 0; i < trace.Count("Video extract status"); ++i) {
    const ExtractLine e = ParseExtract(trace.Nth("Video extract status", i));
    if (e.all > 0) {
      ++lines_with_frames;
      EXPECT_EQ(1, e.all_complete);
      zero_after = false;
    } else {
      EXPECT_EQ(0, e.all_complete);
      zero_after = lines_with_frames > 0;
    }
    sum.all += e.all;
    sum.complete += e.complete;
    sum.incomplete += e.incomplete;
    sum.key += e.key;
    sum.delta += e.delta;
    sum.empty += e.empty;
    sum.other += e.other;
  }
  EXPECT_EQ(5, sum.all);
  EXPECT_EQ(5, sum.complete);
  EXPECT_EQ(0, sum.incomplete);
  EXPECT_EQ(1, sum.key);
  EXPECT_EQ(4, sum.delta);
  EXPECT_EQ(0, sum.empty + sum.other);
  EXPECT_TRUE(zero_after) << "the counters start again from 0";
}

// A key frame completed and followed by a complete frame before the first
// extraction ends the wait at once, with no wait settings.
TEST(MnvicReceive, CompleteKeyFrameEndsTheWaitAtOnce) {
  TraceLines trace;
  SimPair pair;
  EXPECT_TRUE(pair.receiver->KeyFrameWaitActive());
  EXPECT_EQ(-1, pair.receiver->BindVoiceChannel(-1, nullptr)) << "refused during the wait";
  ASSERT_EQ(0, pair.Send(KeyFrame(1, 3000), true));
  pair.Pump(33);
  ASSERT_EQ(0, pair.Send(DeltaFrame(1, 600), false));
  pair.Pump(20);
  ASSERT_EQ(2u, pair.Extract(2, 1000).size());
  EXPECT_EQ(1, trace.Count("JB Keyframe: Completed", webrtc::kTraceWarning));
  EXPECT_EQ(0, trace.Count("JB Keyframe: Start wait"));
  EXPECT_FALSE(pair.receiver->KeyFrameWaitActive());
  EXPECT_EQ(0, pair.receiver->BindVoiceChannel(-1, nullptr));
}

// A key frame that stays incomplete (one packet lost again and again) with
// NACK on: the wait starts when the key frame is seen and holds the frame
// (2000 ms minimum playout delay) while its packet is missing; it stops when
// the frame has left the buffer at its render time, about 2000 ms later,
// and not at the 1000 ms mark although the NACK list may be empty then.
TEST(MnvicReceive, IncompleteKeyFrameWaitStopsAfterTwoSeconds) {
  TraceLines trace;
  SimPair pair;
  ASSERT_EQ(0, pair.sender->EnableNack(true, 0));
  ASSERT_EQ(0, pair.receiver->EnableNack(true, 2));
  bool first = true;
  uint16_t lost = 0;
  pair.to_receiver().SetDrop([&](const Bytes& p, bool rtcp) {
    if (rtcp) return false;
    if (first) lost = static_cast<uint16_t>(SeqOf(p) + 1);
    first = false;
    return SeqOf(p) == lost;
  });
  ASSERT_EQ(0, pair.Send(KeyFrame(1, 5000), true));
  for (int i = 0; i < 100 && trace.Count("JB Keyframe: Stop wait") == 0; ++i) {
    pair.Pump(33);
    ASSERT_EQ(0, pair.Send(DeltaFrame(i, 300), false));
    int64_t render = 0;
    if (webrtc::VCMEncodedFrame* f = pair.receiver->ExtractFrame(0, render, false)) pair.receiver->ReleaseFrame(f);
    if (trace.Count("JB Keyframe: Start wait") == 1 && trace.Count("JB Keyframe: Stop wait") == 0) {
      EXPECT_EQ(-1, pair.receiver->BindVoiceChannel(-1, nullptr));
    }
  }
  EXPECT_EQ(1, trace.Count("JB Keyframe: Arrived"));
  EXPECT_EQ(1, trace.Count("JB Keyframe: Start wait"));
  const std::string stop = trace.Last("JB Keyframe: Stop wait (elapse=");
  ASSERT_FALSE(stop.empty());
  const int elapsed = std::atoi(stop.c_str() + stop.find("elapse=") + 7);
  EXPECT_GE(elapsed, 1900);
  EXPECT_LE(elapsed, 2040);  // the next step after 2000 ms at the latest
  EXPECT_FALSE(pair.receiver->KeyFrameWaitActive());
}

// Rebuilt packets: one soft reset once more than 4000 ms have passed since
// the first rebuilt packet, never a second one.
TEST(MnvicReceive, OneSoftResetAfterFecStartsRebuilding) {
  TraceLines trace;
  webrtc::SimulatedClock clock(1'000'000'000);
  Group group(&clock);
  auto sender = MakeChannel(1, true, &clock, &group);
  auto receiver = MakeChannel(2, false, &clock, &group);
  SimWire capture(&clock, 0);
  sender->SetRtpIns(&capture);
  sender->Start();
  for (int i = 0; i < 5; ++i) {
    const Bytes f = DeltaFrame(i, 300);
    ASSERT_EQ(0, sender->SendFrame(static_cast<uint32_t>(i * 3000), clock.TimeInMilliseconds(), f.data(),
                                   static_cast<uint32_t>(f.size()), nullptr, webrtc::kVideoFrameDelta));
  }
  ASSERT_GE(capture.rtp_packets.size(), 5u);
  struct Step {
    int64_t at_ms;
    uint32_t rebuilt;
    int resets;
  };
  const int64_t t0 = 5'000'000;
  const Step steps[] = {{t0, 1, 0}, {t0 + 4000, 1, 0}, {t0 + 4001, 0, 1}, {t0 + 4500, 1, 1}, {t0 + 9000, 1, 1}};
  size_t k = 0;
  for (const Step& s : steps) {
    const Bytes& p = capture.rtp_packets[k++];
    receiver->InsertRTPPacket(p.data(), static_cast<int32_t>(p.size()), nullptr, 0, s.at_ms, s.rebuilt, nullptr);
    EXPECT_EQ(s.resets, trace.Count("JB: Soft reset (FEC take effect)")) << s.at_ms - t0;
  }
  EXPECT_EQ(4, trace.Count(" flag=1", webrtc::kTraceStream)) << "rebuilt packets are traced";
}

TEST(MnvicReceive, RemoteSsrcChangeResetsTheStream) {
  TraceLines trace;
  SimPair pair;
  ASSERT_EQ(0, pair.Send(KeyFrame(1, 2000), true));
  pair.Pump(33);
  ASSERT_EQ(0, pair.Send(DeltaFrame(1, 300), false));
  ASSERT_EQ(2u, pair.Extract(2, 1000).size());
  const int flushes = trace.Count("JB: Flush");
  ASSERT_EQ(0, pair.sender->GetVideoRtpRtcp()->SetSSRC(0xABCDEF));
  ASSERT_EQ(0, pair.Send(KeyFrame(2, 2000), true));
  pair.Pump(33);
  ASSERT_EQ(0, pair.Send(DeltaFrame(2, 300), false));
  const std::vector<Bytes> got = pair.Extract(2, 2000);
  EXPECT_EQ(1, trace.Count("Remote SSRC changed to " + std::to_string(static_cast<int>(0xABCDEF)),
                           webrtc::kTraceWarning));
  EXPECT_EQ(flushes + 1, trace.Count("JB: Flush"));
  uint32_t remote = 0;
  EXPECT_EQ(0, pair.receiver->GetRemoteSsrc(&remote));
  EXPECT_EQ(0xABCDEFu, remote);
  ASSERT_EQ(2u, got.size()) << "the new stream plays";
  EXPECT_EQ(KeyFrame(2, 2000), got[0]);
}

}  // namespace mnvic_receive_test
