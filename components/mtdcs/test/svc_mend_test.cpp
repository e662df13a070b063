// The service's state machines where events cross: a logout stays logged
// out (keep-alive, retry command, a login session that comes up late), a
// conference session that comes up after its conference ended, a late
// resolved domain while joined, a repeated login while not registered, a
// port the sessions cannot take, and the address time-out's own answer
// during a create.

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "dcs_env.h"
#include "mtdcs_handler.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"

namespace svc_mend_test {

using namespace std::chrono_literals;
using dcstest::DcsEnv;
using dcstest::Text;

constexpr char kRegist[] = "MT_DCS_USER_REGIST_REQ";
constexpr char kUpdateReg[] = "MT_DCS_USER_UPDATEREG_REQ";
constexpr char kCreate[] = "MT_DCS_CREATE_CONF_REQ";
constexpr char kGetAddr[] = "MT_DCS_GET_CONFADDR_REQ";
constexpr char kJoin[] = "MT_DCS_JOIN_CONF_REQ";
constexpr auto kKeepAlive = std::chrono::milliseconds(1500000);

size_t Count(DcsEnv& env, const std::string& msgtype) { return env.Fake().FramesOf(msgtype).size(); }

// Polls the fake at a pace it can serve (every 20 ms, at most 10 s).
bool WaitUntil(DcsEnv& env, const std::function<bool()>& done) {
  return env.Bus().RunUntilEvery(done, 10s, 20ms);
}

void SendLogin(DcsEnv& env, uint32_t port) {
  env.Svc().Send(ev::Ev_MT_DCS_LoginSrv_Req, DcsEnv::RegInfo(dcstest::kDcsEnvHost, port));
}

void WriteP2PCall() {
  mt::TMtCallLinkSate call;
  call.set_call_state(mt::emCallP2P);
  dcstest::Write("emMt_Rt_CallInfo", call);
}

mt::TDCSInviteUsr Invitation(const std::string& e164, uint32_t port) {
  mt::TDCSInviteUsr invite;
  invite.set_confe164(e164);
  invite.mutable_confaddr()->set_ip(dcstest::kDcsEnvHost);
  invite.mutable_confaddr()->set_port(port);
  return invite;
}

TEST(SvcMendLogoutTest, AfterALogoutNeitherTheKeepAliveNorARetryLogsInAgain) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  env.Svc().Send(ev::Ev_MT_DCS_Logout_Req);
  env.Svc().Await(ev::Ev_MT_DCS_Logout_Rsp).With(Text<mt::TMTDCSResult>("success: true errorcode: 0"));
  env.Run();
  ASSERT_EQ(env.LoginState(), emDcsLoginIdle);
  // A keep-alive would be refused and bring a retry command.
  ASSERT_TRUE(env.Fake().Script(kUpdateReg, R"({"success":false,"error_code":25556})", true));
  env.Advance(kKeepAlive + 1s);
  env.Advance(10s + 200ms);
  env.Run();
  EXPECT_EQ(Count(env, kUpdateReg), 0u);
  // The retry command (as a refused keep-alive brings it) changes nothing.
  mtbustest::FakePeer results = env.Bus().Fake("dcsresults");
  results.Send(ev::Ev_MT_DCS_RetryLogin_Cmd);
  env.Run();
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
  env.Advance(10s + 200ms);
  env.Run();
  env.Svc().Prepone(ev::Ev_MT_DCS_RetryLogin_Cmd);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_LoginResult_Ntf);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_LoginSrv_Rsp);
  EXPECT_EQ(Count(env, kRegist), 1u);
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
}

TEST(SvcMendLogoutTest, TheLogoutTimerStoppedFromAnotherThreadWhileItIsSetGivesOneAnswer) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  // The socket thread stops the logout timer when the server answers; here
  // a thread stops it all the time, racing the handler that sets it.
  std::atomic<bool> stop{false};
  std::thread killer([&] {
    while (!stop.load()) CMtDcsMsgHandler::StopLogoutTimer();
  });
  env.Svc().Send(ev::Ev_MT_DCS_Logout_Req);
  mtbustest::Expectation rsp = env.Svc().Await(ev::Ev_MT_DCS_Logout_Rsp);
  stop.store(true);
  killer.join();
  ASSERT_TRUE(rsp.Found());
  env.Run();
  env.Advance(2s);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_Logout_Rsp);
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
}

TEST(SvcMendLogoutTest, ALoginSessionThatComesUpAfterTheLogoutIsClosed) {
  DcsEnv env;
  // Both reach the service before the session can be up.
  SendLogin(env, env.Fake().TlsPort());
  env.Svc().Send(ev::Ev_MT_DCS_Logout_Req);
  env.Run();
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
  EXPECT_NE(env.TakeErrors().find("[CMtDcsMsgHandler::OnDCSLogoutReq] dwRes["), std::string::npos);
  env.Svc()
      .Await(ev::Ev_MT_DCS_LoginResult_Ntf)
      .With(Text<mt::TDCSConnectResult>("success: true errorcode: emLoginSuccess"));
  env.Run();
  EXPECT_TRUE(WaitUntil(env, [&] { return env.Fake().OpenConnections() == 0; }));
  env.Run();
  EXPECT_EQ(Count(env, kRegist), 0u);
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
  env.Advance(30s);
  env.Run();
  EXPECT_EQ(Count(env, kRegist), 0u);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_LoginSrv_Rsp);
}

TEST(SvcMendLoginTest, TheSameLoginWhileRetryingGoesOnWithTheLogin) {
  DcsEnv env;
  ASSERT_TRUE(env.Fake().Script(kRegist, R"({"success":false,"error_code":25556})"));
  SendLogin(env, env.Fake().TlsPort());
  mtbustest::Expectation refused = env.Svc().Await(ev::Ev_MT_DCS_LoginSrv_Rsp);
  ASSERT_TRUE(refused.Found());
  env.Run();
  ASSERT_EQ(env.LoginState(), emDcsLoginRetryRegister);
  env.Svc().Clear();
  // Not logged in: the same request is no reason to answer success.
  SendLogin(env, env.Fake().TlsPort());
  mtbustest::Expectation rsp = env.Svc().Await(ev::Ev_MT_DCS_LoginSrv_Rsp);
  ASSERT_TRUE(rsp.Found());
  env.Run();
  EXPECT_EQ(Count(env, kRegist), 2u);  // the server was asked again
  const auto* token = rsp.Msg().GetBody<mt::TString>(1);
  ASSERT_NE(token, nullptr);
  EXPECT_FALSE(token->value().empty());  // the server's answer, with its token
  EXPECT_EQ(env.LoginState(), emDcsLoginRegistering);
}

TEST(SvcMendPortTest, ALoginToAPortAboveTheRangeConnectsNowhereAndRetries) {
  DcsEnv env;
  SendLogin(env, 65536u + env.Fake().TlsPort());
  env.Run();
  EXPECT_NE(env.TakeErrors().find("[CMtDcsMsgHandler::ConnectDcsWebSocket] port " +
                                  std::to_string(65536u + env.Fake().TlsPort()) + " out of range"),
            std::string::npos);
  EXPECT_EQ(env.LoginState(), emDcsLoginRetryConnect);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_LoginResult_Ntf);
  // Tried again every 10 s, as an unreachable server is.
  env.Advance(10s + 200ms);
  env.Run();
  EXPECT_NE(env.TakeErrors().find("out of range"), std::string::npos);
  EXPECT_EQ(env.LoginState(), emDcsLoginRetryConnect);
  EXPECT_TRUE(env.Fake().Frames().empty());
  EXPECT_EQ(env.Fake().OpenConnections(), 0u);
}

TEST(SvcMendPortTest, AnInvitationToAPortAboveTheRangeIsAFailedConnection) {
  DcsEnv env;
  WriteP2PCall();
  mtbustest::FakePeer results = env.Bus().Fake("dcsresults");
  results.Send(ev::Ev_MT_DCS_InviteUser_Cmd, Invitation("5550001", 65536u + env.Fake().TlsPort()));
  env.Run();
  env.Svc().Prepone(ev::Ev_MT_DCS_InviteUser_Cmd);
  env.Svc()
      .Prepone(ev::Ev_MT_DCS_CreateConf_Rsp)
      .With(Text<mt::TDCSCreateConfResult>("confe164: '5550001' success: false errorcode: 2 bcreator: false"));
  EXPECT_NE(env.TakeErrors().find("out of range"), std::string::npos);
  EXPECT_EQ(env.ConfState(), emDcsConfIdle);
  env.Advance(31s);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);  // no time-out later
  EXPECT_EQ(env.Fake().OpenConnections(), 0u);
}

TEST(SvcMendConfTest, AConferenceSessionThatComesUpAfterTheCallEndedIsClosed) {
  DcsEnv env;
  WriteP2PCall();
  // The invitation and the end of the video call, before the session is up.
  mtbustest::FakePeer results = env.Bus().Fake("dcsresults");
  results.Send(ev::Ev_MT_DCS_InviteUser_Cmd, Invitation("5550001", env.Fake().TlsPort()));
  results.Send(ev::Ev_Mtpa_CallDisconnected_Ntf);
  env.Run();
  EXPECT_EQ(env.ConfState(), emDcsConfIdle);
  env.Svc().Prepone(ev::Ev_MT_DCS_InviteUser_Cmd);
  env.Svc()
      .Await(ev::Ev_MT_DCS_ConfResult_Ntf)
      .With(Text<mt::TDCSConnectResult>("success: true errorcode: emConfSuccess"));
  env.Run();
  EXPECT_TRUE(WaitUntil(env, [&] { return env.Fake().OpenConnections() == 0; }));
  env.Run();
  EXPECT_EQ(Count(env, kJoin), 0u);
  EXPECT_EQ(env.ConfState(), emDcsConfIdle);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);
}

TEST(SvcMendConfTest, ALateResolvedDomainLeavesTheJoinedConferenceAlone) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  const auto joined = env.JoinConfOnFake("5550001");
  ASSERT_TRUE(joined.has_value());
  ASSERT_TRUE(joined->success());
  ASSERT_EQ(env.Fake().OpenConnections(), 2u);
  mt::TDCSConfAddr resolved;
  resolved.set_ip(dcstest::kDcsEnvHost);
  resolved.set_domain("dcs.example.test");
  env.Svc().Send(ev::Ev_MT_DCS_JoinConf_Domain_Rsp, resolved);
  env.Run();
  env.Svc()
      .Prepone(ev::Ev_MT_DCS_CreateConf_Rsp)
      .With(Text<mt::TDCSCreateConfResult>("confe164: '5550001' success: false errorcode: 24004 bcreator: true"));
  EXPECT_EQ(env.ConfState(), emDcsConfJoined);
  EXPECT_EQ(env.Fake().OpenConnections(), 2u);
  // Still in it: a create names the joined conference.
  mt::TDCSCreateConf create;
  create.set_confe164("5550002");
  env.Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, create);
  env.Run();
  mtbustest::Expectation rsp = env.Svc().Prepone(ev::Ev_MT_DCS_CreateConf_Rsp);
  ASSERT_TRUE(rsp.Found());
  const auto* answer = rsp.Msg().GetBody<mt::TDCSCreateConfResult>(0);
  ASSERT_NE(answer, nullptr);
  EXPECT_TRUE(answer->success());
  EXPECT_EQ(answer->confe164(), "5550001");
}

TEST(SvcMendConfTest, TheAddressTimeOutsOwnAnswerDoesNotEndACreate) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.Fake().Script(kGetAddr, "drop", true));
  // The bridge's own address request, unanswered.
  mt::TString e164;
  e164.set_value("5550009");
  env.Svc().Send(ev::Ev_MT_DCS_GetConfAddr_Req, e164);
  env.Run();
  // A create meanwhile, its address request unanswered too.
  mt::TDCSCreateConf create;
  create.set_conftype(mt::emConfTypeMCC);
  create.set_confe164("5550001");
  create.set_confmode(mt::emConfModeManage);
  env.Svc().Send(ev::Ev_MT_DCS_CreateConf_Req, create);
  ASSERT_TRUE(env.WaitConfState(emDcsJoinConfGetAddr));
  ASSERT_TRUE(WaitUntil(env, [&] { return Count(env, kGetAddr) >= 2; }));
  EXPECT_EQ(Count(env, kCreate), 1u);
  // 10 s after the bridge's request its time-out answer goes out.
  env.Advance(10s + 200ms);
  env.Run();
  mtbustest::Expectation timedOut = env.Svc().Prepone(ev::Ev_MT_DCS_GetConfAddr_Rsp);
  ASSERT_TRUE(timedOut.Found());
  const auto* result = timedOut.Msg().GetBody<mt::TMTDCSResult>(0);
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->errorcode(), 25502u);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);
  EXPECT_EQ(env.ConfState(), emDcsJoinConfGetAddr);
  // The create ends by its own time-out, 30 s after it began.
  env.Advance(20s);
  env.Run();
  mtbustest::Expectation rsp = env.Svc().Prepone(ev::Ev_MT_DCS_CreateConf_Rsp);
  ASSERT_TRUE(rsp.Found());
  const auto* answer = rsp.Msg().GetBody<mt::TDCSCreateConfResult>(0);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->errorcode(), 24000u);
  EXPECT_EQ(env.ConfState(), emDcsConfIdle);
}

TEST(SvcMendBodiesTest, TheStepsBeforeTheBodyCheckAreDoneForABodilessRequest) {
  DcsEnv env({.captureLog = true});
  ASSERT_TRUE(env.Fake().Script(kRegist, R"({"success":false,"error_code":25556})"));
  SendLogin(env, env.Fake().TlsPort());
  mtbustest::Expectation refused = env.Svc().Await(ev::Ev_MT_DCS_LoginSrv_Rsp);
  ASSERT_TRUE(refused.Found());
  env.Run();
  ASSERT_EQ(env.LoginState(), emDcsLoginRetryRegister);
  // Without its body the login request still stops the registration retry.
  mtbustest::FakePeer other = env.Bus().Fake("dcsresults");
  other.Send(dcstest::Msg(ev::Ev_MT_DCS_LoginSrv_Req));
  for (const char* name : {ev::Ev_MT_DCS_CreateConf_Req, ev::Ev_MT_DCS_GetConfAddr_Req, ev::Ev_MT_DCS_InviteUser_Cmd})
    other.Send(dcstest::Msg(name));
  env.Run();
  env.Advance(10s + 200ms);
  env.Run();
  EXPECT_EQ(Count(env, kRegist), 1u);
  EXPECT_EQ(env.LoginState(), emDcsLoginRetryRegister);
  EXPECT_EQ(env.ConfState(), emDcsConfIdle);
  const std::string log = env.Log();
  EXPECT_NE(log.find("[CMtDcsMsgHandler::OnDCSLoginSrvReq] GetMtDcsLoginState = 11."), std::string::npos);
  EXPECT_NE(log.find("[CMtDcsMsgHandler::OnDCSLoginSrvReq] Old Ip = 127.0.0.1"), std::string::npos);
  for (const char* line : {"[CMtDcsMsgHandler::OnDCSCreateConfReq]", "[CMtDcsMsgHandler::OnDCSGetConfAddrReq]",
                           "[CMtDcsMsgHandler::OnDCSInviteUserCmd]"}) {
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
}

}  // namespace svc_mend_test
