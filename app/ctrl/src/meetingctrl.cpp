// CMeetingCtrl (see meetingctrl.h).

#include "mtc/ctrl/meetingctrl.h"

CMeetingCtrl::CMeetingCtrl() {
  RegisterTableHandlers();
  m_serialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.MeetingSerialQueue");
}

CMeetingCtrl::~CMeetingCtrl() = default;
