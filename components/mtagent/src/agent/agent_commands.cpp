// Stand-in definitions; replaced by the real handlers.

#include "agent/agent_handler.h"

uint32_t CMtAgentMsgHandler::OnExportAllLogFileRsp(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnExportNetCaptureRsp(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnStartUploadLogReq(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnNetCaptureStateNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnSetPackLogInfoCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnPackFileStateReq(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
int CMtAgentMsgHandler::OnGetLogReq(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnPacketCaptureStartReq(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnPacketCaptureStopReq(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnSetResOutputCfgCmd(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnSetRegAddrCmd(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnSetNetworkCmd(CMessage* /*pcMsg*/) { return 0; }
