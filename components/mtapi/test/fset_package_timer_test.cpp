// A timer that a package's member arms on its session's instance of the API
// application: the base set does not take its expiry, so it goes on to the
// package objects' sets of that session and their members' timer maps, on
// the API task with the API lock held. Time moves only by the manual clock.

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "fset_session_fixture.h"
#include "mtapi_app.h"
#include "mtbustest/bus_harness.h"
#include "zur/message.h"

namespace {

using namespace fsettest;
using std::chrono::milliseconds;

constexpr uint32_t kPkgTimer = 29506;
constexpr uint32_t kPkgOtherTimer = 29507;

// What one member's timer handler saw.
struct PkgTimerHit {
  uint32_t event = 0;
  bool lockHeld = false;
};

// A member object with one timer bound, as a package's control object has.
class PkgTimerMember : public IMtApiIF {
 public:
  explicit PkgTimerMember(uint32_t timerId) { (void)RegTimerHandler(timerId, &PkgTimerMember::OnTimer); }
  uint32_t Init(void*) override { return 0; }
  uint32_t Exit() override { return 0; }
  uint32_t QueryInterface(const TMtApiGuid&, void** out, uint32_t) override {
    if (out != nullptr) *out = nullptr;
    return 1;
  }
  int OnTimer(CMessage* msg) {
    hits.push_back({msg != nullptr ? uint32_t(msg->event) : 0u, MtApiLockHeldHere()});
    return 1;
  }
  std::vector<PkgTimerHit> hits;
};

class PkgTimerSet : public IMtFSet {
 public:
  explicit PkgTimerSet(PkgTimerMember* member) {
    member->AddRef();
    m_vecMembers.push_back({TMtApiGuid{}, TMtApiGuid{}, member});
  }
  uint32_t Init(void*) override { return 0; }
  uint32_t Exit() override { return 0; }
  uint32_t SubscribeMsg() override { return 0; }
};

// A package object holding one set per session given.
class PkgTimerApi : public IMtApi {
 public:
  uint32_t Init(void*) override { return 0; }
  uint32_t Exit() override { return 0; }
  void Put(uint32_t sessionId, PkgTimerMember* member) {
    auto* set = new PkgTimerSet(member);
    set->AddRef();
    m_mapFSet[sessionId] = set;
  }
};

// The bus, the API application bound to a stand-in base API with the base
// set of session 1, and a package with its member on session 1.
struct PkgTimerRig {
  mtbustest::BusHarness bus;
  FsetBaseApi api;
  CMtBaseFSet* set = nullptr;
  PkgTimerMember* member = new PkgTimerMember(kPkgTimer);
  PkgTimerApi* package = new PkgTimerApi;

  PkgTimerRig() {
    FsetProbe::Reset();
    member->AddRef();
    package->AddRef();
    EXPECT_EQ(bus.Call([this] { return MtApiAppStart(api.Binding()); }), 0u);
    set = FsetMakeSet(0, 1, kMtApiAccessIID, FsetParam(0, 1, "pkgtimer", "pkg-timer-pwd"));
    api.Put(1, set);
    package->Put(1, member);
  }
  ~PkgTimerRig() {
    (void)MtApiKillSessionTimer(1, kPkgTimer);
    MtApiAppStop();
    if (package != nullptr) package->Release();
    member->Release();
    if (set != nullptr) set->Release();
  }
  int Arm(uint16_t session, uint32_t timerId, uint32_t ms) {
    return MtApiSetSessionTimer(session, timerId, ms);
  }
};

TEST(FsetPackageTimer, AnArmedTimerReachesThePackagesMemberOnTheApiTaskOnce) {
  PkgTimerRig rig;
  ASSERT_EQ(rig.Arm(1, kPkgTimer, 5000), 0);
  // The platform counts in ticks of 10 ms: due within the next ticks.
  rig.bus.AdvanceBy(milliseconds(4900));
  EXPECT_TRUE(rig.member->hits.empty());
  rig.bus.AdvanceBy(milliseconds(200));
  ASSERT_EQ(rig.member->hits.size(), 1u);
  EXPECT_EQ(rig.member->hits[0].event, kPkgTimer);
  EXPECT_TRUE(rig.member->hits[0].lockHeld);
  // One expiry only; stopped and armed again (as a retry does), it comes again.
  rig.bus.AdvanceBy(milliseconds(10000));
  EXPECT_EQ(rig.member->hits.size(), 1u);
  (void)MtApiKillSessionTimer(1, kPkgTimer);
  ASSERT_EQ(rig.Arm(1, kPkgTimer, 5000), 0);
  rig.bus.AdvanceBy(milliseconds(5100));
  EXPECT_EQ(rig.member->hits.size(), 2u);
}

TEST(FsetPackageTimer, AKilledTimerAndAnUnboundOneReachNobody) {
  PkgTimerRig rig;
  ASSERT_EQ(rig.Arm(1, kPkgTimer, 5000), 0);
  rig.bus.AdvanceBy(milliseconds(2000));
  ASSERT_EQ(MtApiKillSessionTimer(1, kPkgTimer), 0);
  ASSERT_EQ(rig.Arm(1, kPkgOtherTimer, 1000), 0);  // bound nowhere
  rig.bus.AdvanceBy(milliseconds(10000));
  EXPECT_TRUE(rig.member->hits.empty());
}

TEST(FsetPackageTimer, OnlyTheSessionsOwnSetGetsItAndAGonePackageNone) {
  PkgTimerRig rig;
  // The package also has a set for session 2, which has no instance timer here.
  auto* other = new PkgTimerMember(kPkgTimer);
  other->AddRef();
  rig.package->Put(2, other);
  ASSERT_EQ(rig.Arm(1, kPkgTimer, 100), 0);
  rig.bus.AdvanceBy(milliseconds(200));
  EXPECT_EQ(rig.member->hits.size(), 1u);
  EXPECT_TRUE(other->hits.empty());

  // The package stops (its object goes) while a timer is pending: the expiry
  // finds no package and nothing breaks.
  ASSERT_EQ(rig.Arm(1, kPkgTimer, 100), 0);
  {
    CMtApiAutoLock lock;
    rig.package->Release();
    rig.package = nullptr;
  }
  rig.bus.AdvanceBy(milliseconds(200));
  EXPECT_EQ(rig.member->hits.size(), 1u);
  other->Release();
}

}  // namespace
