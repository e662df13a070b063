// The login through the running gateway with real API sessions: the desktop
// client's login, kicking an older share client, the lock notice to
// subscribers, and what a remote session sees of the connected clients
// before and after its login.

#include <string>

#include "access_test_util.h"
#include "mtmsg/msgnames.h"
#include "zur/node.h"

namespace acctest {
namespace {

using mtapitest::ApiSession;
using mtapitest::ApiSessionOptions;

ApiSessionOptions Options(uint16_t no, uint32_t app, uint32_t auth, const std::string& pwd, uint32_t node = 0) {
  ApiSessionOptions o;
  o.sessionNo = no;
  o.appType = app;
  o.authType = auth;
  o.password = pwd;
  o.gatewayNode = node;
  return o;
}

class LoginGatewayTest : public GatewayTest {
 protected:
  void SetUp() override {
    GatewayTest::SetUp();
    MtAccessSetBusiSecOverride(1);  // SM2 key pairs: quick hand-shakes
  }
};

TEST_F(LoginGatewayTest, DesktopClientLoginIsRefusedButItsTrafficPasses) {
  fake_.Subscribe({ev::Ev_MT_BLL_NewMtcLogin_Rsp});
  bus_.RunUntilIdle();
  ApiSession desktop(Options(1, 7, 1, ""));  // no digest, as the desktop client logs in
  ASSERT_TRUE(desktop.HandShake());
  mt::TMtcLoginRet ret;
  EXPECT_FALSE(desktop.Login(&ret));
  EXPECT_FALSE(ret.result());
  EXPECT_TRUE(ret.user_is_exist());
  EXPECT_EQ(ret.local().app_type(), mt::emClientAppOrbIOS);

  // The components hear that the attempt ended: the name alone.
  auto end = fake_.Expect(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  ASSERT_TRUE(end.Found());
  EXPECT_EQ(end.Msg().GetBodyCount(), 0u);

  // A session of this process is served all the same.
  desktop.Send(ev::Ev_MT_AccTest_Echo_Req, Text("still here"));
  EXPECT_EQ(AnswerEcho(fake_, "yes"), "still here");
  EXPECT_TRUE(desktop.WaitFor(ev::Ev_MT_AccTest_Echo_Rsp).has_value());
}

TEST_F(LoginGatewayTest, NewerShareClientKicksTheOlderOne) {
  ApiSession first(Options(1, 2, 1, kInnerPwd));
  ApiSession second(Options(2, 2, 1, kInnerPwd));
  ASSERT_TRUE(first.HandShake());
  ASSERT_TRUE(first.Login());
  ASSERT_TRUE(second.HandShake());
  mt::TMtcLoginRet ret;
  ASSERT_TRUE(second.Login(&ret));
  EXPECT_TRUE(ret.is_kickother());
  EXPECT_EQ(ret.kickee().app_type(), mt::emClientAppOrbShare);

  auto kicked = first.WaitFor(ev::Ev_MT_BLL_HaveBeenKicked_Ntf);
  ASSERT_TRUE(kicked.has_value());
  ASSERT_EQ(kicked->GetBodyCount(), 2u);
  EXPECT_EQ(kicked->GetBody<mt::TMtcBaseInfo>(0)->SerializeAsString(), ret.kickee().SerializeAsString());
  EXPECT_EQ(kicked->GetBody<mt::TMtcBaseInfo>(1)->SerializeAsString(), ret.local().SerializeAsString());
  second.ExpectNothingElse();
}

TEST_F(LoginGatewayTest, RepeatedFailuresLockAndTheSubscribersHearIt) {
  ApiSession watcher(Options(1, 9, 1, kInnerPwd));
  ASSERT_TRUE(watcher.HandShake());
  ASSERT_TRUE(watcher.Login());
  watcher.Subscribe({ev::Ev_MT_BLL_GetUserLoginLockState_Ntf});
  bus_.RunUntilIdle();

  // Without a readable strategy the defaults hold: ten failures allowed.
  ApiSession guesser(Options(2, 9, 0, "guess"));
  ASSERT_TRUE(guesser.HandShake());
  for (int i = 1; i <= 10; ++i) {
    mt::TMtcLoginRet ret;
    ASSERT_FALSE(guesser.Login(&ret));
    EXPECT_EQ(ret.user_login_error_count(), static_cast<uint32_t>(i));
    if (i < 10) watcher.ExpectNothingElse();
  }
  auto lock = watcher.Expect(ev::Ev_MT_BLL_GetUserLoginLockState_Ntf);
  ASSERT_TRUE(lock.Found());
  EXPECT_TRUE(lock.Msg().GetBody<mt::TBOOL32>(0)->value());

  watcher.Send(ev::Ev_MT_BLL_GetUserLoginLockState_Req);
  auto state = watcher.WaitFor(ev::Ev_MT_BLL_GetUserLoginLockState_Rsp);
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(state->GetBody<mt::TBOOL32>(0)->value());

  watcher.Send(ev::Ev_MT_BLL_SetUserLoginUnLock_Cmd);
  ASSERT_TRUE(watcher.WaitFor(ev::Ev_MT_BLL_SetUserLoginUnLock_Ntf).has_value());
  watcher.Send(ev::Ev_MT_BLL_GetUserLoginLockState_Req);
  state = watcher.WaitFor(ev::Ev_MT_BLL_GetUserLoginLockState_Rsp);
  ASSERT_TRUE(state.has_value());
  EXPECT_FALSE(state->GetBody<mt::TBOOL32>(0)->value());
}

TEST_F(LoginGatewayTest, DynamicPasswordGoesToTheAskingSessionAndLogsIn) {
  ApiSession asker(Options(1, 9, 1, kInnerPwd));
  ASSERT_TRUE(asker.HandShake());
  ASSERT_TRUE(asker.Login());
  asker.Send(ev::Ev_MT_BLL_GetLoginDynamicPwd_Cmd);
  auto ntf = asker.WaitFor(ev::Ev_MT_BLL_GetLoginDynamicPwd_Ntf);
  ASSERT_TRUE(ntf.has_value());
  const std::string pwd = TextOf(*ntf);
  ASSERT_EQ(pwd.size(), 6u);

  ApiSession phone(Options(2, 6, 2, pwd));
  ASSERT_TRUE(phone.HandShake());
  EXPECT_TRUE(phone.Login());
}

// A remote session: connected over a loopback node to the gateway's listener
// (its inner-password logins allowed by the setting).
class LoginRemoteTest : public LoginGatewayTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(setenv("MTSTACK_ACCESS_REMOTE_INNER_PWD", "1", 1), 0);
    LoginGatewayTest::SetUp();
    port_ = MtAccessOpenListener(nullptr, 0);
    ASSERT_NE(port_, 0);
    nodesBefore_ = LiveNodes();
    node_ = ApiSession::ConnectGateway(port_);
    ASSERT_NE(node_, 0u);
  }
  void TearDown() override {
    if (port_ != 0) {
      EXPECT_EQ(1, MtAccessCloseListener());
    }
    LoginGatewayTest::TearDown();
    (void)unsetenv("MTSTACK_ACCESS_REMOTE_INNER_PWD");
  }
  uint16_t port_ = 0;
  uint32_t node_ = 0;
  std::vector<uint32_t> nodesBefore_;  // up before node_ was connected
};

int ListedClients(ApiSession& s) {
  s.Send(ev::Ev_MT_BLL_GetMTInfo_Req);
  auto rsp = s.WaitFor(ev::Ev_MT_BLL_GetMTInfo_Rsp);
  if (!rsp) return -1;
  const auto* list = rsp->GetBody<mt::TMtcBaseInfoList>(1);
  return list ? list->mtc_list_size() : -1;
}

TEST_F(LoginRemoteTest, ConnectedClientsAreListedOnlyAfterTheLogin) {
  ApiSession local(Options(1, 9, 1, kInnerPwd));
  ASSERT_TRUE(local.HandShake());
  ApiSession remote(Options(2, 9, 1, kInnerPwd, node_));
  ASSERT_TRUE(remote.HandShake());

  EXPECT_EQ(ListedClients(remote), 0);  // answered, without the list
  EXPECT_EQ(ListedClients(local), 2);   // a session of this process sees it

  ASSERT_TRUE(remote.Login());
  EXPECT_EQ(ListedClients(remote), 2);
}

TEST_F(LoginRemoteTest, RemoteLoginWithWrongPasswordStaysLockedOut) {
  ApiSession remote(Options(2, 9, 1, "not the inner password", node_));
  ASSERT_TRUE(remote.HandShake());
  mt::TMtcLoginRet ret;
  EXPECT_FALSE(remote.Login(&ret));
  EXPECT_EQ(ret.user_login_error_count(), 1u);
  // Nothing but the login's own messages passes before a login. The node
  // keeps the order: by the answer to the second request the gateway has
  // taken the first, and any answer to it has arrived.
  remote.Send(ev::Ev_MT_BLL_GetMtcInfoList_Req);
  remote.Send(ev::Ev_MT_BLL_GetMTInfo_Req);
  EXPECT_TRUE(remote.Await(ev::Ev_MT_BLL_GetMTInfo_Rsp).Found());
  remote.ExpectNone(ev::Ev_MT_BLL_GetMtcInfoList_Rsp);
}

TEST_F(LoginRemoteTest, RemoteShareClientThatLeftIsNoLongerKicked) {
  ApiSession local(Options(1, 9, 1, kInnerPwd));
  ASSERT_TRUE(local.HandShake());
  ASSERT_TRUE(local.Login());
  {
    ApiSession remote(Options(2, 2, 1, kInnerPwd, node_));
    ASSERT_TRUE(remote.HandShake());
    ASSERT_TRUE(remote.Login());
    ASSERT_EQ(ClientCount(local), 2);
    const std::vector<uint32_t> bothEnds = NodesSince(nodesBefore_);
    ASSERT_EQ(bothEnds.size(), 2u);
    ZurDisconnectTcpNode(node_);
    ASSERT_TRUE(RunUntilNodesDown(bus_, bothEnds));
    ASSERT_EQ(ClientCount(local), 1);
  }
  // The share client's place in the logged-in set went with its slot.
  ApiSession share(Options(3, 2, 1, kInnerPwd));
  ASSERT_TRUE(share.HandShake());
  mt::TMtcLoginRet ret;
  ASSERT_TRUE(share.Login(&ret));
  EXPECT_FALSE(ret.is_kickother());
}

}  // namespace
}  // namespace acctest
