#pragma once
// The call-information adapter: port usage and codec statistics through the
// diagnose API's call-information object; their answers become
// notifications 7033 ({"TMTTotalUsedPort_Api"}) and 7034
// ({"TMtCodecStatistic_Api"}), boxed from the API's record.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).
//
// Every request answers the entry function's result (1 when the session or
// its object is missing).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/callinfoctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CCallInfoCtrl : public CMtApiMsgHandler {
 public:
  CCallInfoCtrl();
  ~CCallInfoCtrl() override;

 protected:
  // Installs the event map; the constructor fills it directly, so nothing
  // calls this.
  virtual void RegisterHandlers();

#include "mtc/ctrl/gen/callinfoctrl.inc"

};
