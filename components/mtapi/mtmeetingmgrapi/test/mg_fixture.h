#pragma once
// Test support of the meeting-manager package: the objects' fixture of the
// base package (the real API of this process, session 1 logged in at the
// fake access application) with the package started after it, as the
// desktop starts it; the subscription its start posted is taken.
//
//   class MyTest : public mgtest::MgApiTest {};
//   TEST_F(MyTest, DeadLine) {
//     const objtest::CmdRow cmds[] = {
//         {"dead line", [] { return ZrtMt_RestGetMeetingDeadLineReq(1); }, 0, Ev_MT_BLL_RestGetMeetingDeadLine_Req}};
//     RunCmdRows(cmds);
//   }

#include "obj_fixture.h"

namespace mgtest {

class MgApiTest : public objtest::ObjApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace mgtest
