// The login command and the platform-information exchange: where the login
// goes from the platform's answer, what a failed or stale request does.
#include <array>
#include <string>
#include <string_view>

#include "login_env_test.h"
#include "mtapshttpadp.h"

namespace {

using logintest::LoginParam;
using logintest::LoopbackIp;
using logintest::PlatInfo;

class LoginPlatInfoTest : public ::testing::Test {
 protected:
  LoginPlatInfoTest() : log_(env_.Fx().Base() + "/aps.log") {}

  // The login command with `entries` configured addresses.
  void Login(size_t entries, const mt::TMtApsLoginParam& param = LoginParam()) {
    logintest::WriteLoginConfig(server_.Port(), entries);
    env_.Svc().Send(ev::Ev_MT_LoginApsSvr_Cmd, param);
    env_.Bus().RunUntilIdle();
  }
  static mt::TPlatformType PlatformType() {
    return logintest::ReadOrEmpty<mt::TPlatformType>("emMt_Rt_PlatformType");
  }
  static uint32_t CurApsIp() { return logintest::ReadOrEmpty<mt::TMtAPSSvrAddr>("emMt_Rt_CurAPS").aps_login_ip(); }
  static bool PlatformTypeUntouched() {
    return PlatformType().SerializeAsString() == logintest::UntouchedPlatformType().SerializeAsString();
  }

  logintest::LoginSilentServer server_;  // outlives the client
  apstest::ApsEnv env_;
  apstest::ApsLogCapture log_;
};

TEST_F(LoginPlatInfoTest, CommandDuringCallOnlyStoresTheParameters) {
  logintest::SetCall(true);
  Login(2, LoginParam("bob"));
  EXPECT_EQ(apstest::Read<mt::TMtApsLoginParam>("emMt_Cfg_ApsLoginParam").username(), "bob");
  EXPECT_NE(log_.Text().find("call_state not idle, return"), std::string::npos);
  EXPECT_TRUE(CMtApsLoginBase::m_queApsLogin.empty());
  EXPECT_EQ(CMtApsLoginBase::m_bPlatInfoReqSent, 0u);
  env_.Svc().ExpectNothingElse();
}

TEST_F(LoginPlatInfoTest, EmptyListAsksNothing) {
  Login(0);
  EXPECT_NE(log_.Text().find("[GetApsPlatInfoCmd] m_queApsLogin is empty"), std::string::npos);
  EXPECT_EQ(CMtApsLoginBase::m_bPlatInfoReqSent, 0u);
  env_.Svc().ExpectNothingElse();
}

TEST_F(LoginPlatInfoTest, RequestGoesToTheFirstAddressOverPlainHttp) {
  Login(2);
  ASSERT_TRUE(server_.WaitConnections(1));
  EXPECT_EQ(CMtApsLoginBase::m_bPlatInfoReqSent, 1u);
  EXPECT_EQ(CMtApsLoginBase::m_queApsLogin.size(), 2u);
  EXPECT_EQ(CurApsIp(), LoopbackIp(1));
  EXPECT_NE(log_.Text().find("[GetApsPlatInfoCmd] request: http://127.0.0.1:" + std::to_string(server_.Port()) +
                             "/v5/aps/platinfo"),
            std::string::npos);
}

TEST_F(LoginPlatInfoTest, Http405FallsBackToOldPlatformOnTheSameAddress) {
  Login(2);
  env_.PostToAps(PlatInfo(405, ""));
  EXPECT_EQ(PlatformType().em_platform(), mt::emOLD_PLATFORM);
  EXPECT_FALSE(PlatformType().https());
  // The normal login took the head the platform information was asked of.
  EXPECT_EQ(CurApsIp(), LoopbackIp(1));
  EXPECT_EQ(CMtApsLoginBase::m_queApsLogin.size(), 1u);
  EXPECT_EQ(CMtApsLoginBase::g_tApsLoginErrcode.http_errcode(), 405u);
}

TEST_F(LoginPlatInfoTest, Http500DropsTheHeadAndTheNextAddressGoesStraightToTheLogin) {
  Login(3);
  env_.PostToAps(PlatInfo(500, ""));
  EXPECT_NE(log_.Text().find("[OnApsPlatInfoNtf] other dwCode, pop m_queApsLogin"), std::string::npos);
  EXPECT_EQ(CMtApsLoginBase::g_tApsLoginErrcode.http_errcode(), 500u);
  EXPECT_FALSE(CMtApsLoginBase::g_tApsLoginErrcode.is_sucess());
  // Address 2 is taken by the login itself: no second platform request.
  EXPECT_EQ(CurApsIp(), LoopbackIp(2));
  EXPECT_EQ(CMtApsLoginBase::m_queApsLogin.size(), 1u);
  EXPECT_EQ(CMtApsLoginBase::m_bPlatInfoReqSent, 0u);
  EXPECT_EQ(logintest::CountOf(log_.Text(), "[GetApsPlatInfoCmd] request:"), 1u);
}

// Which platform the answer gives and which login runs.
struct LoginPlatformRow {
  const char* name;
  const char* body;
  bool bussMt;
  bool useHttp;  // mtapiusehttp 1 before the login
  mt::EmPlatform platform;
  bool https;
  const char* variantLog;
};
constexpr LoginPlatformRow kLoginPlatformRows[] = {
    {"sino0_common_normal_even_on_business_terminal", R"({"m_dwErrorId":0,"sino_encrypt":0})", true, false,
     mt::emCOMM_PLATFORM, true, "[CMtApsLoginNormal::LoginAps]"},
    {"sino1_business_terminal_digest", R"({"m_dwErrorId":0,"sino_encrypt":1})", true, false, mt::emBUSS_PLATFORM,
     false, "[CMtApsLoginDigest::LoginAps]"},
    {"sino1_plain_terminal_normal", R"({"sino_encrypt":1})", false, false, mt::emBUSS_PLATFORM, false,
     "[CMtApsLoginNormal::LoginAps]"},
    {"ldap_element_gives_common",
     R"({"sino_encrypt":1,"authentication":[5,{"auth_type":1,"enc_type":[0]},{"auth_type":0,"enc_type":[0,3]}]})",
     true, false, mt::emCOMM_PLATFORM, true, "[CMtApsLoginNormal::LoginAps]"},
    {"auth_element_with_other_enc_type_is_no_ldap",
     R"({"sino_encrypt":1,"authentication":[{"auth_type":0,"enc_type":[1]},{"auth_type":"0","enc_type":[0]}]})",
     true, false, mt::emBUSS_PLATFORM, false, "[CMtApsLoginDigest::LoginAps]"},
    {"use_http_overrides", R"({"sino_encrypt":0})", true, true, mt::emOLD_PLATFORM, false,
     "[CMtApsLoginNormal::LoginAps]"},
};

TEST_F(LoginPlatInfoTest, AnswerPicksPlatformAndLogin) {
  for (const LoginPlatformRow& row : kLoginPlatformRows) {
    SCOPED_TRACE(row.name);
    env_.StopAps();
    apstest::Write("emMt_Rt_IsBusiSecSoftMt", mtpbtest::Bool(row.bussMt));
    env_.StartAps();
    if (row.useHttp) {
      (void)mtapiusehttp(1);
      env_.Bus().RunUntilIdle();
    }
    const size_t before = logintest::CountOf(log_.Text(), row.variantLog);
    Login(1);
    env_.PostToAps(PlatInfo(200, row.body));
    EXPECT_EQ(PlatformType().em_platform(), row.platform);
    EXPECT_EQ(PlatformType().https(), row.https);
    EXPECT_EQ(CMtApsLoginBase::m_emPlatform, static_cast<uint32_t>(row.platform));
    EXPECT_GT(logintest::CountOf(log_.Text(), row.variantLog), before);
  }
}

// A sound answer whose "sino_encrypt" is nested 1,001 deep.
constexpr auto kLoginDeepPlatInfoText = [] {
  constexpr std::string_view head = R"({"m_dwErrorId":0,"sino_encrypt":)";
  constexpr size_t depth = 1001;
  std::array<char, head.size() + 2 * depth + 2> out{};
  size_t n = 0;
  for (char c : head) out[n++] = c;
  for (size_t i = 0; i < depth; ++i) out[n++] = '[';
  for (size_t i = 0; i < depth; ++i) out[n++] = ']';
  out[n++] = '}';
  out[n] = '\0';
  return out;
}();
constexpr const char* kLoginDeepPlatInfo = kLoginDeepPlatInfoText.data();

// Answers the login cannot use: a failed attempt, nothing stored.
struct LoginBadPlatInfoRow {
  const char* name;
  const char* body;
  uint32_t apsErrcode;  // of the kept error, 0 when none is kept
  const char* logged;
};
constexpr LoginBadPlatInfoRow kLoginBadPlatInfoRows[] = {
    {"not_json", "<html>busy</html>", 0, "[PreParseHttpCBParam] json parse error"},
    {"nested_1001_deep", kLoginDeepPlatInfo, 0, "[PreParseHttpCBParam] json parse error"},
    {"error_id_22002", R"({"m_dwErrorId":22002,"sino_encrypt":0})", 22002, "[IsOkApsErrId] APS dwErrId = 22002"},
    {"error_id_not_integer", R"({"m_dwErrorId":"0","sino_encrypt":0})", 0, "m_dwErrorId is not an integer"},
    {"no_sino_encrypt", R"({"m_dwErrorId":0})", 0, "sino_encrypt is not an integer"},
    {"not_an_object", R"([1,2])", 0, "[OnApsPlatInfoNtf] send Ev_MT_LoginApsSvr_Rsp msg"},
};

TEST_F(LoginPlatInfoTest, UnusableAnswersFailTheAttempt) {
  for (const LoginBadPlatInfoRow& row : kLoginBadPlatInfoRows) {
    SCOPED_TRACE(row.name);
    env_.StopAps();
    apstest::Write("emMt_Rt_PlatformType", logintest::UntouchedPlatformType());
    env_.StartAps();
    Login(1);
    const size_t results = logintest::CountOf(log_.Text(), "[OnApsPlatInfoNtf] send Ev_MT_LoginApsSvr_Rsp msg");
    env_.PostToAps(PlatInfo(200, row.body));
    EXPECT_NE(log_.Text().find(row.logged), std::string::npos);
    EXPECT_EQ(logintest::CountOf(log_.Text(), "[OnApsPlatInfoNtf] send Ev_MT_LoginApsSvr_Rsp msg"), results + 1);
    EXPECT_TRUE(PlatformTypeUntouched());
    EXPECT_EQ(CMtApsLoginBase::g_tApsLoginErrcode.aps_errcode(), row.apsErrcode);
    env_.Svc().ExpectNothingElse();
  }
}

TEST_F(LoginPlatInfoTest, RequestThatCannotStartFailsTheAttempt) {
  // A user name that does not fit the query: the request is never sent.
  Login(2, LoginParam(std::string(600, 'u')));
  EXPECT_NE(log_.Text().find("[GetApsPlatInfoCmd] user name does not fit the query"), std::string::npos);
  EXPECT_EQ(CMtApsLoginBase::g_tApsLoginErrcode.http_errcode(), 0u);
  EXPECT_EQ(CMtApsLoginBase::m_bPlatInfoReqSent, 0u);
  // Its head is dropped and the walk went on to address 2.
  EXPECT_EQ(CurApsIp(), LoopbackIp(2));
  EXPECT_TRUE(CMtApsLoginBase::m_queApsLogin.empty());
}

TEST_F(LoginPlatInfoTest, NewCommandDropsTheAnswerOfTheReplacedRequest) {
  Login(2);
  ASSERT_TRUE(server_.WaitConnections(1));
  ASSERT_EQ(CMtApsLoginBase::m_bPlatInfoReqSent, 1u);
  // The second command closes the outstanding request; its answer (code 0)
  // must neither take an address of the new login nor stop it from asking.
  env_.Svc().Send(ev::Ev_MT_LoginApsSvr_Cmd, LoginParam());
  env_.Bus().RunUntilIdle();
  ASSERT_TRUE(server_.WaitConnections(2));
  env_.Bus().RunUntilIdle();
  EXPECT_NE(log_.Text().find("answers a replaced login, dropped"), std::string::npos);
  EXPECT_EQ(log_.Text().find("[OnApsPlatInfoNtf] nError"), std::string::npos);
  EXPECT_EQ(CMtApsLoginBase::m_queApsLogin.size(), 2u);
  EXPECT_EQ(CMtApsLoginBase::m_bPlatInfoReqSent, 1u);
  EXPECT_EQ(logintest::CountOf(log_.Text(), "[GetApsPlatInfoCmd] request:"), 2u);
  // The new request's answer drives the login on address 1.
  env_.PostToAps(PlatInfo(200, R"({"m_dwErrorId":0,"sino_encrypt":0})"));
  EXPECT_EQ(PlatformType().em_platform(), mt::emCOMM_PLATFORM);
  EXPECT_EQ(CurApsIp(), LoopbackIp(1));
  EXPECT_EQ(CMtApsLoginBase::m_queApsLogin.size(), 1u);
}

TEST_F(LoginPlatInfoTest, LateAnswerAfterLogoutIsDropped) {
  apstest::Write("emMt_Rt_PlatformType", logintest::UntouchedPlatformType());
  Login(2);
  env_.Svc().Send(ev::Ev_MT_LogoutApsSvr_Cmd);
  env_.Bus().RunUntilIdle();
  env_.Svc().Clear();
  env_.PostToAps(PlatInfo(200, R"({"m_dwErrorId":0,"sino_encrypt":0})"));
  EXPECT_NE(log_.Text().find("[OnApsPlatInfoNtf] m_bApsExit is true, return"), std::string::npos);
  EXPECT_TRUE(PlatformTypeUntouched());
  // A result still queued at logout does not start a login either.
  env_.PostToAps(logintest::LoginRsp(logintest::LoginResult(false, 500, 0)));
  env_.PostToAps(apstest::Notify(ev::Ev_MT_GotoLoginAps));
  EXPECT_EQ(CurApsIp(), 0u);
  EXPECT_EQ(CMtApsLoginBase::m_queApsLogin.size(), 2u);
  env_.Svc().ExpectNothingElse();
}

TEST_F(LoginPlatInfoTest, PasswordsNeverReachTheLog) {
  Login(1);
  env_.PostToAps(PlatInfo(200, R"({"m_dwErrorId":0,"sino_encrypt":0})"));
  const std::string text = log_.Text();
  EXPECT_NE(text.find("OnLoginApsServerWithParam"), std::string::npos);
  EXPECT_EQ(text.find(LoginParam().password()), std::string::npos);
  EXPECT_EQ(text.find(LoginParam().md5password()), std::string::npos);
}

}  // namespace
