// The agent module's reports that other modules ask for, seen at a fake NMS
// agent: the NMS login record built from the stored records (never with a
// port), the reports after a successful NMS login from the stored server
// states, the server addresses by type, and the network, bandwidth,
// recommended-version and conference reports.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agent_env.h"
#include "modules/mtserviceagenthandler.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace agent_reports_test {
namespace {

using mtbustest::FakePeer;
using mtpbtest::Bool;
using svctest::WriteKey;

using svctest::kServiceIid;
constexpr char kFakeXmppPwd[] = "fake-xmpp-pwd-4711";
constexpr char kFakeOriginalPwd[] = "fake-original-pwd-4711";

// IPv4 in network order: the first octet in the lowest byte.
constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return a | b << 8 | c << 16 | d << 24; }

template <class T>
T WithIp(uint32_t ip) {
  T record;
  record.set_ip(ip);
  return record;
}

mt::TNetUsedInfo Net(uint32_t ip, uint32_t dns, uint32_t gateway) {
  mt::TNetUsedInfo net;
  net.set_used_type(mt::emNetAdapterWorkType_EthnetCard1);
  net.set_ip(ip);
  net.set_mask(Ip(255, 255, 255, 0));
  net.set_dns(dns);
  net.set_gateway_ip(gateway);
  return net;
}

mt::TNMSNetInfo NetText(const std::string& ip, const std::string& dns, const std::string& gateway) {
  mt::TNMSNetInfo info;
  info.set_ip(ip);
  info.set_dns(dns);
  info.set_gateway(gateway);
  return info;
}

mt::TMtSvrState State(mt::EmServerType type, mt::EmServerState state) {
  mt::TMtSvrState item;
  item.set_svr_type(type);
  item.set_svr_state(state);
  return item;
}

void AddServer(mt::TServerInfos& infos, mt::EmServerType type, const std::string& ip, bool connected) {
  mt::TServerInfo* info = infos.add_svr_infos();
  info->set_svr_type(type);
  info->set_svr_ip(ip);
  info->set_is_svr_con(connected);
}

// The service with the NMS agent (subscribed to the reports) and the
// desktop side.
class AgentEnv : public agenttest::AgentEnv {
 public:
  explicit AgentEnv(uint32_t model = 1) : agenttest::AgentEnv({.model = model}) {
    agent.Subscribe({ev::Ev_MT_AgentLogIn_Cmd, ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd,
                     ev::Ev_MT_Agent_Report_ConSrvs_Cmd, ev::Ev_MT_Agent_NetInfo_Cmd,
                     ev::Ev_MT_Agent_Bandwidth_Cmd, ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd,
                     ev::Ev_MT_Agent_ConfStatus_Cmd, ev::Ev_MT_AgentLogOut_Cmd});
    Bus().RunUntilIdle();
  }
};

// ---------------------------------------------------------------- the NMS login

TEST(AgentReports, NmsLoginRecordCarriesTheTerminalsIdentityAndNoPort) {
  AgentEnv env;
  WriteKey("emMt_Rt_NetUsedInfo", Net(Ip(10, 1, 2, 30), Ip(10, 1, 0, 53), Ip(10, 1, 2, 1)));
  mt::TMtAPSSvrAddr aps;
  aps.set_domain("aps.example.org");
  aps.set_aps_login_ip(Ip(192, 168, 5, 6));
  aps.set_aps_login_port(60090);
  aps.set_priority(2);
  WriteKey("emMt_Rt_CurAPS", aps);
  mt::TTerminalInfo terminal;
  terminal.set_model(mt::emOrbWindows);
  terminal.set_software_ver("6.1.0.4");
  terminal.set_oem_info("OEM-Test");
  terminal.set_serial_num("SN-1");
  WriteKey("emMt_Rt_TerlInfo", terminal);
  mt::TMtTerminalName name;
  name.set_e164("0512000001");
  name.set_alias("Desk 7");
  WriteKey("emMt_Cfg_TerminalName", name);
  mt::TMTUserInfoFromAps user;
  user.set_niid("niid-0042");
  user.set_e164("0512000001");
  user.set_xmpp_pwd(kFakeXmppPwd);
  user.set_original_pwd(kFakeOriginalPwd);
  WriteKey("emMt_Rt_UserInfoFromAps", user);
  mt::TNMSClientHWInfo hw;
  hw.set_os("Linux");
  hw.set_cpu_type("x86_64");
  hw.set_cpu_freq(2400);
  hw.set_memory(16384);
  hw.set_cpu_num(8);
  WriteKey("emMt_Cfg_NmsClientHWInfo", hw);
  svctest::LevelLogCapture log(env.Fixture().Base() + "/agent_login.log");

  // The login module hands the desktop's NMS address on.
  mt::TMtNMSAddr nms;
  nms.set_domain("nms.example.org");
  nms.set_ip(Ip(192, 168, 1, 20));
  nms.set_port(8080);
  env.ui.Send(ev::Ev_MT_BLL_AgentLogIn_Cmd, nms);

  mt::TNMSLogInCfg want;
  want.mutable_server_addr()->set_ip_type(mt::emIpV4);
  want.mutable_server_addr()->set_ip(Ip(192, 168, 1, 20));
  *want.mutable_net_info() = NetText("10.1.2.30", "10.1.0.53", "10.1.2.1");
  *want.mutable_aps_addr() = aps;
  want.set_model(mt::emOrbWindows);
  want.set_dev_ver("6.1.0.4");
  want.set_oem("OEM-Test");
  want.set_dev_name("Desk 7");
  want.set_dev_id("niid-0042");
  *want.mutable_hw_info() = hw;
  auto got = env.agent.Expect(ev::Ev_MT_AgentLogIn_Cmd).From(kServiceIid).WithBodyCount(1).With(want);
  ASSERT_TRUE(got.Found());
  const auto* cfg = got.Msg().GetBody<mt::TNMSLogInCfg>(0);
  ASSERT_NE(cfg, nullptr);
  EXPECT_FALSE(cfg->server_addr().has_port());
  env.ExpectQuiet();

  log.Stop();
  EXPECT_NE(log.InfoUp().find("[CMtServiceAgentHandler::OnLogInCmd]...\n"), std::string::npos);
  const std::string logs = svctest::AllLogText(env.Fixture().Base(), log.All());
  EXPECT_EQ(logs.find(kFakeXmppPwd), std::string::npos);
  EXPECT_EQ(logs.find(kFakeOriginalPwd), std::string::npos);
}

TEST(AgentReports, NmsLoginWithNothingStoredStillGoesOutWithEmptyFields) {
  AgentEnv env(0);  // not even the terminal record
  // The login record names the IPv4 address only: never a port, nor the
  // NMS record's IPv6 text.
  for (const char* ipv6 : {"", "fe80::1"}) {
    SCOPED_TRACE(ipv6);
    mt::TMtNMSAddr nms;
    nms.set_ip(Ip(192, 168, 1, 21));
    nms.set_port(443);
    if (*ipv6 != '\0') nms.set_ipv6(ipv6);
    EXPECT_EQ(env.Bus().Call([&] { return AgentEnv::Agent()->OnLogInCmd(nms); }), 1u);
    mt::TNMSLogInCfg want;
    want.mutable_server_addr()->set_ip_type(mt::emIpV4);
    want.mutable_server_addr()->set_ip(Ip(192, 168, 1, 21));
    *want.mutable_net_info() = NetText("0.0.0.0", "0.0.0.0", "0.0.0.0");
    want.mutable_aps_addr();
    want.set_model(mt::emModelBegin);
    want.set_dev_ver("");
    want.set_oem("");
    want.set_dev_name("");
    want.set_dev_id("");
    want.mutable_hw_info();
    auto got = env.agent.Expect(ev::Ev_MT_AgentLogIn_Cmd).WithBodyCount(1).With(want);
    ASSERT_TRUE(got.Found());
    const auto* cfg = got.Msg().GetBody<mt::TNMSLogInCfg>(0);
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->server_addr().ip_type(), mt::emIpV4);
    EXPECT_TRUE(cfg->server_addr().has_ip_type());
    EXPECT_FALSE(cfg->server_addr().has_port());
    EXPECT_FALSE(cfg->server_addr().has_ip_v6());
    env.ExpectQuiet();
  }
}

// ---------------------------------------------------------------- after the login

TEST(AgentReports, AfterTheLoginTheServersToBeAndBeingConnectedAreReported) {
  struct Case {
    const char* name;
    bool store;
    std::vector<mt::TMtSvrState> states;
    std::vector<mt::EmServerType> should;
    bool connectedReport;
  };
  const Case cases[] = {
      {"nothing stored", false, {}, {}, false},
      {"only the address server", true, {State(mt::emAPS, mt::emLogin_Succ)}, {mt::emXNU}, false},
      {"servers beside the address server",
       true,
       {State(mt::emAPS, mt::emLogin_Succ), State(mt::emXNU, mt::emLogin_Succ), State(mt::emKIS, mt::emLogin_Succ),
        State(mt::emNonH323, mt::emLogin_Err), State(mt::emStdH323, mt::emLogin_Succ),
        State(mt::emSIP, mt::emLogging_In)},
       {mt::emXNU, mt::emSIP, mt::emStdH323},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AgentEnv env;
    WriteKey("emMt_Rt_XNU", WithIp<mt::TMtXMPPInfo>(Ip(172, 16, 0, 9)));
    WriteKey("emMt_Cfg_CSU", WithIp<mt::TMtCSUAddr>(Ip(172, 16, 0, 23)));
    WriteKey("emMt_Cfg_SipSvr", WithIp<mt::TMtSipSvrAddr>(Ip(172, 16, 0, 5)));
    if (c.store) {
      mt::TMtSvrStateTable table;
      for (const auto& s : c.states) *table.add_state_items() = s;
      WriteKey("emMt_Rt_SvrLoginStatus", table);
    }
    CMtServiceAgentHandler* agent = AgentEnv::Agent();
    // The module's state and its posts belong to the service's side: the
    // harness runs them while the bus is pumped.
    env.Bus().Call([&] {
      agent->m_tShouldConSrvs.Clear();
      for (mt::EmServerType t : c.should) agent->m_tShouldConSrvs.add_svr_type(t);
    });
    svctest::LevelLogCapture log(env.Fixture().Base() + "/agent_after.log");
    env.Bus().Call([&] { agent->ReportSrvsAfterLogIn(); });

    mt::TServerTypes should;
    for (mt::EmServerType t : c.should) should.add_svr_type(t);
    env.agent.Expect(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd).From(kServiceIid).WithBodyCount(1).With(should).WithPath(
        {});
    if (c.connectedReport) {
      mt::TServerInfos want;
      AddServer(want, mt::emXNU, "172.16.0.9", true);
      AddServer(want, mt::emKIS, "", true);  // no address of its own
      AddServer(want, mt::emNonH323, "172.16.0.23", false);
      AddServer(want, mt::emStdH323, "172.16.0.23", true);
      AddServer(want, mt::emSIP, "172.16.0.5", false);
      env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).From(kServiceIid).WithBodyCount(1).With(want);
    }
    env.ExpectQuiet();
    log.Stop();
    const bool noneLine =
        log.InfoUp().find("[CMtServiceAgentHandler::OnLogInCmd]connect svr num is 0.\n") != std::string::npos;
    EXPECT_EQ(noneLine, !c.connectedReport);
  }
}

// The NMS agent reports a successful login on the bus: the login module
// has the agent module report the servers to be and being connected.
TEST(AgentReports, LoginResultOnTheBusReportsTheServers) {
  AgentEnv env;
  WriteKey("emMt_Rt_XNU", WithIp<mt::TMtXMPPInfo>(Ip(172, 16, 0, 9)));
  WriteKey("emMt_Cfg_NMS", WithIp<mt::TMtNMSAddr>(Ip(172, 16, 0, 3)));
  mt::TMtSvrStateTable table;
  *table.add_state_items() = State(mt::emAPS, mt::emLogin_Succ);
  *table.add_state_items() = State(mt::emXNU, mt::emLogin_Succ);
  WriteKey("emMt_Rt_SvrLoginStatus", table);
  CMtServiceAgentHandler* agent = AgentEnv::Agent();
  const mt::TServerTypes should = svctest::FromText<mt::TServerTypes>("svr_type: emXNU svr_type: emNMS");
  env.Bus().Call([&] { agent->m_tShouldConSrvs = should; });
  svctest::LevelLogCapture log(env.Fixture().Base() + "/agent_bus_login.log");

  mt::TNMSLogInResult ok;
  ok.set_login_ok(true);
  env.agent.Send(ev::Ev_MT_AgentLogInResult_Ntf, ok);
  env.Bus().RunUntilIdle();

  env.agent.Expect(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd).From(kServiceIid).WithBodyCount(1).With(should);
  // The stored states, now with the NMS logged in, but the address server.
  mt::TServerInfos want;
  AddServer(want, mt::emXNU, "172.16.0.9", true);
  AddServer(want, mt::emNMS, "172.16.0.3", true);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).From(kServiceIid).WithBodyCount(1).With(want);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd);  // the login module's own report of its table
  env.ExpectQuiet();
  log.Stop();
  EXPECT_EQ(log.InfoUp().find("connect svr num is 0"), std::string::npos);
}

TEST(AgentReports, ServerAddressesByTypeFromTheirOwnKeys) {
  AgentEnv env;
  mt::TMtAPSSvrAddr aps;
  aps.set_aps_login_ip(Ip(10, 9, 0, 0));
  WriteKey("emMt_Rt_CurAPS", aps);
  WriteKey("emMt_Rt_XNU", WithIp<mt::TMtXMPPInfo>(Ip(10, 9, 0, 1)));
  WriteKey("emMt_Cfg_SUS", WithIp<mt::TMtSUSAddr>(Ip(10, 9, 0, 2)));
  WriteKey("emMt_Cfg_NMS", WithIp<mt::TMtNMSAddr>(Ip(10, 9, 0, 3)));
  WriteKey("emMt_Cfg_NTS", WithIp<mt::TMtNTSAddr>(Ip(10, 9, 0, 4)));
  WriteKey("emMt_Cfg_SipSvr", WithIp<mt::TMtSipSvrAddr>(Ip(10, 9, 0, 5)));
  WriteKey("emMt_Cfg_CSU", WithIp<mt::TMtCSUAddr>(Ip(10, 9, 0, 6)));
  // emMt_Cfg_NTP stays unstored.
  WriteKey("emMt_Cfg_VOD", WithIp<mt::TMtVODSvrCfg>(Ip(10, 9, 0, 9)));
  WriteKey("emMt_Rt_MeetingCtrl", WithIp<mt::TMtMeetingSvrAddr>(Ip(10, 9, 0, 10)));
  WriteKey("emMt_Rt_PlatformApi", WithIp<mt::TMtPlatformApiAddr>(Ip(10, 9, 0, 11)));
  WriteKey("emMt_Cfg_VRS", WithIp<mt::TMtVRSSvrCfg>(Ip(10, 9, 0, 12)));
  WriteKey("emMt_Cfg_DCS", WithIp<mt::TMtDCSSvrAddr>(Ip(10, 9, 0, 13)));
  const struct {
    uint32_t type;
    const char* text;
  } cases[] = {
      {mt::emAPS, "10.9.0.0"},      {mt::emXNU, "10.9.0.1"},       {mt::emSUS, "10.9.0.2"},
      {mt::emNMS, "10.9.0.3"},      {mt::emNTS, "10.9.0.4"},       {mt::emSIP, "10.9.0.5"},
      {mt::emNonH323, "10.9.0.6"},  {mt::emStdH323, "10.9.0.6"},   {mt::emNTP, "0.0.0.0"},
      {mt::emVOD, "10.9.0.9"},      {mt::emNiMeeting, "10.9.0.10"}, {mt::emNiPlatform, "10.9.0.11"},
      {mt::emVRS, "10.9.0.12"},     {mt::emDCS, "10.9.0.13"},      {mt::emNS, "as before"},
      {mt::emKIS, "as before"},     {mt::emWebRtc, "as before"},   {mt::emServerTypeEnd, "as before"},
  };
  for (const auto& c : cases) {
    std::string text = "as before";
    CMtServiceAgentHandler::GetSrvAddrByType(c.type, text);
    EXPECT_EQ(text, c.text) << c.type;
  }
  env.ExpectQuiet();
}

// ---------------------------------------------------------------- the other reports

TEST(AgentReports, NetworkBandwidthVersionAndConferenceReports) {
  AgentEnv env;
  CMtServiceAgentHandler* agent = AgentEnv::Agent();
  svctest::LevelLogCapture log(env.Fixture().Base() + "/agent_reports.log");

  // The network settings go as three dotted texts, not as the record.
  // The operations run through the harness, as other modules call them on
  // the service's side.
  const mt::TNetUsedInfo net = Net(Ip(192, 168, 7, 40), Ip(192, 168, 7, 2), Ip(192, 168, 7, 254));
  EXPECT_EQ(env.Bus().Call([&] { return agent->OnNetInfoCmd(net); }), 1u);
  env.agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd)
      .From(kServiceIid)
      .WithBodyCount(1)
      .With(NetText("192.168.7.40", "192.168.7.2", "192.168.7.254"));

  mt::TMTNetStatus bandwidth;
  bandwidth.set_is_timeout(false);
  bandwidth.mutable_up_bandwidth_info()->set_band_width(4096);
  bandwidth.mutable_down_bandwidth_info()->set_band_width(8192);
  bandwidth.mutable_down_bandwidth_info()->set_drop_rate(2);
  env.Bus().Call([&] { agent->OnBandwidthCmd(bandwidth); });
  env.agent.Expect(ev::Ev_MT_Agent_Bandwidth_Cmd).From(kServiceIid).WithBodyCount(1).With(bandwidth);

  for (uint32_t flag : {1u, 0u}) {
    env.Bus().Call([&] { agent->OnReportIsRecommondVer(flag); });
    env.agent.Expect(ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd).From(kServiceIid).WithBodyCount(1).With(
        Bool(flag != 0));
  }

  // The channel manager's report: an empty state with the flag false.
  EXPECT_EQ(env.Bus().Call([&] { return agent->OnConfStatusCmd(mt::TAgentConfStatus(), 0); }), 1u);
  env.agent.Expect(ev::Ev_MT_Agent_ConfStatus_Cmd).WithBodyCount(2).With(mt::TAgentConfStatus()).With(Bool(false));

  // The NMS logout: no body.
  EXPECT_EQ(env.Bus().Call([&] { return agent->OnLogOutCmd(); }), 1u);
  env.agent.Expect(ev::Ev_MT_AgentLogOut_Cmd).From(kServiceIid).WithBodyCount(0);

  // A server's connection changed: the list as it came.
  mt::TServerInfos servers;
  AddServer(servers, mt::emSIP, "172.16.0.5", false);
  EXPECT_EQ(env.Bus().Call([&] { return agent->OnReportConSrvsCmd(servers); }), 1u);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).From(kServiceIid).WithBodyCount(1).With(servers);
  env.ExpectQuiet();

  log.Stop();
  const std::string info = log.InfoUp();
  for (const char* op :
       {"OnNetInfoCmd", "OnBandwidthCmd", "OnReportIsRecommondVer", "OnConfStatusCmd", "OnLogOutCmd"}) {
    EXPECT_NE(info.find(std::string("[CMtServiceAgentHandler::") + op + "]...\n"), std::string::npos) << op;
  }
  // The server list's line is a DEBUG line.
  const std::string conSrvs = "[CMtServiceAgentHandler::OnReportConSrvsCmd]...\n";
  EXPECT_NE(log.All().find(conSrvs), std::string::npos);
  EXPECT_EQ(info.find(conSrvs), std::string::npos);
}

}  // namespace
}  // namespace agent_reports_test
