#pragma once
// The call-history adapter (no events yet).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/callhistoryctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CCallHistoryCtrl : public CMtApiMsgHandler {
 public:
  CCallHistoryCtrl();
  ~CCallHistoryCtrl() override;

#include "mtc/ctrl/gen/callhistoryctrl.inc"

};
