// The bridge's child process from the stack's side: a program that never
// comes up is a failed start that leaves nothing running, and the real
// bridge program comes up over its node and ends on the stop. (Its ends
// and restarts during calls are tried through the whole stack.)

#include "mtrtcmphost/bridge_process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "zur/node.h"
#include "zur/zur.h"
#include "zurtest/procfs.h"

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

}  // namespace
