// CConfCtrl (see confctrl.h).

#include "mtc/ctrl/confctrl.h"

CConfCtrl::CConfCtrl() {
  RegisterTableHandlers();
  m_callSerialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.ConfCallSerialQueue");
}

CConfCtrl::~CConfCtrl() = default;
