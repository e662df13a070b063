// The login state machine against the fake server over wss: the
// registration, its retries every 10 s, the refusals that give up, the
// 25-minute keep-alive, a failed keep-alive, a repeated login request with
// the same and with changed credentials, and the logout with the login
// session up and down.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dcs_env.h"
#include "dcsadp.h"
#include "mtdcs_handler.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structdcs.pb.h"

namespace svc_login_test {

using namespace std::chrono_literals;
using dcstest::DcsEnv;
using dcstest::Text;

constexpr char kRegist[] = "MT_DCS_USER_REGIST_REQ";
constexpr char kUpdateReg[] = "MT_DCS_USER_UPDATEREG_REQ";
constexpr char kUnReg[] = "MT_DCS_USER_UNREG_REQ";
constexpr auto kKeepAlive = std::chrono::milliseconds(1500000);

// Ev_MT_DCS_LoginSrv_Req for the fake's wss port.
void SendLogin(DcsEnv& env, const std::string& host = dcstest::kDcsEnvHost) {
  env.Svc().Send(ev::Ev_MT_DCS_LoginSrv_Req, DcsEnv::RegInfo(host, env.Fake().TlsPort()));
}

// The success of the next server login answer the bridge receives.
bool AwaitLoginAnswer(DcsEnv& env, uint32_t* errorCode = nullptr) {
  mtbustest::Expectation rsp = env.Svc().Await(ev::Ev_MT_DCS_LoginSrv_Rsp);
  EXPECT_TRUE(rsp.Found());
  if (!rsp.Found()) return false;
  const auto* result = rsp.Msg().GetBody<mt::TMTDCSResult>(0);
  EXPECT_NE(result, nullptr);
  if (result == nullptr) return false;
  if (errorCode != nullptr) *errorCode = result->errorcode();
  env.Run();
  return result->success();
}

TEST(SvcLoginTest, LoginRegistersThePlatformUserAndKeepsAliveEvery25Minutes) {
  DcsEnv env({.captureLog = true});
  ASSERT_TRUE(env.LoginToFake());
  EXPECT_EQ(env.LoginState(), emDcsLoginRegistering);
  const std::vector<std::string> regist = env.Requests(kRegist);
  ASSERT_EQ(regist.size(), 1u);
  EXPECT_NE(regist[0].find("\"username\":\"dcs-user\""), std::string::npos) << regist[0];
  EXPECT_NE(regist[0].find("\"userpwd\":\"dcs-secret-1\""), std::string::npos) << regist[0];

  env.Advance(kKeepAlive - 1s);
  EXPECT_TRUE(env.Requests(kUpdateReg).empty());
  env.Advance(2s);
  ASSERT_TRUE(env.WaitRequests(kUpdateReg, 1));
  EXPECT_NE(env.Requests(kUpdateReg)[0].find("\"username\":\"dcs-user\""), std::string::npos);
  env.Advance(kKeepAlive);
  ASSERT_TRUE(env.WaitRequests(kUpdateReg, 2));
  EXPECT_EQ(env.Requests(kRegist).size(), 1u);  // the keep-alive is no new registration

  // Neither the user name, the password nor the server's token reaches a
  // log line (everything done first: the keep-alive's answer included).
  // A round trip on the login session after the keep-alive: its answer
  // comes after the keep-alive's.
  mt::TString e164;
  e164.set_value("5550001");
  env.Svc().Send(ev::Ev_MT_DCS_GetConfAddr_Req, e164);
  ASSERT_TRUE(env.Svc().Await(ev::Ev_MT_DCS_GetConfAddr_Rsp).Found());
  env.Run();
  const std::string token = DcsAdp::GetAccountToken();
  ASSERT_FALSE(token.empty());
  const std::string log = env.Log();
  EXPECT_NE(log.find("[CMtDcsMsgHandler::OnDCSLoginResultNtf]"), std::string::npos);
  EXPECT_EQ(log.find(dcstest::kDcsEnvUser), std::string::npos);
  EXPECT_EQ(log.find(dcstest::kDcsEnvPassword), std::string::npos);
  EXPECT_EQ(log.find(token), std::string::npos);
}

TEST(SvcLoginTest, AFailedLoginSessionIsReopenedEveryTenSeconds) {
  DcsEnv env;
  ASSERT_TRUE(env.Fake().Refuse(true));
  SendLogin(env);
  for (int attempt = 0; attempt < 3; ++attempt) {
    SCOPED_TRACE(attempt);
    env.Svc()
        .Await(ev::Ev_MT_DCS_LoginResult_Ntf)
        .With(Text<mt::TDCSConnectResult>("success: false errorcode: emLoginFailed"));
    env.Run();
    EXPECT_EQ(env.LoginState(), emDcsLoginRetryConnect);
    env.Advance(9900ms);
    env.Svc().ExpectNone(ev::Ev_MT_DCS_LoginResult_Ntf);  // no new attempt yet
    env.Advance(200ms);
  }
  // The fourth attempt has begun: it fails too before the fake accepts again.
  env.Svc()
      .Await(ev::Ev_MT_DCS_LoginResult_Ntf)
      .With(Text<mt::TDCSConnectResult>("success: false errorcode: emLoginFailed"));
  env.Run();
  // The client's two lines about each refused handshake, and nothing else.
  std::string refusedLines;
  for (int attempt = 0; attempt < 4; ++attempt) {
    refusedLines += "MDL_WEBSOCKET [callback_lws_protocol] LWS_CALLBACK_CLIENT_CONNECTION_ERROR\n";
    refusedLines += "MDL_WEBSOCKET [callback_lws_protocol] Socket Connect Error!!![127.0.0.1:" +
                    std::to_string(env.Fake().TlsPort()) + "|0]\n";
  }
  EXPECT_EQ(env.TakeErrors(), refusedLines);
  ASSERT_TRUE(env.Fake().Refuse(false));
  env.Advance(10s + 200ms);
  EXPECT_TRUE(AwaitLoginAnswer(env));
  EXPECT_EQ(env.LoginState(), emDcsLoginRegistering);
  EXPECT_EQ(env.Requests(kRegist).size(), 1u);
  EXPECT_EQ(env.TakeErrors(), "");
}

struct RefusalRow {
  uint32_t code;
  bool givesUp;
  bool keepAlive;  // the keep-alive runs after the refusal
};

TEST(SvcLoginTest, RefusedRegistrationsGiveUpOrRetryByTheirCode) {
  const RefusalRow rows[] = {
      {25552, true, false}, {25553, true, false}, {25555, true, false},
      {25554, false, true}, {25556, false, false},
  };
  for (const RefusalRow& row : rows) {
    SCOPED_TRACE(row.code);
    DcsEnv env;
    ASSERT_TRUE(env.Fake().Script(kRegist, R"({"success":false,"error_code":)" + std::to_string(row.code) + "}"));
    ASSERT_TRUE(env.Fake().Script(kRegist, "drop"));  // the retry gets no answer
    SendLogin(env);
    uint32_t code = 0;
    EXPECT_FALSE(AwaitLoginAnswer(env, &code));
    EXPECT_EQ(code, row.code);
    if (row.givesUp) {
      EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
      env.Advance(kKeepAlive + 10s);
      env.Run();
      EXPECT_EQ(env.Requests(kRegist).size(), 1u);
      EXPECT_TRUE(env.Requests(kUpdateReg).empty());
      continue;
    }
    EXPECT_EQ(env.LoginState(), emDcsLoginRetryRegister);
    env.Advance(9900ms);
    EXPECT_EQ(env.Requests(kRegist).size(), 1u);
    env.Advance(200ms);
    ASSERT_TRUE(env.WaitRequests(kRegist, 2));
    // Unanswered, the retry starts no further one.
    env.Advance(kKeepAlive - 11s);
    EXPECT_EQ(env.Requests(kRegist).size(), 2u);
    EXPECT_TRUE(env.Requests(kUpdateReg).empty());
    env.Advance(2s);
    if (row.keepAlive) {
      EXPECT_TRUE(env.WaitRequests(kUpdateReg, 1));
    } else {
      env.Run();
      EXPECT_TRUE(env.Requests(kUpdateReg).empty());
    }
    EXPECT_EQ(env.Requests(kRegist).size(), 2u);
  }
}

TEST(SvcLoginTest, AFailedKeepAliveLogsInAgain) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.Fake().Script(kUpdateReg, R"({"success":false,"error_code":25556})"));
  env.Advance(kKeepAlive + 200ms);
  env.Svc().Await(ev::Ev_MT_DCS_RetryLogin_Cmd);
  env.Run();
  EXPECT_EQ(env.LoginState(), emDcsLoginRetryConnect);
  env.Advance(10s + 200ms);
  // The login session is still up: the reconnection is reported at once and
  // the registration follows.
  ASSERT_TRUE(env.WaitRequests(kRegist, 2));
  EXPECT_TRUE(AwaitLoginAnswer(env));
  EXPECT_EQ(env.LoginState(), emDcsLoginRegistering);
}

TEST(SvcLoginTest, TheSameLoginIsAnsweredAtOnce) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  const size_t frames = env.Fake().Frames().size();
  SendLogin(env);
  env.Svc().Prepone(ev::Ev_MT_DCS_LoginSrv_Rsp).With(Text<mt::TMTDCSResult>("success: true")).With(mt::TString());
  env.Run();
  EXPECT_EQ(env.Fake().Frames().size(), frames);
  EXPECT_EQ(env.LoginState(), emDcsLoginRegistering);
}

TEST(SvcLoginTest, ChangedCredentialsLogOutAndLogInAgain) {
  DcsEnv env({.captureLog = true});
  ASSERT_TRUE(env.LoginToFake());
  mt::TMtApsLoginParam changed;
  changed.set_username("dcs-user-2");
  changed.set_password("dcs-secret-2");
  dcstest::Write("emMt_Cfg_ApsLoginParam", changed);
  SendLogin(env);
  EXPECT_TRUE(AwaitLoginAnswer(env));
  ASSERT_EQ(env.Requests(kUnReg).size(), 1u);
  const std::vector<std::string> regist = env.Requests(kRegist);
  ASSERT_EQ(regist.size(), 2u);
  EXPECT_NE(regist[1].find("\"username\":\"dcs-user-2\""), std::string::npos) << regist[1];
  EXPECT_NE(regist[1].find("\"userpwd\":\"dcs-secret-2\""), std::string::npos);
  // The session to the same server stays up: the new login goes over it.
  // The log names the stored and the new user, never a password.
  const std::string log = env.Log();
  EXPECT_NE(log.find(std::string("[CMtDcsMsgHandler::OnDCSLoginSrvReq] Old UserName = ") + dcstest::kDcsEnvUser +
                     ", New UserName = dcs-user-2"),
            std::string::npos)
      << log;
  EXPECT_EQ(log.find("dcs-secret-2"), std::string::npos);
  EXPECT_EQ(log.find(dcstest::kDcsEnvPassword), std::string::npos);
}

TEST(SvcLoginTest, AnotherServerIsLoggedInToWithoutALogout) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  SendLogin(env, "localhost");  // the same fake under another name: another server
  EXPECT_TRUE(AwaitLoginAnswer(env));
  EXPECT_TRUE(env.Requests(kUnReg).empty());
  EXPECT_EQ(env.Requests(kRegist).size(), 2u);
}

TEST(SvcLoginTest, LogoutWithTheSessionUpIsAnsweredByTheServer) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  env.Svc().Send(ev::Ev_MT_DCS_Logout_Req);
  env.Svc()
      .Await(ev::Ev_MT_DCS_Logout_Rsp)
      .With(Text<mt::TMTDCSResult>("success: true errorcode: 0"));
  env.Run();
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
  EXPECT_EQ(env.Requests(kUnReg).size(), 1u);
  // The server's answer stopped the logout timer: no second answer.
  env.Advance(2s);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_Logout_Rsp);
  // A dropped login session after the logout is not reopened.
  ASSERT_TRUE(env.Fake().Close("login"));
  env.Svc().Await(ev::Ev_MT_DCS_LoginResult_Ntf);
  env.Run();
  env.Advance(30s);
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
  EXPECT_EQ(env.Requests(kRegist).size(), 1u);
}

TEST(SvcLoginTest, LogoutWithoutAnAnswerEndsAfterOneSecond) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.Fake().Script(kUnReg, "drop"));
  env.Svc().Send(ev::Ev_MT_DCS_Logout_Req);
  env.Run();
  ASSERT_TRUE(env.WaitRequests(kUnReg, 1));
  env.Advance(900ms);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_Logout_Rsp);
  env.Advance(200ms);
  env.Svc().Prepone(ev::Ev_MT_DCS_Logout_Rsp).With(Text<mt::TMTDCSResult>("success: true errorcode: 0"));
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
  // The login session is closed by the timer; its end makes no retry.
  env.Svc().Await(ev::Ev_MT_DCS_LoginResult_Ntf);
  env.Run();
  env.Advance(30s);
  EXPECT_EQ(env.Requests(kRegist).size(), 1u);
}

TEST(SvcLoginTest, LogoutWithTheSessionDownIsAnsweredAtOnce) {
  DcsEnv env;
  env.Svc().Send(ev::Ev_MT_DCS_Logout_Req);
  env.Run();
  // The adapter reports the unsent unregistration as a failed answer, then
  // the service answers the logout itself.
  mtbustest::Expectation failed = env.Svc().Expect(ev::Ev_MT_DCS_Logout_Rsp);
  ASSERT_TRUE(failed.Found());
  const auto* result = failed.Msg().GetBody<mt::TMTDCSResult>(0);
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->success());
  EXPECT_NE(result->errorcode(), 0u);
  env.Svc().Prepone(ev::Ev_MT_DCS_Logout_Rsp).With(Text<mt::TMTDCSResult>("success: true errorcode: 0"));
  EXPECT_NE(env.TakeErrors().find("[CMtDcsMsgHandler::OnDCSLogoutReq] dwRes["), std::string::npos);
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
  env.Advance(2s);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_Logout_Rsp);
  EXPECT_TRUE(env.Fake().Frames().empty());
}

}  // namespace svc_login_test
