#pragma once
// The service-configuration adapter: starts, stops, binds and defines the
// terminal's service modules and reports their results.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/servicecfgctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CServiceCfgCtrl : public CMtApiMsgHandler {
 public:
  CServiceCfgCtrl();
  ~CServiceCfgCtrl() override;

#include "mtc/ctrl/gen/servicecfgctrl.inc"

};
