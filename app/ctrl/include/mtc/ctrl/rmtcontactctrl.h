#pragma once
// The remote-contact adapter: the platform directory and the account
// (department versions and lists, the shared directory, user queries,
// portraits, the brief, the authentication mode, the employee count, the
// account information and the password). Its 21 events are posted each from
// a concurrent queue of its own.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/rmtcontactctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CRmtContactCtrl : public CMtApiMsgHandler {
 public:
  CRmtContactCtrl();
  ~CRmtContactCtrl() override;

#include "mtc/ctrl/gen/rmtcontactctrl.inc"

 public:
  // The platform account query (the user name in the record's first field),
  // on the caller's session; session 1, the owner's, when none is given.
  uint32_t RestGetAccountInfoReq(const TMTAccountManagerSystem_Api* account, uint32_t dwSessionId = 1);
  // The user's brief as a text (null: an empty one), at most the 64 bytes the
  // request record holds, cut before a character that would not fit whole.
  uint32_t RestUpdateBriefReq(const char* brief, uint32_t dwSessionId);
};
