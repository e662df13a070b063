// The connection's own log and its debug commands: what reaches the screen
// at each print level.

#include <string>

#include "sus_fixture.h"

namespace {

using sustest::SusFixture;

class ConnectSusPrint : public SusFixture {};

TEST_F(ConnectSusPrint, PrintLevelChoosesWhatReachesTheScreen) {
  const struct {
    int32_t printLevel;
    uint8_t level;
    bool onScreen;
  } cases[] = {
      {0, 0, true}, {0, 1, false}, {0, 3, false}, {2, 2, true}, {2, 3, false}, {3, 3, true}, {3, 0, true},
  };
  for (const auto& c : cases) {
    const std::string text = "print case " + std::to_string(c.printLevel) + "/" + std::to_string(c.level);
    SCOPED_TRACE(text);
    mtconsusloglevel(c.printLevel);
    ConSusPrint(c.level, "%s\n", text.c_str());
    ConSusPrint(0, "%s done\n", text.c_str());  // every case ends with a line that shows
    ASSERT_TRUE(WaitLog(text + " done"));
    EXPECT_EQ(Log().find("[ConnectSus]: " + text + "\n") != std::string::npos, c.onScreen);
  }
}

TEST_F(ConnectSusPrint, DebugCommandsPrintTheirTexts) {
  mtconsushelp();
  mtconsusver();
  EXPECT_TRUE(WaitLog("************************** ConSus调试命令 ********************\n\n"));
  EXPECT_TRUE(WaitLog(" mtconsusloglevel:        设置 ConSus 打印等级(0--error 3--detail) \n"));
  EXPECT_TRUE(WaitLog("\tversion : 4.8.0.0.0 \n"));
  EXPECT_TRUE(WaitLog("\tcompile time: 02:20:39    May 13 2023\n"));
}

}  // namespace
