// CImCtrl (see imctrl.h).

#include "mtc/ctrl/imctrl.h"

CImCtrl::CImCtrl() {
  RegisterTableHandlers();
  m_imSerialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.ImSerialQueue");
  m_imChatSerialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.ImChatSerialQueue");
}

// Queued notifications hold only their name and dictionary: they are still
// posted after the adapter is gone.
CImCtrl::~CImCtrl() {
  m_imSerialQueue.reset();
  m_imChatSerialQueue.reset();
}
