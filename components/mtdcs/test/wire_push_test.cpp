// What the data-conference server pushes, end to end over the wire: the fake
// server sends on its own (an invitation, another member's drawing, notices,
// a malformed or an oversized frame) and the service, through its WebSocket
// client's socket thread, the adapter's readers and its result callback,
// turns it into bus messages for the bridge and its own state.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "dcs_env.h"
#include "dcsadp.h"
#include "mtdcs_handler.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structdcs.pb.h"

namespace wire_push_test {

using namespace std::chrono_literals;
using dcstest::DcsEnv;

constexpr char kWireConf[] = "5550001";
constexpr char kWireTab[] = "tab-1";

void WireWriteCall(mt::EmMtCallState state) {
  mt::TMtCallLinkSate call;
  call.set_call_state(state);
  dcstest::Write("emMt_Rt_CallInfo", call);
  dcstest::Write("emMt_Rt_TConfinfo", mt::TMtConfInfo());
}

// Logged in; kWireConf exists on the fake, the service has left it.
void WireConferenceLeft(DcsEnv& env) {
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.JoinConfOnFake(kWireConf).has_value());
  mt::TString e164;
  e164.set_value(kWireConf);
  mt::TU32 force;
  env.Svc().Send(dcstest::Msg(ev::Ev_MT_DCS_QuitConf_Req, {&e164, &force}));
  ASSERT_TRUE(env.Svc().Await(ev::Ev_MT_DCS_QuitConf_Rsp).Found());
  ASSERT_TRUE(env.WaitConfState(emDcsConfIdle));
  ASSERT_TRUE(env.RunUntil([] { return DcsAdp::GetConfSSID() == 0; }));
  env.Svc().Clear();
}

mt::TDCSWbLineOperInfo WireLine() {
  mt::TDCSWbLineOperInfo info;
  info.set_tabid(kWireTab);
  info.set_subpageid(1);
  mt::TDCSWbLine* line = info.mutable_line();
  line->mutable_entity()->set_entityid("0e1d2c3b-4a59-4687-9a0b-1c2d3e4f5a6b");
  line->mutable_entity()->set_lock(false);
  line->mutable_beginpt()->set_posx(-5);
  line->mutable_beginpt()->set_posy(7);
  line->mutable_endpt()->set_posx(640);
  line->mutable_endpt()->set_posy(480);
  line->set_linewidth(2);
  line->set_rgb(0xFF00AA55u);
  return info;
}

// ---------------------------------------------------------------- the server's invitation

struct WireInviteRow {
  const char* name;
  mt::EmMtCallState call;
  bool accepted;
};

TEST(WirePushTest, AnInvitationFromTheServerIsTakenOrRefusedByTheCall) {
  const WireInviteRow rows[] = {
      {"in a point-to-point call", mt::emCallP2P, true},
      {"without a call", mt::emCallIdle, false},
  };
  for (const WireInviteRow& row : rows) {
    SCOPED_TRACE(row.name);
    DcsEnv env;
    ASSERT_NO_FATAL_FAILURE(WireConferenceLeft(env));
    WireWriteCall(row.call);
    // The server invites on the login session; the address is its own.
    ASSERT_TRUE(env.Fake().Notify("login", "DCS_MT_INVITE_CONF_CMD", std::string(R"({"confE164":")") + kWireConf + "\"}"));
    mtbustest::Expectation invite = env.Svc().Await(ev::Ev_MT_DCS_InviteUser_Cmd);
    ASSERT_TRUE(invite.Found()) << env.Fake().Log();
    const auto* got = invite.Msg().GetBody<mt::TDCSInviteUsr>(0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->confe164(), kWireConf);
    EXPECT_EQ(got->confaddr().ip(), "127.0.0.1");
    EXPECT_EQ(got->confaddr().domain(), "");
    EXPECT_EQ(got->confaddr().port(), env.Fake().TlsPort());

    mtbustest::Expectation rsp = env.Svc().Await(ev::Ev_MT_DCS_CreateConf_Rsp);
    ASSERT_TRUE(rsp.Found());
    const auto* result = rsp.Msg().GetBody<mt::TDCSCreateConfResult>(0);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->confe164(), kWireConf);
    EXPECT_FALSE(result->bcreator());
    if (row.accepted) {
      EXPECT_TRUE(result->success());
      EXPECT_EQ(result->confname(), dcstest::kDcsEnvConfName);
      EXPECT_TRUE(env.WaitConfState(emDcsConfJoined));
      EXPECT_EQ(env.Fake().FramesOf("MT_DCS_JOIN_CONF_REQ").size(), 2u);
    } else {
      EXPECT_FALSE(result->success());
      EXPECT_EQ(result->errorcode(), 24005u);
      env.Run();
      EXPECT_EQ(env.ConfState(), emDcsConfIdle);
      EXPECT_EQ(env.Fake().FramesOf("MT_DCS_JOIN_CONF_REQ").size(), 1u) << "a refusal is not told to the server";
    }
  }
}

// ---------------------------------------------------------------- another member's drawing

TEST(WirePushTest, AnotherMembersDrawingArrivesAsAnOperationNotice) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.JoinConfOnFake(kWireConf).has_value());

  // The terminal draws the line once: the fake gets its entity as the
  // adapter writes it; another member then draws the same entity.
  const mt::TDCSWbLineOperInfo line = WireLine();
  mt::TDCSOperReq head;
  head.set_oper(mt::emWbLineOperInfo);
  head.set_confe164(kWireConf);
  head.set_tabid(kWireTab);
  head.set_wbpageid(1);
  env.Svc().Send(dcstest::Msg(ev::Ev_MT_DCS_Oper_Cmd, {&head, &line}));
  ASSERT_TRUE(env.Svc().Await(ev::Ev_MT_DCS_Oper_Rsp).Found()) << env.Fake().Log();
  const std::vector<mtdcstest::DcsFrame> drawn = env.Fake().WaitFramesOf("MT_DCS_DRAWENTITY_REQ", 1);
  ASSERT_EQ(drawn.size(), 1u);
  const size_t at = drawn[0].text.find("\"data\":\"");
  ASSERT_NE(at, std::string::npos) << drawn[0].text;
  const std::string data = drawn[0].text.substr(at + 8, drawn[0].text.find('"', at + 8) - at - 8);

  ASSERT_TRUE(env.Fake().Notify("conf", "DCS_MT_DRAWENTITY_NTF",
                                R"({"entity":{"data":")" + data + R"("},"whiteboard":{"wbindex":")" + kWireTab +
                                    R"(","wbpageid":1}})"));
  mtbustest::Expectation ntf = env.Svc().Await(ev::Ev_MT_DCS_Oper_Ntf);
  ASSERT_TRUE(ntf.Found()) << env.Fake().Log();
  const auto* content = ntf.Msg().GetBody<mt::TDCSOperContent>(0);
  ASSERT_NE(content, nullptr);
  EXPECT_EQ(content->oper(), mt::emWbLineOperInfo);
  EXPECT_EQ(content->confe164(), kWireConf);
  EXPECT_EQ(content->tabid(), kWireTab);
  EXPECT_EQ(content->wbpageid(), 1u);
  EXPECT_EQ(content->frome164(), mtdcstest::kFakeDcsGuestE164);
  EXPECT_EQ(content->msgid(), 2u) << "the server's next message after the terminal's own";
  EXPECT_EQ(content->msgsequence(), 2u);
  ntf.WithBodyCount(2).WithBody(1, line);
}

// ---------------------------------------------------------------- notices for the bridge

TEST(WirePushTest, NoticesOfTheServerReachTheBridge) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_TRUE(env.JoinConfOnFake(kWireConf).has_value());

  ASSERT_TRUE(env.Fake().Notify("conf", "DCS_MT_USERJOIN_CONF_NTF"));
  mtbustest::Expectation joined = env.Svc().Await(ev::Ev_MT_DCS_UserJoinConf_Ntf);
  ASSERT_TRUE(joined.Found()) << env.Fake().Log();
  const auto* user = joined.Msg().GetBody<mt::TDCSUserInfo>(0);
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->confe164(), kWireConf);
  EXPECT_EQ(user->confname(), dcstest::kDcsEnvConfName);
  EXPECT_EQ(user->userinfo().e164(), mtdcstest::kFakeDcsGuestE164);
  EXPECT_EQ(user->userinfo().name(), mtdcstest::kFakeDcsGuestName);
  EXPECT_EQ(user->userinfo().mttype(), mt::emTypeLumalink);

  // A member added that the server does not know: the failure notice.
  mt::TDCSMemberInfo members;
  members.set_confe164(kWireConf);
  mt::TDCSConfUserInfo* nobody = members.add_userlist();
  nobody->set_e164("5559999");
  nobody->set_mttype(mt::emTypeLumalink);
  env.Svc().Send(ev::Ev_MT_DCS_AddMember_Req, members);
  ASSERT_TRUE(env.Svc().Await(ev::Ev_MT_DCS_AddMember_Rsp).Found());
  mtbustest::Expectation failed = env.Svc().Await(ev::Ev_MT_DCS_AddUserFail_Ntf);
  ASSERT_TRUE(failed.Found()) << env.Fake().Log();
  const auto* users = failed.Msg().GetBody<mt::TDCSUserInfos>(0);
  ASSERT_NE(users, nullptr);
  EXPECT_EQ(users->confe164(), kWireConf);
  ASSERT_EQ(users->userinfo_size(), 1);
  EXPECT_EQ(users->userinfo(0).e164(), "5559999");

  // The conference is released by someone else.
  ASSERT_TRUE(env.Fake().Notify("conf", "DCS_MT_RELEASE_CONF_NTF"));
  mtbustest::Expectation released = env.Svc().Await(ev::Ev_MT_DCS_ReleaseConf_Ntf);
  ASSERT_TRUE(released.Found()) << env.Fake().Log();
  const auto* e164 = released.Msg().GetBody<mt::TString>(0);
  ASSERT_NE(e164, nullptr);
  EXPECT_EQ(e164->value(), kWireConf);
}

// ---------------------------------------------------------------- bad frames on the login session

TEST(WirePushTest, AMalformedFrameIsDroppedAndTheLoginStays) {
  DcsEnv env;
  ASSERT_TRUE(env.LoginToFake());
  const uint32_t ssid = DcsAdp::GetLoginSSID();
  ASSERT_NE(ssid, 0u);
  env.Svc().Clear();
  for (const char* text : {"{not json", "[1,2,3]", R"({"msgtype":42})", R"({"msgtype":"DCS_MT_NO_SUCH_NTF"})"}) {
    SCOPED_TRACE(text);
    ASSERT_TRUE(env.Fake().Send("login", text));
  }
  // A keep-alive answer after them is still read on the same session.
  ASSERT_TRUE(env.Fake().Send("login", R"({"msgtype":"DCS_MT_USER_UPDATEREG_RSP","success":false,"error_code":25556})"));
  ASSERT_TRUE(env.Svc().Await(ev::Ev_MT_DCS_RetryLogin_Cmd).Found()) << env.Fake().Log();
  // Nothing else came of the bad frames, and the session is the same one.
  env.Svc().ExpectNothingElse();
  EXPECT_EQ(DcsAdp::GetLoginSSID(), ssid);
  EXPECT_EQ(env.Fake().OpenConnections(), 1u);
}

TEST(WirePushTest, AFrameOverOneMebibyteClosesTheLoginSessionAndTheLoginIsRetried) {
  dcstest::DcsEnvOptions options;
  options.captureLog = true;
  DcsEnv env(options);
  ASSERT_TRUE(env.LoginToFake());
  ASSERT_NE(DcsAdp::GetLoginSSID(), 0u);
  const std::string big = R"({"msgtype":"DCS_MT_USER_UPDATEREG_RSP","pad":")" + std::string((1u << 20) + 64, 'x') +
                          R"(","success":true})";
  ASSERT_TRUE(env.Fake().Send("login", big));
  mtbustest::Expectation closed = env.Svc().Await(ev::Ev_MT_DCS_LoginResult_Ntf);
  ASSERT_TRUE(closed.Found()) << env.Fake().Log();
  const auto* result = closed.Msg().GetBody<mt::TDCSConnectResult>(0);
  ASSERT_NE(result, nullptr);
  EXPECT_FALSE(result->success());
  EXPECT_EQ(result->errorcode(), mt::emLoginDisconnect);
  EXPECT_TRUE(env.RunUntil([] { return DcsAdp::GetLoginSSID() == 0; }));
  EXPECT_TRUE(env.WaitLoginState(emDcsLoginRetryConnect));
  EXPECT_EQ(env.Fake().FramesOf("MT_DCS_USER_REGIST_REQ").size(), 1u);

  // No ERROR line: a closed session is no fault of the terminal's. The
  // retry comes after 10 s on the service's clock: a new session and
  // registration.
  env.Advance(9900ms);
  env.Run();
  EXPECT_EQ(env.Fake().FramesOf("MT_DCS_USER_REGIST_REQ").size(), 1u) << "retried before 10 s";
  env.Advance(200ms);
  mtbustest::Expectation again = env.Svc().Await(ev::Ev_MT_DCS_LoginSrv_Rsp);
  ASSERT_TRUE(again.Found()) << env.Log();
  EXPECT_TRUE(again.Msg().GetBody<mt::TMTDCSResult>(0) != nullptr &&
              again.Msg().GetBody<mt::TMTDCSResult>(0)->success());
  EXPECT_EQ(env.Fake().FramesOf("MT_DCS_USER_REGIST_REQ").size(), 2u);
  EXPECT_NE(DcsAdp::GetLoginSSID(), 0u);
}

}  // namespace wire_push_test
