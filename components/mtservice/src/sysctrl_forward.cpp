// Module 11: the system-control module (renames between the desktop side
// and the service manager).

#include "sysctrl_forward.h"

#include <vector>

#include "mtlog/mtlog.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structcommon.pb.h"
#include "sysctrl_renames.h"

void CMtServiceSysCtrlHandler::Init() {
  std::vector<const char*> incoming;
  for (const TSysCtrlRename& row : SysCtrlRenames()) incoming.push_back(row.incoming);
  RegMsgHandlers(incoming, &CMtServiceSysCtrlHandler::OnRelay);
  mt::TSubsMsgID ids;
  for (const char* name : incoming) ids.add_msgid(name);
  if (SubscribeMsg(ids) != 1) MT_LOG_ERROR(kMdlMtService, "[CMtServiceSysCtrlHandler::Init] subscribe failed\n");
}

uint32_t CMtServiceSysCtrlHandler::SubscribeMsg(const mt::TSubsMsgID& ids) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceSysCtrlHandler::SubscribeMsg]...\n");
  return CMtServiceAbstractHandler::SubscribeMsg(ids);
}

uint32_t CMtServiceSysCtrlHandler::OnRelay(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const TSysCtrlRename* row = FindSysCtrlRename(msg->GetMsgId());
  if (row == nullptr) return 0;
  switch (row->log) {
    case EmSysCtrlLog::kInfo:
      MT_LOG_INFO(kMdlMtService, "[CMtServiceSysCtrlHandler::%s]...\n", row->handler);
      break;
    case EmSysCtrlLog::kDebug:
      MT_LOG_DEBUG(kMdlMtService, "[CMtServiceSysCtrlHandler::%s]...\n", row->handler);
      break;
    case EmSysCtrlLog::kNone:
      break;
  }
  msg->SetMsgId(row->outgoing);
  // A failed post is logged there; the message is dropped and still ours.
  (void)PostMsgToDispatch(*msg, emRouteNotify, 0);
  return 1;
}
