#pragma once
// The data-conference adapter (its events come later; its serial queue keeps
// their order).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/dcsctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CDcsCtrl : public CMtApiMsgHandler {
 public:
  CDcsCtrl();
  ~CDcsCtrl() override;

#include "mtc/ctrl/gen/dcsctrl.inc"

 private:
  std::shared_ptr<mtc::platform::DispatchQueue> m_serialQueue;  // "com.quorvan.mtc.DcsSerialQueue"
};
