// Stand-in definitions; replaced by the real handlers.

#include "agent/agent_handler.h"

uint32_t CMtAgentMsgHandler::OnReportDevicePerformanceReq(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnDeviceWarnNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnGetOpsCollectDataNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnConfCallLinkStateNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
int CMtAgentMsgHandler::OnPfmInfoReq(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnSetMediaCollectConfigCmd(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnGetOpsCollectDataTimer(CMessage* /*pcMsg*/) { return 0; }
