#pragma once
// The conference adapter: call, link, conference, participant and media events,
// and the conference requests.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/confctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CConfCtrl : public CMtApiMsgHandler {
 public:
  CConfCtrl();
  ~CConfCtrl() override;

#include "mtc/ctrl/gen/confctrl.inc"

 public:
  // ---- requests
  // ---- end of requests

};
