#pragma once
// The camera adapter (its events come later).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/cameractrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CCameraCtrl : public CMtApiMsgHandler {
 public:
  CCameraCtrl();
  ~CCameraCtrl() override;

#include "mtc/ctrl/gen/cameractrl.inc"

};
