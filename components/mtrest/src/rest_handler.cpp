// The REST handler manager and the table-driven request handlers.

#include "rest_handler.h"

#include <cstring>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_org_task.h"
#include "structbase.pb.h"

const TMtMsgRoute<CMtRestMsgOtherHandler> kRestOtherRoutes[] = {
    {ev::Ev_MT_RestSetPortraitPath_Cmd, &CMtRestMsgOtherHandler::OnSetPortraitPath},
};

// ---- table handlers -------------------------------------------------------------

CMtRestTableHandler::CMtRestTableHandler(CInstance* owner, ERestRequestOwner rows)
    : CAbstractMsgHandler(owner), m_emRows(rows) {}

bool CMtRestTableHandler::Init() {
  for (const TRestRequestRow& row : RestRequestRows()) {
    if (row.owner == m_emRows) (void)RegMsgHandler(row.event, &CMtRestTableHandler::OnTableRequest);
  }
  return SubscribeMsgMap() == 1;
}

void CMtRestTableHandler::Exit() { ExitRoutes(); }

uint32_t CMtRestTableHandler::OnTableRequest(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const TRestRequestRow* row = RestFindRequestRow(msg->GetMsgId());
  if (row == nullptr) return 0;
  (void)RestStartRowRequest(*row, *msg);
  return 1;
}

bool CMtRestMsgOtherHandler::Init() {
  (void)RegRoutes(kRestOtherRoutes);
  return CMtRestTableHandler::Init();
}

uint32_t CMtRestMsgOtherHandler::OnSetPortraitPath(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* path = msg->GetBody<mt::TString>(0);
  if (path == nullptr) {
    MT_LOG_ERROR(kRestModule, "[OnSetPortraitPath] no TString body");
    return 1;
  }
  if (path->value().size() >= sizeof g_szRestPortraitDir) {
    MT_LOG_ERROR(kRestModule, "[OnSetPortraitPath] path of %zu characters refused", path->value().size());
    return 1;
  }
  CRestLockGuard guard;
  std::memset(g_szRestPortraitDir, 0, sizeof g_szRestPortraitDir);
  std::memcpy(g_szRestPortraitDir, path->value().data(), path->value().size());
  return 1;
}

// ---- manager ----------------------------------------------------------------------

CMtRestMsgHandlerMgr::CMtRestMsgHandlerMgr(CInstance* owner)
    : m_pcLogin(std::make_unique<CMtRestMsgLoginHandler>(owner)),
      m_pcConference(std::make_unique<CMtRestMsgConferenceHandler>(owner)),
      m_pcMeeting(std::make_unique<CMtRestMsgMeetingHandler>(owner)),
      m_pcOther(std::make_unique<CMtRestMsgOtherHandler>(owner)) {}

CMtRestMsgHandlerMgr::~CMtRestMsgHandlerMgr() = default;

bool CMtRestMsgHandlerMgr::Init() {
  RestInitLock();  // the first handler's lock guards everything the callbacks share
  bool ok = m_pcLogin->Init();
  ok = m_pcConference->Init() && ok;
  ok = m_pcMeeting->Init() && ok;
  ok = m_pcOther->Init() && ok;
  RestOrgTaskStart();  // the organization downloads are parsed on their own task
  return ok;
}

void CMtRestMsgHandlerMgr::Exit() {
  RestOrgTaskStop();
  m_pcOther->Exit();
  m_pcMeeting->Exit();
  m_pcConference->Exit();
  m_pcLogin->Exit();
}

uint32_t CMtRestMsgHandlerMgr::HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  CAbstractMsgHandler* handlers[] = {m_pcLogin.get(), m_pcConference.get(), m_pcMeeting.get(), m_pcOther.get()};
  for (CAbstractMsgHandler* handler : handlers) {
    if (handler->IsMsgRegistered(msg->GetMsgId())) return handler->HandleMsg(msg, srcId, srcNode);
  }
  MT_LOG_DEBUG(kRestModule, "[CMtRestMsgHandlerMgr::HandleMsg] %s not handled", msg->GetMsgId().c_str());
  return 0;
}

uint32_t CMtRestMsgHandlerMgr::HandleEvent(CMessage* msg) {
  CAbstractMsgHandler* handlers[] = {m_pcLogin.get(), m_pcConference.get(), m_pcMeeting.get(), m_pcOther.get()};
  for (CAbstractMsgHandler* handler : handlers) {
    const int handled = handler->HandleMsg(msg);
    if (handled != 0) return static_cast<uint32_t>(handled);
  }
  return 0;
}
