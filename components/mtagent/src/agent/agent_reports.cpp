// Stand-in definitions; replaced by the real handlers.

#include "agent/agent_handler.h"

uint32_t CMtAgentMsgHandler::OnReportShouldConSrvsCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnReportConSrvsCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnGKRegistResult(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnReportAlarmCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnReportIsRecommandCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnReportExceptionLogCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnConfStatusCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnBandwidthCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnNetInfoCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnMtPfmInfoNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnBluntInfoNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnGetAudVidStatusRsp(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnNetworkCfgUpdNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnStateSecretUpdNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnWebRtcStatisNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnReportOperateInfoNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnReportConfInfoCmd(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnUpdateMicrophonesNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
uint32_t CMtAgentMsgHandler::OnUpdateCamerasNtf(CMtMsg* /*pcMsg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) { return 0; }
int CMtAgentMsgHandler::OnGetVolumeReq(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnGetAudVidStatusReq(CMessage* /*pcMsg*/) { return 0; }
int CMtAgentMsgHandler::OnReportConfInfoTimer(CMessage* /*pcMsg*/) { return 0; }
void CMtAgentMsgHandler::ReportAlarm(uint32_t /*dwCodeId*/, uint32_t /*bStatus*/) {}
bool CMtAgentMsgHandler::IsShouldConSrvType(uint32_t /*svrType*/) const { return false; }
bool CMtAgentMsgHandler::IsSrvTypeOfCallProtocol(uint32_t /*svrType*/) const { return false; }
