#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "zrtprotocommon/zrtprotocommon.h"

namespace {

using Guid = std::array<uint8_t, kGuidLength>;

Guid Make() {
  Guid g{};
  GenerateGuid(g.data());
  return g;
}

uint16_t Sequence(const Guid& g) { return static_cast<uint16_t>(g[8] << 8 | g[9]); }

TEST(ZrtGuidTest, LayoutHoldsMarkerNodeAndFourteenBitSequence) {
  for (int i = 0; i < 50; ++i) {
    const Guid g = Make();
    EXPECT_EQ(g[0], 2);
    EXPECT_EQ(g[8] & 0xC0, 0);
    const uint8_t node[] = {0x56, 0x34, 0x34, 0x34, 0x34, 0xEF};
    EXPECT_EQ(std::memcmp(g.data() + 10, node, 6), 0);
    const uint32_t fraction = g[5] << 16 | g[6] << 8 | g[7];
    EXPECT_EQ(fraction % 27777, 0u);
    EXPECT_LT(fraction, 600u * 27777u);
  }
  uint8_t node[6];
  GetGuidNode(node);
  EXPECT_EQ(node[0], 0x56);
  EXPECT_EQ(node[5], 0xEF);
}

TEST(ZrtGuidTest, SameMillisecondDiffersOnlyInSequence) {
  // Take pairs until two land in the same millisecond (time bytes equal).
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const Guid a = Make();
    const Guid b = Make();
    if (std::memcmp(a.data(), b.data(), 8) != 0) continue;
    EXPECT_EQ(Sequence(b), (Sequence(a) + 1) & 0x3FFF);
    EXPECT_EQ(std::memcmp(a.data() + 10, b.data() + 10, 6), 0);
    return;
  }
  FAIL() << "no two identifiers in the same millisecond";
}

TEST(ZrtGuidTest, TimeStampFlagsRepeatsWithinAMillisecond) {
  uint8_t first[8];
  uint8_t second[8];
  int renew_first = -1;
  int renew_second = -1;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    GetGuidTime(first, &renew_first);
    GetGuidTime(second, &renew_second);
    if (std::memcmp(first, second, 8) == 0) {
      EXPECT_EQ(renew_second, 1);
      return;
    }
  }
  FAIL() << "no two time stamps in the same millisecond";
}

// The identifier state is shared by the process: identifiers made by many
// threads at once are still all different, and each caller owns its buffer.
TEST(ZrtGuidTest, ConcurrentIdentifiersAreUnique) {
  constexpr int kThreads = 4;
  constexpr int kPerThread = 2000;
  std::vector<std::vector<Guid>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&made, t] {
      for (int i = 0; i < kPerThread; ++i) {
        if (i % 2 == 0) {
          made[t].push_back(Make());
        } else {
          Guid g;
          std::memcpy(g.data(), GenerateGuid(), kGuidLength);  // thread-owned buffer
          made[t].push_back(g);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  std::set<Guid> all;
  for (const auto& list : made) all.insert(list.begin(), list.end());
  EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
}

// More identifiers in one millisecond than fit before the sequence wraps
// are not expected, but a wrap must not restart the sequence at a random
// value that was already used in the same millisecond.
TEST(ZrtGuidTest, SequenceKeepsCountingThroughItsWrap) {
  std::set<Guid> all;
  for (int i = 0; i < 40000; ++i) all.insert(Make());
  EXPECT_EQ(all.size(), 40000u);
}

TEST(ZrtGuidTest, ElapsedAndRandom) {
  const uint32_t a = GetElapsedMs();
  const uint32_t b = GetElapsedMs();
  EXPECT_GE(b, a);
  EXPECT_LT(b, 60u * 60u * 1000u);
  GenRandom();
  EXPECT_EQ(GetCurTimeSec() & 0x80000000u, 0u);
}

}  // namespace
