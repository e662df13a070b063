// Placeholder: the login state machine.

#include "mtdcs_handler.h"

uint32_t CMtDcsMsgHandler::OnDCSLoginSrvReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSLogoutReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSLoginResultNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSLoginSrvRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSRetryLoginCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
int CMtDcsMsgHandler::OnRetryLogin(CMessage* /*msg*/) { return 1; }
int CMtDcsMsgHandler::OnRetryLoginSrv(CMessage* /*msg*/) { return 1; }
int CMtDcsMsgHandler::OnKeepAliveTime(CMessage* /*msg*/) { return 1; }
int CMtDcsMsgHandler::OnLogoutTime(CMessage* /*msg*/) { return 1; }
