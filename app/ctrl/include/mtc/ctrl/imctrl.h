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

  // The IM events whose first payload is the 32-bit dwErrID alone reach their
  // rows with a whole TImComm_Api (that dwErrID, every other byte zero);
  // every other event as delivered.
  uint32_t HandleMsg(const MtApiEvent& ev) override;

#include "mtc/ctrl/gen/imctrl.inc"

 public:
  // ---- requests
  // ---- end of requests

 private:
  // Posts the TImComm_Api head and the second record its dwErrID chooses:
  // sizeNonZero bytes under keyNonZero when it is non-zero, sizeZero bytes
  // under keyZero when it is zero (a null key: the head alone).
  uint32_t PostByErrId(const MtApiEvent& ev, const char* keyNonZero, size_t sizeNonZero, const char* keyZero,
                       size_t sizeZero, const std::shared_ptr<mtc::platform::DispatchQueue>& queue);

  std::shared_ptr<mtc::platform::DispatchQueue> m_imSerialQueue;  // "com.quorvan.mtc.ImSerialQueue"
  std::shared_ptr<mtc::platform::DispatchQueue> m_imChatSerialQueue;  // "com.quorvan.mtc.ImChatSerialQueue"
};
