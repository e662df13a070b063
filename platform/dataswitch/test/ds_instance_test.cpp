// Instances: the module settings, 64 instances and the 65th, a start that
// fails at each step and leaves nothing behind, destroy waiting for the task,
// and commands to instances that are gone.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <zur/os.h>

#include <zurtest/procfs.h>

#include "ds_internal.h"
#include "ds_kit_fixture.h"

namespace ds_instance_test {

// The tasks read the log mask while they run: it changes atomically.
void SetLogMask(uint32_t mask) { __atomic_store_n(&g_dsLogMask, mask, __ATOMIC_RELAXED); }

using dskit::PrintLog;

// Commands an instance task carried out, seen through the test hook; an
// answer of DSCMD_CREATE (which the task leaves at 0) names the instance.
std::atomic<int> g_cmds{0};
uint32_t CountingHook(int32_t instIdx, const TDSCommand* cmd, uint32_t result) {
  g_cmds.fetch_add(1);
  return cmd->cmd == DSCMD_CREATE ? 1000u + static_cast<uint32_t>(instIdx) : result;
}

struct HookScope {
  HookScope() {
    g_cmds = 0;
    dsSetCmdHookForTest(&CountingHook);
  }
  ~HookScope() { dsSetCmdHookForTest(nullptr); }
};

uint32_t Ask(int32_t ds) {
  TDSCommand cmd;
  dsCmdInit(&cmd, DSCMD_CREATE);
  cmd.DsId = ds;
  return dsSendCmd(ds - 1, &cmd);
}


// The module is set up by the first dsCreate of the process; small tables
// keep 64 instances cheap.
void SmallCapacityIfFirst() {
  if (!g_dsInitialized) {
    ASSERT_EQ(dsSetCapacity(16, 16), 1);
  }
}

TEST(DsInstance, CapacityLimitsBeforeTheFirstCreateAndNoneAfter) {
  SetLogMask(2 | (1u << DS_LOG_DBG));
  PrintLog print;
  if (!g_dsInitialized) {
    struct Case {
      uint32_t nodes, targets;
      int32_t result;
      const char* text;
    };
    const Case cases[] = {
        {4097, 1, 0, "It's limited that max num of switch node is 4096!\n"},
        {1, 4097, 0, "It's limited that max num of switch target per recv node is 4096!\n"},
        {4096, 4096, 1, nullptr},  // the product is exactly 0x1000000
        {16, 16, 1, nullptr},
    };
    for (const Case& c : cases) {
      print.Clear();
      EXPECT_EQ(dsSetCapacity(c.nodes, c.targets), c.result) << c.nodes << " x " << c.targets;
      if (c.text) {
        EXPECT_TRUE(print.Contains(c.text)) << print.Joined();
      }
    }
    EXPECT_EQ(g_dsMaxSwitchNodes, 16u);
    EXPECT_EQ(g_dsMaxTargets, 16u);
  }
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  const uint32_t nodes = g_dsMaxSwitchNodes;
  print.Clear();
  EXPECT_EQ(dsSetCapacity(1, 1), 0);
  EXPECT_EQ(dsSetCapacity(4096, 4096), 0);
  EXPECT_EQ(print.Count("Can't set capacity after dataswitch module has been initialized!\n"), 2u);
  EXPECT_EQ(g_dsMaxSwitchNodes, nodes);
  dsDestroy(ds);
  SetLogMask(2);
}

TEST(DsInstance, InitParamOnlyBeforeTheFirstCreate) {
  TDSInitParam p{};
  strcpy(p.LogFile, "switch-test.log");
  if (!g_dsInitialized) {
    EXPECT_EQ(dsSetInitParam(nullptr), 0u);
    EXPECT_EQ(dsSetInitParam(&p), 1u);
    EXPECT_EQ(g_bSetInitParam, 1);
    p.LogFile[0] = '\0';
    EXPECT_EQ(dsSetInitParam(&p), 1u);  // the empty name keeps the default file
  }
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  EXPECT_EQ(dsSetInitParam(&p), 0u);
  dsDestroy(ds);
  EXPECT_EQ(dsSetInitParam(&p), 0u);
}

TEST(DsInstance, SixtyFourRunAndTheSixtyFifthIsRefused) {
  SmallCapacityIfFirst();
  HookScope hook;
  std::vector<int32_t> ids;
  for (uint32_t i = 0; i < DS_MAX_INSTANCES; ++i) {
    const int32_t ds = dsCreate();
    ASSERT_EQ(ds, static_cast<int32_t>(i + 1));
    ids.push_back(ds);
  }
  EXPECT_EQ(dsCreate(), -1);
  // Every instance answers on its own channel.
  for (int32_t ds : ids) {
    EXPECT_EQ(dsIsInstActive(ds), 1u);
    EXPECT_EQ(Ask(ds), 1000u + static_cast<uint32_t>(ds - 1));
  }
  dsDestroy(17);
  EXPECT_EQ(dsIsInstActive(17), 0u);
  // The freed number is the next one handed out.
  const int32_t again = dsCreate();
  EXPECT_EQ(again, 17);
  EXPECT_EQ(Ask(again), 1016u);
  for (int32_t ds : ids) dsDestroy(ds);
  for (int32_t ds : ids) EXPECT_EQ(dsIsInstActive(ds), 0u);
}

TEST(DsInstance, TheInterInstancePairStandsWhereThePortsWere) {
  // 8900-8902 were the first ports of the old inter-instance socket; taken
  // (here or by anyone else) they change nothing.
  std::vector<int> held;
  for (uint16_t port = 8900; port <= 8902; ++port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);  // taken already is as good
    held.push_back(fd);
  }
  SmallCapacityIfFirst();
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  CSockSwitch& inst = DsInstances()[ds - 1];
  EXPECT_EQ(inst.InterUdpPort, 1);
  EXPECT_GE(inst.interSock, 0);
  EXPECT_GE(inst.interPeer, 0);
  sockaddr_storage local{};
  socklen_t len = sizeof local;
  ASSERT_EQ(getsockname(inst.interPeer, reinterpret_cast<sockaddr*>(&local), &len), 0);
  EXPECT_EQ(local.ss_family, AF_UNIX);
  dsDestroy(ds);
  EXPECT_EQ(inst.InterUdpPort, 0);
  EXPECT_EQ(inst.interPeer, -1);
  for (int fd : held) close(fd);
}

TEST(DsInstance, AFailedStartReleasesEverythingItMade) {
  SmallCapacityIfFirst();
  // The module's own descriptors (log file) come with the first create.
  const int32_t first = dsCreate();
  ASSERT_GT(first, 0);
  dsDestroy(first);
  PrintLog print;
  struct Case {
    int step;
    const char* text;
  };
  const Case cases[] = {
      {2, "AllocMemory(12)\n"},
      {4, "CreateInterSock(24)\n"},
      {5, "CreateInterUdpSock(24)\n"},
      {7, "ZurTaskCreate DSTask00 failed"},
  };
  for (const Case& c : cases) {
    // Sockets are all a start makes; another thread of the program may close
    // a descriptor meanwhile, so the check is that none is new.
    const std::set<std::string> before = zurtest::SocketInodes();
    print.Clear();
    dsSetStartFailStepForTest(c.step);
    EXPECT_EQ(dsCreate(), -1) << "step " << c.step;
    dsSetStartFailStepForTest(0);
    EXPECT_TRUE(print.Contains(c.text)) << "step " << c.step << ":\n" << print.Joined();
    for (const std::string& sock : zurtest::SocketInodes())
      EXPECT_EQ(before.count(sock), 1u) << "step " << c.step << ": " << sock << " left open";
    const CSockSwitch& inst = DsInstances()[0];
    EXPECT_EQ(inst.m_Id, -1);
    EXPECT_EQ(inst.running, 0);
    EXPECT_EQ(inst.chanTask, -1);
    EXPECT_EQ(inst.chanCaller, -1);
    EXPECT_EQ(inst.interSock, -1);
    EXPECT_EQ(inst.interPeer, -1);
    EXPECT_TRUE(inst.grps.empty()) << "step " << c.step;
  }
  // The number went back: the next start gets it.
  const int32_t ds = dsCreate();
  EXPECT_EQ(ds, 1);
  EXPECT_EQ(Ask(ds), 0u);
  dsDestroy(ds);
}

TEST(DsInstance, DestroyReturnsAfterTheTaskHasStopped) {
  SmallCapacityIfFirst();
  PrintLog print;
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  CSockSwitch& inst = DsInstances()[ds - 1];
  dsDestroy(ds);
  // Everything is released by the time the call returns.
  EXPECT_EQ(inst.running, 0);
  EXPECT_EQ(inst.m_Id, -1);
  EXPECT_EQ(inst.chanTask, -1);
  EXPECT_EQ(inst.chanCaller, -1);
  EXPECT_EQ(inst.interSock, -1);
  EXPECT_TRUE(inst.grps.empty());
  EXPECT_TRUE(print.Contains("\nDataswitch thread exit m_Id[" + std::to_string(ds - 1) + "]!\n")) << print.Joined();
  EXPECT_TRUE(print.Contains("1(Success)\n"));
  EXPECT_EQ(dsIsInstActive(ds), 0u);

  // The caller reads the acknowledgement whole every time: the callers' end
  // stays open until the task has stopped.
  print.Clear();
  for (int i = 0; i < 30; ++i) {
    const int32_t n = dsCreate();
    ASSERT_GT(n, 0);
    dsDestroy(n);
  }
  EXPECT_FALSE(print.Contains("in setcmd")) << print.Joined();
  EXPECT_FALSE(print.Contains("Inter server recv error")) << print.Joined();
}

TEST(DsInstance, ANewLifeOfTheSlotWaitsForItsOwnTaskOnly) {
  SmallCapacityIfFirst();
  PrintLog print;
  print.Allow("Inter server recv error len(0)");
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  const int32_t idx = ds - 1;
  // A lost channel: the task stops by itself; its stop is given and nobody
  // waits for it.
  shutdown(DsInstances()[idx].chanCaller, SHUT_WR);
  ASSERT_TRUE(dskit::WaitInstNumberFreed(ds));
  ASSERT_FALSE(dsIsInstNo(ds));
  const int32_t again = dsCreate();
  ASSERT_EQ(again, ds);
  // Nothing of the last life is left to end this life's destroy wait early.
  EXPECT_EQ(ZurSemTakeByTime(g_dsStopSem[idx], 0), 0);
  dsDestroy(again);
  EXPECT_EQ(dsIsInstActive(again), 0u);
  // The destroy took its own task's stop.
  EXPECT_EQ(ZurSemTakeByTime(g_dsStopSem[idx], 0), 0);
  EXPECT_FALSE(print.Contains("DSCMD_DESTORY delay.")) << print.Joined();
}

TEST(DsInstance, CommandsToInstancesThatAreGoneAreRefused) {
  SmallCapacityIfFirst();
  PrintLog print;
  const int32_t ds = dsCreate();
  ASSERT_GT(ds, 0);
  dsDestroy(ds);
  HookScope hook;
  sockaddr_storage local = dskit::Loopback4(5000);
  EXPECT_EQ(dsFlush(ds), 0u);
  EXPECT_EQ(dsCreateRtpSwitch(ds, &local, 0), 0xFFFFFFFFu);
  EXPECT_EQ(dsCreateSocket(ds, &local), -1);
  EXPECT_EQ(Ask(ds), 0u);
  dsDestroy(ds);  // twice: nothing happens
  // Numbers outside 1..64.
  for (int32_t bad : {-1, 0, 65, 1000}) {
    EXPECT_EQ(dsFlush(bad), 0u) << bad;
    EXPECT_EQ(dsCreateRtpSwitch(bad, &local, 0), 0xFFFFFFFFu) << bad;
    EXPECT_EQ(dsReleaseSocket(bad, 7), 0u) << bad;
    EXPECT_EQ(dsIsInstActive(bad), 0u) << bad;
    dsDestroy(bad);
  }
  EXPECT_EQ(g_cmds.load(), 0);
  EXPECT_EQ(DsInstances()[ds - 1].m_Id, -1);
  EXPECT_TRUE(print.Contains("is not running, cmd 45 refused")) << print.Joined();
}

TEST(DsInstance, CommandTimeoutSetter) {
  const int32_t saved = g_dsCmdTimeoutMs;
  dsSetCmdTimeout(250);
  EXPECT_EQ(g_dsCmdTimeoutMs, 250);
  dsSetCmdTimeout(0);
  EXPECT_EQ(g_dsCmdTimeoutMs, 10000);
  dsSetCmdTimeout(-5);
  EXPECT_EQ(g_dsCmdTimeoutMs, 10000);
  dsSetCmdTimeout(saved);
}

}  // namespace ds_instance_test
