// The value store on its own: placement in the six pools, overwrite, delete,
// the size limits and the edge cases of a full pool.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dss_value_store.h"

namespace {

using mtdss::CDssValueStore;

std::vector<uint8_t> Bytes(size_t n, uint8_t fill = 0x5A) { return std::vector<uint8_t>(n, fill); }

int Put(CDssValueStore& store, const std::string& key, const std::vector<uint8_t>& v) {
  return store.Set(key, v.data(), static_cast<uint32_t>(v.size()));
}

struct PlaceCase {
  const char* name;
  uint32_t length;
  int result;
  uint32_t pool;  // data size of the pool that holds it; 0 = not stored
};

TEST(DssValueStore, PlacesNewValuesInSmallestLargerPool) {
  const PlaceCase cases[] = {
      {"one byte", 1, mtdss::kDssOk, 1024},
      {"1023 bytes", 1023, mtdss::kDssOk, 1024},
      {"1024 bytes needs a larger node", 1024, mtdss::kDssOk, 2048},
      {"2048 bytes", 2048, mtdss::kDssOk, 4096},
      {"8191 bytes", 8191, mtdss::kDssOk, 8192},
      {"16383 bytes", 16383, mtdss::kDssOk, 16384},
      {"16384 bytes (the limit)", 16384, mtdss::kDssOk, 20480},
      {"16385 bytes: no node", 16385, mtdss::kDssNoNode, 0},
      {"20480 bytes: no node", 20480, mtdss::kDssNoNode, 0},
      {"20481 bytes: too large", 20481, mtdss::kDssTooLarge, 0},
      {"empty new key: no node", 0, mtdss::kDssNoNode, 0},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    CDssValueStore store;
    EXPECT_EQ(Put(store, "emMt_Rt_Key", Bytes(c.length)), c.result);
    EXPECT_EQ(store.PoolSizeOf("emMt_Rt_Key"), c.pool);
    EXPECT_EQ(store.Contains("emMt_Rt_Key"), c.pool != 0);
  }
}

TEST(DssValueStore, ReadsBackExactBytesAndReportsLength) {
  CDssValueStore store;
  std::vector<uint8_t> value;
  for (int i = 0; i < 300; ++i) value.push_back(static_cast<uint8_t>(i * 7));
  ASSERT_EQ(Put(store, "emMt_Cfg_A", value), mtdss::kDssOk);

  std::vector<uint8_t> buf(value.size());
  uint32_t len = 0;
  ASSERT_EQ(store.Get("emMt_Cfg_A", buf.data(), static_cast<uint32_t>(buf.size()), &len), mtdss::kDssOk);
  EXPECT_EQ(len, value.size());
  EXPECT_EQ(buf, value);

  // A buffer one byte short: 2 with the length the value needs.
  len = 0;
  EXPECT_EQ(store.Get("emMt_Cfg_A", buf.data(), static_cast<uint32_t>(buf.size() - 1), &len),
            mtdss::kDssBufTooSmall);
  EXPECT_EQ(len, value.size());
}

TEST(DssValueStore, MissingKeysAndDelete) {
  CDssValueStore store;
  uint8_t buf[8];
  uint32_t len = 0;
  EXPECT_EQ(store.Get("absent", buf, sizeof buf, &len), mtdss::kDssNoKey);
  EXPECT_EQ(store.Del("absent"), mtdss::kDssOk);  // deleting a missing key answers 0

  ASSERT_EQ(Put(store, "k", Bytes(10)), mtdss::kDssOk);
  EXPECT_EQ(store.Pools()[0].used, 1u);
  EXPECT_EQ(store.Del("k"), mtdss::kDssOk);
  EXPECT_FALSE(store.Contains("k"));
  EXPECT_EQ(store.Get("k", buf, sizeof buf, &len), mtdss::kDssNoKey);
  EXPECT_EQ(store.Pools()[0].used, 0u);  // the node went back to its pool
  EXPECT_EQ(store.Pools()[0].free, 1000u);
}

TEST(DssValueStore, KeysAreCaseSensitive) {
  CDssValueStore store;
  ASSERT_EQ(Put(store, "emMt_Rt_X", Bytes(3, 1)), mtdss::kDssOk);
  ASSERT_EQ(Put(store, "EMMT_RT_X", Bytes(4, 2)), mtdss::kDssOk);
  std::vector<uint8_t> a, b;
  ASSERT_TRUE(store.Value("emMt_Rt_X", &a));
  ASSERT_TRUE(store.Value("EMMT_RT_X", &b));
  EXPECT_EQ(a, Bytes(3, 1));
  EXPECT_EQ(b, Bytes(4, 2));
}

TEST(DssValueStore, OverwriteKeepsNodeWhileItFitsElseMoves) {
  CDssValueStore store;
  ASSERT_EQ(Put(store, "k", Bytes(100, 1)), mtdss::kDssOk);
  const void* first = store.NodeOf("k");

  // Still fits the 1024-byte pool (a value of exactly the pool size too).
  ASSERT_EQ(Put(store, "k", Bytes(1024, 2)), mtdss::kDssOk);
  EXPECT_EQ(store.NodeOf("k"), first);
  std::vector<uint8_t> v;
  ASSERT_TRUE(store.Value("k", &v));
  EXPECT_EQ(v, Bytes(1024, 2));

  // Larger: a new node in the 2048-byte pool, the old one freed.
  ASSERT_EQ(Put(store, "k", Bytes(1500, 3)), mtdss::kDssOk);
  EXPECT_NE(store.NodeOf("k"), first);
  EXPECT_EQ(store.PoolSizeOf("k"), 2048u);
  const auto pools = store.Pools();
  EXPECT_EQ(pools[0].used, 0u);
  EXPECT_EQ(pools[1].used, 1u);
  ASSERT_TRUE(store.Value("k", &v));
  EXPECT_EQ(v, Bytes(1500, 3));

  // Smaller again: stays in its node.
  ASSERT_EQ(Put(store, "k", Bytes(10, 4)), mtdss::kDssOk);
  EXPECT_EQ(store.PoolSizeOf("k"), 2048u);
  ASSERT_TRUE(store.Value("k", &v));
  EXPECT_EQ(v, Bytes(10, 4));
}

TEST(DssValueStore, InPlaceOverwriteAboveTheReadLimitIsKeptWhole) {
  // A key in a 20480-byte node takes up to 20480 bytes in place; a read
  // with room for it gets every byte, a 16384-byte read gets 2 and the length.
  CDssValueStore store;
  ASSERT_EQ(Put(store, "k", Bytes(16384, 1)), mtdss::kDssOk);
  std::vector<uint8_t> value(20000);
  for (size_t i = 0; i < value.size(); ++i) value[i] = static_cast<uint8_t>(i);
  ASSERT_EQ(Put(store, "k", value), mtdss::kDssOk);
  EXPECT_EQ(store.PoolSizeOf("k"), 20480u);
  std::vector<uint8_t> buf(20480);
  uint32_t len = 0;
  ASSERT_EQ(store.Get("k", buf.data(), static_cast<uint32_t>(buf.size()), &len), mtdss::kDssOk);
  buf.resize(len);
  EXPECT_EQ(buf, value);
  EXPECT_EQ(store.Get("k", buf.data(), 16384, &len), mtdss::kDssBufTooSmall);
  EXPECT_EQ(len, 20000u);
  EXPECT_EQ(Put(store, "k", Bytes(20481)), mtdss::kDssTooLarge);
}

TEST(DssValueStore, EmptyValueForExistingKeyIsStoredInPlace) {
  CDssValueStore store;
  ASSERT_EQ(Put(store, "k", Bytes(5)), mtdss::kDssOk);
  const void* node = store.NodeOf("k");
  ASSERT_EQ(store.Set("k", nullptr, 0), mtdss::kDssOk);
  EXPECT_EQ(store.NodeOf("k"), node);
  uint8_t buf[4];
  uint32_t len = 99;
  EXPECT_EQ(store.Get("k", buf, sizeof buf, &len), mtdss::kDssOk);
  EXPECT_EQ(len, 0u);
}

TEST(DssValueStore, FullPoolSpillsToNextPoolThenFails) {
  CDssValueStore store;
  // 1000 small values fill the 1024-byte pool.
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(Put(store, "k" + std::to_string(i), Bytes(1 + i % 1023)), mtdss::kDssOk);
  EXPECT_EQ(store.Pools()[0].free, 0u);
  // The 1001st goes to the 2048-byte pool.
  ASSERT_EQ(Put(store, "k1000", Bytes(10)), mtdss::kDssOk);
  EXPECT_EQ(store.PoolSizeOf("k1000"), 2048u);
}

TEST(DssValueStore, NoFreeNodeKeepsTheOldValue) {
  CDssValueStore store;
  // The 20480-byte pool has five nodes: use them all.
  for (int i = 0; i < 5; ++i) ASSERT_EQ(Put(store, "big" + std::to_string(i), Bytes(16384)), mtdss::kDssOk);
  ASSERT_EQ(Put(store, "k", Bytes(20, 7)), mtdss::kDssOk);
  // Needs a 20480-byte node: none left.
  EXPECT_EQ(Put(store, "k", Bytes(16384, 8)), mtdss::kDssNoNode);
  std::vector<uint8_t> v;
  ASSERT_TRUE(store.Value("k", &v));
  EXPECT_EQ(v, Bytes(20, 7));
  EXPECT_EQ(store.PoolSizeOf("k"), 1024u);
}

TEST(DssValueStore, PoolTableAsCreated) {
  CDssValueStore store;
  const auto pools = store.Pools();
  ASSERT_EQ(pools.size(), 6u);
  const uint32_t nums[] = {1000, 100, 100, 50, 50, 5};
  const uint32_t sizes[] = {1024, 2048, 4096, 8192, 16384, 20480};
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(pools[i].nodeNum, nums[i]);
    EXPECT_EQ(pools[i].dataSize, sizes[i]);
    EXPECT_EQ(pools[i].free, nums[i]);
    EXPECT_EQ(pools[i].used, 0u);
  }
}

}  // namespace
