#pragma once
// The remote-contact adapter (its events come later).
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

};
