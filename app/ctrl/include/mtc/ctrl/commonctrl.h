#pragma once
// The common adapter: the network in use and other common requests (no events).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/commonctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CCommonCtrl : public CMtApiMsgHandler {
 public:
  CCommonCtrl();
  ~CCommonCtrl() override;

#include "mtc/ctrl/gen/commonctrl.inc"

};
