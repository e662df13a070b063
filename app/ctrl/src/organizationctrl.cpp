// COrganizationCtrl (see organizationctrl.h).

#include "mtc/ctrl/organizationctrl.h"

COrganizationCtrl::COrganizationCtrl() {
  RegisterTableHandlers();
  m_organizationSerialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.OrganizationSerialQueue");
}

// Queued notifications hold only their name and dictionary: they are still
// posted after the adapter is gone.
COrganizationCtrl::~COrganizationCtrl() {
  m_organizationSerialQueue.reset();
}
