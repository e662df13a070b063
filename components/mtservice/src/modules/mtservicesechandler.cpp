// Module 13: the security module (stand-in). Strong authentication and QT
// calls are not available: the entry points say so and change nothing.

#include "modules/mtservicesechandler.h"

#include <string>
#include <string_view>

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

const TMtTimerRoute<CMtServiceSecHandler> CMtServiceSecHandler::kTimers[] = {
    {CMtServiceSecHandler::kStrongAuthTimer, &CMtServiceSecHandler::OnStrongAuthTimeout},
    {CMtServiceSecHandler::kStrongAuthCallTimer, &CMtServiceSecHandler::OnStrongAuthCallTimeout},
    {CMtServiceSecHandler::kQtPreCallTimer, &CMtServiceSecHandler::OnQtPreCallTimeout},
};

namespace {

// The prefixes of the two name families (bus names, desktop-side names).
constexpr std::string_view kMtSecBusPrefix = ev::family::kMt;
constexpr std::string_view kMtSecBllPrefix = ev::family::kMtBll;

bool MtSecEndsWith(std::string_view name, std::string_view tail) {
  return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

}  // namespace

void CMtServiceSecHandler::Init() {
  for (const auto& t : kTimers) (void)RegTimerHandler(t.id, t.fn);
}

void CMtServiceSecHandler::ResetStrongAuth() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceSecHandler::ResetStrongAuth] state %u", m_dwStrongAuthState);
  m_dwStrongAuthState = emStrongAuthNone;
  m_strAuthCallId.clear();
  KillTimer(kStrongAuthTimer);
  // A conference creation or joining that waited on the authentication ends
  // with it. Call control is only looked at here, never created.
  CMtCall* call = CMtCall::PeekInstance();
  if (call == nullptr) return;
  if (call->IsCallState(mt::emCallRasConfJoining) || call->IsCallState(mt::emCallRasConfCreating)) {
    call->OnStrongAuthEnd();
  }
}

uint32_t CMtServiceSecHandler::StartStrongAutCall(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_ERROR(kMdlMtService, "[CMtServiceSecHandler::StartStrongAutCall] strong authentication is not available, msg=%s\n",
               msg != nullptr ? msg->GetMsgId().c_str() : "");
  return 0;
}

uint32_t CMtServiceSecHandler::SendQtPreCallMsg() {
  MT_LOG_ERROR(kMdlMtService, "[CMtServiceSecHandler::SendQtPreCallMsg] qt calls are not available\n");
  return 0;
}

uint32_t CMtServiceSecHandler::ForwardToSrv(CMtMsg& msg) {
  const std::string& name = msg.GetMsgId();
  if (name.compare(0, kMtSecBllPrefix.size(), kMtSecBllPrefix) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceSecHandler::ForwardToSrv] not a desktop name: %s\n", name.c_str());
    return 0;
  }
  std::string to(kMtSecBusPrefix);
  to.append(name, kMtSecBllPrefix.size());
  msg.SetMsgId(to);
  return PostMsgToDispatch(msg, MtSecEndsWith(to, "Req") ? emRouteRequest : emRouteNotify, 0);
}

uint32_t CMtServiceSecHandler::ForwardToUi(CMtMsg& msg) {
  const std::string& name = msg.GetMsgId();
  if (name.compare(0, kMtSecBusPrefix.size(), kMtSecBusPrefix) != 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceSecHandler::ForwardToUi] not a bus name: %s\n", name.c_str());
    return 0;
  }
  std::string to(kMtSecBllPrefix);
  to.append(name, kMtSecBusPrefix.size());
  msg.SetMsgId(to);
  return PostMsgToDispatch(msg, MtSecEndsWith(to, "Rsp") ? emRouteReply : emRouteNotify, 0);
}

int CMtServiceSecHandler::OnStrongAuthTimeout(CMessage* /*msg*/) {
  ResetStrongAuth();
  return 1;
}

int CMtServiceSecHandler::OnStrongAuthCallTimeout(CMessage* /*msg*/) {
  ResetStrongAuth();
  return 1;
}

int CMtServiceSecHandler::OnQtPreCallTimeout(CMessage* /*msg*/) {
  m_bQtPreCall = 0;
  return 1;
}
