#include "zur/pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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

namespace {

// The 8 KB pool: its blocks are kept in the threads' chains (16 at most of
// those a thread gave back), and nothing in the background takes them.
constexpr int kChainPool = 7;

struct Stamp {
  int owner;
  uint32_t seq;
};

// Threads that take and give blocks of one pool at once, that hand blocks to
// each other and that end while their chains hold blocks (a new one starts
// in its place): no block is ever handed out while another holds it (each
// holder stamps its blocks and finds its stamp unchanged when it gives them
// back), every block is counted free again at the end, and every one of
// them is reachable: taking as many as are counted free obtains none anew.
TEST(Pool, ThreadsKeepingChainsNeverShareLoseOrMiscountABlock) {
  ZurStackPool* pool = ZurGeneralStackPool(kChainPool);
  ASSERT_EQ(ZurStackGetStat(pool).payload_size, 8192u);
  const ZurStackStat before = ZurStackGetStat(pool);
  constexpr int kSlots = 4;     // threads at once
  constexpr int kLives = 3;     // threads that run in each slot, one after another
  constexpr int kRounds = 6000; // per thread
  constexpr size_t kMaxWaiting = 40;
  std::mutex mu;
  std::set<void*> held;
  int shared = 0;
  int overwritten = 0;
  std::vector<std::vector<void*>> handedOver(kSlots);
  auto claim = [&](void* p, int owner, uint32_t seq) {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (!held.insert(p).second) ++shared;
    }
    const Stamp s{owner, seq};
    std::memcpy(p, &s, sizeof s);
    std::memcpy(static_cast<char*>(p) + 8192 - sizeof s, &s, sizeof s);
  };
  auto unclaim = [&](void* p, int owner, uint32_t seq) {
    Stamp head;
    Stamp tail;
    std::memcpy(&head, p, sizeof head);
    std::memcpy(&tail, static_cast<char*>(p) + 8192 - sizeof tail, sizeof tail);
    std::lock_guard<std::mutex> lock(mu);
    if (head.owner != owner || head.seq != seq || tail.owner != owner || tail.seq != seq) ++overwritten;
    held.erase(p);
  };
  struct Held {
    void* p;
    int owner;
    uint32_t seq;
  };
  std::vector<std::vector<Held>> waiting(kSlots);  // blocks handed to the thread of that slot
  auto run = [&](int slot, int life) {
    const int me = slot * kLives + life;
    std::vector<Held> mine;
    uint32_t seq = 0;
    for (int r = 0; r < kRounds; ++r) {
      // Take one to three blocks; keep some, hand some to the next slot.
      const int n = 1 + (r + me) % 3;
      for (int i = 0; i < n; ++i) {
        void* p = GetStack(pool);
        if (p == nullptr) continue;
        claim(p, me, ++seq);
        mine.push_back(Held{p, me, seq});
      }
      if (r % 2 == 0 && !mine.empty()) {
        std::lock_guard<std::mutex> lock(mu);
        auto& next = waiting[(slot + 1) % kSlots];
        if (next.size() < kMaxWaiting) {
          next.push_back(mine.back());
          mine.pop_back();
        }
      }
      std::vector<Held> given;
      {
        std::lock_guard<std::mutex> lock(mu);
        given.swap(waiting[slot]);
      }
      // Give back what was handed over, and all but a few of its own (the
      // last life of a slot ends holding none; the others end with chains).
      while (mine.size() > static_cast<size_t>(r % 5)) {
        given.push_back(mine.front());
        mine.erase(mine.begin());
      }
      for (const Held& h : given) {
        unclaim(h.p, h.owner, h.seq);
        ReturnStack(pool, h.p);
      }
    }
    for (const Held& h : mine) {
      unclaim(h.p, h.owner, h.seq);
      ReturnStack(pool, h.p);
    }
  };
  std::vector<std::thread> slots;
  for (int s = 0; s < kSlots; ++s) {
    slots.emplace_back([&, s] {
      for (int life = 0; life < kLives; ++life) std::thread(run, s, life).join();
    });
  }
  for (std::thread& th : slots) th.join();
  for (auto& left : waiting) {
    for (const Held& h : left) {
      unclaim(h.p, h.owner, h.seq);
      ReturnStack(pool, h.p);
    }
  }
  EXPECT_EQ(shared, 0);
  EXPECT_EQ(overwritten, 0);
  EXPECT_TRUE(held.empty());
  const ZurStackStat after = ZurStackGetStat(pool);
  EXPECT_GT(after.total_count, before.total_count);
  EXPECT_EQ(after.total_count - before.total_count, after.free_count - before.free_count);  // all free again
  EXPECT_EQ(after.system_count - before.system_count, after.total_count - before.total_count);
  // Every block counted free is there to be taken: none obtained anew.
  std::set<void*> all;
  for (uint32_t i = 0; i < after.free_count; ++i) {
    void* p = GetStack(pool);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(all.insert(p).second) << "handed out twice";
  }
  EXPECT_EQ(ZurStackGetStat(pool).total_count, after.total_count);
  EXPECT_EQ(ZurStackGetStat(pool).free_count, 0u);
  for (void* p : all) ReturnStack(pool, p);
  EXPECT_EQ(ZurStackGetStat(pool).free_count, after.free_count);
}

// A release at the platform's stop gives the shared list back to the system
// and leaves the chains of live threads to them: a thread that still keeps
// blocks finds them gone from the counts, gives them back to the system at
// its next take or give, and goes on with the pool as before; no block is
// freed twice or lost (the pool's count of blocks from the system).
TEST(Pool, ReleaseLeavesALiveThreadsChainsToItAndTheyAreNotLost) {
  ZurStackPool* pool = ZurGeneralStackPool(kChainPool);
  ZurStackRelease(pool);
  // This thread's chains from before the release go at its first take.
  void* first = GetStack(pool);
  ASSERT_NE(first, nullptr);
  const uint32_t system0 = ZurStackGetStat(pool).system_count;
  ReturnStack(pool, first);
  // 20 more blocks of this thread: its chain keeps 16 of those given back,
  // the 17th lists the 17 on the shared list.
  std::vector<void*> ours;
  for (int i = 0; i < 20; ++i) ours.push_back(GetStack(pool));
  for (void* p : ours) ReturnStack(pool, p);
  EXPECT_EQ(ZurStackGetStat(pool).system_count, system0 + 19);  // `first` was taken again
  EXPECT_EQ(ZurStackGetStat(pool).free_count, 20u);

  // A live thread takes the shared list, holds 3 blocks and keeps 14 (12
  // of those it took, 2 it gave back), and waits.
  std::mutex mu;
  std::condition_variable cv;
  int step = 0;
  std::vector<void*> theirs;
  std::vector<void*> theirsAgain;
  auto waitStep = [&](int s) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(30), [&] { return step >= s; });
  };
  auto setStep = [&](int s) {
    std::lock_guard<std::mutex> lock(mu);
    step = s;
    cv.notify_all();
  };
  std::thread live([&] {
    for (int i = 0; i < 5; ++i) theirs.push_back(GetStack(pool));
    ReturnStack(pool, theirs[3]);
    ReturnStack(pool, theirs[4]);
    theirs.resize(3);
    setStep(1);
    if (!waitStep(2)) return;
    for (void* p : theirs) ReturnStack(pool, p);  // the first give drops the chains from before
    for (int i = 0; i < 3; ++i) theirsAgain.push_back(GetStack(pool));
    setStep(3);
    if (!waitStep(4)) return;
    for (void* p : theirsAgain) ReturnStack(pool, p);
  });
  ASSERT_TRUE(waitStep(1));
  // A thread that ends lists its chain: 4 blocks on the shared list.
  std::thread([&] {
    std::vector<void*> four;
    for (int i = 0; i < 4; ++i) four.push_back(GetStack(pool));
    for (void* p : four) ReturnStack(pool, p);
  }).join();
  EXPECT_EQ(ZurStackGetStat(pool).system_count, system0 + 23);
  EXPECT_EQ(ZurStackGetStat(pool).free_count, 3u + 14u + 4u);

  ZurStackRelease(pool);
  // Only the 4 listed went back to the system: this thread's 3 and the live
  // one's 14 are kept, and its 3 held.
  EXPECT_EQ(ZurStackGetStat(pool).free_count, 0u);
  EXPECT_EQ(ZurStackGetStat(pool).total_count, 0u);
  EXPECT_EQ(ZurStackGetStat(pool).system_count, system0 + 19);

  // This thread's first take drops its 3, and obtains a new block.
  void* mine = GetStack(pool);
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(ZurStackGetStat(pool).system_count, system0 + 17);
  EXPECT_EQ(ZurStackGetStat(pool).total_count, 1u);
  ReturnStack(pool, mine);

  setStep(2);
  ASSERT_TRUE(waitStep(3));
  // The live thread dropped its 14 and gave its 3 back into a new chain,
  // then took them again (the last given first).
  EXPECT_EQ(ZurStackGetStat(pool).system_count, system0 + 3);
  EXPECT_EQ(ZurStackGetStat(pool).free_count, 1u);
  ASSERT_EQ(theirsAgain.size(), 3u);
  EXPECT_EQ(std::set<void*>(theirsAgain.begin(), theirsAgain.end()), std::set<void*>(theirs.begin(), theirs.end()));
  EXPECT_EQ(theirsAgain[0], theirs[2]);
  setStep(4);
  live.join();
  // Its end listed them: every block of the pool is free and reachable.
  EXPECT_EQ(ZurStackGetStat(pool).free_count, 4u);
  std::set<void*> all;
  for (int i = 0; i < 4; ++i) all.insert(GetStack(pool));
  EXPECT_EQ(all.size(), 4u);
  EXPECT_EQ(ZurStackGetStat(pool).total_count, 1u);  // none obtained anew
  EXPECT_EQ(ZurStackGetStat(pool).system_count, system0 + 3);
  for (void* p : all) ReturnStack(pool, p);
}

// The counts a thread keeps are added up for ZurMemShow: blocks taken on one
// thread and given back on another count once each.
TEST(Pool, CountsOfBlocksMovedBetweenThreadsAddUp) {
  ZurStackPool* pool = ZurGeneralStackPool(kChainPool);
  const ZurStackStat before = ZurStackGetStat(pool);
  const int32_t allocs = ZurAllocMemCount();
  const int32_t frees = ZurFreeMemCount();
  std::vector<void*> blocks;
  std::thread([&] {
    for (int i = 0; i < 50; ++i) blocks.push_back(ZurAllocMem(8000));
  }).join();
  EXPECT_EQ(ZurAllocMemCount(), allocs + 50);
  EXPECT_EQ(ZurStackGetStat(pool).free_count + 50, before.free_count + (ZurStackGetStat(pool).total_count - before.total_count));
  std::thread([&] {
    for (void* p : blocks) ZurFreeMem(p);
  }).join();
  EXPECT_EQ(ZurFreeMemCount(), frees + 50);
  const ZurStackStat after = ZurStackGetStat(pool);
  EXPECT_EQ(after.free_count - before.free_count, after.total_count - before.total_count);
}

}  // namespace
