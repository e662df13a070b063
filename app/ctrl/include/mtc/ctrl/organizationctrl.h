#pragma once
// The organization adapter: user domains, their departments and users, the
// group, the public groups and their users. The pages of its lists and
// their end markers go out on its serial queue, in the order the API raised
// them; its single answers each from a concurrent queue of its own.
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
  std::shared_ptr<mtc::platform::DispatchQueue> m_organizationSerialQueue;  // "com.quorvan.mtc.OrganizationSerialQueue"
};
