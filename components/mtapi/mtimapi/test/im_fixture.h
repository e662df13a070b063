#pragma once
// Test support of the IM package: the objects' fixture of the base package
// (the real API of this process, session 1 logged in at the fake access
// application) with the package started after it, as the desktop starts
// it; the subscription its start posted is taken.
//
//   class MyTest : public imtest::ImApiTest {};
//   TEST_F(MyTest, Login) {
//     const objtest::NtfRow rows[] = {{ev::Ev_MT_BLL_ImLogin_Rsp, {...}, 5029}};
//     RunNtfRows(rows);
//   }

#include "obj_fixture.h"

namespace imtest {

class ImApiTest : public objtest::ObjApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace imtest
