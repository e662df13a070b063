// Runs the real mtstack program: start, stop by signal, options.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "mtstack_launcher.h"
#include "zurtest/loopback.h"
#include "zurtest/procfs.h"
#include "zurtest/temp_dir.h"

namespace {

using mtstacktest::Clock;
using namespace std::chrono_literals;

// How long a whole stack start may take on a loaded machine (a bound, not a
// pace: the waits end when the line shows up).
constexpr auto kStartLimit = 30000ms;
// The same for a stop, where the test does not measure the stop itself.
constexpr auto kStopLimit = 10000ms;

using zurtest::TempDir;

using mtstacktest::Launcher;

// Processes whose parent is pid.
int ChildrenOf(pid_t pid) {
  int count = 0;
  for (const zurtest::ProcEntry& p : zurtest::Processes()) count += p.ppid == pid ? 1 : 0;
  return count;
}

using mtstacktest::FreeLoopbackPort;

bool CanConnect(int port) {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  close(s);
  return ok;
}

// Whether process pid holds a listening TCP socket on the port. A connect
// cannot tell: the port is ephemeral, so another test's socket may hold it, or
// the connect may meet itself (TCP self-connect) when nothing listens.
bool ListensOn(pid_t pid, int port) {
  const std::set<std::string> held = zurtest::SocketInodes(pid);
  for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
    if (l.port == port && held.count(l.inode) != 0) return true;
  }
  return false;
}

// Stops a running mtstack with SIGTERM where the test does not measure the
// stop (MtStackStop does): it must end within kStopLimit, by itself, with
// status 0.
testing::AssertionResult StopsCleanly(Launcher& app) {
  if (kill(app.pid(), SIGTERM) != 0) {
    return testing::AssertionFailure() << "SIGTERM not sent: " << std::strerror(errno);
  }
  const int status = app.WaitExit(kStopLimit);
  if (status == -1) {
    return testing::AssertionFailure() << "still running " << kStopLimit.count() << " ms after SIGTERM\n"
                                       << app.output();
  }
  if (!WIFEXITED(status)) {
    return testing::AssertionFailure() << "ended by signal " << WTERMSIG(status) << "\n" << app.output();
  }
  if (WEXITSTATUS(status) != 0) {
    return testing::AssertionFailure() << "exit status " << WEXITSTATUS(status) << "\n" << app.output();
  }
  return testing::AssertionSuccess();
}

class MtStackStop : public testing::TestWithParam<int> {};

TEST_P(MtStackStop, StopsCleanlyWithinTwoSeconds) {
  TempDir dir;
  const std::string base = dir.path() + "/nested/base";
  Launcher app({"--base", base});
  ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
  struct stat st {};
  EXPECT_EQ(stat((base + "/log").c_str(), &st), 0);  // the base was created
  // Its one child is the media bridge, which ends with it.
  pid_t bridge = 0;
  for (const zurtest::ProcEntry& p : zurtest::Processes()) bridge = p.ppid == app.pid() ? p.pid : bridge;
  EXPECT_EQ(ChildrenOf(app.pid()), 1);
  EXPECT_GT(bridge, 0);
  const auto start = Clock::now();
  ASSERT_EQ(kill(app.pid(), GetParam()), 0);
  const int status = app.WaitExit(2000ms);
  ASSERT_NE(status, -1) << "still running 2 s after the signal\n" << app.output();
  EXPECT_LT(Clock::now() - start, 2000ms);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  if (bridge > 0) {
    EXPECT_NE(kill(bridge, 0), 0) << "the bridge ended and was reaped";
  }
}

INSTANTIATE_TEST_SUITE_P(Signals, MtStackStop, testing::Values(SIGTERM, SIGINT),
                         [](const testing::TestParamInfo<int>& info) {
                           return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

// The step lines of the output, in order.
std::vector<std::string> Steps(const std::string& output) {
  std::vector<std::string> steps;
  const std::string tag = "mtstack: step ";
  for (size_t pos = output.find(tag); pos != std::string::npos; pos = output.find(tag, pos)) {
    pos += tag.size();
    steps.push_back(output.substr(pos, output.find('\n', pos) - pos));
  }
  return steps;
}

// The start goes through the desktop's adapter owner: the stack (its
// steps), the bridge, the owner's API start (its steps as the owner reports
// them), the module requests, whose starts the service manager then runs in
// request order (vod has no entry). The stop: the owner's API end, the
// bridge, the stack.
TEST(MtStack, StartsTheStackInOrderAndStopsItInOrder) {
  TempDir dir;
  const std::string base = dir.path() + "/base";
  Launcher app({"--base", base});
  ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
  // The modules start after the requests; the last one requested last.
  ASSERT_TRUE(app.WaitFor("mtstack: step UpgradeStart\n", kStartLimit)) << app.output();
  const std::vector<std::string> start{"InitDSS", "MtSysCtrlAppStart", "MtDispatchStart", "SetMtInfo",
                                      "ConfigServiceStart", "InitRpcServer", "RPC_InitClient", "MtServiceStart",
                                      "SubscribeMsg", "MtSecureStart", "MtAccessStart", "MtApsStart",
                                      "MtRtcMpStart", "CreateApiInstances", "ZrtMt_BSInitalize",
                                      "ZrtMt_SetNotifyCallback", "ZrtMt_VCInit", "ZrtMt_DiagnoseInit",
                                      "ZrtMt_MGInit", "ZrtMt_CMInit", "ZrtMt_IMInit", "ZrtMt_DCSInit",
                                      "ZrtMt_CreateSession",
                                      "EnableServiceModules",
                                      "AgentStart", "MiscStart", "RestStart", "ImStart", "MtRtcServiceStart",
                                      "StartMtDcs", "UpgradeStart"};
  EXPECT_EQ(Steps(app.output()), start);
  struct stat st {};
  EXPECT_EQ(stat((base + "/conf").c_str(), &st), 0);
  EXPECT_EQ(stat((base + "/log/mtlog.txt").c_str(), &st), 0);
  EXPECT_NE(stat((base + ".").c_str(), &st), 0) << "nothing is made beside the base";
  ASSERT_TRUE(StopsCleanly(app));
  app.WaitFor("mtstack: stopped", 1000ms);
  const std::vector<std::string> steps = Steps(app.output());
  ASSERT_GE(steps.size(), start.size());
  // The client API with its session and packages first, then the RTC media
  // bridge, then every registered component's end function, in registration
  // order, then the stack's own applications and servers.
  EXPECT_EQ(std::vector<std::string>(steps.begin() + start.size(), steps.end()),
            (std::vector<std::string>{"DestroyApiInstances", "MtRtcMpStop",
                                      "MtSysCtrlAppStop", "AgentStop", "MiscStop", "RestStop", "UpgradeStop",
                                      "RecordStop", "ImStop", "StopMtDcs", "MtRtcServiceStop", "StopRpcServer",
                                      "MtDispatchStop", "ConfigServiceStop", "MtSecureStop", "MtServiceStop",
                                      "QuitDSS", "mtLogStop"}));
}

// The component log: BASE/log/mtlog.txt, every line in the file layout
// "Y/M/D H:M:S,ms [module         ] LEVEL - text" (module padded or cut to 15
// characters, no DEBUG lines), the start-up steps among them.
TEST(MtStack, WritesTheComponentLogUnderTheBaseInItsLayout) {
  TempDir dir;
  const std::string base = dir.path() + "/base";
  {
    Launcher app({"--base", base});
    ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
    ASSERT_TRUE(StopsCleanly(app));
  }
  std::ifstream in(base + "/log/mtlog.txt");
  ASSERT_TRUE(in.good());
  const std::regex layout(
      R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2},\d{3} \[[^\]]{15}\] (INFO |WARN |ERROR|FATAL) - .*$)");
  std::string line;
  int lines = 0;
  bool sawStart = false;
  bool sawStop = false;
  while (std::getline(in, line)) {
    // A record may span lines (texts with line ends); its first line carries the layout.
    if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
    ++lines;
    EXPECT_TRUE(std::regex_match(line, layout)) << line;
    sawStart = sawStart || line.find("[StartMtSysCtrl] InitDSS") != std::string::npos;
    sawStop = sawStop || (line.find("[MDL_SYSCTRL    ]") != std::string::npos && line.find("Stop") != std::string::npos);
  }
  EXPECT_GT(lines, 10);
  EXPECT_TRUE(sawStart);
  EXPECT_TRUE(sawStop);
}

TEST(MtStack, RefusesABaseTooLongForTheStack) {
  TempDir dir;
  const std::string base = dir.path() + "/" + std::string(130, 'b');
  Launcher app({"--base", base});
  const int status = app.WaitExit(5000ms);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  struct stat st {};
  EXPECT_NE(stat(base.c_str(), &st), 0);  // nothing made under a cut path
}

TEST(MtStack, DefaultBaseFollowsXdgDataHome) {
  TempDir dir;
  Launcher app({}, {"XDG_DATA_HOME=" + dir.path()});
  ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
  struct stat st {};
  EXPECT_EQ(stat((dir.path() + "/mtstack/log").c_str(), &st), 0);
  EXPECT_TRUE(StopsCleanly(app));
}

TEST(MtStack, HelpAndBadOptions) {
  {
    Launcher app({"--help"});
    EXPECT_TRUE(app.WaitFor("--shell-port N", 5000ms));
    const int status = app.WaitExit(5000ms);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--bogus"}, {"--shell-port"}, {"--shell-port", "0"}, {"--shell-port", "70000"}, {"--shell-port", "12x"}}) {
    Launcher app(args);
    const int status = app.WaitExit(5000ms);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2) << args[0];
  }
}

TEST(MtStack, ShellStaysOffWithoutCredentials) {
  TempDir dir;
  const int port = FreeLoopbackPort();
  Launcher app({"--base", dir.path(), "--shell-port", std::to_string(port)},
               {"MTSTACK_SHELL_USER=", "MTSTACK_SHELL_PASSWORD="});
  ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
  EXPECT_FALSE(ListensOn(app.pid(), port));
  EXPECT_TRUE(StopsCleanly(app));
}

TEST(MtStack, ShellCredentialFileMustBePrivate) {
  TempDir dir;
  const std::string cred = dir.path() + "/shell.cred";
  { std::ofstream(cred) << "admin\nsecret\n"; }
  chmod(cred.c_str(), 0644);
  const int port = FreeLoopbackPort();
  {
    Launcher app({"--base", dir.path(), "--shell-port", std::to_string(port)},
                 {"MTSTACK_SHELL_USER=", "MTSTACK_SHELL_PASSWORD="});
    ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
    EXPECT_FALSE(ListensOn(app.pid(), port));  // readable by others: refused
    EXPECT_TRUE(StopsCleanly(app));
  }
  chmod(cred.c_str(), 0600);
  {
    Launcher app({"--base", dir.path(), "--shell-port", std::to_string(port)},
                 {"MTSTACK_SHELL_USER=", "MTSTACK_SHELL_PASSWORD="});
    ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
    EXPECT_NE(app.output().find("debug shell on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << app.output();
    EXPECT_TRUE(ListensOn(app.pid(), port));
    EXPECT_TRUE(CanConnect(port));
    EXPECT_EQ(app.output().find("secret"), std::string::npos);
    EXPECT_TRUE(StopsCleanly(app));
  }
}

TEST(MtStack, ShellCredentialFileMustNotBeALink) {
  TempDir dir;
  const std::string real = dir.path() + "/elsewhere.cred";
  { std::ofstream(real) << "admin\nsecret\n"; }
  chmod(real.c_str(), 0600);
  ASSERT_EQ(symlink(real.c_str(), (dir.path() + "/shell.cred").c_str()), 0);
  const int port = FreeLoopbackPort();
  Launcher app({"--base", dir.path(), "--shell-port", std::to_string(port)},
               {"MTSTACK_SHELL_USER=", "MTSTACK_SHELL_PASSWORD="});
  ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
  EXPECT_FALSE(ListensOn(app.pid(), port));
  EXPECT_TRUE(StopsCleanly(app));
}

TEST(MtStack, ShellOpensWithCredentialsFromTheEnvironment) {
  TempDir dir;
  const int port = FreeLoopbackPort();
  Launcher app({"--base", dir.path(), "--shell-port", std::to_string(port)},
               {"MTSTACK_SHELL_USER=tester", "MTSTACK_SHELL_PASSWORD=pw-1234"});
  ASSERT_TRUE(app.WaitFor("debug shell on 127.0.0.1:", kStartLimit)) << app.output();
  EXPECT_TRUE(ListensOn(app.pid(), port));
  EXPECT_TRUE(CanConnect(port));
  EXPECT_TRUE(StopsCleanly(app));
}

// The environment of a process, one "NAME=value" entry each.
std::vector<std::string> EnvironmentOf(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> entries;
  for (size_t pos = 0; pos < all.size();) {
    const size_t end = all.find('\0', pos);
    entries.push_back(all.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return entries;
}

// The shell's password never reaches a child: the media bridge, the first
// one started, has no MTSTACK_SHELL_PASSWORD, with the shell on or off.
TEST(MtStack, TheShellPasswordIsInNoChildsEnvironment) {
  for (const bool shell : {true, false}) {
    TempDir dir;
    std::vector<std::string> args = {"--base", dir.path()};
    if (shell) {
      args.push_back("--shell-port");
      args.push_back(std::to_string(FreeLoopbackPort()));
    }
    Launcher app(args, {"MTSTACK_SHELL_USER=tester", "MTSTACK_SHELL_PASSWORD=pw-1234"});
    ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
    pid_t bridge = 0;
    for (const zurtest::ProcEntry& p : zurtest::Processes()) bridge = p.ppid == app.pid() ? p.pid : bridge;
    ASSERT_GT(bridge, 0) << "no media bridge";
    const std::vector<std::string> env = EnvironmentOf(bridge);
    EXPECT_FALSE(env.empty());
    for (const std::string& entry : env) {
      EXPECT_NE(entry.rfind("MTSTACK_SHELL_PASSWORD=", 0), 0u) << "shell " << shell;
      EXPECT_EQ(entry.find("pw-1234"), std::string::npos) << "shell " << shell;
    }
    EXPECT_NE(std::find(env.begin(), env.end(), "MTSTACK_SHELL_USER=tester"), env.end());  // the rest is kept
    for (const std::string& entry : EnvironmentOf(app.pid())) {
      EXPECT_EQ(entry.find("pw-1234"), std::string::npos) << "shell " << shell;
    }
    EXPECT_TRUE(StopsCleanly(app));
  }
}

// What a start prints (mtstack and its bridge, shell on) holds none of the
// platform's debug lines: those go to the log. The telnet server's line of
// its listening socket is the platform's own print on the standard output.
TEST(MtStack, TheStartPrintsNoPlatformDebugLines) {
  TempDir dir;
  Launcher app({"--base", dir.path(), "--shell-port", std::to_string(FreeLoopbackPort())},
               {"MTSTACK_SHELL_USER=tester", "MTSTACK_SHELL_PASSWORD=pw-1234"});
  ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
  const std::string start = app.output();
  for (const char* text : {"[CZurLog::LogFileOpen]", "TDSCommand sizeof", "Zur telSvr", "callback=0x",
                           "[zur][TelnetServerUtil", "szName:0x"}) {
    EXPECT_EQ(start.find(text), std::string::npos) << text << " in\n" << start;
  }
  EXPECT_NE(start.find("zur telnet server init success fd:"), std::string::npos) << start;
  EXPECT_TRUE(StopsCleanly(app));
}

// A shell port held by another socket: mtstack says so, stops the stack
// again and ends with status 1, rather than opening the shell elsewhere.
TEST(MtStack, ShellPortInUseEndsMtstack) {
  TempDir dir;
  zurtest::HeldPort holder;
  const int port = holder.port();
  ASSERT_NE(port, 0);
  Launcher app({"--base", dir.path(), "--shell-port", std::to_string(port)},
               {"MTSTACK_SHELL_USER=tester", "MTSTACK_SHELL_PASSWORD=pw-1234"});
  EXPECT_TRUE(app.WaitFor("mtstack: stopped", 20000ms)) << app.output();
  const int status = app.WaitExit(5000ms);
  holder.Release();
  ASSERT_NE(status, -1) << app.output();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(app.output().find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos)
      << app.output();
  EXPECT_EQ(app.output().find("debug shell on"), std::string::npos) << app.output();
  EXPECT_EQ(app.output().find("mtstack: running"), std::string::npos) << app.output();
}

// The platform's warnings go to BASE/log/mtstack.log, private to its owner:
// a failed shell login is there, without what was typed.
TEST(MtStack, PlatformLogFileKeepsFailedShellLogins) {
  TempDir dir;
  const int port = FreeLoopbackPort();
  {
    Launcher app({"--base", dir.path(), "--shell-port", std::to_string(port)},
                 {"MTSTACK_SHELL_USER=tester", "MTSTACK_SHELL_PASSWORD=pw-1234"});
    ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const std::string typed = "tester\r\nwrong-Guess\r\n";
    ASSERT_EQ(send(s, typed.data(), typed.size(), MSG_NOSIGNAL), static_cast<ssize_t>(typed.size()));
    // The shell asks for the user name again once it has judged the password.
    std::string seen;
    const auto end = Clock::now() + 5000ms;
    while (seen.find("Username:", seen.find("Username:") + 1) == std::string::npos && Clock::now() < end) {
      pollfd p{s, POLLIN, 0};
      if (poll(&p, 1, 100) <= 0) continue;
      char buf[256];
      const ssize_t n = recv(s, buf, sizeof buf, 0);
      if (n <= 0) break;
      seen.append(buf, static_cast<size_t>(n));
    }
    close(s);
    ASSERT_TRUE(StopsCleanly(app));
  }
  const std::string path = dir.path() + "/log/mtstack.log";
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("telnet login failed from remote(127.0.0.1@"), std::string::npos) << text;
  EXPECT_EQ(text.find("wrong-Guess"), std::string::npos);
  EXPECT_EQ(text.find("pw-1234"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((dir.path() + "/log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// ---- the stack start's failures, the lock on the base, private files

std::string ReadText(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A failed step of the stack start ends mtstack: here the configuration
// directory cannot be made (a file has its name), so the data store has
// nowhere to put its token. mtstack names the step, never says "running",
// and exits 1 having stopped what had started.
TEST(MtStack, AFailedStartStepEndsItWithTheStepNamedAndStatus1) {
  TempDir dir;
  const std::string base = dir.path() + "/base";
  ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
  { std::ofstream(base + "/conf") << "not a directory\n"; }
  Launcher app({"--base", base});
  const int status = app.WaitExit(10000ms);
  EXPECT_TRUE(app.ReadToEnd(5000ms));
  ASSERT_NE(status, -1) << "still running\n" << app.output();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(app.output().find("mtstack: the stack did not start: InitDSS failed"), std::string::npos)
      << app.output();
  EXPECT_EQ(app.output().find("mtstack: running"), std::string::npos) << app.output();
  EXPECT_EQ(app.output().find("mtstack: step MtSysCtrlAppStart\n"), std::string::npos) << app.output();
  EXPECT_NE(app.output().find("mtstack: step MtServiceStop"), std::string::npos) << app.output();
  EXPECT_NE(ReadText(base + "/log/mtlog.txt").find("[StartMtSysCtrl] InitDSS failed"), std::string::npos);
}

// An existing base that has become read-only: no data store can run there,
// and mtstack says so and exits 1 instead of running without one. An
// ordinary user is held back by the modes its owner took away; root is not,
// so as root mtstack sees the base through a read-only mount instead.
TEST(MtStack, AReadOnlyBaseEndsItWithAMessageAndStatus1) {
  TempDir dir;
  const std::string base = dir.path() + "/base";
  {
    Launcher first({"--base", base});
    ASSERT_TRUE(first.WaitFor("mtstack: running", kStartLimit)) << first.output();
    ASSERT_TRUE(StopsCleanly(first));
  }
  const bool root = geteuid() == 0;
  if (!root) {
    ASSERT_EQ(std::system(("chmod -R a-w '" + base + "'").c_str()), 0);
  }
  Launcher app({"--base", base}, {}, root ? base : std::string());
  const int status = app.WaitExit(10000ms);
  EXPECT_TRUE(app.ReadToEnd(5000ms));
  if (!root) std::system(("chmod -R u+w '" + base + "'").c_str());
  ASSERT_NE(status, -1) << "still running\n" << app.output();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1) << app.output();
  EXPECT_EQ(app.output().find("mtstack: running"), std::string::npos) << app.output();
  EXPECT_NE(app.output().find("mtstack: the stack did not start: InitDSS failed"), std::string::npos)
      << app.output();
}

// One mtstack per base. A second one on the same base names the process
// that holds it, exits 1 and touches nothing of the first (its token file
// stays as it was); once the first has ended, by a stop or killed, the base
// is free again.
TEST(MtStack, ASecondMtstackOnTheSameBaseNamesTheHolderAndExits1) {
  TempDir dir;
  const std::string base = dir.path() + "/base";
  const std::string token = base + "/conf/mtdss.token";
  Launcher first({"--base", base});
  ASSERT_TRUE(first.WaitFor("mtstack: running", kStartLimit)) << first.output();
  struct stat before {};
  ASSERT_EQ(stat(token.c_str(), &before), 0);
  const std::string token_text = ReadText(token);

  {
    Launcher second({"--base", base});
    const int status = second.WaitExit(5000ms);
    EXPECT_TRUE(second.ReadToEnd(5000ms));
    ASSERT_NE(status, -1) << second.output();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(second.output().find("is in use by another mtstack, process " + std::to_string(first.pid()) + "\n"),
              std::string::npos)
        << second.output();
    EXPECT_EQ(second.output().find("starting the stack"), std::string::npos) << second.output();
  }
  struct stat after {};
  ASSERT_EQ(stat(token.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadText(token), token_text);
  EXPECT_EQ(first.WaitExit(0ms), -1) << "the first one still runs";

  ASSERT_TRUE(StopsCleanly(first));

  // Free again after a stop, and after a crash (the kernel drops the lock).
  {
    Launcher third({"--base", base});
    ASSERT_TRUE(third.WaitFor("mtstack: running", kStartLimit)) << third.output();
    ASSERT_EQ(kill(third.pid(), SIGKILL), 0);
    ASSERT_NE(third.WaitExit(kStopLimit), -1);
  }
  Launcher fourth({"--base", base});
  ASSERT_TRUE(fourth.WaitFor("mtstack: running", kStartLimit)) << fourth.output();
  EXPECT_TRUE(StopsCleanly(fourth));
}

// Every directory mtstack makes under the base is 0700 and every file it
// writes there has no group or other access, whatever the mode of the base
// (0755 here) and the umask it was started with (022 here); the base keeps
// its own mode. Looked at while it runs (the token files exist then) and
// after its stop.
TEST(MtStack, EverythingItMakesUnderTheBaseIsOwnerOnly) {
  namespace fs = std::filesystem;
  TempDir dir;
  const std::string base = dir.path() + "/base";
  ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
  ASSERT_EQ(chmod(base.c_str(), 0755), 0);
  const auto check = [&](const char* when) {
    int files = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(base)) {
      struct stat st {};
      ASSERT_EQ(lstat(e.path().c_str(), &st), 0) << e.path();
      if (S_ISDIR(st.st_mode)) {
        EXPECT_EQ(st.st_mode & 07777, 0700u) << when << ": " << e.path();
      } else {
        ++files;
        EXPECT_EQ(st.st_mode & 077, 0u) << when << ": " << e.path();
      }
    }
    EXPECT_GE(files, 3) << when;  // the lock, the component log, the database
  };
  const mode_t old_umask = umask(022);
  Launcher app({"--base", base});
  umask(old_umask);
  ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
  EXPECT_TRUE(fs::exists(base + "/conf/mtdss.token"));
  check("running");
  ASSERT_TRUE(StopsCleanly(app));
  check("stopped");
  struct stat st {};
  ASSERT_EQ(stat(base.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0755u);
}

// The client API starts with the stack, as the desktop will start it:
// session 1 (the desktop's, with the inner password) has logged in at the
// access gateway before mtstack says it runs, and the stop ends it (its one
// end event) before the stack stops, logging no ERROR on either side.
TEST(MtStack, SessionOneLogsInBeforeItRunsAndEndsAtTheStop) {
  TempDir dir;
  const std::string base = dir.path() + "/base";
  Launcher app({"--base", base});
  ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
  const size_t login = app.output().find("mtstack: session 1 logged in\n");
  ASSERT_NE(login, std::string::npos) << app.output();
  EXPECT_LT(login, app.output().find("mtstack: running"));
  EXPECT_GT(login, app.output().find("mtstack: step ZrtMt_CreateSession\n"));
  ASSERT_TRUE(StopsCleanly(app));
  app.WaitFor("mtstack: stopped", 1000ms);
  const std::string& out = app.output();
  const std::string ended = "mtstack: session 1 ended\n";
  const size_t end = out.find(ended);
  ASSERT_NE(end, std::string::npos) << out;
  EXPECT_EQ(out.find(ended, end + 1), std::string::npos) << "ended once\n" << out;
  EXPECT_GT(end, out.find("mtstack: step DestroyApiInstances\n"));
  EXPECT_LT(end, out.find("mtstack: step MtRtcMpStop\n"));
  EXPECT_EQ(out.find("was not logged in"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  const std::string log = ReadText(base + "/log/mtlog.txt");
  EXPECT_NE(log.find("CreateSession success"), std::string::npos);
  EXPECT_EQ(log.find(" ERROR - "), std::string::npos) << log;
}

// A start on an empty base and a stop log no ERROR, neither in the
// component log nor on what mtstack prints.
TEST(MtStack, AStartAndAStopOnAnEmptyBaseLogNoError) {
  TempDir dir;
  const std::string base = dir.path() + "/base";
  Launcher app({"--base", base});
  ASSERT_TRUE(app.WaitFor("mtstack: running", kStartLimit)) << app.output();
  ASSERT_TRUE(StopsCleanly(app));
  app.WaitFor("mtstack: stopped", 1000ms);
  EXPECT_EQ(app.output().find("ERROR"), std::string::npos) << app.output();
  const std::string log = ReadText(base + "/log/mtlog.txt");
  EXPECT_NE(log.find("[StopMtSysCtrl]"), std::string::npos);
  EXPECT_EQ(log.find(" ERROR - "), std::string::npos) << log;
}

}  // namespace
