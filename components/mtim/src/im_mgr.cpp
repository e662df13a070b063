// CMtImMsgHandlerMgr: the handlers and their dispatch order.

#include "im_mgr.h"

#include "im_common.h"
#include "im_fileshare_handler.h"
#include "im_login_handler.h"

// Builds the IM handlers, publishes the manager and its two heap handlers through these globals,
// and walks one table to subscribe them and to pass on messages and events. The table holds plain
// pointers to both member and heap handlers, so the destructor empties it before deleting
// anything.
CMtImMsgHandlerMgr* g_pcImMsgHandlerMgr = nullptr;
CMtImMsgLoginHandler* g_pcImLoginHandler = nullptr;
CMtImMsgFileShareHandler* g_pcImFileShareHandler = nullptr;

const TMtDumpRoute<CMtImMsgHandlerMgr> CMtImMsgHandlerMgr::kDumps[] = {
    {kImDumpHistory, &CMtImMsgHandlerMgr::DumpHistory},
};

CMtImMsgHandlerMgr::CMtImMsgHandlerMgr(CInstance* owner) : CAbstractMsgHandler(owner), m_cGroup(owner) {  // its timer
  InitDumps(kDumps);
  m_pcLogin = new CMtImMsgLoginHandler(owner);
  m_pcFileShare = new CMtImMsgFileShareHandler(owner);
  g_pcImLoginHandler = m_pcLogin;
  g_pcImFileShareHandler = m_pcFileShare;
  // The place in this list is the priority: when two handlers would take the same message, the
  // earlier one ends the walk and the later is not asked.
  CMtImAbstractHandler* const table[kHandlers] = {&m_cChat, &m_cGroup, m_pcLogin, &m_cSelfDef,
                                                  &m_cRoster, &m_cState, m_pcFileShare};
  for (int i = 0; i < kHandlers; ++i) m_apcTable[i] = table[i];
  g_pcImMsgHandlerMgr = this;
}

CMtImMsgHandlerMgr::~CMtImMsgHandlerMgr() {
  if (g_pcImMsgHandlerMgr == this) g_pcImMsgHandlerMgr = nullptr;
  g_pcImLoginHandler = nullptr;
  g_pcImFileShareHandler = nullptr;
  for (auto*& h : m_apcTable) h = nullptr;
  delete m_pcLogin;
  m_pcLogin = nullptr;
  delete m_pcFileShare;
  m_pcFileShare = nullptr;
}

uint32_t CMtImMsgHandlerMgr::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 0;
  for (CMtImAbstractHandler* h : m_apcTable) {
    // Only a result of exactly 1 stops the walk; any other value passes the message on.
    if (h != nullptr && h->HandleMsg(msg, srcId, srcNode) == 1) return 1;
  }
  return 0;
}

int CMtImMsgHandlerMgr::HandleMsg(CMessage* msg) {
  if (msg == nullptr) return 1;
  // A dump that HandleDump does not take goes on to the handlers like any other event.
  if (msg->event == EV_MTINS_DUMP && HandleDump(msg) == 1) return 1;
  for (CMtImAbstractHandler* h : m_apcTable) {
    if (h != nullptr && h->HandleMsg(msg) == 1) break;
  }
  return 1;
}

void CMtImMsgHandlerMgr::DumpHistory(const TMtDumpReq& /*req*/) {
  if (GetOwner() != nullptr) GetOwner()->InstanceDump('c');
}

void CMtImMsgHandlerMgr::SubscribeAll() {
  for (CMtImAbstractHandler* h : m_apcTable) {
    if (h != nullptr) h->SubscribeMsg();
  }
}
