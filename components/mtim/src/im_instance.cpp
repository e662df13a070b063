// CMtImIns: start, stop and message entry of the IM service's instance.

#include "im_instance.h"

#include "im_cache.h"
#include "im_common.h"
#include "im_mgr.h"
#include "im_relay.h"
#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "xmpp/libjingleex.h"

// The end report (TBOOL32 false, TU32 123) goes out when the application ends.
const TMtComponentRow kImRow = {kMtImApp,
                                kImModule,
                                {.alias = "im",
                                 .time = 5000,
                                 .version = kImVersion,
                                 .keepAliveMs = kImKeepAliveMs,
                                 .reportsEnd = true,
                                 .keepAliveTimer = kImKeepAliveTimer,
                                 .endResult = false}};

CMtImIns::CMtImIns() = default;
CMtImIns::~CMtImIns() = default;

uint32_t CMtImIns::StartIns(uint32_t /*initParam*/) {
  m_dqHistory.clear();
  // The client takes one initialisation per process: a refused one leaves
  // the service without a manager, silent.
  if (LibJingleEx::Init(&OnXmppNotify) != 0) return 0;
  ImInitLogOutputs();
  LibJingleEx::SetDebugInfoHandler(&ImOnXmppStanzaLog, &ImOnXmppDebugLog);
  ImMakeCacheSems();
  m_pcMgr = std::make_unique<CMtImMsgHandlerMgr>(this);
  m_pcMgr->SubscribeAll();
  return 1;
}

void CMtImIns::StopIns() {
  // The presence cache stays: the client still runs until ImStop ends it,
  // and its reports would only make the cache again.
  m_pcMgr.reset();
}

uint32_t CMtImIns::MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr || m_pcMgr == nullptr) return 0;
  if (m_pcMgr->HandleMsg(msg, srcId, srcNode) != 1) return 0;
  m_dqHistory.push_back(msg->GetMsgId());
  if (m_dqHistory.size() > kImHistoryMax) m_dqHistory.pop_front();
  return 1;
}

uint32_t CMtImIns::EventProc(CMessage* msg) {
  if (m_pcMgr == nullptr) return 1;
  return static_cast<uint32_t>(m_pcMgr->HandleMsg(msg));
}

void CMtImIns::InstanceDump(uint32_t param) {
  if (param != 'c') return;
  int index = 0;
  for (const std::string& name : m_dqHistory) ImPrintf("byIdx: %d, event-id: %s \n", index++, name.c_str());
}
