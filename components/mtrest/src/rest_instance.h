#pragma once
// The REST service's instance CMtRestIns (application "rest", 121, instance
// 1): builds the handler manager on its task, reports its start and
// keep-alives, and hands bus messages and platform events to the handlers.

#include <cstdint>
#include <memory>

#include "mtabstractinstance/mtlifecycle.h"
#include "rest_common.h"

class CMtRestMsgHandlerMgr;

inline constexpr uint32_t kRestKeepAliveMs = 5000;

class CMtRestIns : public CMtReportingIns {
 public:
  CMtRestIns();
  ~CMtRestIns() override;

  using CMtReportingIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;

  CMtRestMsgHandlerMgr* HandlerMgr() { return m_pcMgr.get(); }

 protected:
  uint32_t StartIns(uint32_t initParam) override;
  void StopIns() override;
  uint32_t EventProc(CMessage* msg) override;

 private:
  std::unique_ptr<CMtRestMsgHandlerMgr> m_pcMgr;
};

// The application's row: start result {"rest", 121, 5000}, keep-alive every 5 s.
extern const TMtComponentRow kRestRow;
