#pragma once
// The meeting-management adapter: the 102 meeting-management events
// (4028-4171) as notifications named by their number, and the
// meeting-management requests. The pages of the meetings list (4170) and
// their end marker (4171) keep their order on its serial queue; every other
// event goes out on a queue of its own. Text results arrive in carriers
// (DeadLine, RecordId, StringStruct: zero-filled, terminated, cut at a UTF-8
// character); 4057 adds the content record its message type names.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstddef>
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
  // Posts the TRestErrorInfo_Api of the first payload and the text of the
  // second in the carrier `key` of `width` bytes: at most `readable` bytes of
  // the second payload are read (and no more than were delivered), the text
  // is cut to width - 1 bytes at a UTF-8 character boundary, the rest zero.
  // On `queue`, else on a concurrent queue of its own.
  uint32_t PostTextResult(const MtApiEvent& ev, const char* key, size_t width, size_t readable,
                          std::shared_ptr<mtc::platform::DispatchQueue> queue = nullptr);

  std::shared_ptr<mtc::platform::DispatchQueue> m_serialQueue;  // "com.quorvan.mtc.MeetingSerialQueue"
  // The recording's answers, in their order: "com.quorvan.mtc.MeetingRecordSerialQueue".
  std::shared_ptr<mtc::platform::DispatchQueue> m_recordSerialQueue;
};
