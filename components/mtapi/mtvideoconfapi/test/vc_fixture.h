#pragma once
// Test support of the video-conference package: the objects' fixture of the
// base package (the real API of this process, session 1 logged in at the
// fake access application) with the package started after it, as the
// desktop starts it; the subscription its start posted is taken.
//
//   class MyTest : public vctest::VcApiTest {};
//   TEST_F(MyTest, Accept) {
//     const objtest::CmdRow cmds[] = {{"accept", [] { return ZrtMt_AcceptCmd(1); }, 0, ev::Ev_MT_BLL_Conf_AcceptCall_Cmd}};
//     RunCmdRows(cmds);
//   }

#include "obj_fixture.h"

namespace vctest {

class VcApiTest : public objtest::ObjApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace vctest
