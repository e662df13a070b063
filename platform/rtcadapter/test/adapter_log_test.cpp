// The adapter log: what is saved, what the consoles show, the line format.

#include <gtest/gtest.h>

#include <string>

#include "adapter_fixture.h"
#include "rtc_log.h"

namespace {

using adaptertest::AdapterFixture;
using adaptertest::ClientCfg;
using adaptertest::SavedLog;

// Every test starts with the adapter initialised from the client configuration and with the saved
// log and the telnet output emptied, so counts and "not found" checks see just the test's own
// lines.
class AdapterLogTest : public AdapterFixture {
 protected:
  void SetUp() override {
    AdapterFixture::SetUp();
    TRtcAdapterCfg cfg = ClientCfg();
    ASSERT_EQ(zrtInitRtcAdapter(&cfg), 0);
    // Initialisation may log lines of its own. Both sinks are drained after it, never before, or
    // those lines would mix into the first check.
    SavedLog::Take();
    TakeTelnet();
  }
};

TEST_F(AdapterLogTest, ClientModeSavesErrorsAndInformationOnlyAndShowsNothingByDefault) {
  RtcLog(LOG_EXP, "[T] error %d\n", 1);
  RtcLog(LOG_INFO, "[T] info %s\n", "x");
  RtcLog(LOG_DEBUG, "[T] debug\n");
  RtcLog(LOG_DETAIL, "[T] detail\n");
  const auto lines = SavedLog::TakeMatching("[T]");
  ASSERT_EQ(lines.size(), 2u);
  // The tag column is padded: "[ERROR]" is followed by one space and "[INFO]" by two, so the text
  // starts in the same column at both levels.
  EXPECT_NE(lines[0].find("[RTC] [ERROR] [T] error 1\n"), std::string::npos);
  EXPECT_NE(lines[1].find("[RTC] [INFO]  [T] info x\n"), std::string::npos);
  EXPECT_EQ(TakeTelnet().find("[T]"), std::string::npos);
  EXPECT_TRUE(RtcLogEnabled(LOG_INFO));
  EXPECT_FALSE(RtcLogEnabled(LOG_DEBUG));
}

TEST_F(AdapterLogTest, CallbackGetsTheLineWithoutTheTimePrefix) {
  RtcLog(LOG_INFO, "[T] hello\n");
  const auto lines = SavedLog::TakeMatching("[T]");
  ASSERT_EQ(lines.size(), 1u);
  // rfind with position 0 can match at index 0 alone, which makes this a "starts with" check.
  EXPECT_EQ(lines[0].rfind("TID:", 0), 0u) << lines[0];
  const std::string tail = " [RTC] [INFO]  [T] hello\n";
  ASSERT_GE(lines[0].size(), tail.size());
  EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail);
}

TEST_F(AdapterLogTest, LengthGivenToTheCallbackIsTheTextLengthPlusOne) {
  RtcLog(LOG_EXP, "[T] length probe");
  int seen = 0;
  for (const auto& [text, length] : SavedLog::TakeEntries()) {
    if (text.find("[T] length probe") == std::string::npos) continue;
    ++seen;
    EXPECT_EQ(length, text.size() + 1);
  }
  // The loop skips foreign lines, so it would pass without checking a length if the probe never
  // arrived. The count rules that out and also catches a line delivered twice.
  EXPECT_EQ(seen, 1);
}

TEST_F(AdapterLogTest, LevelAndFilterSelectTheConsoles) {
  // Level 2 lets LOG_DEBUG through and holds LOG_DETAIL back. The console filter adds up like
  // bits: 1 is telnet, 2 is stdout, 3 is both.
  adaptertest::RunCommand("rtcalog 2");
  adaptertest::RunCommand("rtcalogto 1");
  TakeTelnet();
  RtcLog(LOG_DEBUG, "[T] shown on telnet\n");
  RtcLog(LOG_DETAIL, "[T] not shown\n");
  const std::string telnet = TakeTelnet();
  EXPECT_NE(telnet.find("] TID:"), std::string::npos) << telnet;
  EXPECT_NE(telnet.find(" [RTC] [DEBUG] [T] shown on telnet\n"), std::string::npos) << telnet;
  EXPECT_EQ(telnet.find("not shown"), std::string::npos);
  for (const auto& line : SavedLog::Take())  // debug lines are not saved in client mode
    EXPECT_EQ(line.find("[T]"), std::string::npos) << line;

  adaptertest::RunCommand("rtcalogto 2");
  testing::internal::CaptureStdout();
  RtcLog(LOG_EXP, "[T] to stdout\n");
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("[", 0), 0u);
  EXPECT_NE(out.find(" ] TID:"), std::string::npos) << out;
  EXPECT_NE(out.find("[RTC] [ERROR] [T] to stdout\n"), std::string::npos);
  EXPECT_EQ(TakeTelnet().find("to stdout"), std::string::npos);
  // Saving does not depend on the console filter: the error is stored once although stdout alone
  // is selected.
  EXPECT_EQ(SavedLog::TakeMatching("[T] to stdout").size(), 1u);

  adaptertest::RunCommand("rtcalog 3");
  adaptertest::RunCommand("rtcalogto 3");
  testing::internal::CaptureStdout();
  // A bare level 3 gets no level tag, so "[RTC]" is followed by two spaces and the text.
  RtcLog(3, "[T] level three\n");
  const std::string both = testing::internal::GetCapturedStdout();
  EXPECT_NE(both.find("[RTC]  [T] level three\n"), std::string::npos) << both;
  EXPECT_NE(TakeTelnet().find("[RTC]  [T] level three\n"), std::string::npos);
}

TEST_F(AdapterLogTest, LongTextsAreCut) {
  const std::string big(20000, 'z');
  RtcLog(LOG_EXP, "%s", big.c_str());
  const auto lines = SavedLog::TakeMatching("zzzz");
  ASSERT_EQ(lines.size(), 1u);
  // The limit covers the whole saved line with its prefix, so fewer than 8191 of the 20000 letters
  // survive.
  EXPECT_EQ(lines[0].size(), 8191u);
}

TEST_F(AdapterLogTest, WebSocketLibraryLinesArriveAtLevelOne) {
  // The library's own level 4 comes out as "[INFO]". The null text in the next call must be
  // tolerated and must not add a matching line.
  RtcWssLogSink(4, "lws notice line\n");
  RtcWssLogSink(1, nullptr);
  const auto lines = SavedLog::TakeMatching("lws notice line");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[INFO]  lws notice line\n"), std::string::npos);
}

}  // namespace
