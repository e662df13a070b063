#pragma once
// The call-history adapter: the call-record requests (it maps no events: the
// call-record answers reach no adapter).
// Its forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/callhistoryctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CCallHistoryCtrl : public CMtApiMsgHandler {
 public:
  CCallHistoryCtrl();
  ~CCallHistoryCtrl() override;

#include "mtc/ctrl/gen/callhistoryctrl.inc"

 public:
  // The records whose description holds the key (at most its first 128
  // bytes), at most dwCount per page, on session 1; without a key, the
  // incoming calls (a zero search record). The entry's result.
  uint32_t RecordGetInfoByKeyWordReq(const char* key, uint32_t dwCount);
};
