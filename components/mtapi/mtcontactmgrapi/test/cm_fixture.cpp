#include "cm_fixture.h"

#include "mtapi/mtapi_cm.h"
#include "mtmsg/msgnames.h"

namespace cmtest {

void CmApiTest::SetUp() {
  objtest::ObjApiTest::SetUp();
  if (HasFatalFailure()) return;
  ASSERT_EQ(ZrtMt_CMInit(), 0u);
  ASSERT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "session 1's set subscribed";
  ClearPosted();
  ClearEvents();
}

void CmApiTest::TearDown() {
  objtest::ObjApiTest::TearDown();
  (void)ZrtMt_CMUninit();
}

std::string RestError(uint32_t errorId) { return "errorid: " + std::to_string(errorId); }

}  // namespace cmtest
