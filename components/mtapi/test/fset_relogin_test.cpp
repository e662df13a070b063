// The in-process session against the whole stack in this process, ended
// and created again under the same session id (the desktop logs out and
// in): the real access gateway takes the second login as it took the first,
// and each session, driven through its set alone, ends with one event 1026.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "fset_session_fixture.h"
#include "mtbustest/bus_harness.h"
#include "mtstackctrl/mtstackctrl.h"
#include "stack_road_fixture.h"

namespace {

using namespace fsettest;

constexpr char kFsetReloginPwd[] = "fset-relogin-inner-secret";

// A destroyed in-process session is created again under the same id (the
// desktop logs out and in): the gateway takes the second login too.
TEST(FsetRelogin, SessionOneLogsInAgainAfterItWasDestroyed) {
  const std::string base = stackroad::StackRoadBegin("fsetrelogin", kFsetReloginPwd);
  ASSERT_FALSE(base.empty());
  FsetProbe::Reset();
  {
    mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{false, false});
    ASSERT_EQ(bus.Call([] { return MtStackStart(stackroad::StackRoadRecord()); }), 0);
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
      EXPECT_TRUE(logins[0].onApiTask) << "round " << round;
      EXPECT_EQ(set->IsLogin(), 1u) << "round " << round;
      EXPECT_FALSE(set->HasSessionKey()) << "an in-process session agrees on no key";
      {
        CMtApiAutoLock lock;
        EXPECT_EQ(set->DisConnectMt(0), 0u) << "round " << round;
      }
      bus.RunUntilIdle();
      EXPECT_EQ(FsetProbe::EventsOf(kMtApiEvDisconnected).size(), 1u) << "round " << round;
      api.Drop(1);
      set->Release();
    }
    MtApiAppStop();
    EXPECT_EQ(bus.Call([] { return stackroad::StackRoadStop(); }), 0);
  }
  (void)stackroad::StackRoadEnd(base);
}

}  // namespace
