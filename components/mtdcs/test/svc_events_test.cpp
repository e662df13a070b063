// What reaches the service besides the bridge's requests: the server's
// invitations (accepted or refused by the state of the video call), new API
// sessions, messages without their bodies or with bodies of another type,
// and the stop and restart of the service.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dcs_env.h"
#include "mtdcs_handler.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"
#include "zurtest/threads.h"

namespace svc_events_test {

using namespace std::chrono_literals;
using dcstest::DcsEnv;
using dcstest::Text;

constexpr char kJoin[] = "MT_DCS_JOIN_CONF_REQ";
constexpr char kConfE164[] = "5550001";


void WriteCall(mt::EmMtCallState state, const std::string& videoConfE164) {
  mt::TMtCallLinkSate call;
  call.set_call_state(state);
  dcstest::Write("emMt_Rt_CallInfo", call);
  mt::TMtConfInfo conf;
  conf.set_conf_e164(videoConfE164);
  dcstest::Write("emMt_Rt_TConfinfo", conf);
}

mt::TDCSInviteUsr Invitation(DcsEnv& env, const std::string& e164) {
  mt::TDCSInviteUsr invite;
  invite.set_confe164(e164);
  invite.mutable_confaddr()->set_ip(dcstest::kDcsEnvHost);
  invite.mutable_confaddr()->set_port(env.Fake().TlsPort());
  return invite;
}

// Logged in, with kConfE164 on the fake (created, then left).
void PrepareConference(DcsEnv& env) {
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.JoinConfOnFake(kConfE164).has_value());
  mt::TString e164;
  e164.set_value(kConfE164);
  mt::TU32 force;
  env.Svc().Send(dcstest::Msg(ev::Ev_MT_DCS_QuitConf_Req, {&e164, &force}));
  env.Svc().Await(ev::Ev_MT_DCS_QuitConf_Rsp);
  ASSERT_TRUE(env.WaitConfState(emDcsConfIdle));
  // The quit closes the conference session, and a session still closing
  // refuses a new connect: the invitation comes once its end is reported.
  for (;;) {
    mtbustest::Expectation result = env.Svc().Await(ev::Ev_MT_DCS_ConfResult_Ntf);
    ASSERT_TRUE(result.Found());
    const auto* connect = result.Msg().GetBody<mt::TDCSConnectResult>(0);
    if (connect != nullptr && connect->errorcode() == mt::emConfDisconnect) break;
  }
  env.Svc().Clear();
}

struct InviteRow {
  const char* name;
  mt::EmMtCallState call;
  std::string videoConf;
  bool accepted;
};

TEST(SvcInviteTest, AnInvitationIsTakenOrRefusedByTheVideoCall) {
  const InviteRow rows[] = {
      {"no call", mt::emCallIdle, "", false},
      {"call hanging up", mt::emCallHanging, "", false},
      {"conference call of the same number", mt::emCallMCC, kConfE164, true},
      {"conference call of another number", mt::emCallMCC, "5559999", false},
      {"point-to-point call", mt::emCallP2P, "", true},
      {"call connecting", mt::emCallOuting, "", true},
  };
  for (const InviteRow& row : rows) {
    SCOPED_TRACE(row.name);
    DcsEnv env;
    PrepareConference(env);
    WriteCall(row.call, row.videoConf);
    mtbustest::FakePeer server = env.Bus().Fake("dcsresults");
    server.Send(ev::Ev_MT_DCS_InviteUser_Cmd, Invitation(env, kConfE164));
    env.Run();
    env.Svc().Prepone(ev::Ev_MT_DCS_InviteUser_Cmd);
    if (!row.accepted) {
      env.Svc()
          .Prepone(ev::Ev_MT_DCS_CreateConf_Rsp)
          .With(Text<mt::TDCSCreateConfResult>("confe164: '5550001' success: false errorcode: 24005 bcreator: false"));
      EXPECT_EQ(env.ConfState(), emDcsConfIdle);
      EXPECT_EQ(env.Requests(kJoin).size(), 1u);
      continue;
    }
    mtbustest::Expectation rsp = env.Svc().Await(ev::Ev_MT_DCS_CreateConf_Rsp);
    ASSERT_TRUE(rsp.Found());
    const auto* joined = rsp.Msg().GetBody<mt::TDCSCreateConfResult>(0);
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(joined->success());
    EXPECT_EQ(joined->confe164(), kConfE164);
    EXPECT_FALSE(joined->bcreator());
    EXPECT_TRUE(env.WaitConfState(emDcsConfJoined));
    EXPECT_EQ(env.Requests(kJoin).size(), 2u);
  }
}

TEST(SvcInviteTest, AnInvitationWhileInAConferenceIsOnlyLogged) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.JoinConfOnFake(kConfE164).has_value());
  WriteCall(mt::emCallP2P, "");
  mtbustest::FakePeer server = env.Bus().Fake("dcsresults");
  server.Send(ev::Ev_MT_DCS_InviteUser_Cmd, Invitation(env, "5550002"));
  env.Run();
  env.Svc().Prepone(ev::Ev_MT_DCS_InviteUser_Cmd);
  env.Svc().ExpectNothingElse();
  EXPECT_EQ(env.ConfState(), emDcsConfJoined);
  EXPECT_EQ(env.Requests(kJoin).size(), 1u);
}

TEST(SvcApiSessionTest, ANewApiSessionGetsTheSavedConference) {
  DcsEnv env;
  mt::TMTUserInfoFromAps user;
  user.set_e164("1234567890123");
  dcstest::Write("emMt_Rt_UserInfoFromAps", user);
  mtbustest::FakePeer access = env.Bus().Fake("access");
  mt::TString self;
  self.set_value("1234567890123");

  access.Send(ev::Ev_MT_BLL_MTCLogin_Rsp);
  env.Run();
  env.Svc().Prepone(ev::Ev_MT_DCS_GetConfInfo_Ntf).With(mt::TDCSCreateConfResult()).With(self);

  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.JoinConfOnFake(kConfE164).has_value());
  access.Send(ev::Ev_MT_BLL_NewMtcLogin_Rsp, mt::TU32());
  env.Run();
  mtbustest::Expectation ntf = env.Svc().Prepone(ev::Ev_MT_DCS_GetConfInfo_Ntf);
  ASSERT_TRUE(ntf.Found());
  const auto* saved = ntf.Msg().GetBody<mt::TDCSCreateConfResult>(0);
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->confe164(), kConfE164);
  EXPECT_EQ(saved->confname(), dcstest::kDcsEnvConfName);
  EXPECT_TRUE(saved->success());
  EXPECT_TRUE(saved->bcreator());
  ntf.WithBody(1, self);
}

TEST(SvcBodiesTest, MissingOrMistypedBodiesChangeNothing) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.JoinConfOnFake(kConfE164).has_value());
  WriteCall(mt::emCallP2P, "");
  size_t frames = env.Fake().Frames().size();
  mt::TString e164;
  e164.set_value(kConfE164);
  mtbustest::FakePeer other = env.Bus().Fake("dcsresults");
  const char* names[] = {
      ev::Ev_MT_DCS_LoginSrv_Req,          ev::Ev_MT_DCS_LoginResult_Ntf,  ev::Ev_MT_DCS_LoginSrv_Rsp,
      ev::Ev_MT_DCS_CreateConf_Req,        ev::Ev_MT_DCS_CreateConf_Result_Rsp, ev::Ev_MT_DCS_GetConfAddr_Req,
      ev::Ev_MT_DCS_GetConfAddr_Rsp,       ev::Ev_MT_DCS_JoinConf_Domain_Rsp, ev::Ev_MT_DCS_ConfResult_Ntf,
      ev::Ev_MT_DCS_JoinConf_Result_Rsp,   ev::Ev_MT_DCS_InviteUser_Cmd,   ev::Ev_MT_DCS_SetUserRole_Req,
      ev::Ev_MT_DCS_LoginSrv_KeepAlive_Rsp,
  };
  mt::TU32 wrong;
  wrong.set_value(1);
  mt::TDCSSetUserRole role;
  role.set_confe164(kConfE164);
  for (const char* name : names) {
    for (const google::protobuf::Message* body :
         std::initializer_list<const google::protobuf::Message*>{nullptr, &wrong, &role}) {
      SCOPED_TRACE(std::string(name) + (body == nullptr ? " without a body" : " with " + body->GetTypeName()));
      other.Send(dcstest::Msg(name, {body}));
      env.Run();
      (void)env.Svc().Allow(name);  // the bridge's own copy of a result
      env.Svc().ExpectNothingElse();
      EXPECT_EQ(env.LoginState(), emDcsLoginRegistering);
      EXPECT_EQ(env.ConfState(), emDcsConfJoined);
      // A round trip to the fake after it: whatever the service sent before
      // has reached the fake once the answer is back.
      env.Svc().Send(ev::Ev_MT_DCS_GetUserList_Req, e164);
      ASSERT_TRUE(env.Svc().Await(ev::Ev_MT_DCS_GetUserList_Rsp).Found());
      env.Run();
      ++frames;
      EXPECT_EQ(env.Fake().Frames().size(), frames);
    }
  }
  // No timer was started either (the keep-alive comes at 25 minutes).
  env.Advance(61s);
  env.Svc().ExpectNothingElse();
  EXPECT_EQ(env.Fake().Frames().size(), frames);
  EXPECT_EQ(env.ConfState(), emDcsConfJoined);
}

bool HasSocketThread() { return zurtest::CountThreadsNamed("WSSocketProc") != 0; }
// The socket task ends before the stop returns; its thread goes a moment later.
bool SocketThreadGone() { return zurtest::ThreadsNamedOnceAt("WSSocketProc", 0) == 0; }

TEST(SvcStopTest, TheStopClosesBothSessionsAndAStartWorksAgain) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.JoinConfOnFake(kConfE164).has_value());
  EXPECT_TRUE(HasSocketThread());
  EXPECT_EQ(env.Fake().OpenConnections(), 2u);

  ASSERT_EQ(env.StopDcs(), 1);
  EXPECT_TRUE(SocketThreadGone());
  EXPECT_TRUE(env.Bus().RunUntilEvery([&] { return env.Fake().OpenConnections() == 0; }, 10s, 20ms));
  EXPECT_EQ(env.LoginState(), emDcsLoginIdle);
  EXPECT_EQ(env.ConfState(), emDcsConfIdle);
  EXPECT_TRUE(CMtDcsMsgHandler::Alive());  // the handler stays for the next start
  // Nothing of the stopped service reaches the bridge, now or later.
  env.Advance(31min);
  env.Svc().ExpectNothingElse();

  env.StartDcs();
  ASSERT_TRUE(env.LoginToFake());
  const auto again = env.JoinConfOnFake("5550002");
  ASSERT_TRUE(again.has_value());
  EXPECT_TRUE(again->success());
  EXPECT_TRUE(HasSocketThread());
}

}  // namespace svc_events_test
