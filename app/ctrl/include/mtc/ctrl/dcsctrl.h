#pragma once
// The data-conference (whiteboard) adapter: the whiteboard events, the board
// operations and their answers in arrival order on its serial queue, and the
// 47 whiteboard requests, each passed unchanged to its data-conference entry
// on session 1 with the entry's result handed back (0 sent; the file
// transfers answer 1 by design, their ends come as events 8121 and 8122).
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/dcsctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CDcsCtrl : public CMtApiMsgHandler {
 public:
  CDcsCtrl();
  ~CDcsCtrl() override;

#include "mtc/ctrl/gen/dcsctrl.inc"

 private:
  // Posts the result record of the first payload and, when its first integer
  // (the success flag) is nonzero and a second payload came, the record of the
  // second: 8047, 8048, 8051, 8052. 1.
  uint32_t PostAnswer(const MtApiEvent& ev, const char* result, size_t resultSize, const char* record,
                      size_t recordSize);

  std::shared_ptr<mtc::platform::DispatchQueue> m_serialQueue;  // "com.quorvan.mtc.DcsSerialQueue"
};
