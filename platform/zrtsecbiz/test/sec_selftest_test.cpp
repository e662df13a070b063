// The algorithm and random self-tests, in file mode and with the software
// token's keys.

#include <gtest/gtest.h>

#include <string>

#include "sec_token_fixture.h"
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

// ---- secure-key mode ------------------------------------------------------------------

namespace zrtsec_test {
namespace {

// In secure-key mode the SM2 tests take their second key from key zone 2
// (exported from the token) and leave the zone at 2.
class SecSelfTestTokenTest : public SecLibTest {};

TEST_F(SecSelfTestTokenTest, Sm2TestsNeedTheKeysOfZoneTwo) {
  ASSERT_EQ(InitAndOpenToken(), 0) << AllLines();
  const std::string encKey = dir() + "/enc_sm2.key";
  ASSERT_TRUE(Openssl({"genpkey", "-algorithm", "SM2", "-out", encKey}));
  struct Row {
    const char* stage;
    uint32_t algorithm;
    int32_t code;
  };
  const Row rows[] = {
      {"empty zone 2", 0x20200, ZRTSEC_ERR_SM2_SIGN_TEST},
      {"empty zone 2", 0x20800, ZRTSEC_ERR_SM2_ENC_TEST},
      {"empty zone 2", 0x20100, ZRTSEC_ERR_SM2_ENC_TEST},
      {"encryption pair only", 0x20800, 0},
      {"encryption pair only", 0x20200, ZRTSEC_ERR_SM2_SIGN_TEST},
      {"encryption pair only", 0x20100, ZRTSEC_ERR_SM2_SIGN_TEST},
      {"both pairs", 0x20800, 0},
      {"both pairs", 0x20200, 0},
      {"both pairs", 0x20100, 0},
  };
  std::string stage;
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.stage) + " " + std::to_string(row.algorithm));
    if (stage != row.stage) {
      stage = row.stage;
      ASSERT_EQ(ZrtSecSwitchKeyZone(2), 0);
      if (stage == "encryption pair only") {
        const std::string key = ReadFileText(encKey);
        ASSERT_EQ(ZrtSecImportDeviceKeyPair(reinterpret_cast<const uint8_t*>(key.data()),
                                            static_cast<int32_t>(key.size()), nullptr, 0),
                  0)
            << AllLines();
      } else if (stage == "both pairs") {
        ASSERT_EQ(ZrtSecGenerateKeyPair(2), 0) << AllLines();
      }
    }
    ASSERT_EQ(ZrtSecSwitchKeyZone(1), 0);
    EXPECT_EQ(ZrtSecAlgorithmSelfTest(row.algorithm), row.code);
    EXPECT_EQ(SecState().key_zone, 2u) << "the tests leave zone 2 current";
  }
  for (const LogLine& line : logs_) EXPECT_NE(line.level, kSecLogError) << line.text;

  // A closed key gives no second key.
  ASSERT_EQ(ZrtSecCloseSecureKey(), 0);
  ClearLogs();
  EXPECT_EQ(ZrtSecAlgorithmSelfTest(0x20200), static_cast<int32_t>(ZRTSEC_ERR_SM2_SIGN_TEST));
  EXPECT_EQ(ZrtSecAlgorithmSelfTest(0x20800), static_cast<int32_t>(ZRTSEC_ERR_SM2_ENC_TEST));
  EXPECT_EQ(CountLogged("[801001a]ZrtSecSwitchKeyZone:Seckey not open. "), 2u) << AllLines();
}

}  // namespace
}  // namespace zrtsec_test
