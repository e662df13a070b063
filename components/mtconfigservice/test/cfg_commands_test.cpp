// The service's debug-shell commands, run as the shell runs them, with
// what they print taken from the platform print.

#include <atomic>
#include <chrono>
#include <future>
#include <string>

#include "cfg_service_util.h"
#include "structcfg.pb.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/shell.h"

namespace {

using cfg_test::Sqlite;

class CfgCommandsTest : public cfg_test::CfgServiceTest {
 protected:
  void SetUp() override {
    CfgServiceTest::SetUp();
    if (!ZurLogIsRunning()) {
      ASSERT_TRUE(LogSysInit());
    }
    zurlog::SetTelnetSink(&cfg_test::Sink);
    Start();
    Printed();
  }
  void TearDown() override {
    zurlog::SetTelnetSink(nullptr);
    CfgServiceTest::TearDown();
  }
  // Runs a shell line as the shell does (while the bus runs) and gives its
  // result.
  int Run(const std::string& line) {
    return bus_->Call([line] { return RunHere(line); });
  }
  // The write probe waits a millisecond of platform time before it draws its
  // number: it runs on a thread of its own, and the clock moves once the
  // command waits on it. Other threads of the platform wait on the clock too,
  // so a new waiter need not be the probe: the clock moves again until the
  // probe is through (at most 10 s of real time).
  int RunWriteProbe() {
    const size_t waiters = ZurClockWaiterCount();
    auto done = std::async(std::launch::async, [] { return RunHere("mtcfgisreadonly"); });
    EXPECT_TRUE(ZurClockWaitForWaiters(waiters + 1, 10000)) << "the probe does not wait on the clock";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
      bus_->AdvanceBy(std::chrono::milliseconds(100));
    } while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
             std::chrono::steady_clock::now() < giveUp);
    EXPECT_EQ(done.wait_for(std::chrono::seconds(0)), std::future_status::ready) << "the probe never ended";
    const int result = done.get();
    bus_->RunUntilIdle();
    return result;
  }
  static int RunHere(const std::string& line) {
    int result = -1;
    EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
    return result;
  }
  static std::string Printed() {
    ZurLogFlush(2000);
    std::lock_guard lock(cfg_test::Mu());
    std::string out;
    out.swap(cfg_test::Telnet());
    return out;
  }
};

TEST_F(CfgCommandsTest, HelpVersionAndFile) {
  EXPECT_EQ(Run("mtconfighelp"), 0);
  EXPECT_EQ(Printed(),
            "mtconfigver():print version of mtconfig\n"
            "mtconfigshowkey(s8* pszKey):print the value of key\n"
            "mtconfigshowallkey():print the value of all key\n"
            "mtconfigfile():print the config file path\n");
  EXPECT_EQ(Run("mtconfigver"), 0);
  EXPECT_EQ(Printed().rfind("version: mtconfig-1.1.20150613   compile time: ", 0), 0u);
  EXPECT_EQ(Run("mtconfigfile"), 0);
  EXPECT_EQ(Printed(), "configFile:" + DbPath() + "\n");
}

TEST_F(CfgCommandsTest, WriteTestLeavesTheSettingsAlone) {
  mt::TMtH323Cfg user;
  user.set_enableh239(true);
  user.set_call_priority(200);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_H323", &user), 0);
  const std::string storedBefore = DbHex("emMt_Cfg_H323");

  std::set<std::string> probes;
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(RunWriteProbe(), 0);
    const std::string out = Printed();
    EXPECT_NE(out.find("configuration database is writable"), std::string::npos) << out;
    const std::string probe = Sqlite(DbPath(), "SELECT hex(v) FROM mtcfg WHERE k='mtcfg_write_probe';");
    mt::TU32 value;
    std::string bytes;
    for (size_t j = 0; j + 1 < probe.size(); j += 2) bytes += static_cast<char>(std::stoi(probe.substr(j, 2), nullptr, 16));
    ASSERT_TRUE(value.ParseFromString(bytes));
    EXPECT_LT(value.value(), 255u);
    probes.insert(probe);
  }
  EXPECT_EQ(probes.size(), 2u);  // two different numbers in a row

  mt::TMtH323Cfg now;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_H323", &now), 0);
  EXPECT_EQ(now.SerializeAsString(), user.SerializeAsString());
  EXPECT_EQ(DbHex("emMt_Cfg_H323"), storedBefore);
}

TEST_F(CfgCommandsTest, ProbeWithoutAWholeDumpRequestIsIgnored) {
  auto other = bus_->Fake("mtservice");
  const uint32_t probe = 7;
  ASSERT_EQ(other.PostRaw(0x7E0001, EV_MTINS_DUMP, &probe, sizeof probe), 0);
  bus_->RunUntilIdle();
  EXPECT_EQ(Sqlite(DbPath(), "SELECT count(*) FROM mtcfg WHERE k='mtcfg_write_probe';"), "0");
}

// The key display runs on the service's task: the shell only asks for it.
TEST_F(CfgCommandsTest, ShowKeyFromTheShellPrintsOnTheServiceTask) {
  static std::atomic<ZurTaskId> dumpTask{0};
  dumpTask = 0;
  MtSetDumpHook([](uint32_t, uint32_t) { dumpTask = ZurTaskSelf(); });
  mt::TU32 mtu;
  mtu.set_value(1500);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_MTU", &mtu), 0);
  const std::string sep = "=================================================================\n";
  struct Row {
    const char* line;
    std::string printed;
  };
  const Row rows[] = {
      {"mtconfigshowkey emMt_Cfg_MTU", sep + "value: 1500\n" + sep},
      {"mtconfigshowkey \"emMt_Cfg_MTU\"", sep + "value: 1500\n" + sep},
      // A number names no key and is never read as an address.
      {"mtconfigshowkey 12", sep + "[CFuncShowKey::ShowKey]not find the showfunc!\n" + sep},
      {"mtconfigshowkey", "[mtconfigshowkey]key is null\n"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Run(row.line), 0) << row.line;
    bus_->RunUntilIdle();
    EXPECT_EQ(Printed(), row.printed) << row.line;
  }
  EXPECT_EQ(Run("mtconfigshowallkey"), 0);
  bus_->RunUntilIdle();
  EXPECT_NE(Printed().find("key = emMt_Cfg_MTU\n"), std::string::npos);
  {
    CAppRef app(ZurGetAppID(0x7E0001));
    ASSERT_TRUE(app);
    EXPECT_EQ(dumpTask.load(), app->m_hTask);
  }
  MtSetDumpHook(nullptr);
}

}  // namespace
