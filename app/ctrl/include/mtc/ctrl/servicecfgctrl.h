#pragma once
// The service-configuration adapter: asks the terminal service to start,
// stop, bind and define its service modules and reports their start and
// stop results (notifications 1175, 1176) and the data store's
// re-initialisation (1454).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).
//
// The requests address the caller's session. A module alias travels in a
// 64-byte buffer: an alias longer than 63 characters is refused (1, one
// warning, nothing sent), since cut it would name another module.

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/servicecfgctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CServiceCfgCtrl : public CMtApiMsgHandler {
 public:
  CServiceCfgCtrl();
  ~CServiceCfgCtrl() override;

 protected:
  // Installs the event map (the constructor calls it).
  virtual void RegisterHandlers();

#include "mtc/ctrl/gen/servicecfgctrl.inc"

};
