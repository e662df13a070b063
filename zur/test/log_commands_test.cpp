// The log's shell commands, event names, levels and trace flags.

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>

#include "../src/log_internal.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/message.h"
#include "zur/post.h"
#include "zur/shell.h"

namespace {

// Runs log commands as shell lines and checks the value they return, the text that reaches the
// telnet sink and the state read back through the C++ calls. The sink appends to one shared
// string; TakeOutput flushes the log and empties that string, so a check sees just the text since
// the last take. The fixture restarts the log and registers the commands anew for every test,
// because the handle table, the commands and the event names are process-wide and would carry
// over.
std::mutex g_mu;
std::string g_out;

int Capture(const char* text) {
  std::lock_guard lock(g_mu);
  g_out += text;
  return 1;
}

// Flushes before taking the lock: Capture needs g_mu to deliver pending lines, so holding it here
// would block the very delivery the flush waits for.
std::string TakeOutput() {
  EXPECT_TRUE(ZurLogFlush());
  std::lock_guard lock(g_mu);
  std::string out;
  out.swap(g_out);
  return out;
}

class LogCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zurlog::TableReset();
    ASSERT_TRUE(LogSysInit());
    zurlog::SetTelnetSink(&Capture);
    ZurClearCommands();
    ZurLogRegCommands();
    // Drops anything printed during start-up, so that exact comparisons begin with an empty
    // string.
    TakeOutput();
  }
  void TearDown() override {
    LogSysQuit();
    zurlog::SetTelnetSink(nullptr);
    zurlog::TableReset();
    ZurClearCommands();
    ZurReleaseEventDesc();
  }
  static int Run(const char* line) {
    // No test expects -999, so a command that stores no result fails the caller's comparison. The
    // 0 checked below only says that the line was run.
    int result = -999;
    EXPECT_EQ(ZurShellRunLine(line, &result), 0) << line;
    return result;
  }
};

TEST_F(LogCommandsTest, EventNames) {
  EXPECT_EQ(ZurEventDesc(288), nullptr);
  ZurInitEventDesc();
  EXPECT_STREQ(ZurEventDesc(255), "ZUR_CONFIRM");
  EXPECT_STREQ(ZurEventDesc(272), "ZUR_NETBRAECHOACK");
  EXPECT_STREQ(ZurEventDesc(291), "ZUR_APPCONN_ACK");
  ZurAddEventDesc("MY_EVENT", 288);  // replaces
  EXPECT_STREQ(ZurEventDesc(288), "MY_EVENT");
  ZurAddEventDesc("NEVER", 65535);
  EXPECT_EQ(ZurEventDesc(65535), nullptr);
  ZurAddEventDesc(nullptr, 300);
  EXPECT_EQ(ZurEventDesc(300), nullptr);

  // All three return 0, so the text alone tells them apart: 288 has a name, 65535 is no valid id,
  // and 7 is valid but unnamed.
  EXPECT_EQ(Run("ZurEventDescShow 288"), 0);
  EXPECT_EQ(Run("ZurEventDescShow 65535"), 0);
  EXPECT_EQ(Run("ZurEventDescShow 7"), 0);
  EXPECT_EQ(TakeOutput(), "Event  288: MY_EVENT\nEvent 65535 not exist\nEvent    7: (null)\n");
  ZurReleaseEventDesc();
  EXPECT_EQ(ZurEventDesc(255), nullptr);
}

TEST_F(LogCommandsTest, LogSetNeedsATextModule) {
  // A word is a text: module S of handle 1 loses the screen at INFOR.
  EXPECT_EQ(Run("ZurLogSet 1 S 0 2"), 1);
  ZurPrintf(1, 0, "hidden\n");
  EXPECT_EQ(TakeOutput(), "");
  EXPECT_EQ(Run("ZurLogSet(1, \"S\", 2, 2)"), 1);
  ZurPrintf(1, 0, "shown\n");
  EXPECT_EQ(TakeOutput(), "shown\n");
  // A number is refused.
  EXPECT_EQ(Run("ZurLogSet 1 5 0 2"), -1);
  std::string out = TakeOutput();
  // The number 5 arrives as a bare value and is echoed as 0x5. Searching backwards from position 0
  // makes this a prefix test, leaving the text after "a@" open.
  EXPECT_EQ(out.rfind("invalid pchModuleName:0x5, a@", 0), 0u) << out;
  EXPECT_NE(out.find("\nZurLogSet(int nHandle, const char *pchModuleName, const unsigned dwDst, const unsigned "
                     "dwLevel)\n"),
            std::string::npos);
  // Called from code with a literal, it is refused as well.
  EXPECT_EQ(ZurLogSet(1, reinterpret_cast<intptr_t>("S"), 0, 2), -1);
  // Handle 0: takes a handle, then the module is missing.
  EXPECT_EQ(Run("ZurLogSet 0 X 2 2"), -10);
  // The failed command has already used up 4, the first free handle, so this call gets 5.
  EXPECT_EQ(ZurLogSetModule(0, "Y", 2, 2), 5);
}

TEST_F(LogCommandsTest, RestoreAndDumpMemoryCommands) {
  // Destination comes before level in this command: 4 2 means memory only, at INFOR.
  // ZurLogSetModule takes the two in the opposite order.
  EXPECT_EQ(Run("ZurLogSet 2 HINT 4 2"), 2);
  EXPECT_EQ(Run("ZurLogRI"), 0);
  ZurLogUniCall(2, "HINT", "f", ZUR_LOG_INFOR, 1, 0, "ring line\n");
  // The restored defaults send HINT to telnet as well as memory. Taking that copy away here means
  // the text found later can only come from the dump.
  TakeOutput();
  EXPECT_EQ(Run("ZurLogDumpMem"), 0);
  // The command merely requests the dump, which follows the next processed line, so something has
  // to be logged to bring it out.
  ZurPrintf(1, 0, "next\n");
  std::string out = TakeOutput();
  EXPECT_EQ(out.rfind("next\n", 0), 0u);
  EXPECT_NE(out.find("ring line\n"), std::string::npos);
}

TEST_F(LogCommandsTest, VersionLines) {
  EXPECT_EQ(Run("zurver"), 0);
  std::string out = TakeOutput();
  size_t lines = 0;
  // Stepping pos past each match is what ends the loop; without it find would return the same
  // position again.
  for (size_t pos = 0; (pos = out.find("project zur, ", pos)) != std::string::npos; ++pos) ++lines;
  EXPECT_EQ(lines, 3u) << out;
  EXPECT_NE(out.find("project zur, release=release, perf=0\n"), std::string::npos);
}

TEST_F(LogCommandsTest, GlobalLevelsAndTraces) {
  EXPECT_EQ(Run("ZurSetLogLevel 0 3 4"), 0);
  EXPECT_EQ(ZurGetGlobFileLogLevel(), 3);
  EXPECT_EQ(ZurGetGlobScrnLogLevel(), 4);
  ZurLevelPrintf(4, "level four\n");
  ZurLevelPrintf(5, "level five\n");
  EXPECT_EQ(TakeOutput(), "level four\n");

  EXPECT_EQ(Run("ZurSetTrcFlag 0 1 2"), 0);
  EXPECT_EQ(AppPool::GetGlobalFileTrcFlag(), 1);
  EXPECT_EQ(AppPool::GetGlobalScrnTrcFlag(), 2);
  EXPECT_EQ(Run("ZurTrcAllOn"), 0);
  EXPECT_EQ(AppPool::GetGlobalFileTrcFlag(), 7);
  EXPECT_EQ(AppPool::GetGlobalScrnTrcFlag(), 7);
  EXPECT_EQ(Run("ZurTrcAllOff"), 0);
  EXPECT_EQ(AppPool::GetGlobalScrnTrcFlag(), 0);

  EXPECT_EQ(Run("ZurSendTrcOn"), 0);
  EXPECT_EQ(Run("ZurRcvTrcOn"), 0);
  EXPECT_EQ(ZurGetSendTrc(), 1u);
  EXPECT_EQ(ZurGetRcvTrc(), 1u);
  EXPECT_EQ(Run("ZurSendTrcOff"), 0);
  EXPECT_EQ(Run("ZurRcvTrcOff"), 0);
  EXPECT_EQ(ZurGetSendTrc(), 0u);
  EXPECT_EQ(ZurGetRcvTrc(), 0u);
}

class QuietIns : public CInstance {
 public:
  void InstanceEntry(CMessage*) override {}
};

TEST_F(LogCommandsTest, ApplicationLevelsAndTraces) {
  constexpr uint16_t kApp = 377;
  // Applications must outlive their task.
  static auto* app = new zTemplate<QuietIns, 1>;
  ASSERT_EQ(app->CreateApp("logcmdtest", kApp, 100, 16, 0), 0);

  ZurSetLogLevel(kApp, 5, 6);
  // Replaces just the screen level 6 set above; the file level stays 5.
  ZurSetScrnLogLevel(kApp, 9);
  ZurSetTrcFlag(kApp, 1, 2);
  {
    CAppRef ref(kApp);
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->GetFileLogLevel(), 5);
    EXPECT_EQ(ref->GetScrnLogLevel(), 9);
    EXPECT_EQ(ref->GetFileTrcFlag(), 1);
    EXPECT_EQ(ref->GetScrnTrcFlag(), 2);
  }
  // Reaches existing applications too, not just the global flags: 1 and 2 both become 7.
  ZurTrcAllOn();
  {
    CAppRef ref(kApp);
    EXPECT_EQ(ref->GetFileTrcFlag(), 7);
    EXPECT_EQ(ref->GetScrnTrcFlag(), 7);
  }
  ZurTrcAllOff();
  {
    CAppRef ref(kApp);
    EXPECT_EQ(ref->GetScrnTrcFlag(), 0);
  }
  // Ids that name no application change nothing.
  ZurSetLogLevel(378, 1, 1);
  ZurSetLogLevel(5000, 1, 1);

  ASSERT_EQ(ZurPost(ZurMakeIID(kApp, 0), ZUR_QUIT, nullptr, 0, 0, 0, 0, 2000), 0);
  uint8_t prio = 0;
  // The quit message is handled asynchronously, so this polls for up to 300 rounds of 10 ms, about
  // 3 seconds.
  for (int i = 0; i < 300 && ZurGetAppPriority(kApp, &prio) != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(ZurGetAppPriority(kApp, &prio), 0);
}

}  // namespace
