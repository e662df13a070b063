// The video jitter buffer's frame lists (order across the wrap, recycling
// up to and before key frames, old and empty frames), its possibly
// incomplete extraction, its key-frame queries and the render adjustment
// learned from a late packet.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vcmjb_test_support.h"

namespace vcmjb_lists_test {

using vcmjb_testing::Harness;
using vcmjb_testing::TestPacket;

struct Spec {
  uint32_t ts;
  bool key;
  bool first;  // holds its first packet
};

// Frames holding one packet each, listed in a FrameList.
class Frames {
 public:
  explicit Frames(const std::vector<Spec>& specs) : list_(1, 1) {
    uint16_t sn = 100;
    for (const Spec& s : specs) {
      auto frame = std::make_unique<webrtc::FrameBuffer>(1);
      frame->SetState(webrtc::kStateEmpty);
      payload_.push_back({1, 2, 3});
      webrtc::VideoPacket p(payload_.back().data(), 3, sn, s.ts, false);
      sn = static_cast<uint16_t>(sn + 2);
      p.isFirst = s.first;
      p.type = s.key ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta;
      EXPECT_GT(frame->InsertPacket(p, 1000, false, 0, false), 0);
      list_.Add(frame.get());
      frames_.push_back(std::move(frame));
    }
  }
  webrtc::FrameList& list() { return list_; }
  std::vector<uint32_t> Keys() const {
    std::vector<uint32_t> keys;
    for (const auto& entry : list_) keys.push_back(entry.first);
    return keys;
  }
  int Free() const {
    int n = 0;
    for (const auto& f : frames_) n += f->GetState() == webrtc::kStateFree ? 1 : 0;
    return n;
  }

 private:
  std::vector<std::vector<uint8_t>> payload_;
  webrtc::FrameList list_;
  std::vector<std::unique_ptr<webrtc::FrameBuffer>> frames_;
};

TEST(VcmjbListsTest, OrderAcrossTheWrapAndHalfRange) {
  rtpbase_trace::TraceCapture trace;
  Frames f({{0xFFFFFF00u, false, true}, {16, false, true}, {0xFFFFFFF0u, false, true}});
  EXPECT_EQ((std::vector<uint32_t>{0xFFFFFF00u, 0xFFFFFFF0u, 16}), f.Keys());
  Frames half({{1000, false, true}, {1000 + 0x80000000u, false, true}});
  EXPECT_EQ((std::vector<uint32_t>{1000}), half.Keys());
}

TEST(VcmjbListsTest, DropUntilKeyFrame) {
  rtpbase_trace::TraceCapture trace;
  {
    Frames f({{3000, true, true}, {6000, false, true}, {9000, false, true}});
    webrtc::FrameList::iterator key;
    EXPECT_EQ(3, f.list().DropUntilKeyFrame(&key));
    EXPECT_TRUE(key == f.list().end());
    EXPECT_EQ(3, f.Free());
  }
  {
    Frames f({{3000, false, true}, {6000, false, true}, {9000, true, true}, {12000, false, true}});
    webrtc::FrameList::iterator key;
    EXPECT_EQ(2, f.list().DropUntilKeyFrame(&key));
    ASSERT_TRUE(key != f.list().end());
    EXPECT_EQ(9000u, key->first);
    EXPECT_EQ((std::vector<uint32_t>{9000, 12000}), f.Keys());
  }
}

struct DropCase {
  std::vector<Spec> frames;
  bool found;
  std::vector<uint32_t> kept;
};

TEST(VcmjbListsTest, DropBeforeLastKeyFrame) {
  rtpbase_trace::TraceCapture trace;
  const std::vector<DropCase> cases = {
      {{{1, false, true}, {2, true, true}, {3, false, true}}, true, {2, 3}},
      {{{1, false, true}, {2, false, true}, {3, true, false}, {4, false, true}}, true, {2, 3, 4}},
      {{{2, true, false}, {3, false, true}}, true, {}},
      {{{1, false, true}, {2, false, true}}, false, {1, 2}},
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    Frames f(cases[i].frames);
    EXPECT_EQ(cases[i].found, f.list().DropBeforeLastKeyFrame()) << i;
    EXPECT_EQ(cases[i].kept, f.Keys()) << i;
  }
  EXPECT_TRUE(trace.Has("JB Recycle: No key frame found"));
}

TEST(VcmjbListsTest, CleanUpKeepsALoneEmptyFrameAndDropsOldOnes) {
  rtpbase_trace::TraceCapture trace;
  webrtc::FrameList list(1, 1);
  webrtc::FrameBuffer empty(1);
  empty.SetState(webrtc::kStateEmpty);
  webrtc::VideoPacket p(nullptr, 0, 10, 5000, true);
  p.type = webrtc::kFrameKindEmpty;
  empty.InsertPacket(p, 1000, false, 0, false);
  list.Add(&empty);
  webrtc::DecodingState state;
  EXPECT_EQ(0, list.CleanUpOldOrEmptyFrames(&state));
  EXPECT_EQ(1u, list.size());

  Frames f({{3000, true, true}, {6000, false, true}, {9000, false, true}});
  webrtc::FrameBuffer decoded(1);
  decoded.SetState(webrtc::kStateEmpty);
  uint8_t b[2] = {1, 2};
  webrtc::VideoPacket d(b, 2, 104, 6000, true);
  d.isFirst = true;
  decoded.InsertPacket(d, 1000, false, 0, false);
  state.SetState(&decoded);
  EXPECT_EQ(2, f.list().CleanUpOldOrEmptyFrames(&state));
  EXPECT_EQ((std::vector<uint32_t>{9000}), f.Keys());
}

TestPacket Packet(uint16_t sn, uint32_t ts, bool first, bool marker, bool key = false) {
  TestPacket p;
  p.sn = sn;
  p.ts = ts;
  p.first = first;
  p.marker = marker;
  p.kind = key ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta;
  p.nalu = first ? webrtc::kNaluHead : (marker ? webrtc::kNaluTail : webrtc::kNaluBody);
  p.payload = {0x41, static_cast<uint8_t>(sn), 7};
  return p;
}

TEST(VcmjbListsTest, MaybeIncompleteExtractionAndKeyFrameQueries) {
  Harness h;
  uint32_t ts = 0;
  ASSERT_EQ(webrtc::kInsertNewFrame, h.Insert(Packet(1, 3000, true, false, true)));  // 2 missing
  EXPECT_FALSE(h.jb().NextMaybeIncompleteTimestamp(&ts)) << "decode with errors is off";
  h.jb().SetDecodeWithErrors(true);
  EXPECT_FALSE(h.jb().NextMaybeIncompleteTimestamp(&ts)) << "a lone incomplete frame waits";
  EXPECT_TRUE(h.jb().HasKeyFrame());
  EXPECT_FALSE(h.jb().HasCompleteKeyFrame());
  EXPECT_TRUE(h.jb().AwaitingKeyFrameCompletion());
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(3, 6000, true, true)));
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(4, 9000, true, true)));
  EXPECT_FALSE(h.jb().NextCompleteTimestamp(0, &ts)) << "nothing continues the incomplete key frame";
  ASSERT_TRUE(h.jb().NextMaybeIncompleteTimestamp(&ts));
  EXPECT_EQ(3000u, ts);
  webrtc::VCMEncodedFrame* f = h.jb().ExtractAndSetDecode(ts);
  ASSERT_NE(nullptr, f);
  EXPECT_FALSE(f->AllPacketsReceived());
  EXPECT_FALSE(f->PrevFrameMissing());
  h.jb().ReturnFrame(f);
  // The frames after the gap stay complete but not continuous.
  EXPECT_FALSE(h.jb().NextCompleteTimestamp(0, &ts));
  ASSERT_TRUE(h.jb().NextMaybeIncompleteTimestamp(&ts));
  f = h.jb().ExtractAndSetDecode(ts);
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(6000u, f->TimeStamp());
  EXPECT_TRUE(f->PrevFrameMissing());
  h.jb().ReturnFrame(f);
  // 9000 continues 6000.
  EXPECT_TRUE(h.jb().NextCompleteTimestamp(0, &ts));
  EXPECT_EQ(9000u, ts);
  EXPECT_TRUE(h.peer().Check());

  Harness k;
  ASSERT_EQ(webrtc::kInsertCompleted, k.Insert(Packet(1, 3000, true, true, true)));
  EXPECT_FALSE(k.jb().HasKeyFrameWithSuccessor()) << "a key frame at the end of its list";
  ASSERT_EQ(webrtc::kInsertCompleted, k.Insert(Packet(2, 6000, true, true)));
  EXPECT_TRUE(k.jb().HasKeyFrameWithSuccessor());
  EXPECT_TRUE(k.jb().HasCompleteKeyFrame());
}

TEST(VcmjbListsTest, ReleaseIncompleteFrameRecyclesToTheNextKeyFrame) {
  Harness h;
  h.jb().SetDecodeWithErrors(true);
  ASSERT_EQ(webrtc::kInsertNewFrame, h.Insert(Packet(1, 3000, true, false, true)));
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(3, 6000, true, true)));
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(4, 9000, true, true)));
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(5, 12000, true, true, true)));
  uint32_t ts = 0;
  ASSERT_TRUE(h.jb().NextMaybeIncompleteTimestamp(&ts));
  webrtc::VCMEncodedFrame* f = h.jb().ExtractAndSetDecode(ts);
  ASSERT_NE(nullptr, f);
  h.jb().ReleaseIncompleteFrame(f);
  EXPECT_TRUE(h.trace().Has("JB Recycle: Release incomplete frame"));
  EXPECT_TRUE(h.peer().Check());
  EXPECT_EQ(1, h.jb().IncompleteListSize()) << "the delta frames before the key frame are gone";
  ASSERT_TRUE(h.jb().NextMaybeIncompleteTimestamp(&ts));
  EXPECT_EQ(12000u, ts) << "decoding goes on at the key frame";
}

// An incomplete frame taken 10 ms after its render time with the timing
// settled and a render delay of 120 ms becomes the sample; its packet that
// arrives 70 ms after the render time sets the adjustment to 190 ms at the
// next extraction.
TEST(VcmjbListsTest, RenderAdjustmentFromALatePacket) {
  Harness h;
  h.jb().SetDecodeWithErrors(true);
  const uint32_t base = h.jb().JitterEstimateMs(webrtc::kTraceDebug, false);
  ASSERT_LT(base, 120u);
  EXPECT_EQ(base, h.jb().JitterEstimateMs(webrtc::kTraceDebug, true)) << "no adjustment yet";
  ASSERT_EQ(webrtc::kInsertNewFrame, h.Insert(Packet(1, 3000, true, false, true)));
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(3, 6000, true, true)));
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(4, 9000, true, true)));
  uint32_t ts = 0;
  ASSERT_TRUE(h.jb().NextMaybeIncompleteTimestamp(&ts));
  const uint64_t now = static_cast<uint64_t>(h.clock().TimeInMilliseconds());
  webrtc::VCMEncodedFrame* f = h.jb().ExtractAndSetDecode(ts, true, 120, now - 10, now);
  ASSERT_NE(nullptr, f);
  h.jb().ReturnFrame(f);
  EXPECT_TRUE(h.trace().Has("JB Adjust: Sample (Add. New)"));
  // The missing packet, 70 ms after the render time.
  webrtc::VideoPacket late = vcmjb_testing::ToVideoPacket(Packet(2, 3000, false, true), static_cast<int64_t>(now + 60));
  EXPECT_EQ(webrtc::kInsertWhileDecoding, h.Insert(late));
  EXPECT_TRUE(h.trace().Has("JB Adjust: Sample (Update. sn=2"));
  ASSERT_TRUE(h.jb().NextMaybeIncompleteTimestamp(&ts));
  f = h.jb().ExtractAndSetDecode(ts, true, 120, now + 100, now + 100);
  ASSERT_NE(nullptr, f);
  h.jb().ReturnFrame(f);
  EXPECT_EQ(190u, h.jb().JitterEstimateMs(webrtc::kTraceDebug, true));
  EXPECT_TRUE(h.trace().Has("Video JB status: target jitter=190 adjusted=1"));
}

// A stream at 30 fps whose frames are two packets; in one frame of every ten
// the second packet comes 90 ms after the first. Delivered that late by the
// network it is jitter and raises the estimate; rebuilt that late by FEC
// (its time is when the repair block completed) it is not, and the estimate
// stays where the steady stream alone puts it.
uint32_t EstimateAfterLateTails(bool late_tails, bool rebuilt) {
  Harness h;
  const int64_t t0 = h.clock().TimeInMilliseconds();
  uint16_t sn = 100;
  for (int i = 0; i < 90; ++i) {
    const uint32_t ts = 3000u + 3000u * static_cast<uint32_t>(i);
    const int64_t at = t0 + (100LL * i) / 3;
    const bool late = late_tails && i % 10 == 5;
    for (int k = 0; k < 2; ++k) {
      TestPacket p;
      p.sn = sn++;
      p.ts = ts;
      p.first = k == 0;
      p.marker = k == 1;
      p.kind = i == 0 ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta;
      p.nalu = webrtc::kNaluWhole;
      p.payload = {0x65, static_cast<uint8_t>(p.sn), static_cast<uint8_t>(k), 0x11};
      webrtc::VideoPacket v = vcmjb_testing::ToVideoPacket(p, k == 1 && late ? at + 90 : at);
      v.fecRecovered = k == 1 && late && rebuilt;
      EXPECT_GE(h.Insert(v), 0);
    }
    h.Drain();
  }
  return h.jb().JitterEstimateMs(webrtc::kTraceDebug, false);
}

TEST(VcmjbListsTest, APacketRebuiltLateByFecIsNotTakenAsJitter) {
  const uint32_t steady = EstimateAfterLateTails(false, false);
  const uint32_t late_on_the_wire = EstimateAfterLateTails(true, false);
  const uint32_t late_by_fec = EstimateAfterLateTails(true, true);
  EXPECT_GT(late_on_the_wire, steady + 40) << "a tail 90 ms late on the wire is jitter";
  EXPECT_EQ(steady, late_by_fec) << "a tail rebuilt 90 ms late is not";
}

// A stream at 30 fps of three-packet frames with NACK on; in one frame of
// every ten the middle packet is missing until 90 ms after the frame. Filled
// by the network that late (a reordered packet) it teaches the buffer to
// wait for late deliveries: the reorder allowance of the estimate grows past
// the retry allowance. Filled by the FEC decoder that late (the time its
// repair block completed) it teaches nothing: the estimate stays where the
// steady stream puts it.
uint32_t EstimateAfterLateMiddles(bool late_middles, bool rebuilt) {
  Harness h(true);
  const int64_t t0 = h.clock().TimeInMilliseconds();
  uint16_t sn = 100;
  std::vector<webrtc::VideoPacket> held;  // arrivals still to come, in time order
  std::vector<TestPacket> held_packets;
  held.reserve(8);
  held_packets.reserve(8);
  for (int i = 0; i < 90; ++i) {
    const uint32_t ts = 3000u + 3000u * static_cast<uint32_t>(i);
    const int64_t at = t0 + (100LL * i) / 3;
    while (!held.empty() && held.front().arrivalMs <= at) {
      EXPECT_GE(h.Insert(held.front()), 0);
      held.erase(held.begin());
      held_packets.erase(held_packets.begin());
    }
    const bool late = late_middles && i % 10 == 5;
    for (int k = 0; k < 3; ++k) {
      TestPacket p;
      p.sn = static_cast<uint16_t>(sn + k);
      p.ts = ts;
      p.first = k == 0;
      p.marker = k == 2;
      p.kind = i == 0 ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta;
      p.nalu = webrtc::kNaluWhole;
      p.payload = {0x65, static_cast<uint8_t>(p.sn), static_cast<uint8_t>(k), 0x11};
      if (late && k == 1) {
        held_packets.push_back(p);
        webrtc::VideoPacket v = vcmjb_testing::ToVideoPacket(held_packets.back(), at + 90);
        v.fecRecovered = rebuilt;
        held.push_back(v);
        continue;
      }
      EXPECT_GE(h.Insert(vcmjb_testing::ToVideoPacket(p, at)), 0);
    }
    sn = static_cast<uint16_t>(sn + 3);
    // Frames are taken only while nothing is missing, so the late packet
    // still finds its number on the NACK list.
    if (held.empty()) h.Drain();
  }
  return h.jb().JitterEstimateMs(webrtc::kTraceDebug, false);
}

TEST(VcmjbListsTest, APacketRebuiltLateByFecDoesNotRaiseTheReorderAllowance) {
  const uint32_t steady = EstimateAfterLateMiddles(false, false);
  const uint32_t late_on_the_wire = EstimateAfterLateMiddles(true, false);
  const uint32_t late_by_fec = EstimateAfterLateMiddles(true, true);
  EXPECT_GT(late_on_the_wire, steady + 40) << "a packet the network delivers 90 ms late is waited for";
  EXPECT_EQ(steady, late_by_fec) << "a packet rebuilt 90 ms late is not";
}

// With NACK on, a raise of the retry limit for a frame that came due
// incomplete puts three more retransmission rounds into the playout delay at
// once; a stream that goes on without another such frame takes them out
// again: held for 2 s, then one a second. The buffer's clock times it.
// One-packet frames at 30 fps on the harness's clock, each drained as it
// comes; Lose() holds one frame's packet back until the NACK poll has
// requested it (and gives what the poll requested), then lets it in as
// the resend.
struct SteadyStream {
  Harness& h;
  uint16_t sn = 100;
  uint32_t ts = 3000;
  TestPacket Next() {
    TestPacket p;
    p.sn = sn++;
    p.ts = ts;
    ts += 3000;
    p.first = true;
    p.marker = true;
    p.kind = p.sn == 100 ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta;
    p.nalu = webrtc::kNaluWhole;
    p.payload = {0x65, static_cast<uint8_t>(p.sn), 0x11};
    return p;
  }
  void Frames(int frames) {
    for (int i = 0; i < frames; ++i) {
      h.clock().AdvanceTimeMilliseconds(33);
      EXPECT_GE(h.Insert(vcmjb_testing::ToVideoPacket(Next(), h.clock().TimeInMilliseconds())), 0);
      h.Drain();
    }
  }
  std::vector<uint16_t> Lose() {
    const TestPacket lost = Next();
    h.clock().AdvanceTimeMilliseconds(66);
    EXPECT_GE(h.Insert(vcmjb_testing::ToVideoPacket(Next(), h.clock().TimeInMilliseconds())), 0);
    std::vector<uint16_t> list;
    bool key = false;
    h.jb().GetNackList(&list, &key);
    h.clock().AdvanceTimeMilliseconds(5);
    EXPECT_GE(h.Insert(vcmjb_testing::ToVideoPacket(lost, h.clock().TimeInMilliseconds())), 0);
    h.Drain();
    return list;
  }
};

// With NACK on, the playout delay holds the retry rounds only while the
// stream needs them: a stream that has lost nothing is held no longer than
// with NACK off; the first request puts the rounds in (for the frames after
// it), and a minute without one takes them out again. The buffer's clock
// times it.
TEST(VcmjbListsTest, TheRetryRoundsEnterThePlayoutDelayOnlyWhileRequestsAreSent) {
  // The same clean arrivals without NACK give the delay without retry rounds.
  Harness plain(false);
  SteadyStream plain_stream{plain};
  Harness h(true);
  SteadyStream stream{h};
  auto estimate = [](Harness& x) { return x.jb().JitterEstimateMs(webrtc::kTraceDebug, false); };

  plain_stream.Frames(90);
  stream.Frames(90);
  ASSERT_EQ(2, h.jb().RtxRetryCount());
  EXPECT_FALSE(h.jb().RtxAllowanceOn());
  EXPECT_EQ(estimate(plain), estimate(h)) << "nothing lost, nothing to wait for";
  EXPECT_EQ(estimate(plain), h.jb().JitterEstimateMs(webrtc::kTraceDebug, true));

  ASSERT_EQ(1u, stream.Lose().size());
  stream.Frames(3);
  EXPECT_TRUE(h.jb().RtxAllowanceOn());
  const uint32_t with_rounds = estimate(h);
  EXPECT_GE(with_rounds, estimate(plain) + 40) << "two rounds of 20 ms";
  EXPECT_TRUE(h.trace().Has("JB RTX: Allowance (On. count=2)"));

  stream.Frames(1807);  // 59.7 s after the request
  EXPECT_TRUE(h.jb().RtxAllowanceOn());
  EXPECT_EQ(with_rounds, estimate(h));
  stream.Frames(10);
  EXPECT_FALSE(h.jb().RtxAllowanceOn());
  EXPECT_LE(estimate(h) + 40, with_rounds) << "the rounds are out again";
}

// The owner's retry limit stays in the playout delay while requests are
// sent: the buffer neither lowers it nor takes its rounds out early.
TEST(VcmjbListsTest, TheOwnersRetryLimitStaysInThePlayoutDelay) {
  Harness h(true);
  SteadyStream s{h};
  auto stream = [&](int frames) { s.Frames(frames); };
  stream(30);
  // A loss and its request: the stream uses retransmission.
  ASSERT_EQ(1u, s.Lose().size());
  stream(30);
  ASSERT_EQ(2, h.jb().RtxRetryCount());
  const uint32_t steady = h.jb().JitterEstimateMs(webrtc::kTraceDebug, false);
  h.jb().SetRtxRetryCount(5);
  EXPECT_EQ(5, h.jb().RtxRetryCount());
  const uint32_t set = h.jb().JitterEstimateMs(webrtc::kTraceDebug, false);
  EXPECT_GE(set, steady + 60) << "three rounds of 20 ms";
  stream(181);  // 5973 ms
  EXPECT_EQ(5, h.jb().RtxRetryCount());
  EXPECT_EQ(set, h.jb().JitterEstimateMs(webrtc::kTraceDebug, false));
  EXPECT_FALSE(h.trace().Has("Wear off"));
}

}  // namespace vcmjb_lists_test
