#pragma once
// The monitor adapter (no events).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/monitorctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CMonitorCtrl : public CMtApiMsgHandler {
 public:
  CMonitorCtrl();
  ~CMonitorCtrl() override;

#include "mtc/ctrl/gen/monitorctrl.inc"

};
