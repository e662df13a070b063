// Module 7: the agent module (stand-in): the reports other modules hand it
// and the NMS login and logout the login module asks for.

#include "modules/mtserviceagenthandler.h"

#include <string>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "mtservicelog.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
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

uint32_t CMtServiceAgentHandler::OnLogInCmd(const mt::TMtNMSAddr& nms) {
  mt::TNMSLogInCfg cfg;
  mt::TNetAddr* server = cfg.mutable_server_addr();
  server->set_ip(nms.ip());
  server->set_port(nms.port());
  if (!nms.ipv6().empty()) {
    server->set_ip_type(mt::emIpV6);
    server->set_ip_v6(nms.ipv6());
  }
  mt::TNetUsedInfo net;
  (void)mtDscGetData("emMt_Rt_NetUsedInfo", &net);  // unreadable: no network information
  mt::TNMSNetInfo* info = cfg.mutable_net_info();
  info->set_ip(mtIpToText(net.ip()));
  info->set_dns(mtIpToText(net.dns()));
  info->set_gateway(mtIpToText(net.gateway_ip()));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_AgentLogIn_Cmd);
  msg.AddBody(cfg);
  return PostMsgToDispatch(msg, emRouteNotify, 0);
}

uint32_t CMtServiceAgentHandler::OnLogOutCmd() {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_AgentLogOut_Cmd);
  return PostMsgToDispatch(msg, emRouteNotify, 0);
}

void CMtServiceAgentHandler::ReportSrvsAfterLogIn() {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd);
  msg.AddBody(mt::TServerTypes());
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);  // a failure is logged
  // This module keeps no connected servers yet.
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnLogInCmd]connect svr num is 0.\n");
}

void CMtServiceAgentHandler::OnReportIsRecommondVer(uint32_t) {}
void CMtServiceAgentHandler::OnBandwidthCmd(const mt::TMTNetStatus&) {}
void CMtServiceAgentHandler::GetConSrvsInfo(mt::TServerInfos&) {}
void CMtServiceAgentHandler::GetSrvAddrByType(uint32_t, std::string&) {}
