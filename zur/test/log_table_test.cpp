// The handle table: adding modules and handles, restoring the defaults and
// the table dump.

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "../src/log_internal.h"
#include "../src/log_strbuf.h"
#include "zur/log.h"

namespace {

// Checks the table that decides, for a handle, module and level, where a log line goes. Tests
// change it through TableSetModule or the public calls, then judge it by return codes and by its
// text dump. Setting a module returns the handle used, which is how a call with handle 0 reports
// the one it took; negative values are errors. The fixture resets the table around each test, so
// handles 1 to 3 hold the defaults and 4 is the first free one. The last test covers the text
// buffer that the dump is written into.
std::mutex g_mu;
// Capture appends while the log delivers text and the tests read it from their own thread, so both
// sides hold g_mu.
std::string g_out;

int Capture(const char* text) {
  std::lock_guard lock(g_mu);
  g_out += text;
  return 1;
}

class LogTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zurlog::TableReset();
    ASSERT_TRUE(LogSysInit());
    zurlog::SetTelnetSink(&Capture);
    std::lock_guard lock(g_mu);
    g_out.clear();
  }
  void TearDown() override {
    LogSysQuit();
    zurlog::SetTelnetSink(nullptr);
    zurlog::TableReset();
  }
  // Reads the table straight into a local buffer, bypassing the log, so no flush is needed. The
  // text is copied into the returned string before the buffer goes away.
  static std::string Dump() {
    CZurStrBuf buf;
    EXPECT_EQ(zurlog::TableShow(buf), 0);
    return buf.Text();
  }
};

// One call of TableSetModule. A true from_api brings the stricter rules: handles 1 and 2 are
// closed and the memory destination (4) is refused, both of which the shell rows show to be open
// to the shell.
struct SetModuleCase {
  const char* name;
  uint32_t handle;
  const char* module;
  uint32_t level_mask;
  uint32_t dst;
  bool from_api;
  // Decides what an unknown module name does: true adds it to the handle, false gives -10.
  bool create;
  int result;
};

TEST_F(LogTableTest, SetModuleCases) {
  const SetModuleCase cases[] = {
      {"api takes the first free handle", 0, "NEW", 2, 2, true, true, 4},
      {"api refuses handle 1", 1, "NEW", 2, 2, true, true, -5},
      {"api refuses handle 2", 2, "NEW", 2, 2, true, true, -5},
      {"api refuses handle 9", 9, "NEW", 2, 2, true, true, -5},
      {"api refuses memory destination", 3, "NEW", 2, 4, true, true, -4},
      {"shell allows memory destination", 1, "S", 2, 7, false, false, 1},
      {"shell refuses destination 8", 1, "S", 2, 8, false, false, -4},
      {"level mask 16", 3, "PRTCL", 16, 2, true, true, -2},
      {"null module", 3, nullptr, 2, 2, true, true, -1},
      {"empty module", 3, "", 2, 2, true, true, -7},
      {"module of 15 accepted", 3, "ABCDEFGHIJKLMNO", 2, 2, true, true, 3},
      {"module of 16", 3, "ABCDEFGHIJKLMNOP", 2, 2, true, true, -8},
      {"unused handle", 6, "X", 2, 2, true, true, -5},
      {"shell does not create", 1, "NEWMOD", 2, 2, false, false, -10},
  };
  for (const SetModuleCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Successful rows alter the table, and the first takes handle 4, so each row starts again from
    // the defaults.
    zurlog::TableReset();
    EXPECT_EQ(zurlog::TableSetModule(c.handle, c.module, c.level_mask, c.dst, c.from_api, c.create), c.result);
  }
}

TEST_F(LogTableTest, NinthModuleIsRefused) {
  int handle = ZurLogSetModule(0, "M0", 2, 2);
  ASSERT_EQ(handle, 4);
  // M0 came with the handle, so these seven names fill it to its limit of eight modules.
  for (int i = 1; i < 8; ++i) {
    EXPECT_EQ(ZurLogSetModule(4, ("M" + std::to_string(i)).c_str(), 2, 2), 4);
  }
  EXPECT_EQ(ZurLogSetModule(4, "M8", 2, 2), -11);
  EXPECT_EQ(ZurLogSetModule(4, "M3", 8, 1), 4);  // an existing one is still changed
}

TEST_F(LogTableTest, ShellSetWithHandleZeroKeepsTheHandle) {
  // The free handle is taken before the module is looked up. With create false that lookup fails,
  // and the -10 does not give the handle back.
  EXPECT_EQ(zurlog::TableSetModule(0, "X", 2, 2, false, false), -10);
  // Handle 4 stays in use, nameless and without modules; the next free one is 5.
  EXPECT_EQ(ZurLogSetModule(0, "Y", 2, 2), 5);
  std::string dump = Dump();
  EXPECT_NE(dump.find("slot[04] : \n"), std::string::npos) << dump;
  EXPECT_NE(dump.find("slot[05] : \n"), std::string::npos) << dump;
}

TEST_F(LogTableTest, HandleNames) {
  // Handle 2 is in use and has a name, so this -5 comes from its being a platform handle, unlike
  // the one below.
  EXPECT_EQ(ZurLogSetHandleName(2, "X"), -5);
  EXPECT_EQ(ZurLogSetHandleName(4, "X"), -5);  // not in use
  ASSERT_EQ(ZurLogSetModule(0, "M", 2, 2), 4);
  EXPECT_EQ(ZurLogSetHandleName(4, nullptr), -1);
  EXPECT_EQ(ZurLogSetHandleName(4, ""), -7);
  // Sixteen characters, one more than the longest name accepted; module names have the same bound.
  EXPECT_EQ(ZurLogSetHandleName(4, "ABCDEFGHIJKLMNOP"), -8);
  EXPECT_EQ(ZurLogSetHandleName(4, "ABCDEFGHIJKLMNO"), 0);
  EXPECT_NE(Dump().find("slot[04] : ABCDEFGHIJKLMNO\n"), std::string::npos);
}

TEST_F(LogTableTest, DefaultDumpAndRestore) {
  // Each cell lists its destinations in the order F, T, M: FS at INFOR shows FT, that is 1 + 2 =
  // 3, and the ZUR modules show FTM, 7. The comparison is exact, so column spacing counts too.
  const std::string expected =
      "TERM: F(ILE)[1]  T(ELE)[2]  M(EMORY)[4]\n"
      "LEVEL: NONE(0) DEBUG(1) INFOR(2)  WARN(4) ERROR(8) ALL(15)\n"
      "slot[01] : OLD\n"
      "           module  DEBUG  INFOR  WARN   ERROR\n"
      "                S  NONE      T   NONE   NONE  \n"
      "                F  NONE      F   NONE   NONE  \n"
      "               FS  NONE     FT   NONE   NONE  \n"
      "              FRC  NONE      T   NONE   NONE  \n"
      "slot[02] : ZUR\n"
      "           module  DEBUG  INFOR  WARN   ERROR\n"
      "              CON  NONE    FTM    FTM    FTM  \n"
      "              MSG  NONE    FTM    FTM    FTM  \n"
      "             HINT  NONE    FTM    FTM    FTM  \n"
      "slot[03] : PROTOCOL\n"
      "           module  DEBUG  INFOR  WARN   ERROR\n"
      "            PRTCL  NONE      T   NONE   NONE  \n";
  EXPECT_EQ(Dump(), expected);

  // Changes of the default handles are undone; a user handle survives.
  EXPECT_EQ(zurlog::TableSetModule(2, "HINT", ZUR_LOG_DEBUG, 2, false, false), 2);
  EXPECT_EQ(zurlog::TableSetModule(1, "S", ZUR_LOG_INFOR, 0, false, false), 1);
  // The defaults have no such module, so restoring must remove entries as well as rewrite known
  // ones.
  EXPECT_EQ(zurlog::TableSetModule(1, "EXTRA", ZUR_LOG_INFOR, 2, false, true), 1);
  ASSERT_EQ(ZurLogSetModule(0, "USR", 2, 2), 4);
  EXPECT_EQ(ZurLogRI(), 0);
  std::string dump = Dump();
  // The default slots come first in the dump, so the whole expected text must be its prefix, with
  // the user handle after it.
  EXPECT_EQ(dump.substr(0, expected.size()), expected);
  EXPECT_NE(dump.find("slot[04]"), std::string::npos);
  EXPECT_EQ(dump.find("EXTRA"), std::string::npos);
}

TEST_F(LogTableTest, ShowLogsStatusAndTable) {
  EXPECT_EQ(ZurLogShow(), 0);
  // ZurLogShow sends its text through the log, unlike Dump, so it has to be flushed out. That must
  // happen before g_mu is taken, or Capture could not deliver it.
  ASSERT_TRUE(ZurLogFlush());
  std::lock_guard lock(g_mu);
  EXPECT_NE(g_out.find("logFileOpen=0, logFileName=\"\""), std::string::npos) << g_out;
  EXPECT_NE(g_out.find("scrnLogEnable=1, longMsgTrcEnable=0, globScrnLogLevel=20, globFileLogLevel=20, "),
            std::string::npos);
  EXPECT_NE(g_out.find("maxMsgWaiting=1024, "), std::string::npos);
  EXPECT_NE(g_out.find("slot[03] : PROTOCOL\n"), std::string::npos);
}

TEST(LogStrBuf, AppendReserveAndFull) {
  CZurStrBuf buf;
  EXPECT_EQ(buf.Capacity(), 6000u);
  // One of the 6000 bytes is set aside for the terminating zero.
  EXPECT_EQ(buf.Remaining(), 5999u);
  // Asking for the initial 6000 gives 1, whereas the larger sizes tried below give 0, even 8000
  // after 10000.
  EXPECT_EQ(buf.Reserve(6000), 1);
  EXPECT_EQ(buf.Append("%s", std::string(5990, 'x').c_str()), 0);
  // 5990 + 10 = 6000 is one more than the 5999 characters that fit, and no part of the text is
  // kept.
  EXPECT_EQ(buf.Append("%s", "0123456789"), 1);  // does not fit whole: dropped, full
  EXPECT_TRUE(buf.Full());
  EXPECT_EQ(buf.Length(), 5990u);
  // One character would fit in the 9 left, but the full state lasts until Reset.
  EXPECT_EQ(buf.Append("a"), 1);  // refused while full
  buf.Reset();
  EXPECT_FALSE(buf.Full());
  EXPECT_EQ(buf.Append("ab%d", 1), 0);
  EXPECT_STREQ(buf.Text(), "ab1");
  EXPECT_EQ(buf.Reserve(10000), 0);
  // A successful Reserve also empties the buffer: the "ab1" from before is gone.
  EXPECT_EQ(buf.Length(), 0u);
  EXPECT_EQ(buf.Remaining(), 9999u);
  EXPECT_EQ(buf.Reserve(8000), 0);
  buf.Release();
  // A released buffer reports itself full, so the append below is refused by the same check as
  // before.
  EXPECT_TRUE(buf.Full());
  EXPECT_EQ(buf.Append("a"), 1);
}

}  // namespace
