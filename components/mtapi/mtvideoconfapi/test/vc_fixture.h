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
//
// VcConfObjectTest adds session 1's conference object (Conf()), held from
// the set-up to the tear-down.

#include <memory>

#include "mtvc_objref.h"
#include "obj_fixture.h"

class IMtConf;

namespace vctest {

class VcApiTest : public objtest::ObjApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

class VcConfObjectTest : public VcApiTest {
 protected:
  VcConfObjectTest();
  ~VcConfObjectTest() override;
  void SetUp() override;
  void TearDown() override;
  IMtConf& Conf();

 private:
  std::unique_ptr<MtVcObjRef<IMtConf>> conf_;
};

}  // namespace vctest
