// The configuration road against the whole stack in this process: the
// desktop's session 1 (inner password) sets the MTU through its entry
// function; the terminal service stores it, the observer gets event 1061
// with the new value on the API task, the getter and the data store read
// it back, and the log keeps no password.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "mtaccess/mtaccess.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtstackctrl/mtstackctrl.h"
#include "structbase.pb.h"
#include "zurtest/temp_dir.h"

namespace {

constexpr char kShareStackPwd[] = "share-stack-inner-secret";

struct ShareStackEvent {
  uint32_t event;
  std::vector<uint8_t> p1;
  uint16_t session;
  std::thread::id thread;
};
std::mutex g_shareStackLock;
std::vector<ShareStackEvent> g_shareStackEvents;

uint32_t ShareStackObserver(uint32_t event, const void* p1, const void*, uint32_t len1, uint32_t, uint16_t session) {
  ShareStackEvent e{event, {}, session, std::this_thread::get_id()};
  if (p1) e.p1.assign(static_cast<const uint8_t*>(p1), static_cast<const uint8_t*>(p1) + len1);
  std::lock_guard<std::mutex> g(g_shareStackLock);
  g_shareStackEvents.push_back(std::move(e));
  return 0;
}

std::vector<ShareStackEvent> ShareStackEventsOf(uint32_t event) {
  std::lock_guard<std::mutex> g(g_shareStackLock);
  std::vector<ShareStackEvent> out;
  for (const auto& e : g_shareStackEvents)
    if (e.event == event) out.push_back(e);
  return out;
}

uint32_t ShareStackWord(const std::vector<uint8_t>& p) {
  uint32_t v = 0;
  if (p.size() >= 4) std::memcpy(&v, p.data(), 4);
  return v;
}

TTerminalInfo_Api ShareStackRecord() {
  TTerminalInfo_Api r{};
  r.emModel = 1;  // emOrbWindows
  std::strncpy(r.achModelName, "OrbDesk", sizeof r.achModelName - 1);
  std::strncpy(r.achSoftwareVer, "V7.0.0.1.20261217", sizeof r.achSoftwareVer - 1);
  return r;
}

TEST(ShareSetStack, MtuSetThroughSessionOneIsStoredNotifiedAndReadBack) {
  const std::string base = zurtest::MakeTempDir("sharestack");
  ASSERT_FALSE(base.empty());
  MtStackSetBaseDir((base + "/").c_str(), 0);
  MtStackSetBaseDir((base + "/").c_str(), 1);
  ASSERT_TRUE(MtAccessSetInnerPwd(kShareStackPwd));
  {
    std::lock_guard<std::mutex> g(g_shareStackLock);
    g_shareStackEvents.clear();
  }
  {
    mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{false, false});  // real clock, the stack's own bus
    ASSERT_EQ(bus.Call([] { return MtStackStart(ShareStackRecord()); }), 0);
    ASSERT_EQ(bus.Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); }), 0u);
    ASSERT_EQ(ZrtMt_SetNotifyCallback(&ShareStackObserver), 0u);
    TMtCreateSessionParam_Api p{};
    p.emAppType = 7;
    p.emMode = 1;  // inner password
    std::strcpy(p.achUserName, "admin");
    std::strcpy(p.achPassword, kShareStackPwd);
    uint32_t id = 0;
    ASSERT_EQ(bus.Call([&] { return ZrtMt_CreateSession(&id, &p); }), 0u);
    ASSERT_EQ(id, 1u);
    ASSERT_TRUE(bus.RunUntil([] { return !ShareStackEventsOf(1025).empty(); }));
    {
      const auto logins = ShareStackEventsOf(1025);
      ASSERT_EQ(logins.size(), 1u);
      EXPECT_EQ(ShareStackWord(logins[0].p1), 1u) << "login result";
    }

    EXPECT_EQ(ZrtMt_CFGSetMTUCfg(1400, 1), 0u);
    ASSERT_TRUE(bus.RunUntil([] { return !ShareStackEventsOf(1061).empty(); }));
    const auto mtu = ShareStackEventsOf(1061);
    ASSERT_EQ(mtu.size(), 1u);
    EXPECT_EQ(mtu[0].session, 1u);
    ASSERT_EQ(mtu[0].p1.size(), 4u);
    EXPECT_EQ(ShareStackWord(mtu[0].p1), 1400u);
    EXPECT_NE(mtu[0].thread, std::this_thread::get_id()) << "on the API task";
    uint32_t read = 0;
    EXPECT_EQ(ZrtMt_CFGGetMTUCfg(&read, 1), 0u);
    EXPECT_EQ(read, 1400u);
    mt::TU32 stored;
    EXPECT_EQ(mtDscGetData("emMt_Cfg_MTU", &stored), 0);
    EXPECT_EQ(stored.value(), 1400u);

    EXPECT_EQ(bus.Call([] { return ZrtMt_DestroySession(1); }), 0u);
    bus.RunUntilIdle();
    EXPECT_EQ(ShareStackEventsOf(1026).size(), 1u);
    EXPECT_EQ(bus.Call([] { return ZrtMt_BSUninit(); }), 0u);
    EXPECT_EQ(bus.Call([] { return MtStackStop(); }), 0);
  }
  mtLogStop();
  mtDscQuit();
  QuitDSS();
  std::ifstream in(base + "/log/mtlog.txt", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_FALSE(text.str().empty());
  EXPECT_EQ(text.str().find(" ERROR "), std::string::npos) << "a normal run logs no error";
  EXPECT_EQ(text.str().find(kShareStackPwd), std::string::npos);
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace
