#pragma once
// The data-conference adapter (its events come later; its serial queue keeps
// their order).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/dcsctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

struct TDCSRegInfo_Api;

class CDcsCtrl : public CMtApiMsgHandler {
 public:
  CDcsCtrl();
  ~CDcsCtrl() override;

#include "mtc/ctrl/gen/dcsctrl.inc"

 public:
  // The data-conference server's login and logout. The client API has no
  // data-conference entries yet: each sends nothing, writes one information
  // line naming itself and answers 1 (a failed request).
  uint32_t DCSLoginSrvReq(const TDCSRegInfo_Api* reg);
  uint32_t DCSLogoutReq();

 private:
  std::shared_ptr<mtc::platform::DispatchQueue> m_serialQueue;  // "com.quorvan.mtc.DcsSerialQueue"
};
