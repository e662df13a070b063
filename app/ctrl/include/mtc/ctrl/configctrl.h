#pragma once
// The configuration adapter: the configuration requests and queries (its
// events come later).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/configctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CConfigCtrl : public CMtApiMsgHandler {
 public:
  CConfigCtrl();
  ~CConfigCtrl() override;

#include "mtc/ctrl/gen/configctrl.inc"

};
