#pragma once
// The call-information adapter (its events come later).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/callinfoctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CCallInfoCtrl : public CMtApiMsgHandler {
 public:
  CCallInfoCtrl();
  ~CCallInfoCtrl() override;

#include "mtc/ctrl/gen/callinfoctrl.inc"

};
