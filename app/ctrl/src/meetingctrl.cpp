// CMeetingCtrl (see meetingctrl.h).

#include "mtc/ctrl/meetingctrl.h"

// Registers the table's event handlers and creates two serial queues; the start-recording answer
// (4138) posts on the second.
CMeetingCtrl::CMeetingCtrl() {
  RegisterTableHandlers();
  m_serialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.MeetingSerialQueue");
  m_recordSerialQueue = mtc::platform::DispatchQueue::serial("com.quorvan.mtc.MeetingRecordSerialQueue");
}

CMeetingCtrl::~CMeetingCtrl() = default;
