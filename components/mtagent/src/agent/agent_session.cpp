// Stand-in definitions; replaced by the real handlers.

#include "agent/agent_handler.h"

uint32_t CMtAgentMsgHandler::OnLogInCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnLogOutCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnAgentLogin(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnIgnoredRsp(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
int CMtAgentMsgHandler::OnAgentLoginTime(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnLogResultInd(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnLogOutResultInd(CMessage* /*pcMsg*/) { return 0; }
void CMtAgentMsgHandler::Dump() {}
