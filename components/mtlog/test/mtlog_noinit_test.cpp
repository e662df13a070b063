// The logging API before the client is initialised (a process of its own).

#include "mtlog_test_util.h"

namespace {

TEST(BeforeInitTest, MessagesAreDroppedAndTheDebugCheckReportsTheMissingFilter) {
  TZurInitParam param;
  ZurInitParamDefault(&param);
  ASSERT_EQ(ZurInitEx(&param), 0u);
  // With nobody at the screen the report is not even queued for the log task.
  ZurLogFlush(2000);
  const uint32_t queued = ZurLogGetStats().msgIncome;
  EXPECT_TRUE(CLogClient::Instance().IsDebugOff("MDL_EARLY"));
  mtLogDebug("MDL_EARLY", "skipped");
  EXPECT_EQ(ZurLogGetStats().msgIncome, queued);
  mtlog_test::TelnetCapture telnet;
  EXPECT_TRUE(mtLogRegModule("MDL_EARLY", "early", 0) == 0);
  EXPECT_FALSE(CLogClient::Instance().IsInitialized());
  EXPECT_FALSE(CLogClient::Instance().Log("MDL_EARLY", MTLOG_LEVEL_ERROR, "too early"));
  EXPECT_FALSE(CLogClient::Instance().IsInfoOn("MDL_EARLY"));
  EXPECT_TRUE(CLogClient::Instance().IsDebugOff("MDL_EARLY"));
  mtLogDebug("MDL_EARLY", "skipped");
  const std::string text = telnet.Take();
  EXPECT_NE(text.find("[ERROR]pcSpecialFilter is NULL\n"), std::string::npos);
  EXPECT_EQ(text.find("too early"), std::string::npos);
  // Registered before the start, logged after it.
  EXPECT_EQ(mtLogInit("/nonexistent-dir-for-mtlog/x/mtlog.txt", 0, ""), 0);
  EXPECT_TRUE(CLogClient::Instance().Log("MDL_EARLY", MTLOG_LEVEL_ERROR, "now"));
  // A second mtLogInit leaves the client as it was.
  EXPECT_EQ(mtLogInit("/tmp/other.txt", 1, "r"), 0);
  EXPECT_TRUE(CLogClient::Instance().IsInitialized());
  mtLogStop();
}

}  // namespace
