// Module 11: the system-control module (renames between the desktop side
// and the service manager).

#include "sysctrl_forward.h"

#include <ranges>
#include <span>

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structcommon.pb.h"
#include "sysctrl_renames.h"

namespace {

// The incoming names of a rename table.
auto SysCtrlIncoming(const TSysCtrlRename* rows, size_t count) {
  return std::span(rows, count) | std::views::transform(&TSysCtrlRename::incoming);
}

}  // namespace

CMtServiceSysCtrlHandler* CMtServiceSysCtrlHandler::s_pInstance = nullptr;

CMtServiceSysCtrlHandler* CMtServiceSysCtrlHandler::GetInstance() {
  if (s_pInstance == nullptr) s_pInstance = new CMtServiceSysCtrlHandler();
  return s_pInstance;
}

void CMtServiceSysCtrlHandler::Init() {
  RegMsgHandlers(SysCtrlIncoming(kSysCtrlBllToBus, kSysCtrlBllToBusNum), &CMtServiceSysCtrlHandler::OnForward);
  RegMsgHandlers(SysCtrlIncoming(kSysCtrlBusToBll, kSysCtrlBusToBllNum), &CMtServiceSysCtrlHandler::OnNotify);
  mt::TSubsMsgID ids;
  for (const char* name : SysCtrlIncoming(kSysCtrlBllToBus, kSysCtrlBllToBusNum)) ids.add_msgid(name);
  for (const char* name : SysCtrlIncoming(kSysCtrlBusToBll, kSysCtrlBusToBllNum)) ids.add_msgid(name);
  if (SubscribeMsg(ids) != 1) MT_LOG_ERROR(kMdlMtService, "[CMtServiceSysCtrlHandler::Init] subscribe failed\n");
}

void CMtServiceSysCtrlHandler::Exit() {
  ExitRoutes();
  CMtServiceSysCtrlHandler* self = s_pInstance;
  s_pInstance = nullptr;
  delete self;
}

uint32_t CMtServiceSysCtrlHandler::SubscribeMsg(const mt::TSubsMsgID& ids) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceSysCtrlHandler::SubscribeMsg]...\n");
  return CMtServiceAbstractHandler::SubscribeMsg(ids);
}

uint32_t CMtServiceSysCtrlHandler::OnForward(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const char* to = SysCtrlRenameBllToBus(msg->GetMsgId());
  if (to == nullptr) return 0;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceSysCtrlHandler::OnForward] %s -> %s", msg->GetMsgId().c_str(), to);
  msg->SetMsgId(to);
  (void)PostMsgToDispatch(*msg, emRouteNotify, 0);  // a failure is logged; the message is dropped
  return 1;
}

uint32_t CMtServiceSysCtrlHandler::OnNotify(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const char* to = SysCtrlRenameBusToBll(msg->GetMsgId());
  if (to == nullptr) return 0;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceSysCtrlHandler::OnNotify] %s -> %s", msg->GetMsgId().c_str(), to);
  msg->SetMsgId(to);
  (void)PostMsgToDispatch(*msg, emRouteNotify, 0);
  return 1;
}
