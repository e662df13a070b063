// The legacy receiver's block store: chains cut from one allocation, their
// exact fill, the limits, reuse of the allocation, re-cutting and the
// low-water mark.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "mnet_log_capture_fixture.h"
#include "source/media/zrt_impl/zrt_block_buf.h"

namespace lrcv_block_buf_test {

using namespace zrt;

// Each byte is seed + 7i cut to 8 bits. As 7 is odd, 256 bytes in a row are all different, and
// then the run repeats.
std::vector<u8> Pattern(size_t n, u8 seed) {
  std::vector<u8> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<u8>(seed + i * 7);
  return v;
}

// Follows the links themselves, so block counts are checked apart from the store's own counters. A
// null chain gives 0.
u32 ChainBlocks(const TBlockNode* chain) {
  u32 n = 0;
  for (; chain != nullptr; chain = chain->m_pNext) ++n;
  return n;
}

}  // namespace lrcv_block_buf_test

TEST(LrcvBlockBuf, ChainsHoldExactCopiesAndFillEveryBlockButTheLast) {
  using namespace lrcv_block_buf_test;
  CListBuffMgr store;
  ASSERT_TRUE(store.Create(512, 16));
  struct Case {
    u32 length;
    u32 blocks;
    u32 last_used;
  };
  // 1025 is 512 + 512 + 1: three blocks, with 1 byte in the last. 1024 is an exact multiple and
  // must stop at two full blocks, with no empty third.
  const Case cases[] = {{1, 1, 1}, {511, 1, 511}, {512, 1, 512}, {1024, 2, 512}, {1025, 3, 1}, {1536, 3, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const std::vector<u8> src = Pattern(c.length, static_cast<u8>(c.length));
    TBlockNode* chain = store.AllocBuff(src.data(), c.length);
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(ChainBlocks(chain), c.blocks);
    EXPECT_EQ(store.GetFreeBlockNum(), 16u - c.blocks);
    const TBlockNode* last = chain;
    for (const TBlockNode* b = chain; b != nullptr; b = b->m_pNext) {
      if (b->m_pNext != nullptr) EXPECT_EQ(b->m_dwUsedLen, 512u);
      last = b;
    }
    EXPECT_EQ(last->m_dwUsedLen, c.last_used);
    EXPECT_EQ(store.GetBuffLen(chain), c.length);
    std::vector<u8> out(c.length);
    EXPECT_EQ(store.ReadBuff(chain, out.data()), c.length);
    EXPECT_EQ(out, src);
    // A null destination reads 0 bytes and leaves the chain whole, as the free below still returns
    // its full block count.
    EXPECT_EQ(store.ReadBuff(chain, nullptr), 0u);
    EXPECT_EQ(store.FreeBuff(chain), c.blocks);
    EXPECT_EQ(store.GetFreeBlockNum(), 16u);
  }
  // The low-water mark is the deepest use since Create.
  EXPECT_EQ(store.GetMinFreeBlockNum(), 13u);
  EXPECT_EQ(store.FreeBuff(nullptr), 0u);
}

TEST(LrcvBlockBuf, RefusesBadRequestsAndExhaustionWithoutTouchingTheList) {
  using namespace lrcv_block_buf_test;
  // Both refused Create calls must leave the store without memory, which the ReBuild and
  // AllocOneBlock checks rely on.
  CListBuffMgr empty;
  EXPECT_FALSE(empty.Create(0, 4));
  EXPECT_FALSE(empty.Create(4, 0));
  EXPECT_FALSE(empty.ReBuild(256));  // no memory yet
  EXPECT_EQ(empty.AllocOneBlock(), nullptr);

  CListBuffMgr store;
  // 512 blocks of 1024 hold exactly 524288 bytes, and one is spare. A request of 524289 would need
  // 513 blocks, which are all free at that point, so only the length limit can refuse it.
  ASSERT_TRUE(store.Create(1024, 513));
  const std::vector<u8> big = Pattern(524289, 3);
  EXPECT_EQ(store.AllocBuff(nullptr, 10), nullptr);
  EXPECT_EQ(store.AllocBuff(big.data(), 0), nullptr);
  EXPECT_EQ(store.AllocBuff(big.data(), 524289), nullptr);  // above the chain limit
  TBlockNode* whole = store.AllocBuff(big.data(), 524288);  // exactly the limit
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(ChainBlocks(whole), 512u);
  EXPECT_EQ(store.GetFreeBlockNum(), 1u);
  EXPECT_EQ(store.AllocBuff(big.data(), 1025), nullptr);  // two blocks wanted, one free
  // The failed request must not keep the one block it could have had.
  EXPECT_EQ(store.GetFreeBlockNum(), 1u);
  TBlockNode* one = store.AllocOneBlock();
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(one->m_pNext, nullptr);
  EXPECT_EQ(one->m_dwUsedLen, 0u);
  EXPECT_EQ(store.AllocOneBlock(), nullptr);
  EXPECT_EQ(store.GetMinFreeBlockNum(), 0u);
  EXPECT_EQ(store.FreeBuff(one), 1u);
  EXPECT_EQ(store.FreeBuff(whole), 512u);
  EXPECT_EQ(store.GetFreeBlockNum(), 513u);
}

TEST(LrcvBlockBuf, FreeCountIsClampedWhenAForeignBlockComesBack) {
  using namespace lrcv_block_buf_test;
  mnettest::LogCapture log("lrcv_block_buf");
  mnet_log_set_print_dst(MNET_LOG_DST_WEBRTC);
  CListBuffMgr store;
  ASSERT_TRUE(store.Create(64, 3));
  // 192 bytes fill all 3 blocks of 64. Once they are back the store is full, and one more block
  // takes the count to 4.
  const std::vector<u8> src = Pattern(192, 1);
  TBlockNode* chain = store.AllocBuff(src.data(), 192);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(store.FreeBuff(chain), 3u);
  EXPECT_EQ(store.GetFreeBlockNum(), 3u);
  // A block the store never gave out: counted, then clamped to the total.
  TBlockNode foreign{nullptr, 0};
  EXPECT_EQ(store.FreeBuff(&foreign), 1u);
  EXPECT_EQ(store.GetFreeBlockNum(), 3u);
  EXPECT_NE(log.Take().find("CListBuffMgr::FreeBuff Total Block num=3, but Free Block num=4"), std::string::npos);
  mnet_log_set_print_dst(MNET_LOG_PRINT_DEFAULT_DST);
}

TEST(LrcvBlockBuf, CreateReusesAFittingAllocationAndReBuildRecutsIt) {
  using namespace lrcv_block_buf_test;
  CListBuffMgr store;
  ASSERT_TRUE(store.Create(512, 100));
  const u32 first = store.GetAllocatedSize();
  EXPECT_EQ(first, 100u * CListBuffMgr::Stride(512));
  // The allocation stays at its old size, but only the 10 blocks asked for are cut from it.
  // ReBuild below instead cuts as many as fit.
  ASSERT_TRUE(store.Create(256, 10));  // fits: kept
  EXPECT_EQ(store.GetAllocatedSize(), first);
  EXPECT_EQ(store.GetBlockNum(), 10u);
  ASSERT_TRUE(store.Create(1500, 200));  // larger: replaced
  EXPECT_EQ(store.GetAllocatedSize(), 200u * CListBuffMgr::Stride(1500));

  // 1450 blocks of 512 outgrow the 200 of 1500, so the allocation is replaced and its size is
  // again the block count times the stride. The expected count below depends on that.
  ASSERT_TRUE(store.Create(512, 1450));
  TBlockNode* taken = store.AllocOneBlock();
  ASSERT_NE(taken, nullptr);
  ASSERT_TRUE(store.ReBuild(256));  // chains given out before are forfeit
  EXPECT_EQ(store.GetBlockSize(), 256u);
  // The division rounds down: a remainder too short for a whole stride gives no block.
  const u32 expect = 1450u * CListBuffMgr::Stride(512) / CListBuffMgr::Stride(256);
  EXPECT_EQ(store.GetBlockNum(), expect);
  EXPECT_EQ(store.GetFreeBlockNum(), expect);
  // The low-water mark starts afresh too; the block taken before the re-cut no longer counts.
  EXPECT_EQ(store.GetMinFreeBlockNum(), expect);
  // Every re-cut block is usable and distinct.
  std::vector<TBlockNode*> all;
  for (TBlockNode* b = store.AllocOneBlock(); b != nullptr; b = store.AllocOneBlock()) {
    // Filling all 256 bytes while later blocks are still in the list would damage a neighbour's
    // node if strides overlapped.
    memset(CListBuffMgr::GetBlockData(b), 0xAB, 256);
    all.push_back(b);
  }
  EXPECT_EQ(all.size(), expect);
  for (TBlockNode* b : all) store.FreeBuff(b);
  EXPECT_EQ(store.GetFreeBlockNum(), expect);
  // Re-cut to a size no block fits in: an empty list.
  ASSERT_TRUE(store.ReBuild(store.GetAllocatedSize()));
  EXPECT_EQ(store.GetBlockNum(), 0u);
  EXPECT_EQ(store.AllocOneBlock(), nullptr);
}
