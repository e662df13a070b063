#include "mg_fixture.h"

#include "mtapi/mtapi_mg.h"
#include "mtmsg/msgnames.h"

namespace mgtest {

void MgApiTest::SetUp() {
  objtest::ObjApiTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(ZrtMt_MGInit(), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "session 1's set subscribed";
  ClearPosted();
  ClearEvents();
}

void MgApiTest::TearDown() {
  objtest::ObjApiTest::TearDown();
  (void)ZrtMt_MGUninit();
}

}  // namespace mgtest
