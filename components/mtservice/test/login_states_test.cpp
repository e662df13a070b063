// The login module's server states towards the NMS agent (the full
// connection report, one service's report), the logout of the business
// services whose addresses the address server changed, the logout of every
// service and the switch of the call protocol's registration server.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <functional>
#include <string>
#include <vector>

#include "login_env.h"
#include "mtlogtest/log_capture.h"
#include "reg_test_env.h"
#include "structcommon.pb.h"
#include "structdcs.pb.h"

namespace login_states_test {

using namespace logintest;
using logintest::kServiceIid;

constexpr uint32_t kStatesReason = 90;  // a registration given up at logout

mt::TServerInfo StatesInfo(mt::EmServerType type, const std::string& ip, bool connected) {
  mt::TServerInfo info;
  info.set_svr_type(type);
  info.set_svr_ip(ip);
  info.set_is_svr_con(connected);
  return info;
}

mt::TMTServerAddrs StatesChanged(std::initializer_list<mt::EmServerType> types) {
  mt::TMTServerAddrs addrs;
  for (mt::EmServerType t : types) {
    mt::TMTServerAddr* a = addrs.add_server_addr();
    a->set_emtype(t);
    a->set_domain("changed.example.org");
    a->set_ipv4(0x0901A8C0);
    a->set_port(443);
  }
  return addrs;
}

void StatesCall(mt::EmMtCallState state) {
  mt::TMtCallLinkSate call;
  call.set_call_state(state);
  WriteKey("emMt_Rt_CallInfo", call);
}

void StatesProtocol(mt::EmConfProtocol protocol) {
  mt::TMTCallerProtocol p;
  p.set_protocol(protocol);
  WriteKey("emMt_Cfg_CallProtocol", p);
}

// The three registration servers' records, each switched on or off.
void StatesRegServers(bool enable) {
  mt::TMtRtcSvrAddr rtc;
  rtc.set_is_enable(enable);
  rtc.set_ip(0x0A01A8C0);
  WriteKey("emMt_Cfg_RtcSvr", rtc);
  mt::TMtSipSvrAddr sip;
  sip.set_is_enable(enable);
  sip.set_ip(0x0B01A8C0);
  WriteKey("emMt_Cfg_SipSvr", sip);
  mt::TMtCSUAddr csu;
  csu.set_is_enable(enable);
  csu.set_ip(0x0C01A8C0);
  WriteKey("emMt_Cfg_CSU", csu);
}

struct TStatesEnabled {
  bool rtc;
  bool sip;
  bool csu;
  bool operator==(const TStatesEnabled&) const = default;
};

TStatesEnabled StatesEnabled() {
  return {ReadKey<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr").is_enable(),
          ReadKey<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").is_enable(),
          ReadKey<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable()};
}

// The login peers and one watcher that subscribes every logout and the
// registration notice, so that its inbox shows their order.
class StatesEnv {
 public:
  StatesEnv() {
    watch_ = env_.Bus().Fake("watch");
    regtest::RegEnv::WriteSettings();  // what registration control reads when a server is switched
    watch_.Subscribe({ev::Ev_MT_ImLogOut_Cmd, ev::Ev_MT_AgentLogOut_Cmd, ev::Ev_MT_RestPlatformAPILogOut_Cmd,
                      ev::Ev_MT_VrsLogout_Cmd, ev::Ev_MT_DCS_Logout_Req, ev::Ev_MT_BLL_Conf_RegResult_Ntf});
    env_.Bus().RunUntilIdle();
  }
  static CMtServiceLoginHandler* Login() { return LoginEnv::Login(); }
  // What the watcher received, in order; the login peers' copies dropped.
  std::vector<std::string> Watched() {
    env_.Bus().RunUntilIdle();
    std::vector<std::string> names = watch_.PendingNames();
    env_.ClearAll();
    watch_.Clear();
    return names;
  }
  void ExpectQuiet() {
    env_.ExpectQuiet();
    watch_.ExpectNothingElse();
  }

  LoginEnv env_;
  FakePeer watch_;
};

class LoginStatesTest : public testing::Test, protected StatesEnv {};

// ---------------------------------------------------------------- the full connection report

TEST_F(LoginStatesTest, FullReportLeavesIdleServersOut) {
  constexpr char kRtcLine[] = "[CMtServiceLoginHandler::ReportAllSrvConnectInfoToAgent]...\n";
  ASSERT_NE(Login(), nullptr);
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_states.log");
  Login()->ReportAllSrvConnectInfoToAgent();  // every server idle
  env_.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).From(kServiceIid).WithBodyCount(1).With(mt::TServerInfos());
  ExpectQuiet();
  EXPECT_EQ(log.Text().find(kRtcLine), std::string::npos);  // logged only before an RTC entry

  mt::TMtXMPPInfo xnu;
  xnu.set_ip(0x1401A8C0);
  xnu.set_ipv6("fd00::14");  // the IPv6 text wins
  WriteKey("emMt_Rt_XNU", xnu);
  mt::TMtSUSAddr sus;
  sus.set_ip(0x1501A8C0);
  WriteKey("emMt_Cfg_SUS", sus);
  mt::TMtCSUAddr csu;
  csu.set_ip(0x1601A8C0);
  WriteKey("emMt_Cfg_CSU", csu);
  mt::TMtPlatformApiAddr api;
  api.set_ip(0x1701A8C0);
  api.set_ipv6(std::string(65, 'f'));  // too long for the report: the IPv4 form
  WriteKey("emMt_Rt_PlatformApi", api);
  mt::TMtRtcSvrAddr rtc;
  rtc.set_ip(0x1801A8C0);
  rtc.set_ipv6("fd00::18");  // the RTC server is reported by its IPv4 address
  WriteKey("emMt_Cfg_RtcSvr", rtc);
  const struct {
    mt::EmServerType type;
    mt::EmServerState state;
  } states[] = {
      {mt::emWebRtc, mt::emLogin_Succ}, {mt::emNonH323, mt::emLogin_Err}, {mt::emStdH323, mt::emLogin_Succ},
      {mt::emXNU, mt::emLogin_Succ},    {mt::emSUS, mt::emLogin_Err},     {mt::emSIP, mt::emIdle},
      {mt::emNiPlatform, mt::emDnsQuerying}, {mt::emNMS, mt::emDisconnected}, {mt::emNTS, mt::emLogin_Succ},
      {mt::emNiMeeting, mt::emIdle},
  };
  for (const auto& s : states) Login()->m_atSvrLoginInfo[s.type].emSvrState = s.state;
  Login()->ReportAllSrvConnectInfoToAgent();
  mt::TServerInfos want;  // in the report's own order; the NTS server is not on it
  *want.add_svr_infos() = StatesInfo(mt::emXNU, "fd00::14", true);
  *want.add_svr_infos() = StatesInfo(mt::emSUS, "192.168.1.21", false);
  *want.add_svr_infos() = StatesInfo(mt::emNMS, "0.0.0.0", false);
  *want.add_svr_infos() = StatesInfo(mt::emStdH323, "192.168.1.22", true);
  *want.add_svr_infos() = StatesInfo(mt::emNonH323, "192.168.1.22", false);
  *want.add_svr_infos() = StatesInfo(mt::emNiPlatform, "192.168.1.23", false);
  *want.add_svr_infos() = StatesInfo(mt::emWebRtc, "192.168.1.24", true);
  env_.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(want);
  ExpectQuiet();
  log.Stop();
  const std::string text = log.Text();
  const size_t logged = text.find(kRtcLine);
  ASSERT_NE(logged, std::string::npos);
  EXPECT_EQ(text.find(kRtcLine, logged + 1), std::string::npos);  // once: the RTC entry only
}

// One service's report: stored and shown, reported to the agent with the
// server's address; the engine's table keeps its state.
TEST_F(LoginStatesTest, OneServiceReport) {
  mt::TMtNMSAddr nms;
  nms.set_ip(0x1401A8C0);
  WriteKey("emMt_Cfg_NMS", nms);
  mt::TMtDCSSvrAddr dcs;
  dcs.set_ip(0x1501A8C0);
  dcs.set_ipv6("fd00::15");
  WriteKey("emMt_Cfg_DCS", dcs);
  const struct {
    mt::EmServerType type;
    mt::EmServerState state;
    const char* ip;  // "" past the data-conference server
  } cases[] = {
      {mt::emNMS, mt::emDisconnected, "192.168.1.20"},
      {mt::emDCS, mt::emLogin_Succ, "fd00::15"},
      {mt::emWebRtc, mt::emLogin_Succ, ""},
      {mt::emNMS, mt::emLogin_Err, "192.168.1.20"},
  };
  Login()->m_atSvrLoginInfo[mt::emNMS].emSvrState = mt::emLogging_In;
  mt::TMtSvrStateTable table;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    env_.rest.Send(Msg(ev::Ev_MT_ServerState_Ntf, U32(c.type), U32(c.state)));
    bool replaced = false;
    for (auto& item : *table.mutable_state_items()) {
      if (item.svr_type() == c.type) {
        item.set_svr_state(c.state);
        replaced = true;
      }
    }
    if (!replaced) *table.add_state_items() = SvrState(c.type, c.state);
    env_.ui.Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).From(kServiceIid).With(table);
    mt::TServerInfos report;
    *report.add_svr_infos() = StatesInfo(c.type, c.ip, c.state == mt::emLogin_Succ);
    env_.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(report);
    ExpectQuiet();
  }
  EXPECT_EQ(LoginEnv::StoredStates().DebugString(), table.DebugString());
  EXPECT_EQ(Login()->m_atSvrLoginInfo[mt::emNMS].emSvrState, mt::emLogging_In);
  EXPECT_EQ(Login()->m_atSvrLoginInfo[mt::emDCS].emSvrState, mt::emIdle);
}

// ---------------------------------------------------------------- changed servers

TEST(LoginStates, ChangedServersAreLoggedOut) {
  struct Case {
    const char* what;
    mt::EmServerType type;
    mt::EmMtCallState call;
    const char* registered;  // the key set true, or null
    bool dataConf;
    std::vector<std::string> posted;
    TStatesEnabled after;  // the registration servers afterwards (all on before)
  };
  const TStatesEnabled on{true, true, true};
  const char* reg = ev::Ev_MT_BLL_Conf_RegResult_Ntf;
  const Case cases[] = {
      {"IM", mt::emXNU, mt::emCallIdle, nullptr, false, {ev::Ev_MT_ImLogOut_Cmd}, on},
      {"NMS", mt::emNMS, mt::emCallP2P, nullptr, false, {ev::Ev_MT_AgentLogOut_Cmd}, on},
      {"platform API", mt::emNiPlatform, mt::emCallIdle, nullptr, false, {ev::Ev_MT_RestPlatformAPILogOut_Cmd}, on},
      {"recording", mt::emVRS, mt::emCallIdle, nullptr, false, {ev::Ev_MT_VrsLogout_Cmd}, on},
      {"data conference, none running", mt::emDCS, mt::emCallIdle, nullptr, false, {ev::Ev_MT_DCS_Logout_Req}, on},
      {"data conference running", mt::emDCS, mt::emCallIdle, nullptr, true, {}, on},
      {"SIP during a call", mt::emSIP, mt::emCallP2P, "emMt_Rt_IsSipRigisted", false, {}, on},
      {"SIP registered", mt::emSIP, mt::emCallIdle, "emMt_Rt_IsSipRigisted", false, {}, {true, false, true}},
      {"SIP not registered", mt::emSIP, mt::emCallIdle, nullptr, false, {reg}, on},
      {"H.323 not registered", mt::emNonH323, mt::emCallIdle, nullptr, false, {reg}, on},
      {"standard H.323 registered", mt::emStdH323, mt::emCallIdle, "emMt_Rt_IsGkRigisted", false, {},
       {true, false, true}},
      {"RTC during a call", mt::emWebRtc, mt::emCallMCC, nullptr, false, {}, on},
      {"RTC not registered", mt::emWebRtc, mt::emCallIdle, nullptr, false, {reg}, on},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StatesEnv e;
    svctest::ServiceLogCapture log(e.env_.Fixture().Base() + "/login_states.log");
    auto* warnings = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
    const log4cplus::SharedAppenderPtr warningsRef(warnings);
    log4cplus::Logger::getRoot().addAppender(warningsRef);
    StatesCall(c.call);
    StatesProtocol(mt::emsip);  // ChangeGk acts on the protocol's server, whichever type was announced
    StatesRegServers(true);
    for (const char* key : {"emMt_Rt_IsSipRigisted", "emMt_Rt_IsGkRigisted", "emMt_Rt_IsRtcRigisted"}) {
      WriteKey(key, mtpbtest::Bool(c.registered != nullptr && std::string(key) == c.registered));
    }
    mt::TDCSSrvState dcs;
    dcs.set_in_conf(c.dataConf);
    WriteKey("emMt_Rt_DCSSrvState", dcs);

    e.env_.aps.Send(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, StatesChanged({c.type}));
    e.env_.Bus().RunUntilIdle();
    if (c.posted.size() == 1 && c.posted[0] == reg) {
      const uint32_t protocol = c.type == mt::emSIP ? 2 : c.type == mt::emWebRtc ? 5 : 1;
      e.watch_.Expect(reg).From(kServiceIid).WithBodyCount(3).With(U32(protocol)).With(Bool(false)).With(
          U32(kStatesReason));
    } else if (c.posted.size() == 1 && c.posted[0] == ev::Ev_MT_ImLogOut_Cmd) {
      e.watch_.Expect(ev::Ev_MT_ImLogOut_Cmd).From(kServiceIid).WithBodyCount(1).With(U32(0));
    } else if (c.posted.size() == 1) {
      e.watch_.Expect(c.posted[0]).From(kServiceIid).WithBodyCount(0);
    }
    e.watch_.ExpectNothingElse();
    e.env_.ClearAll();
    EXPECT_TRUE(StatesEnabled() == c.after);
    log.Stop();
    log4cplus::Logger::getRoot().removeAppender(warningsRef);
    const std::string callLine =
        "[CMtServiceLoginHandler::OnLogoutBussService] callstate[" + std::to_string(static_cast<int>(c.call)) + "]";
    EXPECT_NE(log.Text().find(callLine), std::string::npos) << callLine;
    const std::string entryLine =
        "[CMtServiceLoginHandler::OnLogoutBussService]byIdx[0] switch emType[" + mt::EmServerType_Name(c.type) + "] ";
    EXPECT_NE(log.Text().find(entryLine), std::string::npos) << entryLine;
    // The data conference's warning is the only line above INFO.
    const std::string warned = warnings->Text();
    EXPECT_EQ(warned.find("[OnLogoutBussService] there is a dcs_conf now!") != std::string::npos, c.dataConf);
    EXPECT_EQ(warned.find("MDL_") == std::string::npos, !c.dataConf) << warned;
    EXPECT_EQ(warned.find("MDL_", warned.find("MDL_") + 1), std::string::npos) << warned;
  }
}

// An announced address server or upgrade server only logs the error line.
TEST_F(LoginStatesTest, UnknownTypesAreLogged) {
  svctest::ServiceLogCapture log(env_.Fixture().Base() + "/login_states.log", log4cplus::ERROR_LOG_LEVEL);
  env_.aps.Send(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, StatesChanged({mt::emAPS, mt::emSUS}));
  env_.Bus().RunUntilIdle();
  log.Stop();
  EXPECT_NE(log.Text().find("[LogoutBussService] Can't find the Type[emAPS]"), std::string::npos);
  EXPECT_NE(log.Text().find("[LogoutBussService] Can't find the Type[emSUS]"), std::string::npos);
  EXPECT_TRUE(Watched().empty());
  ExpectQuiet();
}

// Every entry of the announcement is walked, past 255.
TEST_F(LoginStatesTest, EveryAnnouncedEntryIsWalked) {
  StatesCall(mt::emCallP2P);  // the SIP entries do nothing during a call
  mt::TMTServerAddrs addrs;
  for (int i = 0; i < 300; ++i) addrs.add_server_addr()->set_emtype(mt::emSIP);
  addrs.add_server_addr()->set_emtype(mt::emVRS);
  env_.aps.Send(ev::Ev_MT_BLL_SrvAddrsChanged_Ntf, addrs);
  EXPECT_EQ(Watched(), (std::vector<std::string>{ev::Ev_MT_VrsLogout_Cmd}));
  ExpectQuiet();
}

// ---------------------------------------------------------------- every service

TEST(LoginStates, LogoutOfEveryServiceInOrder) {
  const struct {
    const char* what;
    mt::EmConfProtocol protocol;
    const char* registered;  // null: none
    std::vector<std::string> posted;
    TStatesEnabled after;
  } cases[] = {
      {"nothing registered: the desktop side learns it",
       mt::emsip,
       nullptr,
       {ev::Ev_MT_ImLogOut_Cmd, ev::Ev_MT_AgentLogOut_Cmd, ev::Ev_MT_RestPlatformAPILogOut_Cmd,
        ev::Ev_MT_BLL_Conf_RegResult_Ntf, ev::Ev_MT_VrsLogout_Cmd, ev::Ev_MT_DCS_Logout_Req},
       {true, true, true}},
      {"registered at the RTC server: it is switched off",
       mt::emrtc,
       "emMt_Rt_IsRtcRigisted",
       {ev::Ev_MT_ImLogOut_Cmd, ev::Ev_MT_AgentLogOut_Cmd, ev::Ev_MT_RestPlatformAPILogOut_Cmd,
        ev::Ev_MT_VrsLogout_Cmd, ev::Ev_MT_DCS_Logout_Req},
       {false, true, true}},
      {"registered at the gatekeeper",
       mt::em323,
       "emMt_Rt_IsGkRigisted",
       {ev::Ev_MT_ImLogOut_Cmd, ev::Ev_MT_AgentLogOut_Cmd, ev::Ev_MT_RestPlatformAPILogOut_Cmd,
        ev::Ev_MT_VrsLogout_Cmd, ev::Ev_MT_DCS_Logout_Req},
       {true, true, false}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StatesEnv e;
    StatesProtocol(c.protocol);
    StatesRegServers(true);
    if (c.registered != nullptr) WriteKey(c.registered, mtpbtest::Bool(true));
    EXPECT_EQ(StatesEnv::Login()->OnLogoutAllServerCmd(), 1u);
    e.env_.Bus().RunUntilIdle();
    EXPECT_EQ(e.watch_.PendingNames(), c.posted);
    e.watch_.Expect(ev::Ev_MT_ImLogOut_Cmd).WithBodyCount(1).With(U32(0));
    if (c.registered == nullptr) {
      e.watch_.Prepone(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(c.protocol)).With(Bool(false)).With(
          U32(kStatesReason));
    }
    e.env_.ClearAll();
    e.watch_.Clear();
    EXPECT_TRUE(StatesEnabled() == c.after);
  }
}

// ---------------------------------------------------------------- the registration switch

TEST(LoginStates, ChangeGkActsOnTheCallProtocolsServer) {
  const struct {
    mt::EmConfProtocol protocol;
    bool enable;
    TStatesEnabled after;
  } cases[] = {
      {mt::emrtc, false, {false, true, true}}, {mt::emsip, false, {true, false, true}},
      {mt::em323, false, {true, true, false}}, {mt::emsat, false, {true, true, true}},
      {mt::emrtc, true, {true, false, false}}, {mt::emsip, true, {false, true, false}},
      {mt::em323, true, {false, false, true}}, {mt::emsat, true, {false, false, false}},
  };
  StatesEnv e;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.protocol << "/" << c.enable);
    StatesProtocol(c.protocol);
    StatesRegServers(!c.enable);
    EXPECT_EQ(StatesEnv::Login()->ChangeGk(c.enable ? 1 : 0), 1u);
    e.env_.Bus().RunUntilIdle();
    EXPECT_TRUE(StatesEnabled() == c.after);
    e.env_.ClearAll();
    e.watch_.Clear();
  }
}

}  // namespace login_states_test
