// The bridge's child process from the stack's side: a program that never
// comes up is a failed start that leaves nothing running, and the real
// bridge program comes up over its node and ends on the stop. (Its ends
// and restarts during calls are tried through the whole stack.)

#include "mtrtcmphost/bridge_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "zur/node.h"
#include "zur/zur.h"
#include "zurtest/procfs.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace std::chrono_literals;
using mtrtcmphost::BridgeProcess;
using mtrtcmphost::BridgeProcessOptions;

int Children() {
  int count = 0;
  for (const zurtest::ProcEntry& p : zurtest::Processes()) count += p.ppid == getpid() ? 1 : 0;
  return count;
}

struct FailedStart {
  const char* name;
  std::vector<std::string> command;  // program and arguments
};

// Each way a bridge can fail to come up: a failed start, and no process of
// it left behind.
TEST(BridgeProcess, ABridgeThatDoesNotComeUpIsAFailedStartAndLeavesNothing) {
  const FailedStart cases[] = {
      {"no such program", {"/nonexistent/mtrtcmp"}},
      {"ends before its ready line", {"/bin/true"}},
      {"a ready line without a port", {"/bin/echo", "READY port=0"}},
      // (The channel's options after the arguments go to the shell's $@.)
      {"never ready", {"/bin/sh", "-c", "exec /bin/sleep 30", "sh"}},
  };
  for (const FailedStart& c : cases) {
    SCOPED_TRACE(c.name);
    BridgeProcessOptions options;
    options.program = c.command[0];
    options.args.assign(c.command.begin() + 1, c.command.end());
    options.startLimit = 500ms;
    BridgeProcess bridge(options);
    EXPECT_FALSE(bridge.Start());
    EXPECT_EQ(bridge.Pid(), 0);
    EXPECT_EQ(bridge.Starts(), 0u);
    EXPECT_EQ(Children(), 0);
    EXPECT_TRUE(bridge.Stop());
  }
}

TEST(BridgeProcess, TheBridgeProgramComesUpOverItsNodeAndEndsOnTheStop) {
  if (!ZurIsInitialized()) {
    ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);
  }
  BridgeProcessOptions options;
  options.program = MTRTCMP_BIN;
  options.args = {"--test-audio"};
  BridgeProcess bridge(options);
  ASSERT_TRUE(bridge.Start());
  const pid_t pid = bridge.Pid();
  const uint32_t node = bridge.Node();
  EXPECT_GT(pid, 0);
  EXPECT_NE(ZurIsValidTcpNode(node), 0);
  EXPECT_EQ(bridge.Starts(), 1u);
  EXPECT_EQ(Children(), 1);
  EXPECT_TRUE(bridge.Stop()) << "ended on SIGTERM, without SIGKILL";
  EXPECT_EQ(bridge.Pid(), 0);
  EXPECT_EQ(ZurIsValidTcpNode(node), 0);
  EXPECT_NE(kill(pid, 0), 0) << "reaped";
  EXPECT_EQ(bridge.Ends(), 0u) << "a stop is not an end";
  ZurQuit();
}

// The text the media library writes on its way to abort when one of its
// checks fails, and a wrapper that has the real bridge program write it on
// its standard error before it runs (the shell execs the program: one
// process, one standard error).
constexpr char kAbortCheckText[] =
    "# Fatal error in: ./src/rtc_base/units/unit_base.h, line 98\n"
    "# last system error: 0\n"
    "# Check failed: value >= 0 (-9223372036854775808 vs. 0)\n"
    "#\n";

BridgeProcessOptions AbortingBridge(const std::string& logDir) {
  BridgeProcessOptions options;
  options.program = "/bin/sh";
  options.args = {"-c", std::string("ulimit -c 0; printf '%s' '") + kAbortCheckText + "' >&2; exec \"$0\" \"$@\"",
                  MTRTCMP_BIN, "--test-audio"};
  options.logDir = logDir;
  options.firstDelay = 10ms;
  return options;
}

std::string AbortFileText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool AbortWaitFor(std::chrono::milliseconds limit, const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// A bridge that aborts after the library's check text: the text is in its
// standard-error file, in the end report with how it ended, and in
// LastEnd(); the files are the owner's only and stay within their limits
// (the older part renamed beside them).
TEST(BridgeProcess, ABridgeThatAbortsLeavesTheCheckTextInItsStderrFileAndTheEndReport) {
  if (!ZurIsInitialized()) {
    ASSERT_EQ(ZurInit(0, 0, nullptr, 512, 1024), 1);
  }
  zurtest::TempDir dir;
  ASSERT_FALSE(dir.path().empty());
  BridgeProcessOptions options = AbortingBridge(dir.path());
  // One start's text fits, the second one's does not.
  options.stderrLogLimit = sizeof kAbortCheckText + 16;
  BridgeProcess bridge(options);
  ASSERT_TRUE(bridge.Start());
  const std::string errFile = dir.path() + "/mtrtcmp-stderr.txt";
  const std::string endFile = dir.path() + "/mtrtcmp-crash.txt";
  EXPECT_TRUE(AbortWaitFor(5s, [&] { return AbortFileText(errFile).find("Check failed") != std::string::npos; }))
      << "the running bridge's standard error reaches its file";
  EXPECT_EQ(bridge.LastEnd(), "");

  const pid_t first = bridge.Pid();
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGABRT), 0);
  ASSERT_TRUE(AbortWaitFor(10s, [&] { return bridge.Ends() == 1 && bridge.Starts() == 2 && bridge.Pid() != 0; }));

  const std::string last = bridge.LastEnd();
  EXPECT_NE(last.find("(process " + std::to_string(first) + ") ended: killed by signal 6"), std::string::npos) << last;
  EXPECT_NE(last.find("# Check failed: value >= 0 (-9223372036854775808 vs. 0)"), std::string::npos) << last;
  const std::string report = AbortFileText(endFile);
  EXPECT_NE(report.find(last), std::string::npos) << report;
  EXPECT_TRUE(bridge.Stop());
  EXPECT_EQ(bridge.Ends(), 1u) << "a stop is not an end";
  EXPECT_EQ(AbortFileText(endFile), report) << "only an end is reported";

  // The second start's text went into a new file, the first one's beside it.
  const std::string now = AbortFileText(errFile);
  const std::string older = AbortFileText(errFile + ".1");
  EXPECT_NE(now.find(kAbortCheckText), std::string::npos) << now;
  EXPECT_NE(older.find(kAbortCheckText), std::string::npos) << older;
  EXPECT_LE(older.size(), options.stderrLogLimit);
  for (const std::string& file : {errFile, errFile + ".1", endFile}) {
    struct stat st{};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 07777, 0600u) << file;
  }
  ZurQuit();
}

}  // namespace
