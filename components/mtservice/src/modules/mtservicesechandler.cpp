// Module 13: the security module's frame (map, timers, subscription), the
// relays to and from mtsec, the QT device test and the QT hooks. The strong
// authentication is in mtservicesecauth.cpp.

#include "modules/mtservicesechandler.h"

#include <string>
#include <string_view>

#include "mtlog/mtlog.h"
#include "mtmsg/msgfamilies.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace {

constexpr std::string_view kMtSecBusPrefix = ev::family::kMt;
constexpr std::string_view kMtSecBllPrefix = ev::family::kMtBll;

bool MtSecEndsWith(std::string_view name, std::string_view tail) {
  return name.size() >= tail.size() && name.substr(name.size() - tail.size()) == tail;
}

}  // namespace

void CMtServiceSecHandler::Init() {
  ResetStrongAuth();
  BuildMsgMap();
}

void CMtServiceSecHandler::BuildMsgMap() {
  (void)RegTimerHandler(kStrongAuthTimer, &CMtServiceSecHandler::OnSecAuthTimeout);
  (void)RegTimerHandler(kStrongAuthCallTimer, &CMtServiceSecHandler::OnSecAuthTimeout);
  (void)RegTimerHandler(kQtPreCallTimer, &CMtServiceSecHandler::OnQtPreCallTimeout);
}

void CMtServiceSecHandler::ForwardToComponent(CMtMsg& msg) {
  const std::string& name = msg.GetMsgId();
  if (name.compare(0, kMtSecBllPrefix.size(), kMtSecBllPrefix) != 0) return;
  const uint32_t mode = MtSecEndsWith(name, "Req") ? emRouteRequest : emRouteNotify;
  std::string to(kMtSecBusPrefix);
  to.append(name, kMtSecBllPrefix.size());
  msg.SetMsgId(to);
  (void)PostMsgToDispatch(msg, mode, 0);
}

void CMtServiceSecHandler::ForwardToUi(CMtMsg& msg) {
  const std::string& name = msg.GetMsgId();
  if (name.compare(0, kMtSecBusPrefix.size(), kMtSecBusPrefix) != 0) return;
  const uint32_t mode = MtSecEndsWith(name, "Rsp") ? emRouteReply : emRouteNotify;
  std::string to(kMtSecBllPrefix);
  to.append(name, kMtSecBusPrefix.size());
  msg.SetMsgId(to);
  (void)PostMsgToDispatch(msg, mode, 0);
}

uint32_t CMtServiceSecHandler::OnForwardToComponent(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg != nullptr) ForwardToComponent(*msg);
  return 1;
}

uint32_t CMtServiceSecHandler::OnForwardToUi(CMtMsg* msg, uint32_t, uint32_t) {
  if (msg != nullptr) ForwardToUi(*msg);
  return 1;
}

uint32_t CMtServiceSecHandler::OnSecTestQTDevice_Req(CMtMsg*, uint32_t, uint32_t) { return 1; }

void CMtServiceSecHandler::HandlerQtSetting(const mt::TMtQtAddr&) {}

uint32_t CMtServiceSecHandler::SendQtPreCallMsg() { return 0; }

int CMtServiceSecHandler::OnQtPreCallTimeout(CMessage*) {
  m_bQtPreCallWaiting = 0;
  return 1;
}

void CMtServiceSecHandler::SetQtLogLevel(uint32_t) {}
