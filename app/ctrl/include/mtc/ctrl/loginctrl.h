#pragma once
// The login adapter: address-server, platform and network-management login.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/loginctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CLoginCtrl : public CMtApiMsgHandler {
 public:
  CLoginCtrl();
  ~CLoginCtrl() override;

#include "mtc/ctrl/gen/loginctrl.inc"

};
