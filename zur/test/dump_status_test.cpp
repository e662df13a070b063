// Status dumps inside one process: the instance dump hooks, the dumps of a
// platform without nodes, and the node manager's status-dump switch.

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "../src/log_internal.h"
#include "zur/app.h"
#include "zur/dump.h"
#include "zur/log.h"
#include "zur/node.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/file_environment.h"

namespace {

constexpr uint16_t kApp = 230;

std::mutex g_mu;
std::string g_out;
std::vector<std::string> g_dumps;  // "ins <id> <param>" or "daemon <param>"

int Capture(const char* text) {
  std::lock_guard<std::mutex> lock(g_mu);
  g_out += text;
  return 1;
}

// Everything logged so far, once the log task has written it. A flush that
// runs out of time or a dropped block is reported as such, not as missing text.
std::string TakeOutput() {
  EXPECT_TRUE(ZurLogFlush(10000)) << "the log task did not write the queued output in time";
  EXPECT_EQ(ZurLogGetStats().msgDropped, 0u) << "the log queue dropped output";
  std::lock_guard<std::mutex> lock(g_mu);
  std::string out;
  out.swap(g_out);
  return out;
}

class DumpIns : public CInstance {
 public:
  void InstanceEntry(CMessage*) override {}
  void InstanceDump(uint32_t param) override {
    g_dumps.push_back("ins " + std::to_string(GetInsID()) + " " + std::to_string(param));
  }
  void DaemonInstanceDump(uint32_t param) override {
    g_dumps.push_back("daemon " + std::to_string(param));
  }
};
using DumpApp = zTemplate<DumpIns, 3, CAppNoData, 8>;
DumpApp* g_app = nullptr;

class PlatformEnv : public ::testing::Environment {
 public:
  void SetUp() override {
    TZurInitParam p;
    ZurInitParamDefault(&p);
    ASSERT_EQ(ZurInitEx(&p), 0u);
    zurlog::SetTelnetSink(&Capture);
    g_app = new DumpApp;  // outlives its task
    ASSERT_EQ(g_app->CreateApp("DumpTestApp", kApp, 100, 50, 0), 0);
    int rc = 0;
    if (ZurShellRunLine("ZurDispatchShow", &rc) == 1) ZurDumpRegCommands();
  }
  void TearDown() override {
    zurlog::SetTelnetSink(nullptr);
    ZurQuit();
  }
};
const auto* g_env = zurtest::AddFileEnvironment(__FILE__, new PlatformEnv);

int RunLine(const char* line) {
  int rc = -999;
  EXPECT_EQ(ZurShellRunLine(line, &rc), 0) << line;
  return rc;
}

TEST(DumpStatus, InstanceDumpReachesTheRightHooks) {
  g_app->insarray[1].NextState(4);  // instance 2 busy, 1 and 3 idle
  g_dumps.clear();
  ZurInstDump(kApp, 0, 7);
  EXPECT_EQ(g_dumps, (std::vector<std::string>{"ins 1 7", "ins 2 7", "ins 3 7"}));
  g_dumps.clear();
  ZurInstDump(kApp, CINSTANCE_EACH, 8);
  EXPECT_EQ(g_dumps, (std::vector<std::string>{"ins 2 8"}));
  g_dumps.clear();
  ZurInstDump(kApp, CINSTANCE_DAEMON, 9);
  EXPECT_EQ(g_dumps, (std::vector<std::string>{"daemon 9"}));
  g_dumps.clear();
  ZurInstDump(kApp, 3, 10);
  ZurInstDump(kApp, 4, 11);  // no such instance
  ZurInstDump(0, 0, 12);     // outside the id range
  ZurInstDump(4097, 0, 12);
  EXPECT_EQ(g_dumps, (std::vector<std::string>{"ins 3 10"}));
  TakeOutput();
  ZurInstDump(kApp + 1, 0, 1);
  EXPECT_EQ(TakeOutput(), "this application is not exist!\n");
  g_app->insarray[1].NextState(0);
}

TEST(DumpStatus, InstanceListsWithAliasesAndHistory) {
  ASSERT_EQ(g_app->insarray[2].SetAlias("three", 5), 0);
  g_app->insarray[2].NextState(2);
  g_app->insarray[0].NextState(1);
  TakeOutput();
  EXPECT_EQ(RunLine("ZurInstShow 230"), 0);
  std::string out = TakeOutput();
  EXPECT_NE(out.find("application: DumpTestApp\nInstance num in this application is : 3\n"
                     "App is: 230, instance: 1, instance state: 1\n"
                     "App is: 230, instance: 3, alias: three, instance state: 2\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("latest history"), std::string::npos);

  EXPECT_EQ(RunLine("ZurInstShowAll"), 0);
  out = TakeOutput();
  EXPECT_NE(out.find("App is: 230, instance: 3, alias: three, instance state: 2\n"), std::string::npos);
  EXPECT_NE(out.find("application: ZurNodeMan\n"), std::string::npos) << out.substr(0, 400);
  size_t missing = 0;
  for (size_t at = out.find("this application is not exist!"); at != std::string::npos;
       at = out.find("this application is not exist!", at + 1)) {
    ++missing;
  }
  size_t present = 0;
  for (uint32_t id = 1; id <= ZUR_MAX_APP_NUM; ++id) present += CAppRef(static_cast<uint16_t>(id)) ? 1 : 0;
  EXPECT_EQ(missing + present, ZUR_MAX_APP_NUM);  // every free id says so, none lost
  g_app->insarray[2].NextState(0);
  g_app->insarray[0].NextState(0);
  g_app->insarray[2].DelAlias();
}

TEST(DumpStatus, DumpsWithoutNodesOrListeners) {
  TakeOutput();
  EXPECT_EQ(RunLine("ZurNodeShow"), 0);
  std::string out = TakeOutput();
  for (const char* line :
       {"current max node num = 512\n", "current max fdset size = 1024\n",
        "Total listen socket count = 0 \n", "internal ipc : SOCKET\n", "telnetserver Port = 0\n",
        "Total node num listed is 0\nTotal node disconnect times is ",
        "\nnode disconnect by recv fail is ", "Scan info:\n\tcheck status(max:"}) {
    EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
  }
  EXPECT_NE(out.find("node server localINSock = " + std::to_string(ZurInternalServerSock())),
            std::string::npos);
  EXPECT_EQ(out.find("node="), std::string::npos);

  EXPECT_EQ(RunLine("ZurAppShow"), 0);
  out = TakeOutput();
  EXPECT_EQ(out.rfind("Dispatch Mailbox length is :0\ndwGloFailDispNode: ", 0), 0u) << out;
  EXPECT_NE(out.find("app 230 : \"DumpTestApp\"\n\tmaxWaiting = 50("), std::string::npos) << out;
  EXPECT_NE(out.find("\tmsgdropped = 0\n"), std::string::npos);
  EXPECT_NE(out.find("\twhole msgQueneCount = "), std::string::npos);

  EXPECT_EQ(RunLine("ZurDispatchShow"), 0);
  out = TakeOutput();
  EXPECT_NE(out.find("current dipatchtask id 0\ncurrent send message to node "), std::string::npos)
      << out;
  EXPECT_NE(out.find(", qlen:1024)\n"), std::string::npos) << out;
}

TEST(DumpStatus, StatusDumpSwitch) {
  ZurSetStatusDump(0);
  TakeOutput();
  ZurStatusDumpRun();
  EXPECT_EQ(TakeOutput(), "");
  ZurSetStatusDump(5);
  EXPECT_EQ(ZurGetStatusDump(), 1);
  ZurStatusDumpRun();
  std::string out = TakeOutput();
  EXPECT_NE(out.find("application: DumpTestApp"), std::string::npos);
  EXPECT_NE(out.find("Total listen socket count"), std::string::npos);
  EXPECT_NE(out.find("Dispatch Mailbox length is"), std::string::npos);
  EXPECT_NE(out.find("current dipatchtask id"), std::string::npos);
  ZurSetStatusDump(0);
}

}  // namespace
