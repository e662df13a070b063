#include "dg_fixture.h"

#include "mtapi/mtapi_diagnose.h"
#include "mtdiagnoseapi.h"
#include "mtmsg/msgnames.h"

namespace dgtest {

void DgApiTest::SetUp() {
  objtest::ObjApiTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(ZrtMt_DiagnoseInit(), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "session 1's diagnose set subscribed";
  ClearPosted();
  ClearEvents();
}

void DgApiTest::TearDown() {
  for (IMtApiIF* o : dgHeld_) o->Release();
  dgHeld_.clear();
  objtest::ObjApiTest::TearDown();
  (void)ZrtMt_DiagnoseUninit();
}

IMtApiIF* DgApiTest::DgObjectOf(const TMtApiGuid& iid, uint32_t sessionId) {
  void* p = nullptr;
  EXPECT_EQ(DgnsModule::QuerySessionIF(sessionId, iid, &p), 0u) << "the session's diagnose set has no such member";
  if (p == nullptr) return nullptr;
  auto* o = static_cast<IMtApiIF*>(p);
  dgHeld_.push_back(o);
  return o;
}

}  // namespace dgtest
