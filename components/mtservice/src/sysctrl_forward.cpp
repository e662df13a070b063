// Module 11: the system-control module (renames between the desktop side
// and the service manager).

#include "sysctrl_forward.h"

#include <ranges>
#include <span>
#include <string_view>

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

// Renames the message by the given lookup and posts it (mode 2); a failure
// is logged and the message dropped. 0 when the lookup knows no new name.
// logFormat: "%s -> %s" with the old and the new name.
uint32_t SysCtrlRelay(CMtMsg* msg, const char* (*rename)(std::string_view), const char* logFormat) {
  const char* to = rename(msg->GetMsgId());
  if (to == nullptr) return 0;
  MT_LOG_INFO(kMdlMtService, logFormat, msg->GetMsgId().c_str(), to);
  msg->SetMsgId(to);
  (void)PostMsgToDispatch(*msg, emRouteNotify, 0);
  return 1;
}

}  // namespace

void CMtServiceSysCtrlHandler::Init() {
  RegMsgHandlers(SysCtrlIncoming(kSysCtrlBllToBus, kSysCtrlBllToBusNum), &CMtServiceSysCtrlHandler::OnForward);
  RegMsgHandlers(SysCtrlIncoming(kSysCtrlBusToBll, kSysCtrlBusToBllNum), &CMtServiceSysCtrlHandler::OnNotify);
  mt::TSubsMsgID ids;
  for (const char* name : SysCtrlIncoming(kSysCtrlBllToBus, kSysCtrlBllToBusNum)) ids.add_msgid(name);
  for (const char* name : SysCtrlIncoming(kSysCtrlBusToBll, kSysCtrlBusToBllNum)) ids.add_msgid(name);
  if (SubscribeMsg(ids) != 1) MT_LOG_ERROR(kMdlMtService, "[CMtServiceSysCtrlHandler::Init] subscribe failed\n");
}

uint32_t CMtServiceSysCtrlHandler::SubscribeMsg(const mt::TSubsMsgID& ids) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceSysCtrlHandler::SubscribeMsg]...\n");
  return CMtServiceAbstractHandler::SubscribeMsg(ids);
}

uint32_t CMtServiceSysCtrlHandler::OnForward(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return SysCtrlRelay(msg, &SysCtrlRenameBllToBus, "[CMtServiceSysCtrlHandler::OnForward] %s -> %s");
}

uint32_t CMtServiceSysCtrlHandler::OnNotify(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return SysCtrlRelay(msg, &SysCtrlRenameBusToBll, "[CMtServiceSysCtrlHandler::OnNotify] %s -> %s");
}
