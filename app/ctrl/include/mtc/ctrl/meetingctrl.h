#pragma once
// The meeting-management adapter (its events come later; its serial queue
// keeps their order).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/meetingctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CMeetingCtrl : public CMtApiMsgHandler {
 public:
  CMeetingCtrl();
  ~CMeetingCtrl() override;

#include "mtc/ctrl/gen/meetingctrl.inc"

 private:
  std::shared_ptr<mtc::platform::DispatchQueue> m_serialQueue;  // "com.quorvan.mtc.MeetingSerialQueue"
};
