// The REST handler manager and the table-driven request handlers.

#include "rest_handler.h"

#include <cstring>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "rest_org_task.h"
#include "rest_xmlapi.h"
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
  for (const TRestApiRequestRow& row : RestApiRequestRows()) {
    if (row.owner == m_emRows) (void)RegMsgHandler(row.event, &CMtRestTableHandler::OnTableRequest);
  }
  return SubscribeMsgMap() == 1;
}

void CMtRestTableHandler::Exit() { ExitRoutes(); }

uint32_t CMtRestTableHandler::OnTableRequest(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (const TRestRequestRow* row = RestFindRequestRow(msg->GetMsgId())) {
    (void)RestStartRowRequest(*row, *msg);
    return 1;
  }
  if (const TRestApiRequestRow* row = RestFindApiRequestRow(msg->GetMsgId())) {
    (void)(row->start != nullptr ? row->start(*row, *msg) : RestStartApiRequest(*row, *msg));
    return 1;
  }
  return 0;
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

namespace {

// The older XML family's answers carry the platform's cookies too: the
// client hands their header block here before the body callback.
void RestApiHeaderHook(loWeibo_request* request, const char* header, uint32_t headerLen) {
  RestStoreCookies(header, headerLen, request != nullptr ? loWeibo_request_host(request) : nullptr);
}

}  // namespace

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
  loWeibo_set_header_hook(&RestApiHeaderHook);
  InitRestApiModule();  // last: the family's static blocks, then the task "MicroblogDataProc"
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
