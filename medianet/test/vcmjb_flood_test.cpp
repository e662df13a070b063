// Floods into the video jitter buffer from a peer that chooses its
// packets: a frame whose marker is withheld while padding, copies or
// one-byte packets with its timestamp keep coming (memory and CPU per
// datagram measured, the buffer still working afterwards), and resent
// copies of frames already handed out (none comes out again, nor after a
// newer frame), across the timestamp and sequence-number wraps; forged
// packets beside a real stream and the stream's own jumps.

#include <gtest/gtest.h>
#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "modules/video_coding/main/source/session_info.h"
#include "vcmjb_test_support.h"

namespace vcmjb_flood_test {

using vcmjb_testing::Harness;
using vcmjb_testing::TestPacket;
using vcmjb_testing::TestStream;

int64_t ThreadCpuNs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

size_t HeapInUse() { return mallinfo2().uordblks; }

TestPacket Packet(uint16_t sn, uint32_t ts, bool key, bool first, bool marker, size_t size) {
  TestPacket p;
  p.sn = sn;
  p.ts = ts;
  p.first = first;
  p.marker = marker;
  p.kind = key ? webrtc::kFrameKindKey : webrtc::kFrameKindDelta;
  p.nalu = webrtc::kNaluWhole;
  p.payload.assign(size, static_cast<uint8_t>(sn));
  return p;
}

enum class Flood { kPaddingCycling, kPaddingCopies, kOneByteCycling, kOneByteShuffled };

struct FloodCase {
  const char* name;
  Flood flood;
};

class VcmjbFlood : public ::testing::TestWithParam<FloodCase> {};

// Frame 1 (timestamp 6000) gets its first packet and never its marker;
// 200,000 packets with its timestamp follow.
TEST_P(VcmjbFlood, AFrameWithoutItsMarkerStaysBounded) {
  const FloodCase& c = GetParam();
  constexpr int kFloodPackets = 200000;
  constexpr int64_t kBudgetNsPerPacket = 20000;  // 20 us of this thread's CPU
  Harness h(false, false);
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(100, 3000, true, true, true, 50)));
  h.Drain();
  ASSERT_EQ(1u, h.delivered().size());
  ASSERT_EQ(webrtc::kInsertNewFrame, h.Insert(Packet(101, 6000, false, true, false, 50)));

  std::mt19937 rng(7);
  const size_t heap_before = HeapInUse();
  const int64_t cpu_before = ThreadCpuNs();
  int64_t cpu_ns = 0;
  int sent = 0;
  for (; sent < kFloodPackets; ++sent) {
    uint16_t sn = static_cast<uint16_t>(102 + sent);
    size_t size = 0;
    switch (c.flood) {
      case Flood::kPaddingCycling: break;
      case Flood::kPaddingCopies: sn = 102; break;
      case Flood::kOneByteCycling: size = 1; break;
      case Flood::kOneByteShuffled:
        sn = static_cast<uint16_t>(102 + rng() % 4000);
        size = 1;
        break;
    }
    TestPacket p = Packet(sn, 6000, false, false, false, size);
    webrtc::VideoPacket v = vcmjb_testing::ToVideoPacket(p, h.clock().TimeInMilliseconds());
    bool rtx = false;
    EXPECT_GE(h.jb().InsertPacket(v, &rtx), webrtc::kInsertFailed);
    if (sent % 1024 == 0) {
      cpu_ns = ThreadCpuNs() - cpu_before;
      // A failing run stops once it has spent the whole flood's budget.
      if (cpu_ns > kBudgetNsPerPacket * kFloodPackets) break;
    }
  }
  cpu_ns = ThreadCpuNs() - cpu_before;
  const size_t heap_after = HeapInUse();
  const double ns_per_packet = static_cast<double>(cpu_ns) / sent;
  RecordProperty("ns_per_packet", static_cast<int>(ns_per_packet));
  RecordProperty("heap_growth_bytes", static_cast<int>(heap_after > heap_before ? heap_after - heap_before : 0));
  EXPECT_EQ(kFloodPackets, sent) << c.name << ": the flood ran out of its CPU budget";
  EXPECT_LT(ns_per_packet, kBudgetNsPerPacket) << c.name;
  EXPECT_LE(h.peer().MostPacketsInAFrame(), webrtc::kMaxPacketsPerFrame) << c.name;
  // mallinfo2 counts glibc's heap (a sanitizer's allocator leaves it at 0).
  EXPECT_LT(heap_after, heap_before + (8u << 20)) << c.name;
  EXPECT_TRUE(h.peer().Check());

  // The stream goes on past the broken frame with a key frame of its own
  // numbers (taken incomplete frames let the decoder move on).
  h.jb().SetDecodeWithErrors(true);
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(30000, 9000, true, true, true, 60)));
  EXPECT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(30001, 12000, false, true, true, 60)));
  h.Drain();
  ASSERT_EQ(4u, h.delivered().size()) << c.name;
  EXPECT_EQ(6000u, h.delivered()[1].ts);
  EXPECT_FALSE(h.delivered()[1].complete);
  EXPECT_EQ(9000u, h.delivered()[2].ts);
  EXPECT_TRUE(h.delivered()[2].complete);
  EXPECT_EQ(12000u, h.delivered()[3].ts);
  EXPECT_TRUE(h.delivered()[3].complete);
}

std::string FloodName(const ::testing::TestParamInfo<FloodCase>& info) {
  const char* names[] = {"PaddingCycling", "PaddingCopies", "OneByteCycling", "OneByteShuffled"};
  return names[static_cast<int>(info.param.flood)];
}

INSTANTIATE_TEST_SUITE_P(Floods, VcmjbFlood,
                         ::testing::Values(FloodCase{"padding, numbers cycling", Flood::kPaddingCycling},
                                           FloodCase{"copies of one padding packet", Flood::kPaddingCopies},
                                           FloodCase{"one-byte packets, numbers cycling", Flood::kOneByteCycling},
                                           FloodCase{"one-byte packets, numbers shuffled", Flood::kOneByteShuffled}),
                         FloodName);

// Numbers that jump far ahead, packet after packet (a peer's choice): the
// NACK list learns each gap within its limit (500 here), not number by
// number up to the jump (30,000 map insertions a datagram before the list
// was trimmed).
TEST(VcmjbNackFlood, NumbersFarAheadCostABoundedAmountEach) {
  constexpr int kPackets = 2000;
  constexpr int64_t kBudgetNsPerPacket = 400000;
  Harness h(true, false);
  ASSERT_EQ(webrtc::kInsertCompleted, h.Insert(Packet(100, 3000, true, true, true, 40)));
  h.Drain();
  const int64_t cpu_before = ThreadCpuNs();
  uint16_t sn = 100;
  int sent = 0;
  for (; sent < kPackets; ++sent) {
    sn = static_cast<uint16_t>(sn + 30000);
    const TestPacket p = Packet(sn, 6000 + 3000u * static_cast<uint32_t>(sent), false, true, true, 40);
    webrtc::VideoPacket v = vcmjb_testing::ToVideoPacket(p, h.clock().TimeInMilliseconds());
    bool rtx = false;
    h.jb().InsertPacket(v, &rtx);
    if (sent % 64 == 0 && ThreadCpuNs() - cpu_before > kBudgetNsPerPacket * kPackets) break;
  }
  const double ns_per_packet = static_cast<double>(ThreadCpuNs() - cpu_before) / sent;
  RecordProperty("ns_per_packet", static_cast<int>(ns_per_packet));
  EXPECT_EQ(kPackets, sent) << "the packets ran out of their CPU budget";
  EXPECT_LT(ns_per_packet, kBudgetNsPerPacket);
  EXPECT_LE(h.peer().Nack().size(), 501u);
  EXPECT_TRUE(h.peer().Check());
}

// ---- resent copies of frames already handed out -------------------------

struct ResendCase {
  const char* name;
  uint16_t first_sn;
  uint32_t first_ts;
  bool owner_flushes;  // as the render timing does when playout fell behind
};

class VcmjbResendFlood : public ::testing::TestWithParam<ResendCase> {};

std::string ResendName(const ::testing::TestParamInfo<ResendCase>& info) {
  return std::string(info.param.first_sn > 60000 ? "AcrossTheWraps" : "Flood") +
         (info.param.owner_flushes ? "WithOwnerFlushes" : "");
}

// 60 frames; after the first 30 are out, every new frame comes with a
// flood of resends of frames 10 to 29 (80 at a time: more than a run of 60
// late packets, which flushes the buffer), some with the owner's flush
// between them. No frame comes out twice or after a newer one, and every
// frame sent after the last flush comes out.
TEST_P(VcmjbResendFlood, ResentFramesNeverComeOutAgain) {
  const ResendCase& c = GetParam();
  TestStream s = TestStream::Make(60, c.first_sn, c.first_ts, 3000, 11);
  Harness h(true);
  std::mt19937 rng(5);
  std::vector<int> old_packets;
  for (int f = 10; f < 30; ++f) {
    for (int i : s.frames[f].packets) old_packets.push_back(i);
  }
  size_t last_flush_frame = 0;
  for (int f = 0; f < 60; ++f) {
    if (f >= 30) {
      for (int k = 0; k < 80; ++k) h.Insert(s.packets[old_packets[rng() % old_packets.size()]]);
      if (c.owner_flushes && f % 7 == 0) {
        h.jb().Flush();
        last_flush_frame = static_cast<size_t>(f);
      }
    }
    for (int i : s.frames[f].packets) EXPECT_GE(h.Insert(s.packets[i]), 0) << "frame " << f;
    h.Drain();
  }
  std::set<uint32_t> seen;
  const auto& out = h.delivered();
  for (size_t k = 0; k < out.size(); ++k) {
    EXPECT_TRUE(seen.insert(out[k].ts).second) << c.name << ": frame ts " << out[k].ts << " came out twice";
    if (k > 0) {
      EXPECT_TRUE(webrtc::IsNewerTimestamp(out[k].ts, out[k - 1].ts))
          << c.name << ": ts " << out[k].ts << " came out after " << out[k - 1].ts;
    }
  }
  for (size_t f = last_flush_frame; f < s.frames.size(); ++f) {
    EXPECT_EQ(1u, seen.count(s.frames[f].ts)) << c.name << ": frame " << f << " never came out";
  }
  EXPECT_GT(h.jb().DeliveredCopyCount(), 20u * 80u);
  EXPECT_TRUE(h.peer().Check());
}

INSTANTIATE_TEST_SUITE_P(
    Resends, VcmjbResendFlood,
    ::testing::Values(ResendCase{"a flood of resends", 1000, 90000, false},
                      ResendCase{"a flood of resends with owner flushes", 1000, 90000, true},
                      ResendCase{"across both wraps", 65500, 0xFFFFFFFFu - 3000u * 40, false},
                      ResendCase{"across both wraps with owner flushes", 65500, 0xFFFFFFFFu - 3000u * 40, true}),
    ResendName);

// ---- forged packets beside a real stream -------------------------------

// Every frame handed out so far: each timestamp once, each newer than the
// one before, and no real frame's payload in two of them.
void ExpectOnceAndInOrder(const std::vector<vcmjb_testing::Delivered>& out, const TestStream& s) {
  std::map<int, int> carried;
  for (size_t k = 0; k < out.size(); ++k) {
    if (k > 0) {
      EXPECT_TRUE(webrtc::IsNewerTimestamp(out[k].ts, out[k - 1].ts))
          << "ts " << out[k].ts << " came out after " << out[k - 1].ts;
    }
    std::set<int> frames;
    for (const TestPacket& p : s.packets) {
      if (std::search(out[k].bytes.begin(), out[k].bytes.end(), p.payload.begin(), p.payload.end()) !=
          out[k].bytes.end()) {
        frames.insert(p.frame);
      }
    }
    for (int f : frames) EXPECT_EQ(1, ++carried[f]) << "frame " << f << " came out again";
  }
}

// The latest real packet sent again with a random timestamp, after every
// real packet: refused whether its frame is still held (another frame
// holds its number) or already out (its number was handed out); every
// real frame comes out once, in order.
TEST(VcmjbForgery, TheLatestPacketWithARandomTimestamp) {
  TestStream s = TestStream::Make(200, 65000, 0xFFFFFFFFu - 3000u * 100, 3000, 21);
  Harness h(true, false);
  std::mt19937 rng(9);
  for (const TestPacket& p : s.packets) {
    ASSERT_GE(h.Insert(p), 0);
    TestPacket copy = p;
    copy.ts = static_cast<uint32_t>(rng());
    h.Insert(copy);
    h.Drain();
  }
  ExpectOnceAndInOrder(h.delivered(), s);
  EXPECT_EQ(s.frames.size(), h.delivered().size());
  EXPECT_GT(h.jb().ForeignPacketCount() + h.jb().DeliveredCopyCount(), s.packets.size() * 9 / 10);
}

// Crafted packets after a flush forgot the decoding state (as a recycle
// does): new numbers with the timestamps of frames handed out, or older
// ones, never make a frame; nor do numbers handed out with new
// timestamps; the stream goes on.
TEST(VcmjbForgery, CraftedOldFramesAfterAFlushNeverComeOut) {
  TestStream s = TestStream::Make(80, 1000, 90000, 3000, 22);
  Harness h(true);
  std::mt19937 rng(10);
  for (int f = 0; f < 80; ++f) {
    if (f > 0 && f % 10 == 0) {
      h.jb().Flush();
      for (int k = 0; k < 20; ++k) {
        const TestPacket& old = s.packets[rng() % s.frames[f - 1].packets.back()];
        TestPacket crafted = old;
        crafted.sn = static_cast<uint16_t>(s.packets[s.frames[f].packets[0]].sn + 100 + k);  // numbers never used
        crafted.first = crafted.marker = true;
        crafted.nalu = webrtc::kNaluWhole;
        h.Insert(crafted);
        TestPacket renumbered = old;  // a number handed out, a new timestamp
        renumbered.ts = s.frames[f].ts + 1500;
        renumbered.first = renumbered.marker = true;
        h.Insert(renumbered);
      }
      h.Drain();
    }
    // A new key frame after each flush, as the owner asks for one.
    for (int i : s.frames[f].packets) {
      TestPacket p = s.packets[i];
      if (f % 10 == 0) p.kind = webrtc::kFrameKindKey;
      h.Insert(p);
    }
    h.Drain();
  }
  ExpectOnceAndInOrder(h.delivered(), s);
  EXPECT_GE(h.delivered().size(), 70u);
}

// A sender that paused for 40 s goes on with its clock: its next frame,
// far ahead, is taken at once. A stream that jumps that far with no time
// passing is taken after a run of packets that follow each other (and
// then plays); a jump back, likewise after a run.
TEST(VcmjbForgery, JumpsOfTheStreamItself) {
  struct Case {
    const char* name;
    int64_t pause_ms;
    int64_t ts_step;  // of the second part, from the first part's last frame
    bool at_once;
  };
  const Case cases[] = {
      {"pause of 40 s", 40000, 90 * 40000, true},
      {"41 s ahead in no time", 0, 90 * 41000, false},
      {"40 s back", 0, -90 * 40000, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(true, false);
    TestStream a = TestStream::Make(20, 500, 900000, 3000, 23, 1);
    for (const TestPacket& p : a.packets) ASSERT_GE(h.Insert(p), 0);
    h.Drain();
    ASSERT_EQ(20u, h.delivered().size());
    h.clock().AdvanceTimeMilliseconds(c.pause_ms);
    const uint32_t start = static_cast<uint32_t>(a.frames.back().ts + c.ts_step);
    TestStream b = TestStream::Make(100, 520, start, 3000, 24, 1);
    size_t first_out = 0;
    for (size_t i = 0; i < b.packets.size(); ++i) {
      h.Insert(b.packets[i]);
      const size_t before = h.delivered().size();
      h.Drain();
      if (first_out == 0 && h.delivered().size() > before) first_out = i + 1;
    }
    if (c.at_once) {
      EXPECT_EQ(120u, h.delivered().size());
    } else {
      EXPECT_GE(first_out, webrtc::JitterBuffer::kRestartRun);
      EXPECT_LE(first_out, webrtc::JitterBuffer::kRestartRun + 2) << "plays on after the run";
      EXPECT_GE(h.delivered().size(), 20u + 100u - webrtc::JitterBuffer::kRestartRun - 2);
    }
  }
}

}  // namespace vcmjb_flood_test
