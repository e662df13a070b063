// The registration settings over the whole stack, after the login at the
// address server and the RTC registration it brings: the desktop asks for
// the RTC server and gets it alone; switching the RTC server off and on
// unregisters and registers again at the RTC server (fake) while the stored
// address stays; a SIP server switched on goes to the protocol side as a
// SIP registration, leaves the RTC registration alone, and its password
// reaches neither the log nor the configuration database.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "apstest/fake_aps.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "zurtest/temp_dir.h"

namespace cfgroadstack {
namespace {

using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::U32;
using mtstacktest::Body;
using mtstacktest::kWait;
using mtstacktest::OneLine;
using mtstacktest::RtcRegistered;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

constexpr char kRoadSipPwd[] = "Road-Sip-Secret-4711";
constexpr uint32_t kRoadSipIp = 0x0100007F;  // 127.0.0.1

// The next registration result of the session for `protocol` (results of
// other protocols before it are taken too); not found when none comes.
Expectation RoadRegResult(mtapitest::ApiSession& session, uint32_t protocol) {
  while (true) {
    Expectation got = session.Await(ev::Ev_MT_BLL_Conf_RegResult_Ntf, kWait);
    if (!got.Found()) return got;
    const auto* pro = Body<mt::TU32>(got, 0);
    if (pro != nullptr && pro->value() == protocol) return got;
  }
}

TEST(CfgRoadStack, RtcServerIsAskedSwitchedOffAndOnAndTheSipServerLeavesItAlone) {
  WholeStack stack({.mediaPeer = false, .bridge = false});
  ASSERT_TRUE(stack.Up());
  mtapitest::ApiSession& session = stack.Session();
  mtapitest::ApiSession& other = stack.Other();
  FakePeer& watch = stack.Watch();
  stack.LogInAndRegister();
  if (HasFatalFailure()) return;
  const auto server = Stored<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr");
  ASSERT_TRUE(server.is_enable()) << OneLine(server);
  ASSERT_NE(server.port(), 0u) << OneLine(server);

  // The query: the stored server, to the asking session only (the other
  // session subscribes the answer's name and gets nothing).
  other.Subscribe({ev::Ev_MT_BLL_GetRtcSvrCfg_Rsp});
  session.Send(ev::Ev_MT_BLL_GetRtcSvrCfg_Req);
  Expectation answer = session.Await(ev::Ev_MT_BLL_GetRtcSvrCfg_Rsp, kWait);
  ASSERT_TRUE(answer.Found()) << "no Ev_MT_BLL_GetRtcSvrCfg_Rsp";
  answer.With(server);
  stack.Bus().RunUntilIdle();
  other.ExpectNone(ev::Ev_MT_BLL_GetRtcSvrCfg_Rsp);

  // Switched off without a port: the RTC server gets the unregistration,
  // the desktop the setting's notice, the flag goes false; the address stays.
  session.Subscribe({ev::Ev_MT_BLL_SetRtcSvrCfg_Ntf});
  session.Clear();
  const size_t unregsBefore = stack.Rtc().Count("unregister_req");
  const size_t regsBefore = stack.Rtc().Count("register_req");
  mt::TMtRtcSvrAddr off;
  off.set_is_enable(false);
  off.set_port(0);
  session.Send(ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, off);
  ASSERT_TRUE(stack.WaitFrames("unregister_req", unregsBefore + 1)) << stack.Rtc().Log();
  EXPECT_TRUE(session.Await(ev::Ev_MT_BLL_SetRtcSvrCfg_Ntf, kWait).Found()) << "no Ev_MT_BLL_SetRtcSvrCfg_Ntf";
  EXPECT_TRUE(stack.PumpUntil([] { return !RtcRegistered(); })) << "emMt_Rt_IsRtcRigisted still true";
  mt::TMtRtcSvrAddr kept = server;
  kept.set_is_enable(false);
  const auto stored = Stored<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr");
  EXPECT_EQ(OneLine(stored), OneLine(kept));
  EXPECT_EQ(stack.Rtc().Count("register_req"), regsBefore);

  // Switched on again: a registration at the RTC server and its success.
  session.Clear();
  mt::TMtRtcSvrAddr on = off;
  on.set_is_enable(true);
  session.Send(ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, on);
  ASSERT_TRUE(stack.WaitFrames("register_req", regsBefore + 1)) << stack.Rtc().Log();
  Expectation result = RoadRegResult(session, mt::emrtc);
  ASSERT_TRUE(result.Found()) << stack.Rtc().Log();
  result.WithBody(1, Bool(true));
  EXPECT_TRUE(stack.PumpUntil(RtcRegistered)) << "the RTC registration";
  EXPECT_EQ(OneLine(Stored<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr")), OneLine(server));

  // A SIP server switched on: the SIP registration goes to the protocol
  // side; with the platform login its account's user and password stand in
  // for the settings'. The RTC registration is left as it is.
  watch.Subscribe({ev::Ev_Mtpa_UnRegistReq_Cmd});
  watch.Clear();
  const size_t regsAfter = stack.Rtc().Count("register_req");
  const size_t unregsAfter = stack.Rtc().Count("unregister_req");
  mt::TMtSipSvrAddr sip;
  sip.set_is_enable(true);
  sip.set_ip(kRoadSipIp);
  sip.set_port(5060);
  sip.set_tlsport(5061);
  sip.set_password(kRoadSipPwd);
  sip.set_auth_name("road-desk");
  session.Send(ev::Ev_MT_BLL_SetSipSvrCfg_Cmd, sip);
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_RegistReq_Cmd}));
  Expectation sipReq = watch.Prepone(ev::Ev_Mtpa_RegistReq_Cmd);
  sipReq.WithBody(0, U32(mt::emsip));
  const auto* req = Body<mt::TMtRegistReq>(sipReq, 1);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(req->sip_reg_addr().ip(), kRoadSipIp) << OneLine(*req);
  const auto name = Stored<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
  EXPECT_EQ(req->username().alias(), name.e164()) << OneLine(*req);
  EXPECT_EQ(req->password(), Stored<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").password());
  EXPECT_NE(req->password(), kRoadSipPwd);
  stack.Bus().RunUntilIdle();
  watch.ExpectNone(ev::Ev_Mtpa_UnRegistReq_Cmd);
  watch.ExpectNone(ev::Ev_Mtpa_RegistReq_Cmd);
  EXPECT_TRUE(RtcRegistered());
  EXPECT_EQ(stack.Rtc().Count("register_req"), regsAfter);
  EXPECT_EQ(stack.Rtc().Count("unregister_req"), unregsAfter);
  // The store holds the password (the files below must not show it).
  EXPECT_EQ(Stored<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").password(), kRoadSipPwd);

  EXPECT_EQ(stack.StopAll(), 0);
  const std::map<std::string, std::string> files = stack.BaseFiles();
  for (const char* name : {"/conf/mtcfg.db", "/log/mtlog.txt"}) {
    const auto file = files.find(stack.Base() + name);
    ASSERT_NE(file, files.end()) << name;
    EXPECT_EQ(file->second.find(kRoadSipPwd), std::string::npos) << "the SIP password in " << name;
  }
  stack.ExpectNoErrorLines();
}

// The configuration database keeps no password, and no remembered one is
// lost by it: the APS password is the desktop's, kept in its Secret Service
// and given with every login (its login page reads it from there after a
// restart of the desktop), and the SIP credentials come again with the
// address server's answer to that login. A stack restarted on the same base
// starts without any of them, logs in with the desktop's remembered password
// and has them all back; neither run leaves one in the database or the log.
TEST(CfgRoadStack, ARestartedStackGetsEveryPasswordBackFromTheLoginAlone) {
  const std::string base = zurtest::MakeTempDir("cfgroadrestart");
  ASSERT_FALSE(base.empty());
  mt::TMtApsLoginParam login;
  mt::TMtSipSvrAddr sip;
  {
    WholeStack stack({.mediaPeer = false, .bridge = false, .base = base});
    ASSERT_TRUE(stack.Up());
    stack.LogInAndRegister();
    if (HasFatalFailure()) return;
    login = Stored<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam");
    sip = Stored<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
    ASSERT_EQ(login.password(), apstest::kFakePassword);
    ASSERT_FALSE(sip.password().empty()) << OneLine(sip);
    EXPECT_EQ(stack.StopAll(), 0);
    stack.ExpectNoErrorLines();
  }
  const auto noSecrets = [&](const char* when) {
    for (const char* name : {"/conf/mtcfg.db", "/log/mtlog.txt"}) {
      std::ifstream in(base + name, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      EXPECT_FALSE(bytes.empty()) << name;
      for (const std::string& secret : {login.password(), login.md5password(), sip.password()}) {
        if (!secret.empty()) EXPECT_EQ(bytes.find(secret), std::string::npos) << when << ": a password in " << name;
      }
    }
  };
  noSecrets("after the first run");
  {
    WholeStack stack({.mediaPeer = false, .bridge = false, .base = base});
    ASSERT_TRUE(stack.Up());
    EXPECT_EQ(Stored<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").password(), "");
    EXPECT_EQ(Stored<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").password(), "");
    stack.LogInAndRegister();  // the desktop's remembered password, as after any start
    if (HasFatalFailure()) return;
    EXPECT_EQ(Stored<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").password(), login.password());
    EXPECT_EQ(Stored<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").password(), sip.password());
    EXPECT_EQ(stack.StopAll(), 0);
    stack.ExpectNoErrorLines();
  }
  noSecrets("after the restart");
  std::error_code ec;
  std::filesystem::remove_all(base, ec);
}

}  // namespace
}  // namespace cfgroadstack
