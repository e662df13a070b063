#include "vc_fixture.h"

#include "mtapi/mtapi_vc.h"
#include "mtmsg/msgnames.h"

namespace vctest {

void VcApiTest::SetUp() {
  objtest::ObjApiTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(ZrtMt_VCInit(), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "session 1's set subscribed";
  ClearPosted();
  ClearEvents();
}

void VcApiTest::TearDown() {
  objtest::ObjApiTest::TearDown();
  (void)ZrtMt_VCUninit();
}

}  // namespace vctest
