#pragma once
// Test support of the data-conference package: the objects' fixture of the
// base package (the real API of this process, session 1 logged in at the
// fake access application) with the package started after it, as the
// desktop starts it; the subscription its start posted is taken.
//
//   class MyTest : public dcstest::DcsApiTest {};
//   TEST_F(MyTest, Logout) {
//     const objtest::CmdRow cmds[] = {
//         {"logout", [] { return ZrtMt_DCSLogoutReq(1); }, 0, ev::Ev_MT_BLL_DCS_Logout_Req, {}, 0}};
//     RunCmdRows(cmds);
//   }

#include "obj_fixture.h"

namespace dcstest {

class DcsApiTest : public objtest::ObjApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace dcstest
