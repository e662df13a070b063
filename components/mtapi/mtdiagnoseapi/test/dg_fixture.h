#pragma once
// Test support of the diagnose package: the objects' fixture of the base
// package (the real API of this process, session 1 logged in at the fake
// access application) with the diagnose package started after it, as the
// desktop starts it; the subscription its start posted is taken.
//
//   class MyTest : public dgtest::DgApiTest {};
//   TEST_F(MyTest, PortInfo) {
//     const objtest::CmdRow cmds[] = {{"ports", [] { return ZrtMt_GetPortInfoReq(1); }, 0,
//                                      Ev_MT_BLL_DiagnoseGetPortInfo_Req}};
//     RunCmdRows(cmds);
//   }

#include <vector>

#include "mtapi/mtapi_imtobject.h"
#include "obj_fixture.h"

namespace dgtest {

class DgApiTest : public objtest::ObjApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Session `sessionId`'s diagnose member answering iid (null and a failure
  // when there is none); the fixture releases the reference.
  template <class I>
  I* DgObject(const TMtApiGuid& iid, uint32_t sessionId = 1) {
    return static_cast<I*>(DgObjectOf(iid, sessionId));
  }

 private:
  IMtApiIF* DgObjectOf(const TMtApiGuid& iid, uint32_t sessionId);
  std::vector<IMtApiIF*> dgHeld_;
};

}  // namespace dgtest
