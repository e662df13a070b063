// The server-login member of a session's base function set through the real
// API of this process: notifications the gateway delivers become observer
// events, commands and entry functions post their messages to the access
// application.

#include <gtest/gtest.h>

#include "mtapi/mtapi_cfgset.h"
#include "mtmsg/msgnames.h"
#include "obj_fixture.h"

namespace obj_serverlogin_test {

class ObjFixtureTest : public objtest::ObjApiTest {};

// The fixture itself on a member that is already there (the data share):
// a delivered notification with its payload, a command's posted message.
TEST_F(ObjFixtureTest, DeliversRecordsAndTakesWhatTheSessionPosts) {
  const objtest::NtfRow ntf[] = {
      {ev::Ev_MT_BLL_SetMTUCfg_Ntf, {{"mt.TU32", "value: 1400"}}, 1061,
       [](const objtest::ObjEvent& e) {
         EXPECT_EQ(objtest::U32Of(e.data1), 1400u);
         EXPECT_EQ(e.len1, 4u);
       }},
  };
  RunNtfRows(ntf);
  const objtest::CmdRow cmd[] = {
      {"mtu", [] { return ZrtMt_CFGSetMTUCfg(1400, 1); }, 0, ev::Ev_MT_BLL_SetMTUCfg_Cmd, {{"mt.TU32", "value: 1400"}}, 1},
      {"mtu on no session", [] { return ZrtMt_CFGSetMTUCfg(1400, 2); }, 1, ""},
  };
  RunCmdRows(cmd);
}

}  // namespace obj_serverlogin_test
