// Slab memory: class set-up (unit sizes, blocks per unit, limits), growth by
// whole units up to the limit, giving units back, refused returns, and the
// bookkeeping across threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "common/mnet_slab.h"

namespace common_slab_test {

// Two classes: up to 256 bytes and up to 20480 bytes.
s32 TwoClasses(u32 size) {
  if (size >= 1 && size <= 256) return 0;
  if (size > 256 && size <= 20480) return 1;
  return -1;
}

// One class for any size (to look at the unit arithmetic).
s32 AnySize(u32 size) { return size >= 1 ? 0 : -1; }

mnet_mem_class_info_t Info(mnet_mem_pool_t* pool, s32 index) {
  mnet_mem_class_info_t info{};
  EXPECT_EQ(mnet_mem_class_info(pool, index, &info), MNET_OK);
  return info;
}

class SlabPool : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(mnet_mem_pool_init(&pool_, 2, TwoClasses), MNET_OK); }
  void TearDown() override { EXPECT_EQ(mnet_destroy_memory(&pool_), MNET_OK); }
  mnet_mem_pool_t pool_{};
};

TEST(SlabClass, UnitSizeBlocksAndLimitFollowTheBlockSizeAndCount) {
  struct Row {
    u32 size, count;
    u32 unit_size, unit_block, max_blocks;
  };
  const Row rows[] = {
      {1844, 5120, 4096, 2, 5122}, {1844, 3, 4096, 2, 4},     {1844, 4, 4096, 2, 6},
      {1844, 2, 4096, 2, 2},       {1844, 0, 4096, 2, 2},     {20480, 1, 24576, 1, 1},
      {200, 64, 4096, 16, 64 + 16}, {2048, 64, 4096, 1, 65},  {10240, 64, 12288, 1, 65},
      {4096, 1, 8192, 1, 1},       // 4096 + 32 does not fit a 4096-byte unit
      {4050, 1, 8192, 1, 1},       // fits the unit's 4064 bytes only without its head
      {8190, 1, 12288, 1, 1},      // 4096 + 4096 would not hold it
      {1, 1, 4096, 84, 84},        // blocks of 41 bytes kept 48 apart
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.size) + "/" + std::to_string(row.count));
    mnet_mem_pool_t pool{};
    ASSERT_EQ(mnet_mem_pool_init(&pool, 1, AnySize), MNET_OK);
    ASSERT_EQ(mnet_init_memory(&pool, row.size, row.count), MNET_OK);
    mnet_mem_class_info_t info = Info(&pool, 0);
    EXPECT_EQ(info.alloc_unit_size, row.unit_size);
    EXPECT_EQ(info.alloc_unit_block, row.unit_block);
    EXPECT_EQ(info.max_blocks, row.max_blocks);
    EXPECT_EQ(info.free_blocks + info.used_blocks, 0u);  // no memory taken yet
    // Every block of a unit fits inside it.
    EXPECT_LE(MNET_MEM_AU_FIXED_SIZE + info.alloc_unit_block * (row.size + MNET_MEM_BLOCK_HEAD_SIZE),
              info.alloc_unit_size);
    void* p = mem_pool_alloc(&pool, row.size);
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(mnet_increase_memory(&pool, row.size, 1), MNET_OK);  // room for a second block
    void* q = mem_pool_alloc(&pool, row.size);
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 8, 0u);  // every user area is 8-byte aligned
    EXPECT_EQ(mem_pool_free(q, row.size), MNET_OK);
    EXPECT_EQ(mem_pool_free(p, row.size), MNET_OK);
    EXPECT_EQ(mnet_destroy_memory(&pool), MNET_OK);
  }
}

TEST(SlabClass, BadArgumentsAndPoolsNotReady) {
  mnet_mem_pool_t pool{};
  EXPECT_EQ(mnet_mem_pool_init(nullptr, 1, AnySize), MNET_EINVAL);
  EXPECT_EQ(mnet_mem_pool_init(&pool, 0, AnySize), MNET_EINVAL);
  EXPECT_EQ(mnet_mem_pool_init(&pool, 1, nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_init_memory(&pool, 100, 1), MNET_ENOTINITED);  // never initialised
  EXPECT_EQ(mnet_init_memory(nullptr, 100, 1), MNET_EINVAL);
  EXPECT_EQ(mem_pool_alloc(&pool, 100), nullptr);
  EXPECT_EQ(mnet_destroy_memory(nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_destroy_memory(&pool), MNET_EINVAL);
  EXPECT_EQ(mnet_show_memory(nullptr, 1, 0), MNET_EINVAL);
}

TEST_F(SlabPool, InitTwiceWithTheSameSizeChangesNothingAnotherSizeIsAMismatch) {
  ASSERT_EQ(mnet_init_memory(&pool_, 200, 10), MNET_OK);
  mnet_mem_class_info_t before = Info(&pool_, 0);
  EXPECT_EQ(mnet_init_memory(&pool_, 200, 500), MNET_OK);
  EXPECT_EQ(Info(&pool_, 0).max_blocks, before.max_blocks);
  EXPECT_EQ(mnet_init_memory(&pool_, 100, 10), MNET_EMISMATCH);  // maps to the same class
  EXPECT_EQ(mnet_init_memory(&pool_, 0, 10), MNET_EINVAL);
  EXPECT_EQ(mnet_init_memory(&pool_, 30000, 10), MNET_ENOTSUPP);  // no class takes it
  // Resizing: the set-up class, another size of it, a class not set up.
  EXPECT_EQ(mnet_increase_memory(&pool_, 200, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_increase_memory(&pool_, 100, 1), MNET_EMISMATCH);
  EXPECT_EQ(mnet_increase_memory(&pool_, 1000, 1), MNET_EMISMATCH);
  EXPECT_EQ(mnet_decrease_memory(&pool_, 30000, 1), MNET_ENOTSUPP);
  EXPECT_EQ(mem_pool_alloc(&pool_, 1000), nullptr);  // its class is not set up
  EXPECT_EQ(mem_pool_alloc(&pool_, 0), nullptr);
}

TEST_F(SlabPool, GrowsByWholeUnitsUpToTheLimitAndIncreaseRaisesIt) {
  ASSERT_EQ(mnet_init_memory(&pool_, 256, 20), MNET_OK);  // 13 blocks a unit: limit 26
  mnet_mem_class_info_t info = Info(&pool_, 0);
  ASSERT_EQ(info.alloc_unit_block, 13u);
  ASSERT_EQ(info.max_blocks, 26u);
  std::vector<void*> got;
  for (void* p; (p = mem_pool_alloc(&pool_, 256)) != nullptr;) got.push_back(p);
  EXPECT_EQ(got.size(), 26u);
  info = Info(&pool_, 0);
  EXPECT_EQ(info.units, 2u);
  EXPECT_EQ(info.used_blocks, 26u);
  EXPECT_EQ(info.free_blocks, 0u);
  EXPECT_EQ(mnet_show_memory(&pool_, 1, 0), 26);

  EXPECT_EQ(mnet_increase_memory(&pool_, 256, 13), MNET_OK);
  info = Info(&pool_, 0);
  EXPECT_EQ(info.max_blocks, 39u);
  EXPECT_EQ(info.peak, 39u);
  for (int i = 0; i < 13; i++) {
    void* p = mem_pool_alloc(&pool_, 200);  // any size the class takes
    ASSERT_NE(p, nullptr);
    got.push_back(p);
  }
  EXPECT_EQ(mem_pool_alloc(&pool_, 256), nullptr);
  // Blocks do not overlap: each one keeps what was written into it.
  for (size_t i = 0; i < got.size(); i++) std::memset(got[i], static_cast<int>(i), 256);
  for (size_t i = 0; i < got.size(); i++) EXPECT_EQ(static_cast<u8*>(got[i])[255], static_cast<u8>(i));
  for (void* p : got) EXPECT_EQ(mem_pool_free(p, 256), MNET_OK);
  info = Info(&pool_, 0);
  EXPECT_EQ(info.used_blocks, 0u);
  EXPECT_EQ(info.free_blocks, 39u);
  EXPECT_EQ(info.units, 3u);  // units stay until a decrease
}

TEST_F(SlabPool, DecreaseFreesOnlyUnitsWithNoBlockInUse) {
  ASSERT_EQ(mnet_init_memory(&pool_, 2048, 1), MNET_OK);  // class 1: one block a unit
  ASSERT_EQ(mnet_increase_memory(&pool_, 2048, 3), MNET_OK);
  void* a = mem_pool_alloc(&pool_, 2048);
  void* b = mem_pool_alloc(&pool_, 2048);
  void* c = mem_pool_alloc(&pool_, 2048);
  ASSERT_TRUE(a && b && c);
  ASSERT_EQ(mem_pool_free(a, 2048), MNET_OK);
  ASSERT_EQ(mem_pool_free(c, 2048), MNET_OK);
  // Oldest unit first: a's unit goes, b's stays (in use), c's goes.
  EXPECT_EQ(mnet_decrease_memory(&pool_, 2048, 3), MNET_OK);
  mnet_mem_class_info_t info = Info(&pool_, 1);
  EXPECT_EQ(info.units, 1u);
  EXPECT_EQ(info.free_blocks, 0u);
  EXPECT_EQ(info.used_blocks, 1u);
  EXPECT_EQ(info.max_blocks, 1u);
  EXPECT_EQ(mem_pool_alloc(&pool_, 2048), nullptr);  // at the lowered limit
  EXPECT_EQ(mnet_decrease_memory(&pool_, 2048, 5), MNET_OK);  // not below 0
  EXPECT_EQ(Info(&pool_, 1).max_blocks, 0u);
  EXPECT_EQ(mem_pool_free(b, 2048), MNET_OK);
  EXPECT_EQ(Info(&pool_, 1).units, 1u);  // stays until the next decrease
}

TEST_F(SlabPool, ABlockReturnedTwiceOrToAnotherClassIsRefusedAndThePoolStaysWhole) {
  ASSERT_EQ(mnet_init_memory(&pool_, 256, 13), MNET_OK);
  ASSERT_EQ(mnet_init_memory(&pool_, 2048, 2), MNET_OK);
  void* a = mem_pool_alloc(&pool_, 256);
  void* b = mem_pool_alloc(&pool_, 256);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(mem_pool_free(a, 256), MNET_OK);
  EXPECT_EQ(mem_pool_free(a, 256), MNET_EBUSY);
  EXPECT_EQ(mem_pool_free(b, 2048), MNET_EMISMATCH);
  mnet_mem_class_info_t info = Info(&pool_, 0);
  EXPECT_EQ(info.used_blocks, 1u);
  EXPECT_EQ(info.free_blocks, 12u);
  EXPECT_EQ(Info(&pool_, 1).free_blocks + Info(&pool_, 1).used_blocks, 0u);
  // No block is handed out twice afterwards.
  std::vector<void*> got;
  for (void* p; (p = mem_pool_alloc(&pool_, 256)) != nullptr;) got.push_back(p);
  EXPECT_EQ(got.size(), 12u);
  std::sort(got.begin(), got.end());
  EXPECT_EQ(std::adjacent_find(got.begin(), got.end()), got.end());
  for (void* p : got) EXPECT_NE(p, b);
  for (void* p : got) EXPECT_EQ(mem_pool_free(p, 256), MNET_OK);
  EXPECT_EQ(mem_pool_free(b, 256), MNET_OK);
  EXPECT_EQ(Info(&pool_, 0).used_blocks, 0u);
}

TEST_F(SlabPool, FourThreadsTakeAndReturnBlocksOfOnePoolAndEveryBlockComesBack) {
  ASSERT_EQ(mnet_init_memory(&pool_, 256, 13 * 8), MNET_OK);
  constexpr int kThreads = 4;
  constexpr int kRounds = 2000;
  std::vector<std::thread> threads;
  std::atomic<int> failed{0};
  for (int t = 0; t < kThreads; t++) {
    threads.emplace_back([&, t] {
      void* held[16];
      for (int r = 0; r < kRounds; r++) {
        int n = 1 + (r + t) % 16;
        for (int i = 0; i < n; i++) {
          held[i] = mem_pool_alloc(&pool_, 256);
          if (!held[i]) {
            failed++;
            n = i;
            break;
          }
          static_cast<u8*>(held[i])[0] = static_cast<u8>(t);
        }
        for (int i = 0; i < n; i++) {
          if (static_cast<u8*>(held[i])[0] != static_cast<u8>(t)) failed++;
          if (mem_pool_free(held[i], 256) != MNET_OK) failed++;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failed.load(), 0);
  mnet_mem_class_info_t info = Info(&pool_, 0);
  EXPECT_EQ(info.used_blocks, 0u);
  EXPECT_EQ(info.free_blocks, info.units * info.alloc_unit_block);
  EXPECT_LE(info.free_blocks, info.max_blocks);
}

}  // namespace common_slab_test
