// CImCtrl (see imctrl.h).

#include "mtc/ctrl/imctrl.h"

CImCtrl::CImCtrl() {
  RegisterTableHandlers();
  m_imSerialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.ImSerialQueue");
  m_imChatSerialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.ImChatSerialQueue");
}

CImCtrl::~CImCtrl() = default;
