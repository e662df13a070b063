#pragma once
// The common adapter: hands the network in use to the client API. It maps
// no events (1407, the system hint, reaches no adapter).
// Its forwarders are table rows (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/commonctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CCommonCtrl : public CMtApiMsgHandler {
 public:
  CCommonCtrl();
  ~CCommonCtrl() override;

 protected:
  // Installs the event map, which stays empty (the constructor calls it).
  virtual void RegisterHandlers();

#include "mtc/ctrl/gen/commonctrl.inc"

};
