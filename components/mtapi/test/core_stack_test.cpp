// The desktop's road through the base functions against the whole stack in
// this process: start, observer, session 1 logging in with the inner
// password, one configuration change and its read-back, the end of the
// session, and a log file without the password.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core_fixture.h"
#include "mtaccess/mtaccess.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtstackctrl/mtstackctrl.h"
#include "structcommon.pb.h"
#include "zurtest/temp_dir.h"

namespace coretest {
namespace {

constexpr char kCoreStackPwd[] = "core-stack-inner-secret";

std::string CoreReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<CoreEvent> CoreEventsOf(uint32_t id) {
  std::vector<CoreEvent> out;
  for (CoreEvent& e : CoreObserver::Events())
    if (e.eventId == id) out.push_back(std::move(e));
  return out;
}

TEST(CoreStack, TheDesktopsSessionLogsInChangesTheMtuAndEndsOnce) {
  const std::string base = zurtest::MakeTempDir("corestack");
  ASSERT_FALSE(base.empty());
  MtStackSetBaseDir((base + "/").c_str(), 0);
  MtStackSetBaseDir((base + "/").c_str(), 1);
  ASSERT_TRUE(MtAccessSetInnerPwd(kCoreStackPwd));
  CoreObserver::Clear();
  {
    mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{false, false});  // real clock
    TTerminalInfo_Api record{};
    record.emModel = 1;  // emOrbWindows
    std::strncpy(record.achModelName, "OrbDesk", sizeof record.achModelName - 1);
    std::strncpy(record.achSoftwareVer, "V7.0.0.1.20261219", sizeof record.achSoftwareVer - 1);
    ASSERT_EQ(bus.Call([&] { return MtStackStart(record); }), 0);

    ASSERT_EQ(bus.Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); }), 0u);
    ASSERT_EQ(ZrtMt_SetNotifyCallback(&CoreObserver::Callback), 0u);
    TMtCreateSessionParam_Api p{};
    p.emAppType = 7;  // emClientAppOrbIOS, as the desktop's adapters log in
    p.emMode = 1;     // emInnerPwdAuth
    std::strcpy(p.achPassword, kCoreStackPwd);
    uint32_t id = 0;
    ASSERT_EQ(bus.Call([&] { return ZrtMt_CreateSession(&id, &p); }), 0u);
    EXPECT_EQ(id, 1u);
    ASSERT_TRUE(bus.RunUntil([] { return CoreObserver::Count(1025) != 0; }));
    const auto logins = CoreEventsOf(1025);
    ASSERT_EQ(logins.size(), 1u);
    TMtcLoginRet_Api ret{};
    ASSERT_EQ(logins[0].data.size(), sizeof ret);
    std::memcpy(&ret, logins[0].data.data(), sizeof ret);
    EXPECT_EQ(ret.dwResult, 1u);
    EXPECT_EQ(logins[0].sessionId, 1);
    EXPECT_TRUE(logins[0].underApiLock) << "delivered on the API task";

    EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1400, 1), 0u);
    ASSERT_TRUE(bus.RunUntil([] { return CoreObserver::Count(1061) != 0; }));
    const auto mtu = CoreEventsOf(1061);
    ASSERT_EQ(mtu.size(), 1u);
    ASSERT_EQ(mtu[0].data.size(), 4u);
    uint32_t value = 0;
    std::memcpy(&value, mtu[0].data.data(), 4);
    EXPECT_EQ(value, 1400u);
    EXPECT_TRUE(mtu[0].underApiLock);
    uint32_t read = 0;
    EXPECT_EQ(ZrtMt_CFGGetMTUCfg(&read, 1), 0u);
    EXPECT_EQ(read, 1400u);
    mt::TU32 stored;
    EXPECT_EQ(mtDscGetData("emMt_Cfg_MTU", &stored), 0);
    EXPECT_EQ(stored.value(), 1400u);

    EXPECT_EQ(ZrtMt_DestroySession(1), 0u);
    bus.RunUntilIdle();
    EXPECT_EQ(CoreObserver::Count(1026), 1u);
    EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1300, 1), 1u) << "no session 1 any more";
    EXPECT_EQ(bus.Call([] { return ZrtMt_BSUninit(); }), 0u);
    EXPECT_EQ(CoreObserver::Count(1026), 1u) << "once";
    EXPECT_EQ(bus.Call([] { return MtStackStop(); }), 0);
  }
  mtLogStop();
  mtDscQuit();
  QuitDSS();

  const std::string log = CoreReadFile(base + "/log/mtlog.txt");
  ASSERT_FALSE(log.empty());
  EXPECT_NE(log.find("[ZrtMt_CreateSession]"), std::string::npos);
  EXPECT_EQ(log.find(kCoreStackPwd), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace
}  // namespace coretest
