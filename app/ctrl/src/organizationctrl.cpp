// COrganizationCtrl (see organizationctrl.h).

#include "mtc/ctrl/organizationctrl.h"

COrganizationCtrl::COrganizationCtrl() {
  RegisterTableHandlers();
  m_serialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.OrganizationSerialQueue");
}

COrganizationCtrl::~COrganizationCtrl() = default;
