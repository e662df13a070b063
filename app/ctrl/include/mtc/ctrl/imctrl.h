#pragma once
// The IM adapter: IM events on its two serial queues, and the IM requests.
// Its event rows and forwarders are tables (app/ctrl/tables, tools/gen/gen_ctrl.py).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/imctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

class CImCtrl : public CMtApiMsgHandler {
 public:
  CImCtrl();
  ~CImCtrl() override;

#include "mtc/ctrl/gen/imctrl.inc"

 public:
  // ---- requests
  // ---- end of requests

 private:
  std::shared_ptr<mtc::platform::DispatchQueue> m_imSerialQueue;  // "com.quorvan.mtc.ImSerialQueue"
  std::shared_ptr<mtc::platform::DispatchQueue> m_imChatSerialQueue;  // "com.quorvan.mtc.ImChatSerialQueue"
};
