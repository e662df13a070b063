// Packet orders into the video jitter buffer and the frame sequence that
// comes out, with the frame-list invariants checked after every step.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "vcmjb_test_support.h"

namespace vcmjb_order_test {

using vcmjb_testing::Harness;
using vcmjb_testing::TestPacket;
using vcmjb_testing::TestStream;

enum class Order {
  kInOrder,
  kReorder,        // 5% of the packets swapped with a neighbour up to 3 places on
  kLossNoRtx,      // 5% lost, decode-with-errors takes what it can
  kLossRtx,        // 5% lost and asked for again through the NACK list
  kDuplicates,     // 10% sent twice, some at once, some later
  kNoFirstFlag,    // every 4th frame's first packet without its first-packet flag
  kNoMarker,       // every 4th frame's last packet without its marker bit
};

struct Case {
  const char* name;
  Order order;
  uint16_t first_sn;
  uint32_t first_ts;
  uint32_t seed;
};

// The packet order of a case: indices into the stream's packets; lost ones
// are left out and returned in *lost.
std::vector<int> MakeOrder(const Case& c, TestStream* s, std::set<int>* lost) {
  std::mt19937 rng(c.seed * 7919u + 1);
  std::vector<int> order;
  for (int i = 0; i < static_cast<int>(s->packets.size()); ++i) order.push_back(i);
  switch (c.order) {
    case Order::kInOrder:
      break;
    case Order::kReorder:
      for (size_t i = 0; i + 3 < order.size(); ++i) {
        if (rng() % 100 < 5) std::swap(order[i], order[i + 1 + rng() % 3]);
      }
      break;
    case Order::kLossNoRtx:
    case Order::kLossRtx: {
      std::vector<int> kept;
      for (int i : order) {
        // The key frame's packets arrive.
        if (s->packets[i].frame > 0 && rng() % 100 < 5) {
          lost->insert(i);
        } else {
          kept.push_back(i);
        }
      }
      order = kept;
      break;
    }
    case Order::kDuplicates: {
      std::vector<int> out;
      std::vector<std::pair<size_t, int>> later;
      for (size_t i = 0; i < order.size(); ++i) {
        out.push_back(order[i]);
        const uint32_t roll = rng() % 100;
        if (roll < 5) out.push_back(order[i]);
        else if (roll < 10) later.push_back({i + 1 + rng() % 8, order[i]});
      }
      for (auto it = later.rbegin(); it != later.rend(); ++it) {
        out.insert(out.begin() + static_cast<long>(std::min(it->first, out.size())), it->second);
      }
      order = out;
      break;
    }
    case Order::kNoFirstFlag:
      for (size_t f = 4; f < s->frames.size(); f += 4) {
        TestPacket& p = s->packets[s->frames[f].packets.front()];
        p.first = false;
        p.nalu = webrtc::kNaluHead;
      }
      break;
    case Order::kNoMarker:
      for (size_t f = 3; f + 1 < s->frames.size(); f += 4) s->packets[s->frames[f].packets.back()].marker = false;
      break;
  }
  return order;
}

class VcmjbOrderTest : public ::testing::TestWithParam<Case> {};

TEST_P(VcmjbOrderTest, FrameSequence) {
  const Case& c = GetParam();
  TestStream s = TestStream::Make(40, c.first_sn, c.first_ts, 3000, c.seed);
  std::set<int> lost;
  const std::vector<int> order = MakeOrder(c, &s, &lost);
  const bool rtx = c.order == Order::kLossRtx;
  if (c.order == Order::kLossNoRtx || rtx) {
    EXPECT_GE(lost.size(), 3u) << "the seed loses packets";
  }
  Harness h(rtx);
  if (c.order == Order::kLossNoRtx) h.jb().SetDecodeWithErrors(true);

  int duplicates = 0;
  std::set<int> requested_back;
  for (size_t i = 0; i < order.size(); ++i) {
    const int32_t r = h.Insert(s.packets[order[i]]);
    EXPECT_GE(r, 0) << c.name << " packet " << i;
    if (r == webrtc::kInsertDuplicate) ++duplicates;
    h.Drain();
    if (rtx && i % 10 == 9) {
      std::vector<uint16_t> nack;
      bool key = false;
      h.jb().GetNackList(&nack, &key);
      EXPECT_FALSE(key);
      EXPECT_TRUE(h.peer().Check());
      for (uint16_t sn : nack) {
        for (int l : lost) {
          if (s.packets[l].sn == sn && requested_back.insert(l).second) {
            EXPECT_GE(h.Insert(s.packets[l]), 0);
            h.Drain();
          }
        }
      }
    }
  }
  if (rtx) {
    // The losses after the last poll.
    for (int round = 0; round < 2; ++round) {
      std::vector<uint16_t> nack;
      bool key = false;
      h.jb().GetNackList(&nack, &key);
      for (uint16_t sn : nack) {
        for (int l : lost) {
          if (s.packets[l].sn == sn && requested_back.insert(l).second) h.Insert(s.packets[l]);
        }
      }
      h.Drain();
    }
    EXPECT_EQ(lost.size(), requested_back.size()) << "every lost packet was asked for";
  }

  std::set<int> damaged;
  if (c.order == Order::kLossNoRtx) {
    for (int l : lost) damaged.insert(s.packets[l].frame);
  }
  const auto& out = h.delivered();
  if (damaged.empty()) {
    // The last frame of the no-marker case ends without a marker only when
    // it is one of the altered ones; it is not, so every frame comes out.
    ASSERT_EQ(s.frames.size(), out.size()) << c.name;
    for (size_t f = 0; f < out.size(); ++f) {
      EXPECT_EQ(s.frames[f].ts, out[f].ts) << c.name << " frame " << f;
      EXPECT_TRUE(out[f].bytes == s.frames[f].bytes) << c.name << " frame " << f;
      EXPECT_TRUE(out[f].complete) << c.name << " frame " << f;
    }
  } else {
    // Every undamaged frame comes out whole; damaged ones come out
    // incomplete or not at all; the order never goes back.
    std::map<uint32_t, size_t> by_ts;
    for (size_t f = 0; f < s.frames.size(); ++f) by_ts[s.frames[f].ts] = f;
    std::set<size_t> seen;
    for (size_t k = 0; k < out.size(); ++k) {
      ASSERT_EQ(1u, by_ts.count(out[k].ts));
      const size_t f = by_ts[out[k].ts];
      EXPECT_TRUE(seen.insert(f).second);
      if (k > 0) {
        EXPECT_TRUE(webrtc::IsNewerTimestamp(out[k].ts, out[k - 1].ts));
      }
      if (damaged.count(static_cast<int>(f)) == 0) {
        EXPECT_TRUE(out[k].bytes == s.frames[f].bytes) << c.name << " frame " << f;
      } else {
        EXPECT_FALSE(out[k].complete);
      }
    }
    EXPECT_GT(std::count_if(out.begin(), out.end(), [](const vcmjb_testing::Delivered& d) { return !d.complete; }), 0);
    for (size_t f = 0; f + 1 < s.frames.size(); ++f) {
      if (damaged.count(static_cast<int>(f)) == 0) {
        EXPECT_EQ(1u, seen.count(f)) << c.name << " frame " << f;
      }
    }
  }
  if (c.order == Order::kDuplicates) {
    EXPECT_GT(duplicates, 0);
  }
  EXPECT_TRUE(h.peer().Check());
}

INSTANTIATE_TEST_SUITE_P(
    Orders, VcmjbOrderTest,
    ::testing::Values(Case{"in order", Order::kInOrder, 100, 9000, 1},
                      Case{"reorder", Order::kReorder, 100, 9000, 2},
                      Case{"loss without retransmission", Order::kLossNoRtx, 100, 9000, 3},
                      Case{"loss with retransmission", Order::kLossRtx, 100, 9000, 4},
                      Case{"duplicates", Order::kDuplicates, 100, 9000, 5},
                      Case{"first-packet flag missing", Order::kNoFirstFlag, 100, 9000, 6},
                      Case{"marker missing", Order::kNoMarker, 100, 9000, 7},
                      Case{"in order across both wraps", Order::kInOrder, 65500, 0xFFFFFFFFu - 30000, 8},
                      Case{"reorder across both wraps", Order::kReorder, 65480, 0xFFFFFFFFu - 50000, 9},
                      Case{"retransmission across both wraps", Order::kLossRtx, 65450, 0xFFFFFFFFu - 40000, 10}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name = info.param.name;
      for (char& ch : name) {
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

}  // namespace vcmjb_order_test
