// Gatekeeper registration: the request built from the GK settings (or the
// H.323 proxy's address), the terminal name, the platform account, NAT, the
// local address and the stack form; the USB key; the retry of an
// unreachable gatekeeper; no password in the log.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "mtdsc/mtdsc.h"
#include "mtlog/logclient.h"
#include "mtmsg/describe_record.h"
#include "mtpbtest/records.h"
#include "reg_gksip_env.h"
#include "service_test_util.h"

namespace {

using namespace regtest;

// Serves both as the value written under emMt_Rt_H323CallingPort and as the local port expected in
// the request, so the two sides can't drift apart.
constexpr uint32_t kGkCallingPort = 1720;

mt::TU16 GkU16(uint32_t value) {
  mt::TU16 v;
  v.set_value(value);
  return v;
}

// The GK settings switched on; the calling port and the standard stack
// unless the stack has not written them yet.
void GkBaseSettings(bool stackKnown = true, bool callingPortKnown = true) {
  // This writes the whole settings record. A case that needs other GK settings writes the key
  // again afterwards with a full record, which replaces this one.
  WriteKey("emMt_Cfg_CSU", RegGkCsu(true));
  // "Not known yet" is modelled by leaving the key unwritten, not by writing 0, so the code under
  // test meets a read that fails.
  if (callingPortKnown) WriteKey("emMt_Rt_H323CallingPort", GkU16(kGkCallingPort));
  if (stackKnown) WriteKey("emMt_Rt_IsH323StackStand", Bool(true));
}

// The request for an IPv4 gatekeeper with the given port and time to live,
// from kLocalIp, aliases "Desk" and "1234", without a user.
mt::TMtRegistReq GkWantReq(uint32_t port, uint32_t timeLive, const std::string& e164 = "1234") {
  // Serves as the baseline for the expected requests: a case takes this one and overwrites the
  // fields its settings should change, so a new field added here reaches all of those
  // expectations.
  mt::TMtRegistReq req;
  *req.mutable_alias()->add_alias() = GkSipAlias(mt::emAlias, "Desk");
  // The name alias comes first and the E164 number second; an empty number leaves the name as the
  // sole alias.
  if (!e164.empty()) *req.mutable_alias()->add_alias() = GkSipAlias(mt::emE164, e164);
  req.mutable_gk_addr()->set_ip_type(mt::emIpV4);
  req.mutable_gk_addr()->set_ip(kGkSipSvrIp);
  req.mutable_gk_addr()->set_port(port);
  req.mutable_local_addr()->set_ip(kLocalIp);
  req.mutable_local_addr()->set_ip_type(mt::emIpV4);
  req.mutable_local_addr()->set_port(kGkCallingPort);
  req.set_time_live(timeLive);
  // The permission check is on by default; the USB key test is the one that expects false.
  req.set_is_gkpermison(true);
  req.set_domain("");
  return req;
}

// One row of the request table. The two flags choose which runtime keys exist, setup then changes
// the settings, and want builds the expected request from GkWantReq.
struct GkReqCase {
  const char* name;
  bool stackKnown;
  bool callingPortKnown;
  std::function<void()> setup;  // writes what differs from GkBaseSettings
  std::function<mt::TMtRegistReq()> want;
};

TEST(RegGk, RequestFieldsFollowTheSettings) {
  // The port rule runs through the first rows: a configured port wins, and port 0 is replaced by
  // 1719, or by 1759 when the stack form was read as false. An unwritten form counts as standard
  // here.
  const GkReqCase cases[] = {
      {"port 0, standard stack: 1719; time to live 0: 20", true, true, [] {}, [] { return GkWantReq(1719, 20); }},
      {"port 0, the other stack: 1759", true, true, [] { WriteKey("emMt_Rt_IsH323StackStand", Bool(false)); },
       [] { return GkWantReq(1759, 20); }},
      {"port 0, stack form not known yet: 1719", false, true, [] {}, [] { return GkWantReq(1719, 20); }},
      {"a configured port and time to live are used with either stack", true, true,
       [] {
         auto csu = RegGkCsu(true, kGkSipSvrIp, 1820);
         csu.set_timetolive(90);
         WriteKey("emMt_Cfg_CSU", csu);
         // The other stack is chosen on purpose: with port 0 it would give 1759, so seeing 1820
         // proves that the configured port is not replaced.
         WriteKey("emMt_Rt_IsH323StackStand", Bool(false));
       },
       [] { return GkWantReq(1820, 90); }},
      {"a configured port before the stack form is known", false, true,
       [] { WriteKey("emMt_Cfg_CSU", RegGkCsu(true, kGkSipSvrIp, 1820)); }, [] { return GkWantReq(1820, 20); }},
      {"calling port not known yet: local port 0", true, false, [] {},
       [] {
         auto r = GkWantReq(1719, 20);
         // A missing calling port doesn't hold the registration back; the request still goes out,
         // with 0 as its local port.
         r.mutable_local_addr()->set_port(0);
         return r;
       }},
      {"password without an authentication name: the user is the E164, the domain is sent", true, true,
       [] {
         auto csu = RegGkCsu(true);
         // A password makes the request carry a user. With no authentication name set, that user
         // is the E164 number "1234", typed emE164.
         csu.set_password("gk-pw");
         csu.set_domain("gk.example.org");
         WriteKey("emMt_Cfg_CSU", csu);
       },
       [] {
         auto r = GkWantReq(1719, 20);
         *r.mutable_username() = GkSipAlias(mt::emE164, "1234");
         r.set_password("gk-pw");
         r.set_domain("gk.example.org");
         return r;
       }},
      {"authentication name: an alias user", true, true,
       [] {
         auto csu = RegGkCsu(true);
         csu.set_password("gk-pw");
         // The authentication name takes the place of the E164 number as the user, and the type
         // changes with it from emE164 to emAlias. The alias list still carries "1234".
         csu.set_auth_name("desk-auth");
         WriteKey("emMt_Cfg_CSU", csu);
       },
       [] {
         auto r = GkWantReq(1719, 20);
         *r.mutable_username() = GkSipAlias(mt::emAlias, "desk-auth");
         r.set_password("gk-pw");
         return r;
       }},
      {"the settings' number replaces the terminal's E164", true, true,
       [] {
         auto csu = RegGkCsu(true);
         csu.set_password("gk-pw");
         csu.set_number("5550002");
         WriteKey("emMt_Cfg_CSU", csu);
       },
       [] {
         // The number shows up twice: as the E164 alias in place of "1234", and as the user, since
         // no authentication name is set.
         auto r = GkWantReq(1719, 20, "5550002");
         *r.mutable_username() = GkSipAlias(mt::emE164, "5550002");
         r.set_password("gk-pw");
         return r;
       }},
      {"a user without a password is not sent", true, true,
       [] {
         auto csu = RegGkCsu(true);
         // Without a password neither user nor password is expected, so the authentication name
         // alone leaves the request equal to the baseline.
         csu.set_auth_name("desk-auth");
         WriteKey("emMt_Cfg_CSU", csu);
       },
       [] { return GkWantReq(1719, 20); }},
      {"platform login, register mode 2: the account's niid and the platform password; no number", true, true,
       [] {
         WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
         mt::TMTUserInfoFromAps aps;
         aps.set_regmode(2);
         aps.set_niid("niid-88");
         WriteKey("emMt_Rt_UserInfoFromAps", aps);
         mt::TMtApsLoginParam login;
         login.set_password("aps-pw");
         WriteKey("emMt_Cfg_ApsLoginParam", login);
         auto csu = RegGkCsu(true);
         // The GK settings get their own password, number and name, all different from the
         // account's, so one that slipped into the request would show. The expected request keeps
         // the alias "1234" and takes "niid-88" and "aps-pw".
         csu.set_password("gk-pw");
         csu.set_number("999");
         csu.set_auth_name("desk-auth");
         WriteKey("emMt_Cfg_CSU", csu);
       },
       [] {
         auto r = GkWantReq(1719, 20);
         *r.mutable_username() = GkSipAlias(mt::emAlias, "niid-88");
         r.set_password("aps-pw");
         return r;
       }},
      {"platform login, another register mode: the terminal's E164", true, true,
       [] {
         WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
         mt::TMTUserInfoFromAps aps;
         aps.set_regmode(1);
         // The niid is filled in although mode 1 must not use it: the user falls back to the E164
         // number, while the password still comes from the platform login.
         aps.set_niid("niid-88");
         WriteKey("emMt_Rt_UserInfoFromAps", aps);
         mt::TMtApsLoginParam login;
         login.set_password("aps-pw");
         WriteKey("emMt_Cfg_ApsLoginParam", login);
       },
       [] {
         auto r = GkWantReq(1719, 20);
         *r.mutable_username() = GkSipAlias(mt::emE164, "1234");
         r.set_password("aps-pw");
         return r;
       }},
      {"the H.323 proxy's address stands in for the gatekeeper's; no user", true, true,
       [] {
         auto csu = RegGkCsu(true);
         // The password is set so that the row proves something: without the proxy it would put a
         // user and a password into the request, and with the proxy neither is expected.
         csu.set_password("gk-pw");
         WriteKey("emMt_Cfg_CSU", csu);
         mt::TMtH323PxyCfg pxy;
         pxy.set_is_enable(true);
         // The lowest byte is the first octet: 0x0A is 10, 0x00 is 0, 0x02 is 2 and 0x03 is 3.
         pxy.set_srv_ip(0x0302000A);  // 10.0.2.3
         WriteKey("emMt_Cfg_H323Pxy", pxy);
       },
       [] {
         auto r = GkWantReq(1719, 20);
         r.mutable_gk_addr()->set_ip(0x0302000A);
         return r;
       }},
      {"static NAT gives the local address", true, true,
       [] {
         mt::TMTNat nat;
         nat.set_enable(true);
         // All four bytes are equal, so this address reads the same in either byte order. NAT
         // replaces just the local IP; the local port stays the calling port.
         nat.set_ip(0x0A0A0A0A);
         WriteKey("emMt_Cfg_NAT", nat);
       },
       [] {
         auto r = GkWantReq(1719, 20);
         r.mutable_local_addr()->set_ip(0x0A0A0A0A);
         return r;
       }},
      {"IPv6 gatekeeper: IPv6 addresses on both ends", true, true,
       [] {
         // The IPv4 address is 0 and the port is configured, so the IPv6 address set next is the
         // one left to use.
         auto csu = RegGkCsu(true, 0, 1730);
         csu.set_ipv6("fd00::30");
         WriteKey("emMt_Cfg_CSU", csu);
         auto net = Net(kLocalIp);
         net.set_ipv6("fd00::20");
         net.set_scopid(4);
         WriteKey("emMt_Rt_NetUsedInfo", net);
       },
       [] {
         auto r = GkWantReq(1730, 20);
         // Clear removes the IPv4 address the baseline put in, instead of leaving it beside the
         // IPv6 one. It removes the port too, which is why type and port are set again below.
         r.mutable_gk_addr()->Clear();
         r.mutable_gk_addr()->set_ip_type(mt::emIpV6);
         r.mutable_gk_addr()->set_ip_v6("fd00::30");
         r.mutable_gk_addr()->set_port(1730);
         r.mutable_local_addr()->Clear();
         r.mutable_local_addr()->set_ip_v6("fd00::20");
         r.mutable_local_addr()->set_ip_type(mt::emIpV6);
         // The scope id belongs to the local end and comes from the network record written in
         // setup; the gatekeeper's address carries none.
         r.mutable_local_addr()->set_scopid(4);
         r.mutable_local_addr()->set_port(kGkCallingPort);
         return r;
       }},
      {"IPv6 proxy", true, true,
       [] {
         mt::TMtH323PxyCfg pxy;
         pxy.set_is_enable(true);
         // As with the gatekeeper's own settings, a zero IPv4 address leaves the IPv6 one to be
         // used.
         pxy.set_srv_ip(0);
         pxy.set_ip_v6("fd00::99");
         WriteKey("emMt_Cfg_H323Pxy", pxy);
         auto net = Net(kLocalIp);
         net.set_ipv6("fd00::20");
         WriteKey("emMt_Rt_NetUsedInfo", net);
       },
       [] {
         auto r = GkWantReq(1719, 20);
         r.mutable_gk_addr()->Clear();
         r.mutable_gk_addr()->set_ip_type(mt::emIpV6);
         r.mutable_gk_addr()->set_ip_v6("fd00::99");
         // The port still follows the GK settings, not the proxy: port 0 with the standard stack
         // gives 1719.
         r.mutable_gk_addr()->set_port(1719);
         r.mutable_local_addr()->Clear();
         r.mutable_local_addr()->set_ip_v6("fd00::20");
         r.mutable_local_addr()->set_ip_type(mt::emIpV6);
         r.mutable_local_addr()->set_scopid(0);
         r.mutable_local_addr()->set_port(kGkCallingPort);
         return r;
       }},
  };
  for (const GkReqCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The environment is built anew for each row. The rows with an unknown stack form or calling
    // port depend on those keys being absent, so nothing may remain from the row before.
    RegEnv env;
    GkBaseSettings(c.stackKnown, c.callingPortKnown);
    // Must come after GkBaseSettings, which writes some of the same keys and would otherwise undo
    // the row's changes, and before the judgement that reads them.
    c.setup();
    GkSipJudge(env, mt::em323);
    // A first request has three bodies: the protocol type, the request and a flag. The count
    // matters because the timed retry has two.
    env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd)
        .WithUserData("mtpa*0*0")
        .WithBodyCount(3)
        .With(U32(mt::em323))
        .With(c.want())
        .With(Bool(false));
    env.pa.ExpectNothingElse();
    // Sending a request doesn't count as being registered; the flag turns true on a positive
    // result, as the next test shows.
    EXPECT_FALSE(ReadKey<mt::TBOOL32>("emMt_Rt_IsGkRigisted").value());
  }
}

// The result is kept under emMt_Rt_IsGkRigisted; the USB key takes the
// gatekeeper's permission check away and registers again at once.
TEST(RegGk, ResultIsStoredAndTheUsbKeyReRegistersWithoutPermission) {
  RegEnv env;
  GkBaseSettings();
  GkSipJudge(env, mt::em323);
  env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).With(U32(mt::em323)).With(GkWantReq(1719, 20));
  // The peer plays the protocol side: the result names the protocol type first and then success,
  // and the loop must run before the stored flag and the ui messages can be checked.
  env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(mt::em323), Bool(true)));
  env.Bus().RunUntilIdle();
  EXPECT_TRUE(ReadKey<mt::TBOOL32>("emMt_Rt_IsGkRigisted").value());
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(mt::em323)).With(Bool(true));
  // The server state names the standard stack because GkBaseSettings wrote the stack form as true.
  env.ui.Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emStdH323)).With(U32(mt::emLogin_Succ));
  env.ClearAll();

  // No judgement is requested here; the command itself brings about the new registration.
  env.ui.Send(ev::Ev_MT_BLL_Conf_UseGKUSB_Cmd, Bool(true));
  auto want = GkWantReq(1719, 20);
  // The sense is inverted: true in the USB command becomes false in the request. The rest of the
  // request stays the same, and no unregistration goes out before it.
  want.set_is_gkpermison(false);
  env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithBodyCount(3).With(U32(mt::em323)).With(want);
  env.pa.ExpectNothingElse();
  // The earlier success no longer holds once the new request is out, so the flag is back to false
  // until another result arrives.
  EXPECT_FALSE(ReadKey<mt::TBOOL32>("emMt_Rt_IsGkRigisted").value());

  // Switched off: the unregistration, and the flag stays false.
  WriteKey("emMt_Cfg_CSU", RegGkCsu(false));
  GkSipJudge(env, mt::em323);
  env.pa.Expect(ev::Ev_Mtpa_UnRegistReq_Cmd).WithBodyCount(1).With(U32(mt::em323));
  env.pa.ExpectNothingElse();
  EXPECT_FALSE(ReadKey<mt::TBOOL32>("emMt_Rt_IsGkRigisted").value());
}

// An unreachable gatekeeper: the request just built is sent again every
// 3 s (two bodies); unregistering ends the retries.
TEST(RegGk, UnreachableGatekeeperGetsTheSameRequestAgain) {
  RegEnv env;
  GkBaseSettings();
  GkSipJudge(env, mt::em323);
  // Body 0 is the protocol type and body 1 the request. It is copied out before ClearAll so that
  // the retry can be compared with what was really sent, not with a rebuilt expectation.
  const mt::TMtRegistReq sent = *env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).Msg().GetBody<mt::TMtRegistReq>(1);
  // The third body gives the reason for the failure, and emGKUnReachable is the one this retry
  // test is about.
  env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(mt::em323), Bool(false), U32(mt::emGKUnReachable)));
  env.ClearAll();
  env.Bus().AdvanceBy(kRetryDue);
  // The retry carries the type and the unchanged request but not the trailing flag, hence two
  // bodies instead of three.
  env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithBodyCount(2).With(U32(mt::em323)).With(sent);
  // A second failure puts another retry in prospect. Without it the silence checked at the end
  // would prove nothing about unregistering.
  env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(mt::em323), Bool(false), U32(mt::emGKUnReachable)));
  env.ClearAll();
  WriteKey("emMt_Cfg_CSU", RegGkCsu(false));
  GkSipJudge(env, mt::em323);
  env.pa.Expect(ev::Ev_Mtpa_UnRegistReq_Cmd);
  // One kRetryDue was enough for a retry above, so twice that time would expose a retry that had
  // survived the unregistration.
  env.Bus().AdvanceBy(kRetryDue * 2);
  env.pa.ExpectNothingElse();
}

// ---- decisions after a settings change

TEST(RegGk, SettingsChangeRegistersReRegistersOrUnregisters) {
  const std::string reg = ev::Ev_Mtpa_RegistReq_Cmd;
  const std::string unreg = ev::Ev_Mtpa_UnRegistReq_Cmd;
  // The starting settings contain this password, so a row that rewrites the GK settings and keeps
  // them switched on has to include it; otherwise the lost password would be a second change. The
  // record is taken by value, so the argument stays as it was.
  auto withPw = [](mt::TMtCSUAddr csu) {
    csu.set_password("gk-pw");
    return csu;
  };
  // A row gives its name, whether the terminal is registered beforehand, the change, and the
  // commands expected in order. An empty list means that nothing may be sent.
  const GkSipChangeCase cases[] = {
      {"nothing changed: nothing sent", true, [] {}, {}},
      {"terminal alias changed: registration only", true,
       [] { WriteKey("emMt_Cfg_TerminalName", Name("1234", "Desk 2")); }, {reg}},
      {"E164 changed, so the user: unregistration, then registration", true,
       [] { WriteKey("emMt_Cfg_TerminalName", Name("4321", "Desk")); }, {unreg, reg}},
      {"password changed: unregistration, then registration", true,
       [&] {
         auto csu = withPw(RegGkCsu(true));
         csu.set_password("gk-pw-2");
         WriteKey("emMt_Cfg_CSU", csu);
       },
       {unreg, reg}},
      {"domain changed: unregistration, then registration", true,
       [&] {
         auto csu = withPw(RegGkCsu(true));
         csu.set_domain("other.example.org");
         WriteKey("emMt_Cfg_CSU", csu);
       },
       {unreg, reg}},
      {"gatekeeper address changed: unregistration, then registration", true,
       [&] { WriteKey("emMt_Cfg_CSU", withPw(RegGkCsu(true, kGkSipSvrIp + 1))); }, {unreg, reg}},
      {"gatekeeper IPv6 address changed: unregistration, then registration", true,
       [&] {
         auto csu = withPw(RegGkCsu(true));
         // The IPv4 address stays as it was, so the new IPv6 address alone has to trigger the
         // fresh registration.
         csu.set_ipv6("fd00::31");
         WriteKey("emMt_Cfg_CSU", csu);
       },
       {unreg, reg}},
      {"gatekeeper port changed: unregistration, then registration", true,
       [&] { WriteKey("emMt_Cfg_CSU", withPw(RegGkCsu(true, kGkSipSvrIp, 1820))); }, {unreg, reg}},
      {"time to live changed alone: nothing sent", true,
       [&] {
         auto csu = withPw(RegGkCsu(true));
         // The time to live does appear in a request, yet it takes no part in the decision whether
         // to send one.
         csu.set_timetolive(60);
         WriteKey("emMt_Cfg_CSU", csu);
       },
       {}},
      {"switched off: unregistration", true, [] { WriteKey("emMt_Cfg_CSU", RegGkCsu(false)); }, {unreg}},
      {"not registered yet, nothing changed: registration again", false, [] {}, {reg}},
      {"proxy on, same name, registered: nothing sent", true,
       [] {
         mt::TMtH323PxyCfg pxy;
         pxy.set_is_enable(true);
         // The request table shows that the proxy's address replaces the gatekeeper's, but
         // switching the proxy on does not by itself make a registered terminal register again.
         pxy.set_srv_ip(0x0302000A);
         WriteKey("emMt_Cfg_H323Pxy", pxy);
       },
       {}},
      {"proxy on, alias changed: registration only", true,
       [] {
         mt::TMtH323PxyCfg pxy;
         pxy.set_is_enable(true);
         pxy.set_srv_ip(0x0302000A);
         WriteKey("emMt_Cfg_H323Pxy", pxy);
         WriteKey("emMt_Cfg_TerminalName", Name("1234", "Desk 3"));
       },
       {reg}},
      {"proxy on, gatekeeper switched off: unregistration", true,
       [] {
         mt::TMtH323PxyCfg pxy;
         pxy.set_is_enable(true);
         WriteKey("emMt_Cfg_H323Pxy", pxy);
         // Switching the gatekeeper off wins over an enabled proxy, so the terminal unregisters
         // instead of staying registered through it.
         WriteKey("emMt_Cfg_CSU", RegGkCsu(false));
       },
       {unreg}},
  };
  RunGkSipChangeCases(mt::em323, "emMt_Rt_IsGkRigisted",
                      [&] {
                        GkBaseSettings();
                        // Has to follow GkBaseSettings, which writes the same key without a
                        // password. With the password the request has a user, which is what lets
                        // the E164 row count as a change of user.
                        WriteKey("emMt_Cfg_CSU", withPw(RegGkCsu(true)));
                      },
                      cases);
}

// The judgement's log line names what moved: bGkipCHanged follows the IPv4
// address alone, while a new IPv6 address or port still registers afresh.
TEST(RegGk, JudgementLogsTheAddressChangeApart) {
  struct Case {
    const char* name;
    mt::TMtCSUAddr csu;
    const char* line;
  };
  auto v6 = RegGkCsu(true);
  // The copy keeps the default IPv4 address, so the logged flag must stay 0 although the
  // gatekeeper's address did change.
  v6.set_ipv6("fd00::31");
  const Case cases[] = {
      {"IPv4 address changed", RegGkCsu(true, kGkSipSvrIp + 1), "bGkipCHanged=1,"},
      {"port changed", RegGkCsu(true, kGkSipSvrIp, 1820), "bGkipCHanged=0,"},
      {"IPv6 address changed", v6, "bGkipCHanged=0,"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegEnv env;
    GkBaseSettings();
    GkSipRegistered(env, mt::em323);
    WriteKey("emMt_Cfg_CSU", c.csu);
    // Opened after the first registration, so the text holds the second judgement and not the one
    // that got the terminal registered.
    svctest::ServiceLogCapture log(env.Fixture().Base() + "/gk_judge.log", log4cplus::INFO_LOG_LEVEL);
    GkSipJudge(env, mt::em323);
    log.Stop();
    const std::string text = log.Text();
    EXPECT_NE(text.find(std::string("[CMtReg::OnGkParamChange] bEnable=1, bRegisted=1, ") + c.line),
              std::string::npos)
        << text;
    // Both commands go out in all three rows, including the two logged with bGkipCHanged=0: that
    // flag does not tell whether the terminal registers afresh.
    EXPECT_EQ(GkSipSentNames(env), (std::vector<std::string>{ev::Ev_Mtpa_UnRegistReq_Cmd, ev::Ev_Mtpa_RegistReq_Cmd}));
  }
}

// A result before the stack has written its form: the server state names
// the other stack, as an unreadable form always did, and nothing logs an
// ERROR line on the way.
TEST(RegGk, ResultBeforeTheStackFormIsKnownLogsNoError) {
  RegEnv env;
  GkBaseSettings(false);
  mt::TBOOL32 none;
  // Checks the precondition: a non-zero return means the stack form really can't be read. It
  // stands before the capture opens, so anything this failing read logs is not counted.
  ASSERT_NE(mtDscGetData("emMt_Rt_IsH323StackStand", &none), 0);
  svctest::ServiceLogCapture errors(env.Fixture().Base() + "/gk_no_stack.log", log4cplus::ERROR_LOG_LEVEL);
  GkSipJudge(env, mt::em323);
  // The unknown stack form is treated in two ways: the request takes the standard stack's port
  // 1719, while the server state below names emNonH323.
  env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).With(U32(mt::em323)).With(GkWantReq(1719, 20));
  env.pa.Send(Msg(ev::Ev_Mtpa_RegResult_Ntf, U32(mt::em323), Bool(true)));
  env.Bus().RunUntilIdle();
  // True here says that the unregistration succeeded, so the ui is told the opposite about the
  // registration: a result of false and the state emLogin_Err.
  env.pa.Send(Msg(ev::Ev_Mtpa_UnRegResult_Ntf, U32(mt::em323), Bool(true)));
  env.Bus().RunUntilIdle();
  errors.Stop();
  EXPECT_EQ(errors.Text(), "");
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(mt::em323)).With(Bool(true));
  env.ui.Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emNonH323)).With(U32(mt::emLogin_Succ));
  env.ui.Expect(ev::Ev_MT_BLL_Conf_RegResult_Ntf).With(U32(mt::em323)).With(Bool(false));
  env.ui.Expect(ev::Ev_MT_Svr_State_Ntf).With(U32(mt::emNonH323)).With(U32(mt::emLogin_Err));
}

// The request's password goes to the protocol side only: neither the info
// line nor the request's debug line carries it, in the capture or in the file.
TEST(RegGk, PasswordNeverReachesTheLog) {
  constexpr char kPw[] = "Gk-Secret-913";
  RegEnv env;
  GkBaseSettings();
  auto csu = RegGkCsu(true);
  csu.set_password(kPw);
  WriteKey("emMt_Cfg_CSU", csu);
  const std::string file = env.Fixture().Base() + "/gk/mtlog.txt";
  // The directory is created first because the capture opens its file inside it.
  std::filesystem::create_directories(env.Fixture().Base() + "/gk");
  svctest::ServiceLogCapture log(file);
  CLogClient::Instance().SetDebug("MDL_MTCONF", 0);  // the request's debug line too
  GkSipJudge(env, mt::em323);
  const auto got = env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd);
  ASSERT_TRUE(got.Found());
  // Shows that the password was really in the request; without this, its absence from the log
  // could simply mean it was never used.
  EXPECT_EQ(got.Msg().GetBody<mt::TMtRegistReq>(1)->password(), kPw);
  CLogClient::Instance().SetDebug("MDL_MTCONF", 1);
  log.Stop();
  const std::string text = log.Text();
  // These lines must be present, or the search for the password would succeed on an empty log. The
  // mask shows that the field was written in hidden form.
  EXPECT_NE(text.find("[CMtReg::RegGK] reg gk"), std::string::npos) << text;
  EXPECT_NE(text.find("[CMtReg::RegGK] req:"), std::string::npos) << text;
  EXPECT_NE(text.find(kSecretMask), std::string::npos) << text;
  EXPECT_EQ(text.find(kPw), std::string::npos) << text;
  // The file is read separately from the captured text, since the two are different outputs and
  // either could carry the password.
  const std::string onDisk = GkSipFileText(file);
  EXPECT_NE(onDisk.find("[CMtReg::RegGK] reg gk"), std::string::npos) << onDisk;
  EXPECT_EQ(onDisk.find(kPw), std::string::npos);
}

}  // namespace
