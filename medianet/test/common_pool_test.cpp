// Packet and frame pools: packet records and their limits, growing and
// shrinking, exhaustion answered with null and the log line, packets
// returned twice, frames from the pool and from the heap, and the CRC.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/mnet_log.h"
#include "common/mnet_pool.h"
#include "mnet_log_capture_fixture.h"

namespace common_pool_test {

using mnettest::LogCapture;

// Uses EXPECT because an ASSERT cannot stand in a function that returns a value. If the call
// fails, the caller gets whatever the zeroed struct holds by then.
mnet_mem_class_info_t Info(mnet_mem_pool_t* pool, s32 index) {
  mnet_mem_class_info_t info{};
  EXPECT_EQ(mnet_mem_class_info(pool, index, &info), MNET_OK);
  return info;
}

// The shared frame pool's classes.
s32 FrameClasses(u32 size) {
  // Picks the smallest class that fits: 200 gives 0, 201 gives 1, and 0 or 20481 gives -1. The
  // index is the pool's class number, so the order must match the sizes the frame test sets up.
  static const u32 kSizes[] = {200, 2048, 10240, 20480};
  for (s32 i = 0; i < 4; i++)
    if (size >= 1 && size <= kSizes[i]) return i;
  return -1;
}

// Each test that calls Make must give back all its packets before it ends, because TearDown checks
// for blocks in use before it destroys the pool.
class PktPool : public ::testing::Test {
 protected:
  void TearDown() override {
    if (made_) {
      mnet_mem_class_info_t info = Info(&pool_, 0);
      EXPECT_EQ(info.used_blocks, 0u) << "every packet back at the end";
      EXPECT_EQ(mnet_destroy_pkt_pool(&pool_), MNET_OK);
    }
  }
  void Make(u32 count) {
    ASSERT_EQ(mnet_init_pkt_pool(&pool_, count), MNET_OK);
    // Reached only if the init succeeded, as ASSERT leaves this function early. TearDown then does
    // not touch a pool that was never made.
    made_ = true;
  }
  mnet_mem_pool_t pool_{};
  bool made_ = false;
};

TEST_F(PktPool, ThePacketRecordFillsABlockAndIsMadeClean) {
  Make(3);
  EXPECT_EQ(Info(&pool_, 0).block_size, 1844u);
  // The limit is above the count asked for: 3 gives 4 here, and 5120 gives 5122 in the exhaustion
  // test.
  EXPECT_EQ(Info(&pool_, 0).max_blocks, 4u);
  mnet_pkt_t* p = mnet_alloc_pkt(&pool_, 1500);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->magic, 0x04030201u);
  EXPECT_EQ(p->alloc_site, 70u);
  EXPECT_EQ(p->capacity, 1500);
  // A fresh packet has a ref of 0, and a single mnet_free_pkt already gives it back.
  EXPECT_EQ(p->ref, 0u);
  EXPECT_EQ(p->headroom, 0u);
  EXPECT_EQ(p->trans.data, nullptr);
  std::memset(p->data, 0xAB, 1500);  // the whole data area is the packet's
  // Leaves the head dirty, so that the zero found after the next allocation proves the clearing.
  p->flags = 0x8;
  EXPECT_EQ(mnet_free_pkt(p), MNET_OK);
  // A record made again from the same block has its head cleared.
  mnet_pkt_t* q = mnet_alloc_pkt(&pool_, 100);
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(q->flags, 0u);
  EXPECT_EQ(q->capacity, 100);
  EXPECT_EQ(mnet_free_pkt(q), MNET_OK);
}

TEST_F(PktPool, CapacityAboveFifteenHundredOrNotPositiveIsRefused) {
  Make(3);
  struct Row {
    s32 capacity;
    bool made;
  };
  const Row rows[] = {{1, true}, {1500, true}, {1501, false}, {0, false}, {-1, false}};
  LogCapture log("mnet_pool");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.capacity);
    mnet_pkt_t* p = mnet_alloc_pkt(&pool_, row.capacity);
    EXPECT_EQ(p != nullptr, row.made);
    if (p) {
      EXPECT_EQ(mnet_free_pkt(p), MNET_OK);
    }
  }
  EXPECT_NE(LogCapture::Take().find("allocate packet failed\n"), std::string::npos);  // the 1501 one
  EXPECT_EQ(mnet_alloc_pkt(nullptr, 100), nullptr);
  EXPECT_EQ(mnet_free_pkt(nullptr), MNET_EINVAL);
}

TEST_F(PktPool, ExhaustionGivesNullAndTheErrorLineAtTheLimit) {
  Make(5120);
  EXPECT_EQ(Info(&pool_, 0).max_blocks, 5122u);
  std::vector<mnet_pkt_t*> pkts;
  // Takes exactly as many packets as the limit allows, so that the next request is the first to
  // fail.
  for (int i = 0; i < 5122; i++) {
    mnet_pkt_t* p = mnet_alloc_pkt(&pool_, 1500);
    ASSERT_NE(p, nullptr) << i;
    pkts.push_back(p);
  }
  {
    // Opened only around the failing call, so the text searched below comes from that call.
    LogCapture log("mnet_pool");
    EXPECT_EQ(mnet_alloc_pkt(&pool_, 1500), nullptr);
    std::string text = LogCapture::Take();
    EXPECT_NE(text.find("[ERROR  ]"), std::string::npos) << text;
    // The 5122 packets in use and one more unit of 2 make 5124, which is over the limit.
    EXPECT_NE(text.find("max_blocks 5122 alloced+new 5124 blocksize 4096\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[WARNING]"), std::string::npos) << text;
    EXPECT_NE(text.find("allocate packet failed\n"), std::string::npos) << text;
  }
  EXPECT_EQ(mnet_free_pkts(pkts.data(), static_cast<s32>(pkts.size())), MNET_OK);
  // Returned packets stay in the pool as free blocks; nothing is released until a shrink or the
  // destroy.
  EXPECT_EQ(Info(&pool_, 0).free_blocks, 5122u);
}

TEST_F(PktPool, AllocPktsGivesEveryPacketBackWhenOneFails) {
  Make(3);  // room for 4
  mnet_pkt_t* pkts[6] = {};
  EXPECT_EQ(mnet_alloc_pkts(&pool_, 4, 1500, pkts), MNET_OK);
  // The bulk call marks its packets with 93 and the single call with 70, so a packet shows which
  // of them made it.
  for (int i = 0; i < 4; i++) EXPECT_EQ(pkts[i]->alloc_site, 93u);
  EXPECT_EQ(mnet_free_pkts(pkts, 4), MNET_OK);
  EXPECT_EQ(mnet_alloc_pkts(&pool_, 5, 1500, pkts), MNET_ENOMEM);
  // The first four had been handed out before the fifth failed. Their entries are reset too, so
  // the caller holds no pointer to a packet that went back.
  for (int i = 0; i < 5; i++) EXPECT_EQ(pkts[i], nullptr);
  EXPECT_EQ(Info(&pool_, 0).used_blocks, 0u);
  EXPECT_EQ(mnet_alloc_pkts(&pool_, 0, 1500, pkts), MNET_EINVAL);
  EXPECT_EQ(mnet_alloc_pkts(&pool_, 1, 1500, nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_alloc_pkts(nullptr, 1, 1500, pkts), MNET_EINVAL);
  EXPECT_EQ(mnet_free_pkts(nullptr, 1), MNET_EINVAL);
  mnet_pkt_t* none[2] = {nullptr, nullptr};
  EXPECT_EQ(mnet_free_pkts(none, 2), MNET_OK);  // null elements are skipped
}

TEST_F(PktPool, GrowAndShrinkMoveTheLimitAndShrinkFreesIdleUnits) {
  Make(3);  // 4 packets, 2 a unit
  std::vector<mnet_pkt_t*> pkts;
  for (int i = 0; i < 4; i++) pkts.push_back(mnet_alloc_pkt(&pool_, 1500));
  {
    // The shared pool is not set up here: a library started earlier in the
    // process keeps one, set aside for this look.
    const mnet_mem_pool_t shared = mnet_shared_pkt_pool;
    // An empty pool makes mnet_get_pkt answer null. The saved copy must be put back before other
    // code uses the shared pool.
    mnet_shared_pkt_pool = mnet_mem_pool_t{};
    EXPECT_EQ(mnet_get_pkt(1500), nullptr);
    mnet_shared_pkt_pool = shared;
  }
  EXPECT_EQ(mnet_alloc_pkt(&pool_, 1500), nullptr);
  EXPECT_EQ(mnet_pkt_pool_grow(&pool_, 2), MNET_OK);
  // The limit is now 4 + 2 = 6 and both older units are full, so these two come from a third unit.
  mnet_pkt_t* extra[2] = {mnet_alloc_pkt(&pool_, 1500), mnet_alloc_pkt(&pool_, 1500)};
  ASSERT_TRUE(extra[0] && extra[1]);
  EXPECT_EQ(Info(&pool_, 0).units, 3u);
  // The two packets of the newest unit come back: the unit stays.
  EXPECT_EQ(mnet_free_pkts(extra, 2), MNET_OK);
  EXPECT_EQ(Info(&pool_, 0).units, 3u);
  EXPECT_EQ(Info(&pool_, 0).free_blocks, 2u);
  EXPECT_EQ(mnet_pkt_pool_shrink(&pool_, 2), MNET_OK);
  mnet_mem_class_info_t info = Info(&pool_, 0);
  EXPECT_EQ(info.units, 2u);
  // The four packets still held fill the two remaining units, so no free block is left.
  EXPECT_EQ(info.free_blocks, 0u);
  EXPECT_EQ(info.max_blocks, 4u);
  // The peak keeps the highest number ever in use and does not fall with the limit.
  EXPECT_EQ(info.peak, 6u);
  EXPECT_EQ(mnet_pkt_pool_grow(&pool_, -1), MNET_EINVAL);
  EXPECT_EQ(mnet_pkt_pool_shrink(nullptr, 1), MNET_EINVAL);
  for (mnet_pkt_t* p : pkts) EXPECT_EQ(mnet_free_pkt(p), MNET_OK);
}

TEST_F(PktPool, APacketReturnedTwiceIsDetectedAndNeverHandedOutTwice) {
  Make(3);
  mnet_pkt_t* a = mnet_alloc_pkt(&pool_, 1500);
  mnet_pkt_t* b = mnet_alloc_pkt(&pool_, 1500);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(mnet_free_pkt(a), MNET_OK);
  // The second return is refused and must not put the block on the free list again, or two later
  // requests would get the same packet.
  EXPECT_EQ(mnet_free_pkt(a), MNET_EBUSY);
  mnet_pkt_t* c = mnet_alloc_pkt(&pool_, 1500);
  mnet_pkt_t* d = mnet_alloc_pkt(&pool_, 1500);
  mnet_pkt_t* e = mnet_alloc_pkt(&pool_, 1500);
  ASSERT_TRUE(c && d && e);
  EXPECT_NE(c, d);
  EXPECT_NE(d, e);
  EXPECT_NE(c, e);
  // Of the 4 places b holds one and c, d and e the rest, so the refused return did not disturb the
  // count either.
  EXPECT_EQ(mnet_alloc_pkt(&pool_, 1500), nullptr);
  // The first pointer is left out: its block now belongs to one of the later packets, and freeing
  // it as well would be a second return.
  mnet_pkt_t* all[4] = {b, c, d, e};
  EXPECT_EQ(mnet_free_pkts(all, 4), MNET_OK);
}

TEST_F(PktPool, FourThreadsShareOnePoolAndEveryPacketComesBack) {
  // Four threads with 8 packets each hold at most 32, so a failed allocation cannot come from a
  // full pool.
  Make(64);
  constexpr int kThreads = 4;
  std::atomic<int> failed{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      mnet_pkt_t* held[8];
      for (int r = 0; r < 2000; r++) {
        if (mnet_alloc_pkts(&pool_, 8, 1200, held) != MNET_OK) {
          failed++;
          // There is nothing to free here, because a failed bulk call has already given back what
          // it took.
          continue;
        }
        // All eight packets are marked before any is read back, which gives time for another
        // thread's number to appear if a packet were handed out twice.
        for (mnet_pkt_t* p : held) p->data[0] = static_cast<u8>(t);
        for (mnet_pkt_t* p : held)
          if (p->data[0] != static_cast<u8>(t)) failed++;
        if (mnet_free_pkts(held, 8) != MNET_OK) failed++;
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failed.load(), 0);
}

TEST(FramePool, FramesUpToTheLargestClassComeFromThePoolLargerOnesFromTheHeap) {
  mnet_frame_pool_t pool{};
  ASSERT_EQ(mnet_mem_pool_init(&pool, 4, FrameClasses), MNET_OK);
  // Sets up the four classes with the sizes FrameClasses chooses between.
  for (u32 size : {200u, 2048u, 10240u, 20480u}) ASSERT_EQ(mnet_init_memory(&pool, size, 2), MNET_OK);
  struct Row {
    s32 size;
    s32 pool_class;  // -1: from the heap
  };
  // The class follows from the data size plus the 160 bytes of the frame's head: 40 makes 200 and
  // fits class 0, 41 makes 201 and needs class 1, and 20320 makes 20480, the last size the pool
  // can serve.
  const Row rows[] = {{0, 0}, {40, 0}, {41, 1}, {1888, 1}, {20320, 3}, {20321, -1}, {100000, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.size);
    mnet_frame_t* f = mnet_get_frame(&pool, row.size);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->data_size, static_cast<u32>(row.size));
    EXPECT_EQ(f->media_type, 0u);
    if (row.size == 0) {
      EXPECT_EQ(f->no_data, 1u);
      EXPECT_EQ(f->data, nullptr);
    } else {
      EXPECT_EQ(f->no_data, 0u);
      EXPECT_EQ(f->data, reinterpret_cast<u8*>(f) + 160);
      std::memset(f->data, 0x5A, static_cast<size_t>(row.size));
    }
    // For a heap frame the class is -1, which matches no index, so all four classes must show
    // nothing in use.
    for (s32 c = 0; c < 4; c++) EXPECT_EQ(Info(&pool, c).used_blocks, c == row.pool_class ? 1u : 0u) << c;
    EXPECT_EQ(mnet_put_frame(f), MNET_OK);
    for (s32 c = 0; c < 4; c++) EXPECT_EQ(Info(&pool, c).used_blocks, 0u);
  }
  // A frame whose size was changed to another class's is refused, not moved.
  mnet_frame_t* f = mnet_get_frame(&pool, 5000);
  ASSERT_NE(f, nullptr);
  // The size 5000 + 160 belongs to class 2 and 100 + 160 to class 1. The size has to be set back
  // before the frame can be returned.
  f->data_size = 100;
  EXPECT_EQ(mnet_put_frame(f), MNET_EMISMATCH);
  f->data_size = 5000;
  EXPECT_EQ(mnet_put_frame(f), MNET_OK);
  EXPECT_EQ(mnet_get_frame(nullptr, 10), nullptr);
  EXPECT_EQ(mnet_get_frame(&pool, -1), nullptr);
  EXPECT_EQ(mnet_put_frame(nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_destroy_memory(&pool), MNET_OK);
}

TEST(PktCrc, Crc16ModbusKnownAnswers) {
  const u8 abc[] = {'a', 'b', 'c'};
  EXPECT_EQ(mnet_crc16(abc, 3), 0x5749);
  const char* check = "123456789";
  // This is the standard check text of the CRC, and 0x4B37 is its published result.
  EXPECT_EQ(mnet_crc16(reinterpret_cast<const u8*>(check), 9), 0x4B37);
  // With no bytes to read, the starting value comes back unchanged; a null packet gives 0 instead.
  EXPECT_EQ(mnet_crc16(abc, 0), 0xFFFF);
  EXPECT_EQ(mnet_pkt_crc16(nullptr), 0);
  // The bytes are used as a packet record, which needs the alignment. The 16 bytes behind the head
  // have room for the 4 skipped and the 3 used.
  alignas(8) u8 mem[MNET_PKT_HEAD_SIZE + 16] = {};
  auto* pkt = reinterpret_cast<mnet_pkt_t*>(mem);
  std::memcpy(pkt->data + 4, abc, 3);
  // Starting 4 bytes into the data shows that the CRC follows this pointer and its length, not the
  // start of the data area.
  pkt->pktz.data = pkt->data + 4;
  pkt->pktz.datalen = 3;
  EXPECT_EQ(mnet_pkt_crc16(pkt), 0x5749);
}

}  // namespace common_pool_test
