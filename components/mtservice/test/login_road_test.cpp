// The road of a login, from a desktop session logged in at the access gateway
// through the login module to the login components (fakes) and back: the
// address-server login up to the registration it brings, the IM login and
// the platform API login, whose answer returns to the asking session only.

#include <gtest/gtest.h>

#include <optional>

#include "login_env.h"
#include "mtaccess/mtaccess.h"
#include "mtapitest/api_session.h"
#include "reg_test_env.h"
#include "structcommon.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

using namespace logintest;

constexpr char kLoginRoadInnerPwd[] = "login-road-inner-secret";

class LoginRoadTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MtAccessSetInnerPwd(kLoginRoadInnerPwd));
    env_.Fixture().StartAccess();
    first_ = &LoggedInSession(1);
  }
  mtapitest::ApiSession& LoggedInSession(uint16_t no) {
    return svctest::LoggedInSession(env_.Fixture(), no, kLoginRoadInnerPwd);
  }

  LoginEnv env_;
  mtapitest::ApiSession* first_ = nullptr;
};

TEST_F(LoginRoadTest, AddressServerLoginUpToTheRegistration) {
  regtest::RegEnv::WriteSettings();  // RTC registration enabled
  FakePeer pa = env_.Bus().Fake("rtcservice");
  pa.Subscribe({ev::Ev_Mtpa_RegistReq_Cmd});
  mtapitest::ApiSession& session = *first_;
  session.Subscribe({ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf, ev::Ev_MT_BLL_ApsLoginResult_Ntf});
  env_.Bus().RunUntilIdle();

  mt::TMtApsLoginParam param;
  param.set_username("desk");
  param.set_password("aps-road-secret");
  session.Send(ev::Ev_MT_BLL_LoginApsSvr_Cmd, param);
  env_.aps.Expect(ev::Ev_MT_LoginApsSvr_Cmd).From(kServiceIid).WithBodyCount(1).With(param);

  // The APS client reports as it does after a login.
  env_.aps.Send(Msg(ev::Ev_MT_Svr_State_Ntf, U32(mt::emAPS), U32(mt::emLogin_Succ)));
  mt::TMtSvrStateTable table;
  *table.add_state_items() = SvrState(mt::emAPS, mt::emLogin_Succ);
  session.Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).With(table);
  EXPECT_EQ(LoginEnv::StoredStates().DebugString(), table.DebugString());

  mt::TMtApsLoginErrcode ok;
  ok.set_is_sucess(true);
  env_.aps.Send(ev::Ev_MT_ApsLoginResult_Ntf, ok);
  session.Expect(ev::Ev_MT_BLL_ApsLoginResult_Ntf).WithBodyCount(1).With(ok);

  env_.aps.Send(ev::Ev_MT_ChangeGk_Ntf, U32(5));
  pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd).WithUserData("mtpa*0*0");
  session.ExpectNothingElse();
}

TEST_F(LoginRoadTest, ImLoginIsKeptAndAnswered) {
  mtapitest::ApiSession& session = *first_;
  session.Subscribe({ev::Ev_MT_BLL_ImLogin_Rsp});
  env_.Bus().RunUntilIdle();
  mt::TImUserLogin login;
  login.set_ip(0x1401A8C0);
  login.set_port(5222);
  login.set_no("1234");
  login.set_userpwd("im-road-secret");
  session.Send(ev::Ev_MT_BLL_ImLogin_Req, login);
  env_.im.Expect(ev::Ev_MT_ImLogin_Req).From(kServiceIid).WithBodyCount(1).With(login);
  EXPECT_EQ(ReadKey<mt::TImUserLogin>("emMt_Cfg_LoginIMParam").DebugString(), login.DebugString());

  env_.im.Send(Msg(ev::Ev_MT_ImLogin_Rsp, U32(0), U32(42)));
  session.Expect(ev::Ev_MT_BLL_ImLogin_Rsp).WithBodyCount(2).With(U32(0)).With(U32(42));
  mt::TMtSvrStateTable table;
  *table.add_state_items() = SvrState(mt::emXNU, mt::emLogin_Succ);
  EXPECT_EQ(LoginEnv::StoredStates().DebugString(), table.DebugString());
  session.ExpectNothingElse();
}

// The request goes out in mode 0 (the asker on its path); the REST service
// answers along that path, and the answer reaches the asking session only.
TEST_F(LoginRoadTest, PlatformApiAnswerReturnsToTheAsker) {
  mtapitest::ApiSession& asker = *first_;
  mtapitest::ApiSession& other = LoggedInSession(2);
  mt::TMtMeetingSvrAddr meeting;
  meeting.set_ipv6("fd00::7");
  WriteKey("emMt_Rt_MeetingCtrl", meeting);

  mt::TMTWeiboLogin login;
  login.set_username("desk@example.org");
  login.set_password("rest-road-secret");
  asker.Send(ev::Ev_MT_BLL_RestPlatformAPILogin_Req, login);
  auto req = env_.rest.Expect(ev::Ev_MT_RestPlatformAPILogin_Req);
  req.From(kServiceIid).WithBodyCount(1).With(login);
  ASSERT_TRUE(req.Found());
  EXPECT_FALSE(req.Msg().GetReqPath().empty());  // the asker is on the path

  mt::TRestErrorInfo err;
  err.set_errorid(1000);
  mt::TString name;
  name.set_value("desk@example.org");
  env_.rest.Reply(req, ev::Ev_MT_RestPlatformAPILogin_Rsp, {err, name});
  asker.Expect(ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp).WithBodyCount(2).With(err).With(name);
  other.ExpectNone(ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp);

  mt::TMtSvrStateTable table;
  *table.add_state_items() = SvrState(mt::emNiPlatform, mt::emLogin_Succ);
  EXPECT_EQ(LoginEnv::StoredStates().DebugString(), table.DebugString());
  for (mt::EmServerType type : {mt::emNiPlatform, mt::emNiMeeting}) {
    mt::TServerInfos infos;
    auto* info = infos.add_svr_infos();
    info->set_svr_type(type);
    info->set_svr_ip("fd00::7");
    info->set_is_svr_con(true);
    env_.agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).With(infos);
  }
  asker.ExpectNothingElse();
  other.ExpectNothingElse();
}

// Success is the number part 1000 of the code; anything else a failure.
TEST_F(LoginRoadTest, PlatformApiResultsByTheirNumberPart) {
  const struct {
    uint32_t errorId;
    mt::EmServerState state;
  } cases[] = {{1000, mt::emLogin_Succ}, {120001000, mt::emLogin_Succ}, {0, mt::emLogin_Err}, {1001, mt::emLogin_Err}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.errorId);
    first_->Send(ev::Ev_MT_BLL_RestPlatformAPILogin_Req, mt::TMTWeiboLogin());
    auto req = env_.rest.Expect(ev::Ev_MT_RestPlatformAPILogin_Req);
    mt::TRestErrorInfo err;
    err.set_errorid(c.errorId);
    env_.rest.Reply(req, ev::Ev_MT_RestPlatformAPILogin_Rsp, {err});
    first_->Expect(ev::Ev_MT_BLL_RestPlatformAPILogin_Rsp).With(err);
    mt::TMtSvrStateTable table;
    *table.add_state_items() = SvrState(mt::emNiPlatform, c.state);
    EXPECT_EQ(LoginEnv::StoredStates().DebugString(), table.DebugString());
    env_.ClearAll();
  }
}

TEST_F(LoginRoadTest, PlatformInformationReturnsToTheAsker) {
  first_->Send(ev::Ev_MT_BLL_GetAPSPlatformInfo_Req);
  first_->Expect(ev::Ev_MT_BLL_GetAPSPlatformInfo_Rsp).WithBodyCount(1).With(mt::TMtPlatformInfo());
  first_->ExpectNothingElse();
}

}  // namespace
