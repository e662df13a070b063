// Transitions of the two state machines against the fake server: a refused
// join, a conference connection that fails, the login session dropped
// while logged in, an accepted invitation that never joins, and the quit
// and release answers closing the conference session.

#include <gtest/gtest.h>

#include <string>

#include "dcs_env.h"
#include "mtdcs_handler.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"
#include "zurtest/loopback.h"

namespace svc_transitions_test {

using namespace std::chrono_literals;
using dcstest::DcsEnv;
using dcstest::Text;

constexpr char kRegist[] = "MT_DCS_USER_REGIST_REQ";
constexpr char kJoin[] = "MT_DCS_JOIN_CONF_REQ";
constexpr char kConfE164[] = "5550001";

size_t TransCount(DcsEnv& env, const std::string& msgtype) { return env.Fake().FramesOf(msgtype).size(); }

bool TransWait(DcsEnv& env, const std::function<bool()>& done) {
  return env.Bus().RunUntilEvery(done, 10s, 20ms);
}

void TransInvite(DcsEnv& env, uint32_t port) {
  mt::TMtCallLinkSate call;
  call.set_call_state(mt::emCallP2P);
  dcstest::Write("emMt_Rt_CallInfo", call);
  mt::TDCSInviteUsr invite;
  invite.set_confe164(kConfE164);
  invite.mutable_confaddr()->set_ip(dcstest::kDcsEnvHost);
  invite.mutable_confaddr()->set_port(port);
  mtbustest::FakePeer results = env.Bus().Fake("dcsresults");
  results.Send(ev::Ev_MT_DCS_InviteUser_Cmd, invite);
  env.Run();
  env.Svc().Prepone(ev::Ev_MT_DCS_InviteUser_Cmd);
}

TEST(SvcTransitionsTest, ARefusedJoinClosesTheSessionAndResets) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.Fake().Script(kJoin, R"({"success":false,"error_code":25602})"));
  const auto answer = env.JoinConfOnFake(kConfE164);
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(answer->success());
  EXPECT_EQ(answer->errorcode(), 25602u);
  EXPECT_TRUE(env.WaitConfState(emDcsConfIdle));
  EXPECT_TRUE(TransWait(env, [&] { return env.Fake().OpenConnections() == 1; }));  // the login session stays
  env.Advance(31s);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);  // the create's time-out was stopped
}

TEST(SvcTransitionsTest, AFailedConferenceConnectionAnswersItsCode) {
  DcsEnv env;
  zurtest::HeldPort closed(zurtest::PortUse::kBoundOnly);  // bound, never listening
  ASSERT_NE(closed.port(), 0);
  TransInvite(env, closed.port());
  env.Svc()
      .Await(ev::Ev_MT_DCS_ConfResult_Ntf)
      .With(Text<mt::TDCSConnectResult>("success: false errorcode: emConfFailed"));
  env.Run();
  env.Svc()
      .Prepone(ev::Ev_MT_DCS_CreateConf_Rsp)
      .With(Text<mt::TDCSCreateConfResult>("confe164: '5550001' success: false errorcode: 2 bcreator: false"));
  EXPECT_EQ(env.ConfState(), emDcsConfIdle);
  EXPECT_EQ(env.TakeErrors(),
            "MDL_WEBSOCKET [callback_lws_protocol] LWS_CALLBACK_CLIENT_CONNECTION_ERROR\n"
            "MDL_WEBSOCKET [callback_lws_protocol] Socket Connect Error!!![127.0.0.1:" +
                std::to_string(closed.port()) + "|1]\n");
}

TEST(SvcTransitionsTest, ALoginSessionDroppedWhileLoggedInIsReopenedAfterTenSeconds) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.Fake().Close("login"));
  env.Svc()
      .Await(ev::Ev_MT_DCS_LoginResult_Ntf)
      .With(Text<mt::TDCSConnectResult>("success: false errorcode: emLoginDisconnect"));
  env.Run();
  EXPECT_EQ(env.LoginState(), emDcsLoginRetryConnect);
  env.Advance(9900ms);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_LoginResult_Ntf);
  env.Advance(200ms);
  mtbustest::Expectation rsp = env.Svc().Await(ev::Ev_MT_DCS_LoginSrv_Rsp);
  ASSERT_TRUE(rsp.Found());
  env.Run();
  EXPECT_EQ(TransCount(env, kRegist), 2u);
  EXPECT_EQ(env.LoginState(), emDcsLoginRegistering);
}

TEST(SvcTransitionsTest, AnAcceptedInvitationThatNeverJoinsTimesOut) {
  DcsEnv env;
  ASSERT_TRUE(env.Fake().Script(kJoin, "drop"));
  TransInvite(env, env.Fake().TlsPort());
  ASSERT_TRUE(TransWait(env, [&] { return TransCount(env, kJoin) == 1; }));
  env.Run();
  EXPECT_EQ(env.ConfState(), emDcsConfJoining);
  env.Advance(29900ms);
  env.Svc().ExpectNone(ev::Ev_MT_DCS_CreateConf_Rsp);
  env.Advance(200ms);
  env.Svc()
      .Prepone(ev::Ev_MT_DCS_CreateConf_Rsp)
      .With(Text<mt::TDCSCreateConfResult>("confe164: '5550001' success: false errorcode: 24000 bcreator: false"));
  EXPECT_EQ(env.ConfState(), emDcsConfIdle);
}

TEST(SvcTransitionsTest, QuitAndReleaseCloseTheConferenceSession) {
  for (const char* name : {ev::Ev_MT_DCS_QuitConf_Req, ev::Ev_MT_DCS_ReleaseConf_Req}) {
    SCOPED_TRACE(name);
    DcsEnv env;
    ASSERT_TRUE(env.LoginToFake());
    ASSERT_TRUE(env.JoinConfOnFake(kConfE164).has_value());
    ASSERT_EQ(env.Fake().OpenConnections(), 2u);
    mt::TString e164;
    e164.set_value(kConfE164);
    mt::TU32 force;
    force.set_value(0);
    if (std::string(name) == ev::Ev_MT_DCS_QuitConf_Req) {
      env.Svc().Send(dcstest::Msg(name, {&e164, &force}));
      ASSERT_TRUE(env.Svc().Await(ev::Ev_MT_DCS_QuitConf_Rsp).Found());
    } else {
      env.Svc().Send(dcstest::Msg(name, {&e164}));
      ASSERT_TRUE(env.Svc().Await(ev::Ev_MT_DCS_ReleaseConf_Rsp).Found());
    }
    EXPECT_TRUE(env.WaitConfState(emDcsConfIdle));
    EXPECT_TRUE(TransWait(env, [&] { return env.Fake().OpenConnections() == 1; }));
    EXPECT_EQ(env.LoginState(), emDcsLoginRegistering);  // the login is not touched
  }
}

}  // namespace svc_transitions_test
