#pragma once
// Test support for the REST bridge's row tests: the bodies a row's message
// carries on the bus, and the check that they arrived unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "modules/mtservicebridge.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace bridgetest {

// Bodies that no forwarding handler reads, and for the handlers that read
// body 0 the record they take: the password change (its answer a failure,
// so nothing is stored) and the feedback (no upload: the plain feedback).
// Body 1 is the row's number i.
inline void RestRowBodies(CMtMsg& msg, const TBridgeRow& row, uint32_t i) {
  const std::string_view in(row.incoming);
  if (in == ev::Ev_MT_BLL_RestUpdatePassword_Req) {
    mt::TModifyPwd pwd;
    pwd.set_username("desk");
    pwd.set_oldpwd("rows-old");
    pwd.set_newpwd("rows-new");
    msg.AddBody(pwd);
  } else if (in == ev::Ev_MT_RestUpdatePassword_Rsp) {
    mt::TRestErrorInfo failed;
    failed.set_errorid(1001);
    msg.AddBody(failed);
  } else if (in == ev::Ev_MT_BLL_CreateTerminalFeedback_Req) {
    mt::TMTFeedbackParam feedback;
    feedback.set_content("rows feedback");
    feedback.set_upload_log(false);
    msg.AddBody(feedback);
  } else {
    msg.AddBody(mtpbtest::Str(std::string("body of ") + row.incoming));
  }
  msg.AddBody(mtpbtest::U32(i));
}

// The bodies as they must arrive.
inline void ExpectRestRowBodies(mtbustest::Expectation& got, const TBridgeRow& row, uint32_t i) {
  CMtMsg want;
  RestRowBodies(want, row, i);
  got.WithBodyCount(2).WithBody(0, *want.GetBody(0)).WithBody(1, *want.GetBody(1));
}

}  // namespace bridgetest
