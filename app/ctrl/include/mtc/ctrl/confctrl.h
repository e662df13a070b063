#pragma once
// The conference adapter: call, link, conference, participant and media events,
// and the conference requests.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/confctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CConfCtrl : public CMtApiMsgHandler {
 public:
  CConfCtrl();
  ~CConfCtrl() override;

#include "mtc/ctrl/gen/confctrl.inc"

 public:
  // ---- requests
  // ---- end of requests

 private:
  // The shared bodies of the hand-written handlers (src/confctrl_events.cpp).
  uint32_t PostEntityList(const MtApiEvent& ev);
  uint32_t PostEntityRecord(const MtApiEvent& ev);
  uint32_t PostPrgsPage(const MtApiEvent& ev, const char* listKey, size_t listSize);
};
