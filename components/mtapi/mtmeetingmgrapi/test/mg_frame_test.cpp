// The meeting-manager package's frame on the real API: start and stop, the
// session hooks and check, the factory and its ids, the function set (its
// member, subscription and login re-bind), a destroyed session's set, the
// entry functions' way in and the version command.

#include <gtest/gtest.h>

#include <cstdint>

#include "mg_fixture.h"
#include "mtapi/mtapi_mg.h"
#include "mtmgapi.h"
#include "mtmsg/msgnames.h"

namespace {

class MgFrameTest : public mgtest::MgApiTest {};

TEST_F(MgFrameTest, ANoArgumentEntryPostsItsRequestForSessionOne) {
  const objtest::CmdRow cmds[] = {
      {"dead line", [] { return ZrtMt_RestGetMeetingDeadLineReq(1); }, 0, ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req,
       {}, 0},
      {"unknown session", [] { return ZrtMt_RestGetMeetingDeadLineReq(9); }, 1, ""},
  };
  RunCmdRows(cmds);
}

}  // namespace
