// The algorithm and random self-tests (file mode).

#include <gtest/gtest.h>

#include "zrtsecbiz/zrtsecbiz.h"

namespace {

TEST(SecSelfTest, AlgorithmTests) {
  struct Row {
    const char* name;
    uint32_t algorithm;
    int32_t code;
  };
  const Row rows[] = {
      {"SM3", 1, 0},
      {"SM4 ECB, CBC, CTR", 0x400, 0},
      {"SM2 encryption and signature", 0x20100, 0},
      {"SM2 signature", 0x20200, 0},
      {"SM2 encryption", 0x20800, 0},
      {"SM1: no such cipher", 0x100, ZRTSEC_ERR_SM1_TEST},
      {"SHA-1 is not tested", 2, ZRTSEC_ERR_ALG_UNSUPPORTED},
      {"zero", 0, ZRTSEC_ERR_ALG_UNSUPPORTED},
      {"SM4 with a mode bit", 0x401, ZRTSEC_ERR_ALG_UNSUPPORTED},
      {"SM2 base", 0x20000, ZRTSEC_ERR_ALG_UNSUPPORTED},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(ZrtSecAlgorithmSelfTest(row.algorithm), row.code);
  }
}

TEST(SecSelfTest, RandomSource) { EXPECT_EQ(ZrtSecRandomSelfTest(), 0); }

TEST(SecSelfTest, RandomSampleTest) {
  struct Row {
    int32_t testClass;
    int32_t row;
    int32_t code;
  };
  const Row rows[] = {
      {3, 0, 0},  {3, 1, 0}, {3, 2, 0}, {3, 3, 0}, {3, 4, 0},
      {3, 5, 0},  // the row's own class column is not compared
      {4, 0, ZRTSEC_ERR_RAND_TEST},  {0, 2, ZRTSEC_ERR_RAND_TEST}, {3, -1, ZRTSEC_ERR_RAND_TEST},
      {3, 6, ZRTSEC_ERR_RAND_TEST},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.testClass << "/" << row.row);
    EXPECT_EQ(ZrtSecRandomSampleTest(row.testClass, row.row), row.code);
  }
}

}  // namespace
