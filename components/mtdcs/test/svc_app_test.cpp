// The service application: its debug commands (the version, the help and
// the three tests, which hand their request to instance 1), and what a stop
// leaves behind.

#include <gtest/gtest.h>

#include <string>

#include "dcs_env.h"
#include "mtdcs_app.h"
#include "mtdcs_handler.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structdcs.pb.h"
#include "zur/shell.h"
#include "zurtest/loopback.h"
#include "zurtest/telnet_capture.h"

namespace svc_app_test {

using namespace std::chrono_literals;

class SvcAppTest : public zurtest::TelnetFixture {
 protected:
  void SetUp() override {
    env_ = std::make_unique<dcstest::DcsEnv>(dcstest::DcsEnvOptions{.startFake = false});
    TelnetFixture::SetUp();
  }
  void TearDown() override {
    TelnetFixture::TearDown();
    env_.reset();
  }

  // Runs a shell command on the test thread, as the debug shell does.
  static int RunCommand(const std::string& line) {
    int result = -1;
    EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
    return result;
  }

  dcstest::DcsEnv& Env() { return *env_; }

 private:
  std::unique_ptr<dcstest::DcsEnv> env_;
};

TEST_F(SvcAppTest, VersionAndHelpGoToTheConsole) {
  EXPECT_EQ(RunCommand("mtdcsver"), 0);
  const std::string version = TakeTelnet();
  EXPECT_EQ(version.rfind("version: mtdcs-1.1.20170504   compile time: ", 0), 0u) << version;
  EXPECT_EQ(version.back(), '\n');

  EXPECT_EQ(RunCommand("mtdcshelp"), 0);
  const std::string dashes(46, '-');
  EXPECT_EQ(TakeTelnet(), "mtdcs help：\n" + dashes + "\nmtdcsver：\t\tshow version\n\n\n" + dashes + "\n");
}

TEST_F(SvcAppTest, CreateTestRunsOnTheServiceTaskAndTimesOut) {
  EXPECT_EQ(RunCommand("mtcreatep2p"), 0);
  // Handed over, not handled on the shell's thread: nothing happened yet.
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
  Env().Run();
  EXPECT_EQ(Env().ConfState(), emDcsConfCreating);
  Env().Advance(29900ms);
  Env().Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);
  Env().Advance(200ms);
  Env().Svc()
      .Prepone(ev::Ev_MT_DCS_CreateConf_Rsp)
      .With(dcstest::Text<mt::TDCSCreateConfResult>("confe164: '' success: false errorcode: 24000 bcreator: false"));
  EXPECT_EQ(Env().ConfState(), emDcsConfIdle);
}

TEST_F(SvcAppTest, LogoutTestRunsOnTheServiceTask) {
  EXPECT_EQ(RunCommand("mtdcslogout"), 0);
  Env().Run();
  // Not logged in: answered at once, after the adapter's failed unregistration.
  mtbustest::Expectation failed = Env().Svc().Expect(ev::Ev_MT_DCS_Logout_Rsp);
  ASSERT_TRUE(failed.Found());
  const auto* result = failed.Msg().GetBody<mt::TMTDCSResult>(0);
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->success());
  EXPECT_NE(result->errorcode(), 0u);
  Env().Svc()
      .Expect(ev::Ev_MT_DCS_Logout_Rsp)
      .With(dcstest::Text<mt::TMTDCSResult>("success: true errorcode: 0"));
  Env().Svc().ExpectNothingElse();
  EXPECT_NE(Env().TakeErrors().find("[CMtDcsMsgHandler::OnDCSLogoutReq] dwRes["), std::string::npos);
  EXPECT_EQ(Env().LoginState(), emDcsLoginIdle);
}

TEST_F(SvcAppTest, LoginTestOpensTheLoginSession) {
  // Its test server's port is held bound, never listening: the connection
  // is refused whatever else runs on this machine.
  zurtest::HeldPort held(zurtest::PortUse::kBoundOnly, 9001);
  ASSERT_EQ(held.port(), 9001);
  EXPECT_EQ(RunCommand("mtloginreq"), 0);
  EXPECT_EQ(Env().LoginState(), emDcsLoginIdle);  // handed over
  Env().Run();
  Env().Svc()
      .Await(ev::Ev_MT_DCS_LoginResult_Ntf)
      .With(dcstest::Text<mt::TDCSConnectResult>("success: false errorcode: emLoginFailed"));
  EXPECT_TRUE(Env().WaitLoginState(emDcsLoginRetryConnect));
  EXPECT_EQ(Env().TakeErrors(),
            "MDL_WEBSOCKET [callback_lws_protocol] LWS_CALLBACK_CLIENT_CONNECTION_ERROR\n"
            "MDL_WEBSOCKET [callback_lws_protocol] Socket Connect Error!!![127.0.0.1:9001|0]\n");
}

TEST_F(SvcAppTest, TheTestRequestsAreTheBridgesRequests) {
  CMtMsg login;
  ASSERT_TRUE(MtDcsBuildTestMsg(kMtDcsTestLogin, &login));
  EXPECT_EQ(login.GetMsgId(), ev::Ev_MT_DCS_LoginSrv_Req);
  const auto* reg = login.GetBody<mt::TDCSRegInfo>(0);
  ASSERT_NE(reg, nullptr);
  EXPECT_FALSE(reg->ip().empty());
  EXPECT_NE(reg->port(), 0u);
  EXPECT_EQ(reg->mttype(), mt::emTypeLumalink);

  CMtMsg create;
  ASSERT_TRUE(MtDcsBuildTestMsg(kMtDcsTestCreateP2P, &create));
  EXPECT_EQ(create.GetMsgId(), ev::Ev_MT_DCS_CreateConf_Req);
  const auto* conf = create.GetBody<mt::TDCSCreateConf>(0);
  ASSERT_NE(conf, nullptr);
  EXPECT_EQ(conf->conftype(), mt::emConfTypeP2P);
  EXPECT_EQ(conf->confmode(), mt::emConfModeManage);
  EXPECT_FALSE(conf->confe164().empty());
  EXPECT_FALSE(conf->confname().empty());
  EXPECT_EQ(conf->userlist_size(), 0);

  CMtMsg logout;
  ASSERT_TRUE(MtDcsBuildTestMsg(kMtDcsTestLogout, &logout));
  EXPECT_EQ(logout.GetMsgId(), ev::Ev_MT_DCS_Logout_Req);
  EXPECT_EQ(logout.GetBodyCount(), 0u);

  CMtMsg other;
  EXPECT_FALSE(MtDcsBuildTestMsg(3, &other));
}

TEST_F(SvcAppTest, TestCommandsAfterTheStopFindNoApplication) {
  ASSERT_EQ(Env().StopDcs(), 1);
  TakeTelnet();
  for (const char* command : {"mtloginreq", "mtcreatep2p", "mtdcslogout"}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(RunCommand(command), 0);
    EXPECT_EQ(TakeTelnet(), "this application is not exist!\n");
  }
  Env().Run();
  Env().Svc().ExpectNothingElse();
}

}  // namespace svc_app_test
