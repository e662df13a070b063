// The REST service's instance: handlers built at start on the REST task,
// torn down at stop.

#include "rest_instance.h"

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "rest_handler.h"

const TMtComponentRow kRestRow = {kMtRestApp, kRestModule, {"rest", 5000, "", kRestKeepAliveMs, false}};

CMtRestIns::CMtRestIns() = default;
CMtRestIns::~CMtRestIns() = default;

uint32_t CMtRestIns::StartIns(uint32_t /*initParam*/) {
  m_pcMgr = std::make_unique<CMtRestMsgHandlerMgr>(this);
  if (!m_pcMgr->Init()) {
    MT_LOG_ERROR(kRestModule, "[CMtRestIns::StartIns] handler init failed");
  }
  return 1;
}

void CMtRestIns::StopIns() {
  if (m_pcMgr != nullptr) m_pcMgr->Exit();
  m_pcMgr.reset();
}

uint32_t CMtRestIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr || m_pcMgr == nullptr) return 0;
  return m_pcMgr->HandleMsg(msg, srcId, srcNode);
}

uint32_t CMtRestIns::EventProc(CMessage* msg) {
  if (msg == nullptr || m_pcMgr == nullptr) return 0;
  return m_pcMgr->HandleEvent(msg);
}
