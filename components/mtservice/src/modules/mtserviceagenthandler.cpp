// Module 7: the agent module: the reports other modules hand it for the
// network-management agent, and the NMS login and logout the login module
// asks for.

#include "modules/mtserviceagenthandler.h"

#include <initializer_list>
#include <string>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "mtservicelog.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace {

// The stored IPv4 address (network order) of the record under key, read as
// T; a failed read gives the address 0.
template <class T>
uint32_t AgentStoredIp(const char* key) {
  T record;
  (void)mtDscGetData(key, &record);  // unreadable: the empty record
  return record.ip();
}

uint32_t AgentStoredApsIp(const char* key) {
  mt::TMtAPSSvrAddr record;
  (void)mtDscGetData(key, &record);
  return record.aps_login_ip();
}

struct TAgentSrvAddrRow {
  uint32_t type;  // EmServerType
  const char* key;
  uint32_t (*read)(const char* key);
};

// Where each server type keeps its address; both H.323 types name the CSU.
// clang-format off
constexpr TAgentSrvAddrRow kAgentSrvAddrRows[] = {
    {mt::emAPS, "emMt_Rt_CurAPS", &AgentStoredApsIp},
    {mt::emXNU, "emMt_Rt_XNU", &AgentStoredIp<mt::TMtXMPPInfo>},
    {mt::emSUS, "emMt_Cfg_SUS", &AgentStoredIp<mt::TMtSUSAddr>},
    {mt::emNMS, "emMt_Cfg_NMS", &AgentStoredIp<mt::TMtNMSAddr>},
    {mt::emNTS, "emMt_Cfg_NTS", &AgentStoredIp<mt::TMtNTSAddr>},
    {mt::emSIP, "emMt_Cfg_SipSvr", &AgentStoredIp<mt::TMtSipSvrAddr>},
    {mt::emNonH323, "emMt_Cfg_CSU", &AgentStoredIp<mt::TMtCSUAddr>},
    {mt::emStdH323, "emMt_Cfg_CSU", &AgentStoredIp<mt::TMtCSUAddr>},
    {mt::emNTP, "emMt_Cfg_NTP", &AgentStoredIp<mt::TMtNTPAddr>},
    {mt::emVOD, "emMt_Cfg_VOD", &AgentStoredIp<mt::TMtVODSvrCfg>},
    {mt::emNiMeeting, "emMt_Rt_MeetingCtrl", &AgentStoredIp<mt::TMtMeetingSvrAddr>},
    {mt::emNiPlatform, "emMt_Rt_PlatformApi", &AgentStoredIp<mt::TMtPlatformApiAddr>},
    {mt::emVRS, "emMt_Cfg_VRS", &AgentStoredIp<mt::TMtVRSSvrCfg>},
    {mt::emDCS, "emMt_Cfg_DCS", &AgentStoredIp<mt::TMtDCSSvrAddr>},
};
// clang-format on

// The network settings in use as the agent takes them: three dotted texts.
void AgentFillNetInfo(const mt::TNetUsedInfo& net, mt::TNMSNetInfo* info) {
  info->set_ip(mtIpToText(net.ip()));
  info->set_dns(mtIpToText(net.dns()));
  info->set_gateway(mtIpToText(net.gateway_ip()));
}

// A new message for the agent with the bodies in order, posted in mode 2 (not
// to the protocol side). The post's result: 1 / 0 (a failure is logged there).
uint32_t AgentPost(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* body : bodies) msg.AddBody(*body);
  return PostMsgToDispatch(msg, emRouteNotify, 0);
}

}  // namespace

uint32_t CMtServiceAgentHandler::OnConfStatusCmd(const mt::TAgentConfStatus& status, uint32_t bFlag) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnConfStatusCmd]...\n");
  mt::TBOOL32 flag;
  flag.set_value(bFlag != 0);
  return AgentPost(ev::Ev_MT_Agent_ConfStatus_Cmd, {&status, &flag});
}

uint32_t CMtServiceAgentHandler::OnNetInfoCmd(const mt::TNetUsedInfo& netInfo) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnNetInfoCmd]...\n");
  mt::TNMSNetInfo info;
  AgentFillNetInfo(netInfo, &info);
  return AgentPost(ev::Ev_MT_Agent_NetInfo_Cmd, {&info});
}

uint32_t CMtServiceAgentHandler::OnReportConSrvsCmd(const mt::TServerInfos& servers) {
  MT_LOG_DEBUG(kMdlMtService, "[CMtServiceAgentHandler::OnReportConSrvsCmd]...\n");
  return AgentPost(ev::Ev_MT_Agent_Report_ConSrvs_Cmd, {&servers});
}

uint32_t CMtServiceAgentHandler::OnLogInCmd(const mt::TMtNMSAddr& nms) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnLogInCmd]...\n");
  mt::TNMSLogInCfg cfg;
  // The agent takes the NMS server's port from its own settings: the login
  // record names the address only, whatever the NMS record holds.
  mt::TNetAddr* server = cfg.mutable_server_addr();
  server->set_ip_type(mt::emIpV4);
  server->set_ip(nms.ip());

  // Failed reads leave the records empty; the login goes out anyway.
  mt::TNetUsedInfo net;
  (void)mtDscGetData("emMt_Rt_NetUsedInfo", &net);
  AgentFillNetInfo(net, cfg.mutable_net_info());
  mt::TMtAPSSvrAddr aps;
  (void)mtDscGetData("emMt_Rt_CurAPS", &aps);
  *cfg.mutable_aps_addr() = aps;
  mt::TTerminalInfo terminal;
  (void)mtDscGetData("emMt_Rt_TerlInfo", &terminal);
  cfg.set_model(terminal.model());
  cfg.set_dev_ver(terminal.software_ver());
  cfg.set_oem(terminal.oem_info());
  mt::TMtTerminalName name;
  (void)mtDscGetData("emMt_Cfg_TerminalName", &name);
  cfg.set_dev_name(name.alias());
  mt::TMTUserInfoFromAps user;  // only its id is taken (the record holds passwords)
  (void)mtDscGetData("emMt_Rt_UserInfoFromAps", &user);
  cfg.set_dev_id(user.niid());
  mt::TNMSClientHWInfo hw;
  (void)mtDscGetData("emMt_Cfg_NmsClientHWInfo", &hw);
  *cfg.mutable_hw_info() = hw;

  return AgentPost(ev::Ev_MT_AgentLogIn_Cmd, {&cfg});
}

uint32_t CMtServiceAgentHandler::OnLogOutCmd() {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnLogOutCmd]...\n");
  return AgentPost(ev::Ev_MT_AgentLogOut_Cmd, {});
}

void CMtServiceAgentHandler::ReportSrvsAfterLogIn() {
  CMtMsg should;
  should.Clear();
  should.SetMsgId(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd);
  should.AddBody(m_tShouldConSrvs);
  (void)PostTo(should, emRouteNotify);  // the header as built; a failure is logged

  mt::TServerInfos connected;
  GetConSrvsInfo(connected);
  if (connected.svr_infos_size() == 0) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnLogInCmd]connect svr num is 0.\n");
    return;
  }
  (void)OnReportConSrvsCmd(connected);  // a failed post is logged
}

void CMtServiceAgentHandler::OnReportIsRecommondVer(uint32_t bRecommend) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnReportIsRecommondVer]...\n");
  mt::TBOOL32 flag;
  flag.set_value(bRecommend != 0);
  (void)AgentPost(ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, {&flag});  // a failure is logged
}

void CMtServiceAgentHandler::OnBandwidthCmd(const mt::TMTNetStatus& result) {
  MT_LOG_INFO(kMdlMtService, "[CMtServiceAgentHandler::OnBandwidthCmd]...\n");
  (void)AgentPost(ev::Ev_MT_Agent_Bandwidth_Cmd, {&result});  // a failure is logged
}

void CMtServiceAgentHandler::GetConSrvsInfo(mt::TServerInfos& out) {
  mt::TMtSvrStateTable table;
  if (mtDscGetData("emMt_Rt_SvrLoginStatus", &table) != 0) return;  // nothing known: an empty list
  for (const mt::TMtSvrState& item : table.state_items()) {
    if (item.svr_type() == mt::emAPS) continue;  // the address server is no connected server
    std::string ip;
    GetSrvAddrByType(item.svr_type(), ip);
    mt::TServerInfo* info = out.add_svr_infos();
    info->set_svr_ip(ip);
    info->set_svr_type(item.svr_type());
    info->set_is_svr_con(item.svr_state() == mt::emLogin_Succ);
  }
}

void CMtServiceAgentHandler::GetSrvAddrByType(uint32_t type, std::string& text) {
  for (const TAgentSrvAddrRow& row : kAgentSrvAddrRows) {
    if (row.type == type) {
      text = mtIpToText(row.read(row.key));
      return;
    }
  }
  // Types above the data-conference server keep the text as it was.
}
