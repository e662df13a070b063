// The IM service's debug-shell commands, typed as the shell runs them (on
// the calling thread): what they print, the switches they set, what they
// post to im, and the client's two log outputs under those switches.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <string>

#include "im_common.h"
#include "im_env.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "xmpp/libjingleex.h"
#include "zur/shell.h"
#include "zurtest/print_capture.h"

namespace shell_test {

using namespace std::chrono_literals;

// Runs a command line as the shell does; the command's result.
int ShellRun(const std::string& line) {
  int result = -1;
  EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
  return result;
}

// The switches as the program starts; every test leaves them so.
void ShellResetSwitches() {
  ImSwitches().dwWord = 0;
  ImSwitches().bPrint = false;
  ImSwitches().dwTls = 1;
  ImSwitches().dwUserType = 0;
}

// A fake in im's place (application 123): what the commands post to im.
class ShellTest : public imtest::ImServiceTest {
 protected:
  // Real time: the debug texts' print pauses 20 ms before each piece.
  ShellTest() : ImServiceTest({.manualClock = false, .startIm = false}) {}
  void SetUp() override {
    ImServiceTest::SetUp();
    im_ = Bus().Fake("im", 123);
    Run();
    ImRegisterShellCommands();
  }
  void TearDown() override {
    ShellResetSwitches();
    ImServiceTest::TearDown();
  }
  mtbustest::FakePeer im_;
};

TEST_F(ShellTest, HelpAndVersion) {
  zurtest::PrintCapture print(&im_internal::SetPrintHookForTest);
  EXPECT_EQ(ShellRun("mtimhelp"), 0);
  const std::string help =
      "========= IM help =========== \n"
      "imlogon                             open/close im print.  \n"
      "iminfo                              print all debug info \n"
      "imstatus                            print members' status  \n"
      "imchatroom                          print chatroom info \n"
      "imroster                            print roster struct \n"
      "imdms                               print dms struct \n"
      "imconfig                            show config \n"
      "imsetstanzaswitch (int)             whether print XMPP stanzas \n"
      "imshowswitch                        show switchs \n"
      "imversion                           show compile time \n"
      "imstarttls                          whether to start tls \n"
      "imsetdebugswitch                    set debug info switch \n"
      "============================= \n";
  EXPECT_EQ(print.Joined(), help);
  print.lines.clear();
  EXPECT_EQ(ShellRun("mtimver"), 0);
  ASSERT_EQ(print.lines.size(), 5u) << print.Joined();  // the client's version matches: no warning
  EXPECT_EQ(print.lines[0], std::string("compile time: ") + LibJingleEx::GetCompileTime() + " \n");
  EXPECT_EQ(print.lines[1], "libjingle version: 2.0.0.0 \n");
  EXPECT_EQ(print.lines[2].rfind("XMPP service compile time: ", 0), 0u);
  EXPECT_EQ(print.lines[3], "Libjingle version: 2.0.0.0 \n");
  EXPECT_EQ(print.lines[4], "XMPP service version: mtim-1.1.20140317 \n");
}

TEST_F(ShellTest, SwitchesAndTheirDisplay) {
  zurtest::PrintCapture print(&im_internal::SetPrintHookForTest);
  struct Row {
    const char* line;
    uint32_t word;
    const char* shown;
  };
  const Row rows[] = {
      {"imshowswitch", 0, " \nstanza switch off \ndebug switch off \n"},
      {"imsetstanzaswitch 5", 1, " \nstanza switch on \ndebug switch off \n"},
      {"imsetdebugswitch 1", 3, " \nstanza switch on \ndebug switch on \n"},
      {"imsetstanzaswitch 0", 2, " \nstanza switch off \ndebug switch on \n"},
      {"imsetdebugswitch 0", 0, " \nstanza switch off \ndebug switch off \n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(ShellRun(row.line), 0);
    EXPECT_EQ(ImSwitches().dwWord.load(), row.word);
    print.lines.clear();
    EXPECT_EQ(ShellRun("imshowswitch"), 0);
    EXPECT_EQ(print.Joined(), row.shown);
  }
  EXPECT_EQ(ShellRun("imlogon 1"), 0);
  EXPECT_TRUE(ImSwitches().bPrint.load());
  EXPECT_EQ(ShellRun("imlogon 0"), 0);
  EXPECT_FALSE(ImSwitches().bPrint.load());
  EXPECT_EQ(ShellRun("imstarttls 0"), 0);
  EXPECT_EQ(ImSwitches().dwTls.load(), 0u);
  EXPECT_EQ(ShellRun("mtimsetusertype 3"), 0);
  EXPECT_EQ(ImSwitches().dwUserType.load(), 3u);
}

// The state commands post the client dump to im's own instance (the login
// handler runs it on the im task).
TEST_F(ShellTest, StateCommandsPostTheClientDumpToIm) {
  const std::pair<const char*, uint32_t> rows[] = {{"iminfo", 54}, {"imstatus", 2}, {"imchatroom", 4},
                                                   {"imroster", 32}, {"imdms", 8},   {"imconfig", 16}};
  for (const auto& [line, bits] : rows) {
    SCOPED_TRACE(line);
    EXPECT_EQ(ShellRun(line), 0);
    Run();
    im_.Expect(ev::Ev_MT_ImInnerDebug_Ntf).With(mtpbtest::U32(bits)).WithBodyCount(1).From(kImInsId);
  }
  im_.ExpectNothingElse();
  Svc().ExpectNothingElse();
}

// The stanza log writes only under the stanza switch; the debug texts
// always, printed too under the print switch.
TEST_F(ShellTest, LogOutputsFollowTheSwitches) {
  auto* capture = new mtlogtest::LogCapture(log4cplus::INFO_LOG_LEVEL);
  log4cplus::SharedAppenderPtr ref(capture);
  log4cplus::Logger::getRoot().addAppender(ref);
  mtLogRegModule(kImJingleModule, "libjingle", 0);
  mtLogEnableAll(1);  // INFO records reach the appender
  zurtest::PrintCapture print(&im_internal::SetPrintHookForTest);

  ImOnXmppStanzaLog("<presence id='s1'/>", 0, 0, 0);
  EXPECT_EQ(ShellRun("imsetstanzaswitch 1"), 0);
  ImOnXmppStanzaLog("<presence id='s2'/>", 0, 0, 0);
  EXPECT_EQ(ShellRun("imsetstanzaswitch 0"), 0);
  ImOnXmppStanzaLog("<presence id='s3'/>", 0, 0, 0);
  ImOnXmppDebugLog("debug one");
  EXPECT_EQ(print.Joined(), "");
  EXPECT_EQ(ShellRun("imlogon 1"), 0);
  ImOnXmppDebugLog("debug two");
  ImOnXmppDebugLog(nullptr);
  EXPECT_EQ(print.Joined(), "debug two");

  mtLogEnableAll(0);
  log4cplus::Logger::getRoot().removeAppender(ref);
  const std::string text = capture->Text();
  EXPECT_EQ(text.find("s1'"), std::string::npos) << text;
  EXPECT_NE(text.find("<presence id='s2'/>"), std::string::npos) << text;
  EXPECT_EQ(text.find("s3'"), std::string::npos) << text;
  EXPECT_NE(text.find("debug one"), std::string::npos) << text;
  EXPECT_NE(text.find("debug two"), std::string::npos) << text;
}

// Long debug texts are printed in pieces of at most 4095 bytes.
TEST_F(ShellTest, LongTextsInPieces) {
  zurtest::PrintCapture print(&im_internal::SetPrintHookForTest);
  const std::string text = std::string(4095, 'a') + std::string(10, 'b');
  ImPrintLongText(text.data(), text.size(), false);
  EXPECT_TRUE(print.lines.empty());
  ImPrintLongText(text.data(), text.size(), true);
  EXPECT_EQ(print.lines, (std::vector<std::string>{std::string(4095, 'a'), std::string(10, 'b')}));
}

}  // namespace shell_test
