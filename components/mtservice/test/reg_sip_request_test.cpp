// SIP registration: the registrar's port by transport, the request built
// from the SIP settings, the terminal name, the platform account, NAT and
// the local address; the decisions after a settings change (with the QT
// device id); the retry of an unreachable registrar; no password in the log.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mtlog/logclient.h"
#include "mtmsg/describe_record.h"
#include "reg_gksip_env.h"
#include "service_test_util.h"

namespace {

using namespace regtest;

// The request for an IPv4 registrar with the given port and time to live,
// from kLocalIp, aliases "1234" and "Desk", without a user.
mt::TMtRegistReq SipWantReq(uint32_t port, uint32_t timeLive, const std::string& e164 = "1234") {
  mt::TMtRegistReq req;
  if (!e164.empty()) *req.mutable_alias()->add_alias() = GkSipAlias(mt::emE164, e164);
  *req.mutable_alias()->add_alias() = GkSipAlias(mt::emAlias, "Desk");
  req.mutable_local_addr()->set_ip(kLocalIp);
  req.mutable_local_addr()->set_ip_type(mt::emIpV4);
  req.mutable_local_addr()->set_port(5060);
  req.mutable_sip_reg_addr()->set_ip_type(mt::emIpV4);
  req.mutable_sip_reg_addr()->set_ip(kGkSipSvrIp);
  req.mutable_sip_reg_addr()->set_port(port);
  req.set_time_live(timeLive);
  req.set_sip_domain("");
  req.set_domain("");
  req.set_dev_id("");
  return req;
}

mt::TMtRegistReq WithSipUser(mt::TMtRegistReq req, const std::string& user, const std::string& password) {
  req.mutable_username()->set_alias(user);  // no alias type
  req.set_password(password);
  return req;
}

mt::TMtRegistReq SipSentReq(RegEnv& env) {
  GkSipJudge(env, mt::emsip);
  auto got = env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithUserData("mtpa*0*0").WithBodyCount(3);
  got.With(U32(mt::emsip)).WithBody(2, Bool(false));
  env.pa.ExpectNothingElse();
  const auto* req = got.Found() ? got.Msg().GetBody<mt::TMtRegistReq>(1) : nullptr;
  return req != nullptr ? *req : mt::TMtRegistReq();
}

struct SipPortCase {
  uint32_t transport;
  uint32_t port, tlsPort, gtlsPort;  // the settings' three ports
  uint32_t want;
};

TEST(RegSip, RegistrarPortFollowsTheTransport) {
  const SipPortCase cases[] = {
      {mt::emSipUdpConnect, 0, 0, 0, 5060},       {mt::emSipTcpConnect, 0, 0, 0, 5060},
      {mt::emSipTlsConnect, 0, 0, 0, 5061},       {mt::emSipGMTlsConnect, 0, 0, 0, 5061},
      {mt::emSipQTTlsConnect, 0, 5071, 5072, 5060}, {mt::emSipQTTlsConnect, 5070, 5071, 5072, 5070},
      {mt::emSipUdpConnect, 5070, 5071, 5072, 5070}, {mt::emSipTcpConnect, 5070, 5071, 5072, 5070},
      {mt::emSipTlsConnect, 5070, 5071, 5072, 5071}, {mt::emSipGMTlsConnect, 5070, 5071, 5072, 5072},
      {mt::emSipTlsConnect, 5070, 0, 5072, 5061},    {7, 0, 5071, 5072, 5060},
  };
  for (const SipPortCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "transport " << c.transport << " ports " << c.port << "/" << c.tlsPort << "/"
                                    << c.gtlsPort);
    RegEnv env;
    auto svr = RegSipSvr(true, kGkSipSvrIp, c.port);
    svr.set_tlsport(c.tlsPort);
    svr.set_gtlsport(c.gtlsPort);
    WriteKey("emMt_Cfg_SipSvr", svr);
    WriteKey("emMt_Cfg_SipConnection", U32(c.transport));
    EXPECT_EQ(SipSentReq(env).sip_reg_addr().port(), c.want);
  }
}

struct SipReqCase {
  const char* name;
  std::function<void()> setup;  // writes what differs from RegSipSvr(true)
  std::function<mt::TMtRegistReq()> want;
};

TEST(RegSip, RequestFieldsFollowTheSettings) {
  auto platform = [](uint32_t regmode) {
    WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
    mt::TMTUserInfoFromAps aps;
    aps.set_regmode(regmode);
    aps.set_niid("niid-66");
    WriteKey("emMt_Rt_UserInfoFromAps", aps);
    mt::TMtApsLoginParam login;
    login.set_password("aps-pw");
    WriteKey("emMt_Cfg_ApsLoginParam", login);
    auto svr = RegSipSvr(true);
    svr.set_password("sip-pw");
    svr.set_auth_name("not-used");
    svr.set_validate_name("777");
    WriteKey("emMt_Cfg_SipSvr", svr);
  };
  const SipReqCase cases[] = {
      {"Expire 0: time to live 20; no password: no user", [] {}, [] { return SipWantReq(5060, 20); }},
      {"Expire, domains from the settings; the QT device id is never sent",
       [] {
         auto svr = RegSipSvr(true);
         svr.set_expire(600);
         svr.set_domain("sip.example.org");
         svr.set_pxydomain("pxy.example.org");
         WriteKey("emMt_Cfg_SipSvr", svr);
         mt::TMtQtAddr qt;
         qt.set_is_enable(true);
         qt.set_devid("qt-dev-1");
         WriteKey("emMt_Cfg_QtSetting", qt);
       },
       [] {
         auto r = SipWantReq(5060, 600);
         r.set_domain("sip.example.org");
         r.set_sip_domain("pxy.example.org");
         return r;
       }},
      {"no authentication or validation name: the user is the terminal's E164",
       [] {
         auto svr = RegSipSvr(true);
         svr.set_password("sip-pw");
         WriteKey("emMt_Cfg_SipSvr", svr);
       },
       [] { return WithSipUser(SipWantReq(5060, 20), "1234", "sip-pw"); }},
      {"the authentication name is the user",
       [] {
         auto svr = RegSipSvr(true);
         svr.set_password("sip-pw");
         svr.set_auth_name("desk-auth");
         svr.set_validate_name("777");
         WriteKey("emMt_Cfg_SipSvr", svr);
       },
       // The validation name replaces the E164 all the same.
       [] { return WithSipUser(SipWantReq(5060, 20, "777"), "desk-auth", "sip-pw"); }},
      {"without an authentication name the validation name is the user and the E164",
       [] {
         auto svr = RegSipSvr(true);
         svr.set_password("sip-pw");
         svr.set_validate_name("777");
         WriteKey("emMt_Cfg_SipSvr", svr);
       },
       [] { return WithSipUser(SipWantReq(5060, 20, "777"), "777", "sip-pw"); }},
      {"no E164 and no names: no user even with a password",
       [] {
         auto svr = RegSipSvr(true);
         svr.set_password("sip-pw");
         WriteKey("emMt_Cfg_SipSvr", svr);
         WriteKey("emMt_Cfg_TerminalName", Name("", "Desk"));
       },
       [] { return SipWantReq(5060, 20, ""); }},
      {"platform login, register mode 2: the account's niid and the platform password", [&] { platform(2); },
       [] { return WithSipUser(SipWantReq(5060, 20), "niid-66", "aps-pw"); }},
      {"platform login, another mode: the terminal's E164", [&] { platform(1); },
       [] { return WithSipUser(SipWantReq(5060, 20), "1234", "aps-pw"); }},
      {"platform login, another mode, no E164: the terminal's alias",
       [&] {
         platform(1);
         WriteKey("emMt_Cfg_TerminalName", Name("", "Desk"));
       },
       [] { return WithSipUser(SipWantReq(5060, 20, ""), "Desk", "aps-pw"); }},
      {"static NAT gives the local address",
       [] {
         mt::TMTNat nat;
         nat.set_enable(true);
         nat.set_ip(0x0A0A0A0A);
         WriteKey("emMt_Cfg_NAT", nat);
       },
       [] {
         auto r = SipWantReq(5060, 20);
         r.mutable_local_addr()->set_ip(0x0A0A0A0A);
         return r;
       }},
      {"IPv6 registrar: IPv6 addresses on both ends",
       [] {
         auto svr = RegSipSvr(true, 0, 5090);
         svr.set_ipv6("fd00::40");
         WriteKey("emMt_Cfg_SipSvr", svr);
         auto net = Net(kLocalIp);
         net.set_ipv6("fd00::20");
         net.set_scopid(5);
         WriteKey("emMt_Rt_NetUsedInfo", net);
       },
       [] {
         auto r = SipWantReq(5090, 20);
         r.mutable_sip_reg_addr()->Clear();
         r.mutable_sip_reg_addr()->set_ip_type(mt::emIpV6);
         r.mutable_sip_reg_addr()->set_ip_v6("fd00::40");
         r.mutable_sip_reg_addr()->set_port(5090);
         r.mutable_local_addr()->Clear();
         r.mutable_local_addr()->set_ip_v6("fd00::20");
         r.mutable_local_addr()->set_ip_type(mt::emIpV6);
         r.mutable_local_addr()->set_scopid(5);
         r.mutable_local_addr()->set_port(5060);
         return r;
       }},
  };
  for (const SipReqCase& c : cases) {
    SCOPED_TRACE(c.name);
    RegEnv env;
    WriteKey("emMt_Cfg_SipSvr", RegSipSvr(true));
    c.setup();
    GkSipJudge(env, mt::emsip);
    env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd)
        .WithUserData("mtpa*0*0")
        .WithBodyCount(3)
        .With(U32(mt::emsip))
        .With(c.want())
        .With(Bool(false));
    env.pa.ExpectNothingElse();
    EXPECT_FALSE(ReadKey<mt::TBOOL32>("emMt_Rt_IsSipRigisted").value());
  }
}

// ---- decisions after a settings change

mt::TMtSipSvrAddr SipBaseSvr() {
  auto svr = RegSipSvr(true, kGkSipSvrIp, 5070);
  svr.set_password("sip-pw");
  svr.set_expire(300);
  svr.set_pxydomain("pxy.example.org");
  return svr;
}

TEST(RegSip, SettingsChangeRegistersReRegistersOrUnregisters) {
  const std::string reg = ev::Ev_Mtpa_RegistReq_Cmd;
  const std::string unreg = ev::Ev_Mtpa_UnRegistReq_Cmd;
  auto changed = [](const std::function<void(mt::TMtSipSvrAddr&)>& edit) {
    auto svr = SipBaseSvr();
    edit(svr);
    WriteKey("emMt_Cfg_SipSvr", svr);
  };
  auto tls = [] { WriteKey("emMt_Cfg_SipConnection", U32(mt::emSipTlsConnect)); };
  const GkSipChangeCase cases[] = {
      {"nothing changed: nothing sent", true, [] {}, {}},
      {"expiry changed: registration only", true, [&] { changed([](auto& s) { s.set_expire(600); }); }, {reg}},
      {"terminal alias changed: registration only", true,
       [] { WriteKey("emMt_Cfg_TerminalName", Name("1234", "Desk 2")); }, {reg}},
      {"E164 changed, so the user: unregistration, then registration", true,
       [] { WriteKey("emMt_Cfg_TerminalName", Name("4321", "Desk")); }, {unreg, reg}},
      {"password changed", true, [&] { changed([](auto& s) { s.set_password("sip-pw-2"); }); }, {unreg, reg}},
      {"authentication name set, so the user", true,
       [&] { changed([](auto& s) { s.set_auth_name("desk-auth"); }); }, {unreg, reg}},
      {"proxy domain changed", true, [&] { changed([](auto& s) { s.set_pxydomain("other.example.org"); }); },
       {unreg, reg}},
      {"registrar address changed", true, [&] { changed([](auto& s) { s.set_ip(kGkSipSvrIp + 1); }); },
       {unreg, reg}},
      {"registrar IPv6 address changed", true, [&] { changed([](auto& s) { s.set_ipv6("fd00::41"); }); },
       {unreg, reg}},
      {"registrar port changed", true, [&] { changed([](auto& s) { s.set_port(5080); }); }, {unreg, reg}},
      {"registrar TLS port changed", true, [&] { changed([](auto& s) { s.set_tlsport(5081); }); }, {unreg, reg}, tls},
      {"TLS port changed under UDP: nothing sent", true, [&] { changed([](auto& s) { s.set_tlsport(5081); }); },
       {}},
      {"GM TLS port changed under TLS: nothing sent", true,
       [&] { changed([](auto& s) { s.set_gtlsport(5082); }); }, {}, tls},
      {"GM TLS port changed under GM TLS", true, [&] { changed([](auto& s) { s.set_gtlsport(5082); }); },
       {unreg, reg}, [] { WriteKey("emMt_Cfg_SipConnection", U32(mt::emSipGMTlsConnect)); }},
      {"plain port changed under TLS: nothing sent", true, [&] { changed([](auto& s) { s.set_port(5080); }); }, {},
       tls},
      {"a QT device id: unregistration, then registration", true,
       [] {
         mt::TMtQtAddr qt;
         qt.set_devid("qt-dev-1");
         WriteKey("emMt_Cfg_QtSetting", qt);
       },
       {unreg, reg}},
      {"switched off: unregistration", true, [] { WriteKey("emMt_Cfg_SipSvr", RegSipSvr(false)); }, {unreg}},
      {"not registered yet, nothing changed: registration again", false, [] {}, {reg}},
  };
  RunGkSipChangeCases(mt::emsip, "emMt_Rt_IsSipRigisted", [] { WriteKey("emMt_Cfg_SipSvr", SipBaseSvr()); },
                      cases);
}

// The request never carries the QT device id, so while one is set every
// evaluation of a registered terminal counts it as a change: each one
// unregisters and registers again, even with nothing else changed.
TEST(RegSip, QtDeviceIdReRegistersAtEveryEvaluation) {
  RegEnv env;
  WriteKey("emMt_Cfg_SipSvr", SipBaseSvr());
  mt::TMtQtAddr qt;
  qt.set_devid("qt-dev-1");
  WriteKey("emMt_Cfg_QtSetting", qt);
  GkSipRegistered(env, mt::emsip);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    GkSipJudge(env, mt::emsip);
    env.pa.Expect(ev::Ev_Mtpa_UnRegistReq_Cmd).WithBodyCount(1).With(U32(mt::emsip));
    EXPECT_EQ(env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).Msg().GetBody<mt::TMtRegistReq>(1)->dev_id(), "");
    env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(mt::emsip), Bool(true)));
    env.ClearAll();
  }
  // Without the device id the same settings are no change.
  WriteKey("emMt_Cfg_QtSetting", Disabled<mt::TMtQtAddr>());
  GkSipJudge(env, mt::emsip);
  env.pa.ExpectNothingElse();
  EXPECT_TRUE(ReadKey<mt::TBOOL32>("emMt_Rt_IsSipRigisted").value());
}

// An unreachable registrar: the request just built is sent again every 3 s
// (two bodies); a success ends it, and the flag follows the results.
TEST(RegSip, UnreachableRegistrarGetsTheSameRequestAgain) {
  RegEnv env;
  WriteKey("emMt_Cfg_SipSvr", SipBaseSvr());
  const mt::TMtRegistReq sent = SipSentReq(env);
  env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(mt::emsip), Bool(false), U32(mt::emSipRegistrarUnReachable)));
  env.ClearAll();
  env.Bus().AdvanceBy(kRetryDue);
  env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithBodyCount(2).With(U32(mt::emsip)).With(sent);
  env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(mt::emsip), Bool(true)));
  env.Bus().RunUntilIdle();
  EXPECT_TRUE(ReadKey<mt::TBOOL32>("emMt_Rt_IsSipRigisted").value());
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(mt::emsip)).With(Bool(true));
  env.ClearAll();
  env.Bus().AdvanceBy(kRetryDue * 2);
  env.pa.ExpectNothingElse();
}

TEST(RegSip, PasswordNeverReachesTheLog) {
  constexpr char kPw[] = "Sip-Secret-5077";
  RegEnv env;
  auto svr = SipBaseSvr();
  svr.set_password(kPw);
  WriteKey("emMt_Cfg_SipSvr", svr);
  const std::string dir = env.Fixture().Base() + "/sip";
  std::filesystem::create_directories(dir);
  svctest::ServiceLogCapture log(dir + "/mtlog.txt");
  CLogClient::Instance().SetDebug("MDL_MTCONF", 0);  // the request's debug line too
  EXPECT_EQ(SipSentReq(env).password(), kPw);        // the protocol side needs it
  CLogClient::Instance().SetDebug("MDL_MTCONF", 1);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[CMtReg::RegSipReg] reg sip, RegUsername=1234"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtReg::RegSipReg] req:"), std::string::npos) << text;
  EXPECT_NE(text.find(kSecretMask), std::string::npos) << text;
  EXPECT_EQ(text.find(kPw), std::string::npos) << text;
  const std::string onDisk = GkSipFileText(dir + "/mtlog.txt");
  EXPECT_NE(onDisk.find("[CMtReg::RegSipReg] reg sip, RegUsername=1234"), std::string::npos) << onDisk;
  EXPECT_EQ(onDisk.find(kPw), std::string::npos);
}

}  // namespace
