// Placeholder: the conference state machine.

#include "mtdcs_handler.h"

uint32_t CMtDcsMsgHandler::OnDCSCreateConfReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSCreateConfResultRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSGetConfAddrReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSGetConfRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnJoinConfDomainRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSConfResultNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSJoinConfResultRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSConfEnd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnDCSInviteUserCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
uint32_t CMtDcsMsgHandler::OnMtcLoginRsp(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 1; }
int CMtDcsMsgHandler::OnJoinConfOverTime(CMessage* /*msg*/) { return 1; }
int CMtDcsMsgHandler::OnGetConfAddrOverTime(CMessage* /*msg*/) { return 1; }
