#include "zur/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "zurtest/telnet_capture.h"

namespace {

// Index of the general pool a payload came from (by its header marker).
int GeneralPoolOf(void* p) {
  uint32_t marker;
  std::memcpy(&marker, static_cast<char*>(p) - kZurStackHeaderSize, sizeof marker);
  for (int i = 0; i < kZurGeneralPoolCount; ++i) {
    if (ZurStackGetStat(ZurGeneralStackPool(i)).marker == marker) return i;
  }
  return -1;
}

struct SizeCase {
  uint64_t len;
  int pool;  // 0: 64 B ... 19: 32 MB
};

class PoolSizeClass : public testing::TestWithParam<SizeCase> {};

TEST_P(PoolSizeClass, ComesFromTheSmallestFittingPool) {
  const SizeCase c = GetParam();
  void* p = ZurAllocMem(c.len);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(GeneralPoolOf(p), c.pool);
  const uint64_t usable = ZurStackGetStat(ZurGeneralStackPool(c.pool)).payload_size;
  EXPECT_GE(usable, c.len);
  static_cast<char*>(p)[usable - 1] = 1;  // the whole payload is usable
  ZurFreeMem(p);
}

INSTANTIATE_TEST_SUITE_P(Table, PoolSizeClass,
                         testing::Values(SizeCase{0, 0}, SizeCase{64, 0}, SizeCase{65, 1}, SizeCase{131072, 11},
                                         SizeCase{131073, 12}, SizeCase{4194305, 17}, SizeCase{33554432, 19}),
                         [](const testing::TestParamInfo<SizeCase>& info) { return "len" + std::to_string(info.param.len); });

TEST(Pool, GeneralPoolsHaveTheirSizesAndMarkers) {
  EXPECT_EQ(ZurStackGetStat(ZurGeneralStackPool(0)).payload_size, 64u);
  EXPECT_EQ(ZurStackGetStat(ZurGeneralStackPool(0)).marker, 0x1FFD1FFDu);
  EXPECT_EQ(ZurStackGetStat(ZurGeneralStackPool(17)).payload_size, 8388608u);
  EXPECT_EQ(ZurStackGetStat(ZurGeneralStackPool(19)).marker, 0x5DDF5DDFu);
  EXPECT_EQ(ZurStackGetStat(ZurTimerStackPool()).payload_size, 80u);
  EXPECT_EQ(ZurStackGetStat(ZurTimerStackPool()).marker, 0xAEEFAEEFu);
  EXPECT_EQ(ZurStackGetStat(ZurInstTimerStackPool()).payload_size, 24u);
  EXPECT_EQ(ZurStackGetStat(ZurInstTimerStackPool()).marker, 0xDEEFDEEFu);
  EXPECT_EQ(ZurGeneralStackPool(20), nullptr);
  EXPECT_EQ(ZurGeneralStackPool(-1), nullptr);
}

TEST(Pool, AboveThirtyTwoMegabytesIsRefusedWithoutCounting) {
  const int32_t before = ZurAllocMemCount();
  EXPECT_EQ(ZurAllocMem(33554433), nullptr);
  EXPECT_EQ(ZurAllocMemCount(), before);
}

TEST(Pool, FreshBlocksAreZeroReusedBlocksKeepTheirContents) {
  char* a = static_cast<char*>(ZurAllocMem(3000));  // 4 KB pool
  ASSERT_NE(a, nullptr);
  // A block new to this pool is zero-filled; a reused one may hold anything,
  // so write a pattern, free, and get the same block back with it.
  std::memset(a, 0x5A, 3000);
  ZurFreeMem(a);
  char* b = static_cast<char*>(ZurAllocMem(4000));
  EXPECT_EQ(b, a);  // the block returned last is handed out first
  EXPECT_EQ(b[0], 0x5A);
  EXPECT_EQ(b[2999], 0x5A);
  char* c = static_cast<char*>(ZurAllocMem(4096));  // the list is empty now: fresh
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, b);
  const std::vector<char> zeros(4096, 0);
  EXPECT_EQ(std::memcmp(c, zeros.data(), zeros.size()), 0);
  ZurFreeMem(b);
  ZurFreeMem(c);
}

TEST(Pool, FreeingTwiceListsTheBlockOnce) {
  ZurStackPool* pool = ZurGeneralStackPool(3);  // 512 B
  void* p = ZurAllocMem(500);
  ASSERT_NE(p, nullptr);
  const ZurStackStat before = ZurStackGetStat(pool);
  const int32_t frees = ZurFreeMemCount();
  ZurFreeMem(p);
  ZurFreeMem(p);
  EXPECT_EQ(ZurStackGetStat(pool).free_count, before.free_count + 1);
  EXPECT_EQ(ZurFreeMemCount(), frees + 2);
  void* q = ZurAllocMem(500);
  void* r = ZurAllocMem(500);
  EXPECT_EQ(q, p);
  EXPECT_NE(r, p);  // not handed out twice
  ZurFreeMem(q);
  ZurFreeMem(r);
}

TEST(Pool, FreeOfATimerBlockIsRefused) {
  void* t = GetStack(ZurTimerStackPool());
  ASSERT_NE(t, nullptr);
  const ZurStackStat before = ZurStackGetStat(ZurTimerStackPool());
  const int32_t frees = ZurFreeMemCount();
  ZurFreeMem(t);
  EXPECT_EQ(ZurFreeMemCount(), frees);
  EXPECT_EQ(ZurStackGetStat(ZurTimerStackPool()).free_count, before.free_count);
  // The complaint goes through the platform print (linked in with the log):
  // read it from the log's telnet output (the log's own blocks move the
  // counts, so they are checked above, before it runs).
  if (!ZurLogIsRunning()) {
    ASSERT_TRUE(LogSysInit());
  }
  zurlog::SetTelnetSink(&zurtest::Sink);
  zurtest::TakeTelnet();
  ZurFreeMem(t);
  const std::string out = zurtest::TakeTelnet();
  zurlog::SetTelnetSink(nullptr);
  EXPECT_NE(out.find("MemError : ZurFreeMem Find no stack !"), std::string::npos) << out;
  EXPECT_EQ(ZurStackGetStat(ZurTimerStackPool()).free_count, before.free_count);
  ReturnStack(ZurTimerStackPool(), t);
  EXPECT_EQ(ZurStackGetStat(ZurTimerStackPool()).free_count, before.free_count + 1);
}

TEST(Pool, TimerPoolsHandOutTheirBlocks) {
  void* a = GetStack(ZurInstTimerStackPool());
  void* b = GetStack(ZurInstTimerStackPool());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  ReturnStack(ZurInstTimerStackPool(), a);
  ReturnStack(ZurInstTimerStackPool(), b);
  EXPECT_EQ(GetStack(ZurInstTimerStackPool()), b);
  ReturnStack(ZurInstTimerStackPool(), b);
  ReturnStack(ZurInstTimerStackPool(), nullptr);  // nothing
  ZurFreeMem(nullptr);                            // nothing
}

TEST(Pool, MemShowCountsThreeHeldBlocks) {
  // Use the 128-byte pool from scratch.
  ZurStackRelease(ZurGeneralStackPool(1));
  void* held[3];
  for (auto& p : held) p = ZurAllocMem(100);
  for (auto& p : held) ZurFreeMem(p);
  testing::internal::CaptureStdout();
  ZurMemShow();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("Zur System Stack Info\n", 0), 0u) << out;
  EXPECT_NE(out.find("  128BYTEStackNum Free 3, Total 3\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  TimerStackNum Free "), std::string::npos);
  EXPECT_NE(out.find("  InstTimeStackNum Free "), std::string::npos);
  EXPECT_NE(out.find("Zur: call <ZurAllocMem> times "), std::string::npos);
  EXPECT_NE(out.find("  16MBYTEStackNum Free "), std::string::npos);
  EXPECT_NE(out.find("  32MBYTEStackNum Free "), std::string::npos);
}

TEST(Pool, ReleaseReturnsFreeBlocksAndLeavesHeldOnesAlone) {
  ZurStackPool* pool = ZurGeneralStackPool(2);  // 256 B
  void* held = ZurAllocMem(200);
  void* freed = ZurAllocMem(200);
  ZurFreeMem(freed);
  ZurStackRelease(pool);
  EXPECT_EQ(ZurStackGetStat(pool).free_count, 0u);
  EXPECT_EQ(ZurStackGetStat(pool).total_count, 0u);
  static_cast<char*>(held)[0] = 1;  // still ours
  ZurFreeMem(held);                 // a late free lists it again
  EXPECT_EQ(ZurStackGetStat(pool).free_count, 1u);
  void* again = ZurAllocMem(200);
  EXPECT_EQ(again, held);
  ZurFreeMem(again);
}

TEST(PoolDeathTest, ForeignBlockStopsTheProcess) {
  EXPECT_DEATH(
      {
        void* p = ZurAllocMem(64);
        ReturnStack(ZurGeneralStackPool(5), p);  // a 64 B block into the 2 KB pool
      },
      "zurstack_marker_lost");
}

TEST(PoolDeathTest, DamagedFreeListStopsTheProcess) {
  EXPECT_DEATH(
      {
        auto* p = static_cast<char*>(ZurAllocMem(1 << 20));
        ZurFreeMem(p);
        std::memset(p - kZurStackHeaderSize, 0, 4);  // corrupt the listed block's marker
        ZurAllocMem(1 << 20);
      },
      "zurstack_marker_lost");
}

// Blocks taken on one thread are given back on another, as message blocks
// are (taken by the poster, given back by the receiver), by several threads
// at once: no block is ever handed out while another holds it, and every one
// is back on the free list at the end.
TEST(Pool, ThreadsTakingAndGivingAtOnceNeverShareABlock) {
  ZurStackPool* pool = ZurGeneralStackPool(12);  // 256 KB: larger than any message
  const ZurStackStat before = ZurStackGetStat(pool);
  constexpr int kThreads = 4;
  constexpr int kRounds = 20000;
  constexpr size_t kBatch = 3;
  constexpr size_t kMaxWaiting = 12;  // blocks waiting for their giver, per thread
  std::mutex mu;
  std::set<void*> held;  // every block handed out and not yet given back
  int shared = 0;
  std::vector<std::vector<void*>> handedOver(kThreads);  // given back by the thread of that index
  auto giveBack = [&](void* p) {
    {
      std::lock_guard<std::mutex> lock(mu);
      held.erase(p);
    }
    ReturnStack(pool, p);
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::vector<void*> taken;
      std::vector<void*> mine;
      for (int r = 0; r < kRounds; ++r) {
        bool room = false;
        {
          std::lock_guard<std::mutex> lock(mu);
          room = handedOver[(t + 1) % kThreads].size() < kMaxWaiting;
        }
        if (void* p = room ? GetStack(pool) : nullptr) {
          std::lock_guard<std::mutex> lock(mu);
          if (!held.insert(p).second) ++shared;
          taken.push_back(p);
        }
        {
          std::lock_guard<std::mutex> lock(mu);
          if (taken.size() == kBatch) {
            auto& next = handedOver[(t + 1) % kThreads];
            next.insert(next.end(), taken.begin(), taken.end());
            taken.clear();
          }
          mine.swap(handedOver[t]);
        }
        for (void* p : mine) giveBack(p);
        mine.clear();
      }
      for (void* p : taken) giveBack(p);
    });
  }
  for (std::thread& th : threads) th.join();
  for (auto& left : handedOver) {
    for (void* p : left) giveBack(p);
  }
  EXPECT_EQ(shared, 0);
  const ZurStackStat after = ZurStackGetStat(pool);
  EXPECT_EQ(after.total_count - before.total_count, after.free_count - before.free_count);  // all listed again
}

}  // namespace
