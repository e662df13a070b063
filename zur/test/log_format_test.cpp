// Formatting and filtering of the platform log: each case logs through the
// real core and log task and looks at what reaches the telnet destination.

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <regex>
#include <string>

#include "../src/log_internal.h"
#include "zur/log.h"

namespace {

// Makes single log calls against the running log and checks both the code returned and the text
// that arrives at the telnet sink. CasesTable feeds rows of call, result and expected output
// through one loop; the tests after it cover line counters, levels, the screen switch and raw
// blocks. A call only queues its text, so the output checks wait for ZurLogFlush before they read
// the string that Capture fills under g_mu. The last test stands outside the fixture because it
// needs a log that is not running.
std::mutex g_mu;
std::string g_out;

int Capture(const char* text) {
  std::lock_guard lock(g_mu);
  g_out += text;
  return 1;
}

// Returns a copy and neither flushes nor clears: callers flush first, and old text stays until
// SetUp or the table loop removes it.
std::string Captured() {
  std::lock_guard lock(g_mu);
  return g_out;
}

class LogFormatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zurlog::TableReset();
    ASSERT_TRUE(LogSysInit());
    zurlog::SetTelnetSink(&Capture);
    // The log is already running with the sink in place, so even this clearing needs the lock.
    std::lock_guard lock(g_mu);
    g_out.clear();
  }
  void TearDown() override {
    // Stops the log while Capture is still installed: lines already queued are delivered, and none
    // can arrive after the sink is gone.
    LogSysQuit();
    zurlog::SetTelnetSink(nullptr);
    zurlog::TableReset();
  }
};

// One row of the table. When exact is set, output is ignored. The row holds only a pointer to that
// text, so the string must outlive the row.
struct FormatCase {
  const char* name;
  // Rows for ZurPrintf return 0 by hand, so for them only the output is a real check.
  std::function<int()> call;
  int result;
  const char* output;  // regular expression the whole telnet output must match
  // Or, when set, the exact output: a text of thousands of characters is beyond
  // what std::regex matches without running out of stack.
  const std::string* exact = nullptr;
};

// Must run inside a row's call, after the loop has reset the table: only then is 4 the handle
// taken, which the rows use as a literal. Called earlier, its module would be wiped by the reset.
int WithUserModule(uint32_t levels, uint32_t dst) {
  // A user handle (4: the first free one) with module "MOD".
  return ZurLogSetModule(0, "MOD", levels, dst);
}

TEST_F(LogFormatTest, CasesTable) {
  // The two sides of the length limit: 15998 characters come out whole, while one more is refused
  // with -15, the same code an empty text gets.
  const std::string text15998(15998, 'a');
  const std::string text15999(15999, 'a');
  const FormatCase cases[] = {
      {"printf screen only", [] { ZurPrintf(1, 0, "hello %d\n", 5); return 0; }, 0, "hello 5\n"},
      {"printf file only reaches no screen", [] { ZurPrintf(0, 1, "file %d\n", 1); return 0; }, 0, ""},
      {"printf neither", [] { ZurPrintf(0, 0, "x\n"); return 0; }, 0, ""},
      {"printfV neither flag", [] { return ZurPrintfV(0, 0, "x", nullptr); }, -1, ""},
      {"printf both has a time stamp", [] { ZurPrintf(1, 1, "both\n"); return 0; }, 0,
       R"(\d{8}_\d\d:\d\d:\d\d both\n)"},
      {"platform report head",
       [] { return ZurLogUniCall(2, "HINT", "CreateApp", ZUR_LOG_WARN, 42, 0, "app %d\n", 7); }, 0,
       R"(\d+ \d+ W ZUR\(2\):HINT CreateApp:42 app 7\n)"},
      {"error letter and time",
       [] { return ZurLogUniCall(2, "CON", "Send", ZUR_LOG_ERROR, 3, 1, "e\n"); }, 0,
       R"(\d{8}_\d\d:\d\d:\d\d \d+ \d+ E ZUR\(2\):CON Send:3 e\n)"},
      {"function name cut to 32",
       [] { return ZurLogUniCall(2, "MSG", "abcdefghijklmnopqrstuvwxyz0123456789", ZUR_LOG_INFOR, 1, 0, "m"); }, 0,
       R"(\d+ \d+ I ZUR\(2\):MSG abcdefghijklmnopqrstuvwxyz012345:1 m)"},
      {"debug filtered on HINT", [] { return ZurLogUniCall(2, "HINT", "f", ZUR_LOG_DEBUG, 1, 0, "d"); }, 0, ""},
      {"level 3 takes the DEBUG mask", [] { return ZurLogUniCall(2, "HINT", "f", 3, 1, 0, "d"); }, 0, ""},
      {"level 3 prints ?",
       [] {
         // 3 is DEBUG (1) plus INFOR (2) and is filtered as DEBUG. A module with DEBUG alone lets
         // it through, whereas HINT, which has no DEBUG destination, printed nothing in the row
         // before. Its letter is ? since it is no single level.
         WithUserModule(ZUR_LOG_DEBUG, ZUR_LOG_DST_TELE);
         return ZurLogUniCall(4, "MOD", "f", 3, 9, 0, "q");
       },
       0, R"(\d+ \d+ \? \(4\):MOD f:9 q)"},
      {"level 12 prints ?",
       [] {
         // 12 is WARN (4) plus ERROR (8); a destination for WARN alone is enough to let it
         // through.
         WithUserModule(ZUR_LOG_WARN, ZUR_LOG_DST_TELE);
         return ZurLogUniCall(4, "MOD", "f", 12, 9, 0, "q");
       },
       0, R"(\d+ \d+ \? \(4\):MOD f:9 q)"},
      {"user handle with name",
       [] {
         WithUserModule(ZUR_LOG_INFOR, ZUR_LOG_DST_TELE);
         // The name does not show up in the expected text: ZurLogPrintf writes no head, so the
         // output is just u1.
         ZurLogSetHandleName(4, "USER");
         return ZurLogPrintf(4, "MOD", ZUR_LOG_INFOR, "u%d", 1);
       },
       0, "u1"},
      {"FRC status print", [] { return ZurLogUniCall(1, "FRC", nullptr, ZUR_LOG_INFOR, 0, 0, "%.*s", 3, "abcdef"); },
       0, "abc"},
      {"protocol print reaches the screen", [] { return ZurPrtclPrintf(1, 2, "sip %s", "INVITE"); }, 0,
       "sip INVITE"},
      {"protocol print without format", [] { return ZurPrtclPrintf(1, 2, nullptr); }, -12, ""},
      {"user print on a platform handle", [] { return ZurLogPrintf(2, "HINT", ZUR_LOG_INFOR, "x"); }, -5, ""},
      {"handle 0", [] { return ZurLogUniCall(0, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "x"); }, -5, ""},
      {"handle 9", [] { return ZurLogUniCall(9, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "x"); }, -5, ""},
      {"null module", [] { return ZurLogUniCall(1, nullptr, nullptr, ZUR_LOG_INFOR, 0, 0, "x"); }, -1, ""},
      {"level 16", [] { return ZurLogUniCall(1, "S", nullptr, 16, 0, 0, "x"); }, -2, ""},
      {"level 0", [] { return ZurLogUniCall(1, "S", nullptr, 0, 0, 0, "x"); }, -2, ""},
      {"empty module", [] { return ZurLogUniCall(1, "", nullptr, ZUR_LOG_INFOR, 0, 0, "x"); }, -7, ""},
      {"module of 16", [] { return ZurLogUniCall(1, "ABCDEFGHIJKLMNOP", nullptr, ZUR_LOG_INFOR, 0, 0, "x"); }, -8,
       ""},
      {"unknown module", [] { return ZurLogUniCall(1, "NOPE", nullptr, ZUR_LOG_INFOR, 0, 0, "x"); }, -10, ""},
      {"null format", [] { return ZurLogUniCall(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, nullptr); }, -12, ""},
      {"empty text", [] { return ZurLogUniCall(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "%s", ""); }, -15, ""},
      {"text of 15998", [&] { return ZurLogUniCall(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "%s", text15998.c_str()); },
       0, "", &text15998},
      {"text of 15999", [&] { return ZurLogUniCall(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "%s", text15999.c_str()); },
       -15, ""},
      {"ready text", [] { return ZurLogUniText(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "abc\n", 4); }, 0, "abc\n"},
      {"ready text cut at its length", [] { return ZurLogUniText(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "abcdef", 2); },
       0, "ab"},
      {"ready empty text", [] { return ZurLogUniText(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "", 0); }, -15, ""},
  };
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Some rows add a user module. Without this reset the second of them would be given handle 5
    // while still logging through 4 with the earlier row's levels.
    zurlog::TableReset();
    {
      std::lock_guard lock(g_mu);
      g_out.clear();
    }
    EXPECT_EQ(c.call(), c.result);
    // A failed flush ends the test, because late text would otherwise spill into the next row's
    // output.
    ASSERT_TRUE(ZurLogFlush());
    std::string out = Captured();
    if (c.exact != nullptr) {
      // Comparing inside EXPECT_TRUE keeps a failure readable: EXPECT_EQ would print both strings
      // of thousands of characters, this shows the first 200.
      EXPECT_TRUE(out == *c.exact) << "output: [" << out.substr(0, 200) << "]";
    } else {
      // regex_match has to cover the whole text, so an empty pattern accepts only empty output.
      // That is how rows with refused calls prove that nothing was printed.
      EXPECT_TRUE(std::regex_match(out, std::regex(c.output))) << "output: [" << out.substr(0, 200) << "]";
    }
  }
}

TEST_F(LogFormatTest, FileOnlyPrintCountsLinesButWritesNothing) {
  // The counters are compared with their values at the start, so the test need not assume that
  // they begin at zero.
  uint32_t files = ZurLogFileNum();
  uint32_t screens = ZurScrnLogNum();
  ZurPrintf(0, 1, "to the file\n");
  ZurPrintf(1, 0, "to the screen\n");
  ASSERT_TRUE(ZurLogFlush());
  EXPECT_EQ(ZurLogFileNum(), files + 1);
  EXPECT_EQ(ZurScrnLogNum(), screens + 1);
  EXPECT_EQ(Captured(), "to the screen\n");
}

TEST_F(LogFormatTest, LevelPrintFollowsGlobalLevels) {
  // With the file level at 0 the screen level decides alone: 5 sits at the limit and is shown, 6
  // lies above it.
  zurlog::SetGlobScrnLevel(5);
  zurlog::SetGlobFileLevel(0);
  ZurLevelPrintf(5, "shown\n");
  ZurLevelPrintf(6, "hidden\n");
  ASSERT_TRUE(ZurLogFlush());
  EXPECT_EQ(Captured(), "shown\n");
}

TEST_F(LogFormatTest, ScreenSwitchOffAndOn) {
  ZurLogScreenEnable(false);
  ZurPrintf(1, 0, "off\n");
  ZurPrintf(1, 1, "file only now\n");
  // No flush precedes this, so the first line may still be queued when the screen comes back on.
  // It must stay hidden all the same, which ties the switch to the moment of logging, not of
  // writing.
  ZurLogScreenEnable(true);
  ZurPrintf(1, 0, "on\n");
  ASSERT_TRUE(ZurLogFlush());
  EXPECT_EQ(Captured(), "on\n");
}

TEST_F(LogFormatTest, RawTextBlockHasNoDestination) {
  // 0 says that the block was queued, so the empty output is not the result of a refusal.
  EXPECT_EQ(zurlog::QueInText("raw", 3), 0);
  ASSERT_TRUE(ZurLogFlush());
  EXPECT_EQ(Captured(), "");
}

// A plain TEST, so no SetUp starts the log. The ZurLogUniText call names a default module and
// valid text, which a running log accepts, so its -20 comes from the missing start alone.
TEST(LogNotStarted, CallsBeforeStartUpAreRefused) {
  EXPECT_FALSE(ZurLogIsRunning());
  EXPECT_EQ(ZurLogUniCall(2, "HINT", "f", ZUR_LOG_INFOR, 1, 0, "x"), -20);
  EXPECT_EQ(ZurLogPrintf(4, "MOD", ZUR_LOG_INFOR, "x"), -20);
  EXPECT_EQ(ZurPrtclPrintf(0, 0, "x"), -20);
  EXPECT_EQ(ZurLogSetModule(0, "MOD", 2, 2), -20);
  EXPECT_EQ(ZurLogUniText(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "x", 1), -20);
}

}  // namespace
