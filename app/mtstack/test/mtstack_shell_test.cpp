// The conference module's debug commands over the live debug shell of the
// real mtstack program: one mtstack for the suite, logged in over a
// loopback socket as a user of the shell would be.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "mtstack_launcher.h"
#include "zurtest/temp_dir.h"

namespace mtstackshell {

using namespace std::chrono_literals;
using mtstacktest::Clock;

constexpr auto kShellStartLimit = 30000ms;  // a bound for the whole stack start, not a pace
constexpr auto kShellReplyLimit = 10000ms;  // a bound for one command's output
constexpr char kShellUser[] = "tester";
constexpr char kShellPassword[] = "pw-1234";

// One logged-in shell session. Everything the shell sent is kept (carriage
// returns dropped: the shell ends its lines with "\n\r"); Until reads until
// a text shows up after a mark.
class ShellSession {
 public:
  explicit ShellSession(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  }
  ~ShellSession() {
    if (fd_ >= 0) close(fd_);
  }
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  bool LogIn() {
    if (!connected_ || !Until("Username:", 0)) return false;
    size_t mark = seen_.size();
    if (!Type(kShellUser) || !Until("Password:", mark)) return false;
    mark = seen_.size();
    return Type(kShellPassword) && Until("->", mark);
  }

  // Types a command line and reads until `text` has come after it. The
  // output of a command that the service runs on its own task may come
  // after the shell's "Return value" line.
  bool Run(const std::string& line, const std::string& text) {
    mark_ = seen_.size();
    return Type(line) && Until(text, mark_);
  }
  // Reads until `text` has come since the last command line.
  bool Then(const std::string& text) { return Until(text, mark_); }
  // What came since the last command line.
  std::string Since() const { return seen_.substr(mark_); }

 private:
  bool Type(const std::string& line) {
    const std::string typed = line + "\r\n";
    return send(fd_, typed.data(), typed.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(typed.size());
  }
  bool Until(const std::string& text, size_t from) {
    const auto end = Clock::now() + kShellReplyLimit;
    while (seen_.find(text, from) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      char buf[1024];
      const ssize_t n = recv(fd_, buf, sizeof buf, 0);
      if (n <= 0) return false;
      for (ssize_t i = 0; i < n; ++i) {
        if (buf[i] != '\r') seen_ += buf[i];
      }
    }
    return true;
  }

  int fd_ = -1;
  bool connected_ = false;
  std::string seen_;
  size_t mark_ = 0;
};

std::string ShellReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Reads the component log until `text` is in it, at most the reply bound.
bool ShellLogHas(const std::string& path, const std::string& text) {
  const auto end = Clock::now() + kShellReplyLimit;
  while (ShellReadText(path).find(text) == std::string::npos) {
    if (Clock::now() >= end) return false;
    usleep(20000);
  }
  return true;
}

// One mtstack with the shell open for the whole suite, and one session.
class MtStackShell : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new zurtest::TempDir();
    port_ = mtstacktest::FreeLoopbackPort();
    app_ = new mtstacktest::Launcher(
        {"--base", dir_->path(), "--shell-port", std::to_string(port_)},
        {std::string("MTSTACK_SHELL_USER=") + kShellUser, std::string("MTSTACK_SHELL_PASSWORD=") + kShellPassword});
    started_ = app_->WaitFor("mtstack: running", kShellStartLimit);
    if (started_) {
      session_ = new ShellSession(port_);
      loggedIn_ = session_->LogIn();
    }
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
    if (app_ != nullptr) {
      kill(app_->pid(), SIGTERM);
      (void)app_->WaitExit(10000ms);
      // What the commands did logs no error.
      const std::string log = ShellReadText(ComponentLog());
      if (started_ && log.find(" ERROR - ") != std::string::npos) ADD_FAILURE() << "an ERROR line:\n" << log;
      if (app_->output().find("ERROR") != std::string::npos) ADD_FAILURE() << app_->output();
    }
    delete app_;
    app_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(started_) << app_->output();
    ASSERT_TRUE(loggedIn_) << "no shell login";
  }

  static std::string ComponentLog() { return dir_->path() + "/log/mtlog.txt"; }

  static zurtest::TempDir* dir_;
  static int port_;
  static mtstacktest::Launcher* app_;
  static ShellSession* session_;
  static bool started_;
  static bool loggedIn_;
};

zurtest::TempDir* MtStackShell::dir_ = nullptr;
int MtStackShell::port_ = 0;
mtstacktest::Launcher* MtStackShell::app_ = nullptr;
ShellSession* MtStackShell::session_ = nullptr;
bool MtStackShell::started_ = false;
bool MtStackShell::loggedIn_ = false;

TEST_F(MtStackShell, ConfHelpPrintsItsElevenLines) {
  const std::string lines =
      "mtconfver(): print mtconf ver\n"
      "mtconfcall(): print mtconf call and chan state \n"
      "mtconfshreg(): print mtreg state \n"
      "mtconfcap(): print capability \n"
      "mtconfctr(): print conf-ctrl infomation\n"
      "mtconfvidsrc(): print vid-src infomation\n"
      "mtconfrecord(): print confrecord infomation\n"
      "setcodectos(): set codec audio and video tos \n"
      "seth323tos(): set h323 tos \n"
      "setdatatos(): set fecc tos \n"
      "mtconfdtmf(): send dtmf pwd \n"
      "Return value: 0\n";
  EXPECT_TRUE(session_->Run("mtconfhelp", lines)) << session_->Since();
}

TEST_F(MtStackShell, ConfCtrPrintsTheLocalInfoWithoutAPassword) {
  ASSERT_TRUE(session_->Run("mtconfctr", "Return value: 0\n")) << session_->Since();
  // Printed by the service's task: on the console or in the component log.
  const bool printed = session_->Then("LocalInfo: mcu_id=");
  EXPECT_TRUE(printed || ShellLogHas(ComponentLog(), "LocalInfo: mcu_id=")) << session_->Since();
  for (const char* secret : {"password", "Password", "pwd=", "conf_pwd"}) {
    EXPECT_EQ(session_->Since().find(secret), std::string::npos) << secret;
  }
}

TEST_F(MtStackShell, ConfCapPrintsTheH323ListsOfATestCallAndReleaseEndsIt) {
  // A test call by address: call control builds the call's capability lists
  // and places it.
  ASSERT_TRUE(session_->Run("makecall \"127.0.0.2\"", "Return value: 0\n")) << session_->Since();
  ASSERT_TRUE(ShellLogHas(ComponentLog(), "[CMtCall::MakeCall] CallParam:")) << ShellReadText(ComponentLog());
  EXPECT_TRUE(session_->Run("mtconfcap", "m_bUsedTmpMtCapxml=")) << session_->Since();
  EXPECT_TRUE(session_->Then("\n H323Cap: \n")) << session_->Since();
  EXPECT_TRUE(session_->Then(" mtCap Vendor =")) << session_->Since();
  EXPECT_TRUE(session_->Then(" Send Audio Cap: \n")) << session_->Since();
  EXPECT_TRUE(session_->Then("    TAudDes Item=0, format=")) << session_->Since();
  EXPECT_TRUE(session_->Then("  TVidFormatCap Item=0, format=")) << session_->Since();
  EXPECT_EQ(session_->Since().find("emConfProtocol="), std::string::npos) << "an H.323 call";

  ASSERT_TRUE(session_->Run("release", "Return value: 0\n")) << session_->Since();
  ASSERT_TRUE(session_->Run("mtconfcall", "Return value: 0\n")) << session_->Since();
  EXPECT_TRUE(ShellLogHas(ComponentLog(), "call state is idle ")) << ShellReadText(ComponentLog());
}

TEST_F(MtStackShell, MakeCallOfANumberReachesCallControlAsAnH323NumberCall) {
  ASSERT_TRUE(session_->Run("mtservicemsgtrace 1", "Return value: 0\n")) << session_->Since();
  EXPECT_TRUE(session_->Run("makecall 12345",
                            "[CMtServiceConfHandler::HandleMsg]msg=Ev_MT_BLL_Conf_MakeCall_Cmd, userid= \n"))
      << session_->Since();
  // Call control took it as an H.323 call by number or alias (not by
  // address); without a gatekeeper registration it is refused there.
  EXPECT_TRUE(ShellLogHas(ComponentLog(),
                          "[CMtCall::OnMakeCall] H323 GK Rigist Failed, Call E164&Alias not be allowed , return"))
      << ShellReadText(ComponentLog());
  EXPECT_TRUE(session_->Run("mtservicemsgtrace 0", "Return value: 0\n")) << session_->Since();
}

TEST_F(MtStackShell, SetFtpInCapitalsPrintsTheErrorLine) {
  EXPECT_TRUE(session_->Run("setftp ON", "[error] param is not valid! \nReturn value: 0\n")) << session_->Since();
  ASSERT_TRUE(session_->Run("setftp off", "Return value: 0\n")) << session_->Since();
  EXPECT_EQ(session_->Since().find("[error]"), std::string::npos) << session_->Since();
}

TEST_F(MtStackShell, PackageVersionCommandsPrintTheirLines) {
  // Each package started with the client API registered its command; the
  // diagnose and IM lines have no blank after the time's comma. The
  // data-conference line ends with the build date and time joined by a
  // colon ("Dec 31 2026:01:02:03"), nothing after them: its whole line is
  // matched.
  struct Row {
    const char* command;
    const char* head;
    const char* tail;
    const char* line = nullptr;  // the whole line, when given
  };
  const Row rows[] = {
      {"mtvideoconfapiver", "version: mtvideoconfapi-1.1.20140317   compile time: ", ", mtvideoconfapi r"},
      {"mtdiagnoseapiver", "version: mtdiagnoseapi-1.1.20140317   compile time: ", ",mtdiagnoseapi r"},
      {"mtmeetingmgrapiver", "version: mtmeetingmgrapi-1.1.20140317   compile time: ", ", mtmeetingmgrapi r"},
      {"mtimapiver", "version: mtimapi-1.1.20140317   compile time: ", ",mtimapi r"},
      {"mtcontactmgrapiver", "version: mtcontactmgrapi-1.1.20140317   compile time: ", ", ver="},
      {"mtdcsapiver", "version: mtdcsapi-1.1.20170817   compile time: ", "\n",
       R"(version: mtdcsapi-1\.1\.20170817   compile time: [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{4}:[0-9]{2}:[0-9]{2}:[0-9]{2})"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.command);
    ASSERT_TRUE(session_->Run(r.command, r.head)) << session_->Since();
    EXPECT_TRUE(session_->Then(r.tail)) << session_->Since();
    EXPECT_TRUE(session_->Then("Return value: 0\n")) << session_->Since();
    if (r.line != nullptr) {
      const std::string since = session_->Since();
      const size_t at = since.find(r.head);
      const std::string line = since.substr(at, since.find('\n', at) - at);
      EXPECT_TRUE(std::regex_match(line, std::regex(r.line))) << line;
    }
  }
}

constexpr char kShellDtmfDigits[] = "2580*1469";

TEST_F(MtStackShell, DtmfDigitsStayOutOfEveryLogAndPrint) {
  // Digits no thread id, port or time stamp of the logs can hold (a '*'
  // inside): four plain digits once matched a thread id.
  ASSERT_TRUE(session_->Run("mtconfdtmf \"2580*1469#\"", "Return value: 0\n")) << session_->Since();
  // A later dump of the same task has run once the digits were handled.
  ASSERT_TRUE(session_->Run("mtconfshreg", "Return value: 0\n")) << session_->Since();
  ASSERT_TRUE(session_->Then("Current DS alias = ")) << session_->Since();
  const std::string since = session_->Since();
  EXPECT_EQ(since.find(kShellDtmfDigits), std::string::npos) << since;
  EXPECT_EQ(ShellReadText(ComponentLog()).find(kShellDtmfDigits), std::string::npos);
  EXPECT_EQ(ShellReadText(dir_->path() + "/log/mtstack.log").find(kShellDtmfDigits), std::string::npos);
  // The console print also goes to mtstack's output: read up to the dump's line.
  ASSERT_TRUE(app_->WaitFor("Current DS alias = ", kShellReplyLimit));
  EXPECT_EQ(app_->output().find(kShellDtmfDigits), std::string::npos);
}

}  // namespace mtstackshell
