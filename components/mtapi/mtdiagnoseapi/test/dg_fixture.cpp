#include "dg_fixture.h"

#include "mtapi/mtapi_diagnose.h"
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
  objtest::ObjApiTest::TearDown();
  (void)ZrtMt_DiagnoseUninit();
}

}  // namespace dgtest
