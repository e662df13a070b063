// Runs the real mtstack program: start, stop by signal, options.

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A temporary directory removed at the end.
struct TempDir {
  std::string path;
  TempDir() {
    char tmpl[] = "/tmp/mtstack_test_XXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() { std::system(("rm -rf '" + path + "'").c_str()); }
};

// One mtstack process with its stdout on a pipe.
class Launcher {
 public:
  explicit Launcher(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    int out[2];
    EXPECT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      close(out[1]);
      for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
      std::vector<char*> argv{const_cast<char*>(MTSTACK_BIN)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(MTSTACK_BIN, argv.data());
      _exit(127);
    }
    close(out[1]);
    out_ = out[0];
  }
  ~Launcher() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  pid_t pid() const { return pid_; }

  // Reads stdout until `text` shows up or the time is over.
  bool WaitFor(const std::string& text, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      if (left <= 0) return false;
      pollfd p{out_, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>(left)) <= 0) return false;
      char buf[512];
      const ssize_t n = read(out_, buf, sizeof buf);
      if (n <= 0) return false;
      output_.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  // Waits for the exit; the status, or -1 when it is still running after limit.
  int WaitExit(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        reaped_ = true;
        return status;
      }
      usleep(5000);
    }
    return -1;
  }
  const std::string& output() const { return output_; }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  bool reaped_ = false;
  std::string output_;
};

// Processes whose parent is pid.
int ChildrenOf(pid_t pid) {
  int count = 0;
  DIR* proc = opendir("/proc");
  if (!proc) return 0;
  while (dirent* e = readdir(proc)) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    const size_t close_paren = line.rfind(')');
    if (close_paren == std::string::npos) continue;
    char state;
    int ppid = 0;
    if (std::sscanf(line.c_str() + close_paren + 1, " %c %d", &state, &ppid) == 2 && ppid == pid) ++count;
  }
  closedir(proc);
  return count;
}

// A port that was free a moment ago (ephemeral, chosen by the kernel).
int FreeLoopbackPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len);
  close(s);
  return ntohs(addr.sin_port);
}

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

class MtStackStop : public testing::TestWithParam<int> {};

TEST_P(MtStackStop, StopsCleanlyWithinTwoSeconds) {
  TempDir dir;
  const std::string base = dir.path + "/nested/base";
  Launcher app({"--base", base});
  ASSERT_TRUE(app.WaitFor("mtstack: running", 5000ms)) << app.output();
  struct stat st {};
  EXPECT_EQ(stat((base + "/log").c_str(), &st), 0);  // the base was created
  EXPECT_EQ(ChildrenOf(app.pid()), 0);
  const auto start = Clock::now();
  ASSERT_EQ(kill(app.pid(), GetParam()), 0);
  const int status = app.WaitExit(2000ms);
  ASSERT_NE(status, -1) << "still running 2 s after the signal\n" << app.output();
  EXPECT_LT(Clock::now() - start, 2000ms);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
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

TEST(MtStack, StartsTheStackInOrderAndStopsItInOrder) {
  TempDir dir;
  const std::string base = dir.path + "/base";
  Launcher app({"--base", base});
  ASSERT_TRUE(app.WaitFor("mtstack: running", 10000ms)) << app.output();
  EXPECT_EQ(Steps(app.output()),
            (std::vector<std::string>{"InitDSS", "MtSysCtrlAppStart", "MtDispatchStart", "SetMtInfo",
                                      "ConfigServiceStart", "InitRpcServer", "RPC_InitClient", "MtServiceStart",
                                      "SubscribeMsg", "MtSecureStart", "MtAccessStart", "MtApsStart"}));
  struct stat st {};
  EXPECT_EQ(stat((base + "/conf").c_str(), &st), 0);
  EXPECT_EQ(stat((base + "/log/mtlog.txt").c_str(), &st), 0);
  EXPECT_NE(stat((base + ".").c_str(), &st), 0) << "nothing is made beside the base";
  ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
  const int status = app.WaitExit(2000ms);
  ASSERT_NE(status, -1) << app.output();
  app.WaitFor("mtstack: stopped", 1000ms);
  const std::vector<std::string> steps = Steps(app.output());
  ASSERT_GE(steps.size(), 12u);
  // Every registered component's end function, in registration order, then
  // the stack's own applications and servers.
  EXPECT_EQ(std::vector<std::string>(steps.begin() + 12, steps.end()),
            (std::vector<std::string>{"MtSysCtrlAppStop", "AgentStop", "MiscStop", "RestStop", "UpgradeStop",
                                      "RecordStop", "ImStop", "StopMtDcs", "MtRtcServiceStop", "StopRpcServer",
                                      "MtDispatchStop", "ConfigServiceStop", "MtSecureStop", "MtServiceStop",
                                      "mtLogStop"}));
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// The component log: BASE/log/mtlog.txt, every line in the file layout
// "Y/M/D H:M:S,ms [module         ] LEVEL - text" (module padded or cut to 15
// characters, no DEBUG lines), the start-up steps among them.
TEST(MtStack, WritesTheComponentLogUnderTheBaseInItsLayout) {
  TempDir dir;
  const std::string base = dir.path + "/base";
  {
    Launcher app({"--base", base});
    ASSERT_TRUE(app.WaitFor("mtstack: running", 10000ms)) << app.output();
    ASSERT_EQ(kill(app.pid(), SIGTERM), 0);
    ASSERT_NE(app.WaitExit(2000ms), -1) << app.output();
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
  const std::string base = dir.path + "/" + std::string(130, 'b');
  Launcher app({"--base", base});
  const int status = app.WaitExit(5000ms);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 1);
  struct stat st {};
  EXPECT_NE(stat(base.c_str(), &st), 0);  // nothing made under a cut path
}

TEST(MtStack, DefaultBaseFollowsXdgDataHome) {
  TempDir dir;
  Launcher app({}, {"XDG_DATA_HOME=" + dir.path});
  ASSERT_TRUE(app.WaitFor("mtstack: running", 5000ms)) << app.output();
  struct stat st {};
  EXPECT_EQ(stat((dir.path + "/mtstack/log").c_str(), &st), 0);
  kill(app.pid(), SIGTERM);
  const int status = app.WaitExit(2000ms);
  ASSERT_NE(status, -1);
  EXPECT_EQ(WEXITSTATUS(status), 0);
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
  Launcher app({"--base", dir.path, "--shell-port", std::to_string(port)},
               {"MTSTACK_SHELL_USER=", "MTSTACK_SHELL_PASSWORD="});
  ASSERT_TRUE(app.WaitFor("mtstack: running", 5000ms)) << app.output();
  EXPECT_FALSE(CanConnect(port));
  kill(app.pid(), SIGTERM);
  EXPECT_NE(app.WaitExit(2000ms), -1);
}

TEST(MtStack, ShellCredentialFileMustBePrivate) {
  TempDir dir;
  const std::string cred = dir.path + "/shell.cred";
  { std::ofstream(cred) << "admin\nsecret\n"; }
  chmod(cred.c_str(), 0644);
  const int port = FreeLoopbackPort();
  {
    Launcher app({"--base", dir.path, "--shell-port", std::to_string(port)},
                 {"MTSTACK_SHELL_USER=", "MTSTACK_SHELL_PASSWORD="});
    ASSERT_TRUE(app.WaitFor("mtstack: running", 5000ms)) << app.output();
    EXPECT_FALSE(CanConnect(port));  // readable by others: refused
    kill(app.pid(), SIGTERM);
    EXPECT_NE(app.WaitExit(2000ms), -1);
  }
  chmod(cred.c_str(), 0600);
  {
    Launcher app({"--base", dir.path, "--shell-port", std::to_string(port)},
                 {"MTSTACK_SHELL_USER=", "MTSTACK_SHELL_PASSWORD="});
    ASSERT_TRUE(app.WaitFor("mtstack: running", 5000ms)) << app.output();
    EXPECT_NE(app.output().find("debug shell on 127.0.0.1:" + std::to_string(port)), std::string::npos)
        << app.output();
    EXPECT_TRUE(CanConnect(port));
    EXPECT_EQ(app.output().find("secret"), std::string::npos);
    kill(app.pid(), SIGTERM);
    const int status = app.WaitExit(2000ms);
    ASSERT_NE(status, -1);
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
}

TEST(MtStack, ShellCredentialFileMustNotBeALink) {
  TempDir dir;
  const std::string real = dir.path + "/elsewhere.cred";
  { std::ofstream(real) << "admin\nsecret\n"; }
  chmod(real.c_str(), 0600);
  ASSERT_EQ(symlink(real.c_str(), (dir.path + "/shell.cred").c_str()), 0);
  const int port = FreeLoopbackPort();
  Launcher app({"--base", dir.path, "--shell-port", std::to_string(port)},
               {"MTSTACK_SHELL_USER=", "MTSTACK_SHELL_PASSWORD="});
  ASSERT_TRUE(app.WaitFor("mtstack: running", 5000ms)) << app.output();
  EXPECT_FALSE(CanConnect(port));
  kill(app.pid(), SIGTERM);
  EXPECT_NE(app.WaitExit(2000ms), -1);
}

TEST(MtStack, ShellOpensWithCredentialsFromTheEnvironment) {
  TempDir dir;
  const int port = FreeLoopbackPort();
  Launcher app({"--base", dir.path, "--shell-port", std::to_string(port)},
               {"MTSTACK_SHELL_USER=tester", "MTSTACK_SHELL_PASSWORD=pw-1234"});
  ASSERT_TRUE(app.WaitFor("debug shell on 127.0.0.1:", 5000ms)) << app.output();
  EXPECT_TRUE(CanConnect(port));
  kill(app.pid(), SIGTERM);
  const int status = app.WaitExit(2000ms);
  ASSERT_NE(status, -1);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
