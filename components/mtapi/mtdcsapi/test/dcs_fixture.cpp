#include "dcs_fixture.h"

#include "mtapi/mtapi_dcs.h"
#include "mtmsg/msgnames.h"

namespace dcstest {

void DcsApiTest::SetUp() {
  objtest::ObjApiTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(ZrtMt_DCSInit(), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "session 1's set subscribed";
  ClearPosted();
  ClearEvents();
}

void DcsApiTest::TearDown() {
  objtest::ObjApiTest::TearDown();
  (void)ZrtMt_DCSUninit();
}

}  // namespace dcstest
