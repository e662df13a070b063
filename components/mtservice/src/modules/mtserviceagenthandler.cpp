// Module 7: the agent module (stand-in): the reports other modules hand it.

#include "modules/mtserviceagenthandler.h"

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structnet.pb.h"

uint32_t CMtServiceAgentHandler::OnConfStatusCmd(const mt::TAgentConfStatus& status, uint32_t bFlag) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Agent_ConfStatus_Cmd);
  msg.AddBody(status);
  mt::TBOOL32 flag;
  flag.set_value(bFlag != 0);
  msg.AddBody(flag);
  return PostMsgToDispatch(msg, emRouteNotify, 0);
}

uint32_t CMtServiceAgentHandler::OnNetInfoCmd(const mt::TNetUsedInfo& netInfo) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Agent_NetInfo_Cmd);
  msg.AddBody(netInfo);
  return PostMsgToDispatch(msg, emRouteNotify, 0);
}

uint32_t CMtServiceAgentHandler::OnReportConSrvsCmd(const mt::TServerInfos& servers) {
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceAgentHandler::OnReportConSrvsCmd] %s",
               DescribeRecord(servers, {.single_line = true}).c_str());
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Agent_Report_ConSrvs_Cmd);
  msg.AddBody(servers);
  return PostMsgToDispatch(msg, emRouteNotify, 0);
}
