// The in-process session against the whole stack in this process, ended
// and created again under the same session id (the desktop logs out and
// in): the real access gateway takes the second login as it took the first.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "fset_session_fixture.h"
#include "mtaccess/mtaccess.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtstackctrl/mtstackctrl.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace fsettest;

constexpr char kFsetReloginPwd[] = "fset-relogin-inner-secret";

TTerminalInfo_Api FsetReloginRecord() {
  TTerminalInfo_Api r{};
  r.emModel = 1;  // emOrbWindows
  std::strncpy(r.achModelName, "OrbDesk", sizeof r.achModelName - 1);
  std::strncpy(r.achSoftwareVer, "V7.0.0.1.20261217", sizeof r.achSoftwareVer - 1);
  return r;
}

// A destroyed in-process session is created again under the same id (the
// desktop logs out and in): the gateway takes the second login too.
TEST(FsetRelogin, SessionOneLogsInAgainAfterItWasDestroyed) {
  const std::string base = zurtest::MakeTempDir("fsetrelogin");
  ASSERT_FALSE(base.empty());
  MtStackSetBaseDir((base + "/").c_str(), 0);
  MtStackSetBaseDir((base + "/").c_str(), 1);
  ASSERT_TRUE(MtAccessSetInnerPwd(kFsetReloginPwd));
  FsetProbe::Reset();
  {
    mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{false, false});
    ASSERT_EQ(bus.Call([] { return MtStackStart(FsetReloginRecord()); }), 0);
    FsetBaseApi api;
    ASSERT_EQ(bus.Call([&] { return MtApiAppStart(api.Binding()); }), 0u);
    for (int round = 0; round < 2; ++round) {
      FsetProbe::Reset();
      CMtBaseFSet* set = FsetMakeSet(0, 1, kMtApiAccessIID, FsetParam(7, 1, "", kFsetReloginPwd));
      ASSERT_NE(set, nullptr);
      api.Put(1, set);
      {
        // As the session's creation does it: the hand-shake, then the list.
        CMtApiAutoLock lock;
        set->HandShakeReq();
        set->SubscribeMsg();
      }
      ASSERT_TRUE(bus.RunUntil([] { return !FsetProbe::EventsOf(kMtApiEvLoginResult).empty(); })) << round;
      const auto logins = FsetProbe::EventsOf(kMtApiEvLoginResult);
      ASSERT_EQ(logins.size(), 1u) << "round " << round;
      EXPECT_EQ(logins[0].session, 1u);
      TMtcLoginRet_Api ret{};
      ASSERT_EQ(logins[0].data.size(), sizeof ret);
      std::memcpy(&ret, logins[0].data.data(), sizeof ret);
      EXPECT_EQ(ret.dwResult, 1u) << "round " << round;
      EXPECT_EQ(set->IsLogin(), 1u) << "round " << round;
      {
        CMtApiAutoLock lock;
        set->DisConnectMt(0);
      }
      api.Drop(1);
      set->Release();
    }
    MtApiAppStop();
    EXPECT_EQ(bus.Call([] { return MtStackStop(); }), 0);
  }
  mtLogStop();
  mtDscQuit();
  QuitDSS();
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace
