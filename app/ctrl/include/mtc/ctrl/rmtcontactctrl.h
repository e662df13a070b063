#pragma once
// The remote-contact adapter (its events come later).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/rmtcontactctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

struct TMTAccountManagerSystem_Api;

class CRmtContactCtrl : public CMtApiMsgHandler {
 public:
  CRmtContactCtrl();
  ~CRmtContactCtrl() override;

#include "mtc/ctrl/gen/rmtcontactctrl.inc"

 public:
  // The platform account query (the user name in the record's first field).
  // The client API has no remote-contact entries yet: it sends nothing,
  // writes one information line naming itself and answers 1 (a failed
  // request).
  uint32_t RestGetAccountInfoReq(const TMTAccountManagerSystem_Api* account);
};
