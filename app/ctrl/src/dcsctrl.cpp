// CDcsCtrl (see dcsctrl.h).

#include "mtc/ctrl/dcsctrl.h"

CDcsCtrl::CDcsCtrl() {
  RegisterTableHandlers();
  m_serialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.DcsSerialQueue");
}

CDcsCtrl::~CDcsCtrl() = default;
