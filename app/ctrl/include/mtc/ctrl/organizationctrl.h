#pragma once
// The organization adapter (its events come later; its serial queue keeps
// their order).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/organizationctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class COrganizationCtrl : public CMtApiMsgHandler {
 public:
  COrganizationCtrl();
  ~COrganizationCtrl() override;

#include "mtc/ctrl/gen/organizationctrl.inc"

 private:
  std::shared_ptr<mtc::platform::DispatchQueue> m_serialQueue;  // "com.quorvan.mtc.OrganizationSerialQueue"
};
