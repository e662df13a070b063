#include "im_fixture.h"

#include "mtapi/mtapi_im.h"
#include "mtmsg/msgnames.h"

namespace imtest {

void ImApiTest::SetUp() {
  objtest::ObjApiTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(ZrtMt_IMInit(), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "session 1's set subscribed";
  ClearPosted();
  ClearEvents();
}

void ImApiTest::TearDown() {
  objtest::ObjApiTest::TearDown();
  (void)ZrtMt_IMUninit();
}

}  // namespace imtest
