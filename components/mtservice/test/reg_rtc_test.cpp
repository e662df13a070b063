// RTC registration: after the address-server login and after every change of
// the settings, the terminal registers, re-registers or unregisters with the
// RTC server through the protocol side, with a request built from the
// settings, the terminal name, the network and the platform account.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "modules/mtserviceloginhandler.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/describe_record.h"
#include "reg_test_env.h"
#include "service_test_util.h"

namespace {

using namespace regtest;

mt::TMtAlias Alias(mt::EmMtAliasType type, const std::string& text) {
  mt::TMtAlias a;
  a.set_type(type);
  a.set_alias(text);
  return a;
}

// The request as the service builds it for an IPv4 server with the given
// port and time to live, from the local address kLocalIp.
mt::TMtRegistReq Ipv4Req(uint32_t port, uint32_t timeLive) {
  mt::TMtRegistReq req;
  req.set_time_live(timeLive);
  req.mutable_rtc_addr()->set_ip_type(mt::emIpV4);
  req.mutable_rtc_addr()->set_ip(kSvrIp);
  req.mutable_rtc_addr()->set_port(port);
  req.mutable_local_addr()->set_ip(kLocalIp);
  req.mutable_local_addr()->set_ip_type(mt::emIpV4);
  req.mutable_local_addr()->set_port(10008);
  return req;
}

void AddAliases(mt::TMtRegistReq& req, const std::string& alias, const std::string& e164) {
  if (!alias.empty()) *req.mutable_alias()->add_alias() = Alias(mt::emAlias, alias);
  if (!e164.empty()) *req.mutable_alias()->add_alias() = Alias(mt::emE164, e164);
}

// The road of a login: the address-server client's notice gives the
// registration request; its success is stored and shown; unreachable results
// are retried every 3 s; with the platform login the login module is asked
// once to move to another address server.
TEST(RegRtc, LoginRegistersAndTheResultIsStoredAndShown) {
  RegEnv env;
  mt::TMtRegistReq want = Ipv4Req(7961, 30);
  AddAliases(want, "Desk", "1234");
  env.Login().WithBodyCount(3).With(U32(5)).With(want).With(Bool(false));
  env.pa.ExpectNothingElse();
  EXPECT_FALSE(RegEnv::RtcRegistedInStore());

  env.Result(true);
  EXPECT_TRUE(RegEnv::RtcRegistedInStore());
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).WithBodyCount(2).With(U32(5)).With(Bool(true));
  env.ui.Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emWebRtc)).With(U32(mt::emLogin_Succ));
  mt::TServerInfos servers;
  mt::TServerInfo* server = servers.add_svr_infos();
  server->set_svr_type(mt::emWebRtc);
  server->set_svr_ip(kSvrIpText);
  server->set_is_svr_con(true);
  env.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(servers);
  mt::TNMSNetInfo netText;  // the agent takes the settings as dotted texts
  netText.set_ip("10.0.0.5");
  netText.set_dns("0.0.0.0");
  netText.set_gateway("0.0.0.0");
  env.agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd).With(netText);
  env.ExpectQuiet();
}

// Until the desktop names the local address in use, the registration goes
// out without one; that is no failure and logs no ERROR line.
TEST(RegRtc, NoLocalAddressYetRegistersWithoutOneAndLogsNoError) {
  RegEnv env(false);  // every setting but the local address in use
  WriteKey("emMt_Cfg_RtcSvr", RtcSvr(true));
  WriteKey("emMt_Cfg_TerminalName", Name("1234", "Desk"));
  WriteKey("emMt_Cfg_NAT", Disabled<mt::TMTNat>());
  WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(false));
  WriteKey("emMt_Cfg_CSU", Disabled<mt::TMtCSUAddr>());
  WriteKey("emMt_Cfg_SipSvr", Disabled<mt::TMtSipSvrAddr>());
  WriteKey("emMt_Rt_SupportConfProtocol", U32(1));
  mt::TNetUsedInfo none;
  ASSERT_NE(mtDscGetData("emMt_Rt_NetUsedInfo", &none), 0);
  svctest::ServiceLogCapture errors(env.Fixture().Base() + "/reg_no_net.log", log4cplus::ERROR_LOG_LEVEL);
  mt::TMtRegistReq want = Ipv4Req(7961, 30);
  want.mutable_local_addr()->set_ip(0);
  AddAliases(want, "Desk", "1234");
  env.Login().WithBodyCount(3).With(U32(5)).With(want).With(Bool(false));
  env.Result(true);
  env.Bus().RunUntilIdle();
  errors.Stop();
  EXPECT_EQ(errors.Text(), "");
}

TEST(RegRtc, UnreachableServerIsRetriedEveryThreeSeconds) {
  RegEnv env;
  const mt::TMtRegistReq sent = *env.Login().Msg().GetBody<mt::TMtRegistReq>(1);
  env.Result(false, mt::emRtcRegistrarUnReachable);
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(5)).With(Bool(false)).With(U32(72));
  env.ui.Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emWebRtc)).With(U32(mt::emLogin_Err));
  env.agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd);  // still retrying: no server report
  env.ExpectQuiet();

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    env.Bus().AdvanceBy(2900ms);
    env.pa.ExpectNone(ev::Ev_Mtpa_RegistReq_Cmd);
    env.Bus().AdvanceBy(kRetryDue - 2900ms);
    // The stored request again, without the started-by-user body.
    env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithUserData("mtpa*0*0").WithBodyCount(2).With(U32(5)).With(sent);
    env.Result(false, mt::emRtcRegistrarUnReachable);
    env.ClearAll();  // the same reason again: not shown; the state goes on
  }
  // Without the platform login the count restarts at every result: no fall-back.
  EXPECT_EQ(env.aps.Pending(), 0u);

  // A success ends the retries.
  env.Bus().AdvanceBy(kRetryDue);
  env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd);
  env.Result(true);
  env.ClearAll();
  env.Bus().AdvanceBy(10s);
  env.ExpectQuiet();
}

TEST(RegRtc, PlatformLoginFallsBackToAnotherAddressServerOnce) {
  RegEnv env;
  WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
  env.Login();
  // Two retries are counted; the next unreachable result asks for the switch.
  env.Result(false, mt::emRtcRegistrarUnReachable);
  for (int retry = 1; retry <= 2; ++retry) {
    SCOPED_TRACE(retry);
    env.Bus().AdvanceBy(kRetryDue);
    env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithBodyCount(2);
    EXPECT_EQ(env.aps.Pending(), 0u);
    env.Result(false, mt::emRtcRegistrarUnReachable);
  }
  env.aps.Expect(ev::Ev_MT_LoginApsWhenRegUnreachable_Cmd).With(Bool(false));
  // The counts start again after the fall-back, and the switch under way is
  // not asked for a second time.
  for (int retry = 1; retry <= 4; ++retry) {
    SCOPED_TRACE(retry);
    env.Bus().AdvanceBy(kRetryDue);
    env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithBodyCount(2);
    env.Result(false, mt::emRtcRegistrarUnReachable);
  }
  env.aps.ExpectNothingElse();
}

TEST(RegRtc, NoFallBackWhileLoggedOutOfTheAddressServer) {
  RegEnv env;
  WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
  env.Login();
  g_bApsExit = 1;  // the bus is idle: the service task is not reading it
  env.Result(false, mt::emRtcRegistrarUnReachable);
  for (int retry = 1; retry <= 4; ++retry) {
    env.Bus().AdvanceBy(kRetryDue);
    env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd);
    env.Result(false, mt::emRtcRegistrarUnReachable);
  }
  env.aps.ExpectNothingElse();
  g_bApsExit = 0;
}

// ---- the request's fields

struct ReqCase {
  const char* name;
  std::function<void()> setup;  // writes the keys that differ from RegEnv's
  std::function<mt::TMtRegistReq()> want;
};

TEST(RegRtc, RequestFieldsFollowTheSettings) {
  const ReqCase cases[] = {
      {"no port, no time to live: 7961 and 30; no password: no user", [] {},
       [] {
         auto r = Ipv4Req(7961, 30);
         AddAliases(r, "Desk", "1234");
         return r;
       }},
      {"port, time to live and password from the settings",
       [] {
         auto svr = RtcSvr(true, kSvrIp, 7000);
         svr.set_timetolive(90);
         svr.set_password("rtc-secret");
         WriteKey("emMt_Cfg_RtcSvr", svr);
       },
       [] {
         auto r = Ipv4Req(7000, 90);
         AddAliases(r, "Desk", "1234");
         *r.mutable_username() = Alias(mt::emE164, "1234");
         r.set_password("rtc-secret");
         return r;
       }},
      {"the settings' number replaces the terminal's E164",
       [] {
         auto svr = RtcSvr(true);
         svr.set_number("5550001");
         svr.set_password("pw");
         WriteKey("emMt_Cfg_RtcSvr", svr);
       },
       [] {
         auto r = Ipv4Req(7961, 30);
         AddAliases(r, "Desk", "5550001");
         *r.mutable_username() = Alias(mt::emE164, "5550001");
         r.set_password("pw");
         return r;
       }},
      {"no E164 and no alias: no alias list and no user",
       [] {
         auto svr = RtcSvr(true);
         svr.set_password("pw");
         WriteKey("emMt_Cfg_RtcSvr", svr);
         WriteKey("emMt_Cfg_TerminalName", Name("", ""));
       },
       [] { return Ipv4Req(7961, 30); }},
      {"alias only: the user is the alias",
       [] {
         auto svr = RtcSvr(true);
         svr.set_password("pw");
         WriteKey("emMt_Cfg_RtcSvr", svr);
         WriteKey("emMt_Cfg_TerminalName", Name("", "Desk"));
       },
       [] {
         auto r = Ipv4Req(7961, 30);
         AddAliases(r, "Desk", "");
         *r.mutable_username() = Alias(mt::emAlias, "Desk");
         r.set_password("pw");
         return r;
       }},
      {"static NAT gives the local address",
       [] {
         mt::TMTNat nat;
         nat.set_enable(true);
         nat.set_ip(0x0A0A0A0A);
         WriteKey("emMt_Cfg_NAT", nat);
       },
       [] {
         auto r = Ipv4Req(7961, 30);
         r.mutable_local_addr()->set_ip(0x0A0A0A0A);
         AddAliases(r, "Desk", "1234");
         return r;
       }},
      {"IPv6 server: IPv6 addresses on both ends",
       [] {
         auto svr = RtcSvr(true, 0, 7100);
         svr.set_ipv6("fd00::1");
         WriteKey("emMt_Cfg_RtcSvr", svr);
         auto net = Net(kLocalIp);
         net.set_ipv6("fd00::20");
         net.set_scopid(3);
         WriteKey("emMt_Rt_NetUsedInfo", net);
       },
       [] {
         mt::TMtRegistReq r;
         r.set_time_live(30);
         AddAliases(r, "Desk", "1234");
         r.mutable_rtc_addr()->set_ip_type(mt::emIpV6);
         r.mutable_rtc_addr()->set_ip_v6("fd00::1");
         r.mutable_rtc_addr()->set_port(7100);
         r.mutable_local_addr()->set_ip_v6("fd00::20");
         r.mutable_local_addr()->set_ip_type(mt::emIpV6);
         r.mutable_local_addr()->set_scopid(3);
         r.mutable_local_addr()->set_port(10008);
         return r;
       }},
      {"platform login, register mode 2: the account's niid and the platform password",
       [] {
         WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
         mt::TMTUserInfoFromAps aps;
         aps.set_regmode(2);
         aps.set_niid("niid-77");
         WriteKey("emMt_Rt_UserInfoFromAps", aps);
         mt::TMtApsLoginParam login;
         login.set_password("aps-secret");
         WriteKey("emMt_Cfg_ApsLoginParam", login);
       },
       [] {
         auto r = Ipv4Req(7961, 30);
         AddAliases(r, "Desk", "1234");
         *r.mutable_username() = Alias(mt::emAlias, "niid-77");
         r.set_password("aps-secret");
         return r;
       }},
      {"platform login, another register mode: the terminal's E164",
       [] {
         WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
         mt::TMTUserInfoFromAps aps;
         aps.set_regmode(1);
         aps.set_niid("niid-77");
         WriteKey("emMt_Rt_UserInfoFromAps", aps);
         mt::TMtApsLoginParam login;
         login.set_password("aps-secret");
         WriteKey("emMt_Cfg_ApsLoginParam", login);
         auto svr = RtcSvr(true);
         svr.set_number("999");  // not used with the platform login
         WriteKey("emMt_Cfg_RtcSvr", svr);
       },
       [] {
         auto r = Ipv4Req(7961, 30);
         AddAliases(r, "Desk", "1234");
         *r.mutable_username() = Alias(mt::emE164, "1234");
         r.set_password("aps-secret");
         return r;
       }},
  };
  for (const ReqCase& c : cases) {
    SCOPED_TRACE(c.name);
    RegEnv env;
    c.setup();
    env.Login().WithBodyCount(3).With(U32(5)).With(c.want()).With(Bool(false));
    env.pa.ExpectNothingElse();
  }
}

TEST(RegRtc, PasswordsNeverReachTheRequestsDescription) {
  RegEnv env;
  auto svr = RtcSvr(true);
  svr.set_password("rtc-Secret-42");
  WriteKey("emMt_Cfg_RtcSvr", svr);
  const auto got = env.Login();
  ASSERT_TRUE(got.Found());
  const auto* req = got.Msg().GetBody<mt::TMtRegistReq>(1);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(req->password(), "rtc-Secret-42");  // the protocol side needs it
  const std::string text = DescribeRecord(*req, {.single_line = true});
  EXPECT_EQ(text.find("rtc-Secret-42"), std::string::npos) << text;
  EXPECT_NE(text.find(kSecretMask), std::string::npos) << text;
}

// ---- decisions after a settings change

struct ChangeCase {
  const char* name;
  bool registered;               // registered before the change
  std::function<void()> change;  // the new settings
  std::vector<const char*> sent; // what the protocol side gets, in order
};

TEST(RegRtc, SettingsChangeRegistersReRegistersOrUnregisters) {
  const ChangeCase cases[] = {
      {"nothing changed while registered: nothing sent", true, [] {}, {}},
      {"terminal alias changed: registration only", true,
       [] { WriteKey("emMt_Cfg_TerminalName", Name("1234", "Desk 2")); }, {ev::Ev_Mtpa_RegistReq_Cmd}},
      {"local address changed: registration only", true, [] { WriteKey("emMt_Rt_NetUsedInfo", Net(kLocalIp + 1)); },
       {ev::Ev_Mtpa_RegistReq_Cmd}},
      {"E164 changed, so the user: unregistration, then registration", true,
       [] { WriteKey("emMt_Cfg_TerminalName", Name("4321", "Desk")); },
       {ev::Ev_Mtpa_UnRegistReq_Cmd, ev::Ev_Mtpa_RegistReq_Cmd}},
      {"port changed: unregistration, then registration", true,
       [] { WriteKey("emMt_Cfg_RtcSvr", RtcSvr(true, kSvrIp, 7000)); },
       {ev::Ev_Mtpa_UnRegistReq_Cmd, ev::Ev_Mtpa_RegistReq_Cmd}},
      {"server address changed: unregistration, then registration", true,
       [] { WriteKey("emMt_Cfg_RtcSvr", RtcSvr(true, kSvrIp + 1)); },
       {ev::Ev_Mtpa_UnRegistReq_Cmd, ev::Ev_Mtpa_RegistReq_Cmd}},
      {"disabled: unregistration", true, [] { WriteKey("emMt_Cfg_RtcSvr", RtcSvr(false)); },
       {ev::Ev_Mtpa_UnRegistReq_Cmd}},
      {"disabled while logged out of the address server: nothing", true,
       [] {
         WriteKey("emMt_Cfg_RtcSvr", RtcSvr(false));
         g_bApsExit = 1;
       },
       {}},
      {"not registered yet, nothing changed: registration again", false, [] {}, {ev::Ev_Mtpa_RegistReq_Cmd}},
  };
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      RegEnv env;
      if (c.registered) {
        env.Registered();
      } else {
        env.Login();
        env.ClearAll();
      }
      WriteKey("emMt_Rt_IsRtcRigisted", Bool(false));  // to see the rewrite of the flag
      c.change();
      env.aps.Send(ev::Ev_MT_ChangeGk_Ntf, U32(5));
      env.Bus().RunUntilIdle();
      for (const char* name : c.sent) {
        auto got = env.pa.Expect(name).WithUserData("mtpa*0*0");
        if (std::string(name) == ev::Ev_Mtpa_UnRegistReq_Cmd) got.WithBodyCount(1).With(U32(5));
      }
      env.pa.ExpectNothingElse();
      // Nothing changed while registered: the flag is written back as true.
      const bool kept = c.registered && c.sent.empty() && g_bApsExit == 0;
      EXPECT_EQ(RegEnv::RtcRegistedInStore(), kept);
    }
    g_bApsExit = 0;
  }
}

TEST(RegRtc, SameSettingsTwiceWhileRegisteredSendNothing) {
  RegEnv env;
  env.Registered();
  for (int i = 0; i < 2; ++i) {
    env.aps.Send(ev::Ev_MT_ChangeGk_Ntf, U32(5));
    env.ExpectQuiet();
    EXPECT_TRUE(RegEnv::RtcRegistedInStore());
  }
}

// Unreadable settings decide nothing: neither a registration nor an
// unregistration goes out (a store failure is not a switched-off server).
TEST(RegRtc, UnreadableSettingsLeaveTheRegistrationAlone) {
  RegEnv env(false);
  env.aps.Send(ev::Ev_MT_ChangeGk_Ntf, U32(5));
  env.ExpectQuiet();
  RegEnv::WriteSettings();  // readable again: the next notice registers
  env.Login().With(U32(5));
}

// GK (1) and SIP (2) are judged by their own settings, here switched off:
// their unregistration only, never the RTC's; other values only log.
TEST(RegRtc, OtherProtocolsOfTheLoginNoticeLeaveTheRtcAlone) {
  RegEnv env;
  for (uint32_t pro : {1u, 2u}) {
    SCOPED_TRACE(pro);
    env.aps.Send(ev::Ev_MT_ChangeGk_Ntf, U32(pro));
    env.pa.Expect(ev::Ev_Mtpa_UnRegistReq_Cmd).WithBodyCount(1).With(U32(pro));
    env.ExpectQuiet();
  }
  for (uint32_t pro : {3u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(pro);
    env.aps.Send(ev::Ev_MT_ChangeGk_Ntf, U32(pro));
    env.ExpectQuiet();
  }
}

}  // namespace
