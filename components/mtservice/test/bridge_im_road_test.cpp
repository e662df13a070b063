// The IM bridge on the real bus, between two logged-in desktop sessions and
// a fake IM service: a person-to-person message there and back, the XMPP
// disconnection with the server state it records, and which of the IM
// service's answers the service hears without a route.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bridge_env.h"
#include "modules/mtserviceimhandler.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "service_test_util.h"
#include "structagent.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
using mtbustest::FakePeer;

mt::TImP2PChatMessage BridgeImRoadChat(const std::string& text) {
  mt::TImP2PChatMessage chat;
  chat.set_dstno("2001");
  chat.set_srcno("1001");
  chat.set_contextid(7);
  chat.set_msgid(text);
  chat.mutable_messagebuf()->set_mgsbody(text);
  return chat;
}

class BridgeImRoadTest : public testing::Test {
 protected:
  BridgeEnv env_;
};

// The hop of a bus instance as the bus names it.
std::string BridgeImRoadKey(uint32_t insId) { return std::to_string(insId) + "*0"; }

TEST_F(BridgeImRoadTest, P2PMessageGoesToImAndItsAnswerBackToTheAskerOnly) {
  env_.im.Subscribe({ev::Ev_MT_ImSendP2PMessage_Req});
  // The answer finds its asker by its route; the sessions subscribe only
  // the peer's messages.
  for (mtapitest::ApiSession* s : {&env_.A(), &env_.B()}) s->Subscribe({ev::Ev_MT_BLL_ImSendP2PMessage_Ntf});
  env_.Bus().RunUntilIdle();

  const mt::TImP2PChatMessage chat = BridgeImRoadChat("hello");
  env_.A().Send(ev::Ev_MT_BLL_ImSendP2PMessage_Req, chat);
  auto req = env_.im.Expect(ev::Ev_MT_ImSendP2PMessage_Req).From(kServiceIid).WithBodyCount(1).With(chat);
  ASSERT_TRUE(req.Found());
  // Request mode: the service pushed the hop A's request came by (the
  // gateway, on A's behalf) last on the path and posted with an empty
  // session, which the bus filled with the service's own key.
  const std::vector<std::string> aPath = {BridgeImRoadKey(env_.A().InsId()),
                                          BridgeImRoadKey(mtapitest::kGatewayIid)};
  EXPECT_EQ(req.Msg().GetReqPath(), aPath);
  EXPECT_EQ(req.Msg().GetSessionId(), BridgeImRoadKey(kServiceIid));

  env_.B().Send(ev::Ev_MT_BLL_ImSendP2PMessage_Req, chat);
  env_.im.Expect(ev::Ev_MT_ImSendP2PMessage_Req)
      .WithPath({BridgeImRoadKey(env_.B().InsId()), BridgeImRoadKey(mtapitest::kGatewayIid)});

  const auto ok = mtpbtest::U32(0);
  env_.im.Reply(req, ev::Ev_MT_ImSendP2PMessage_Rsp, {ok, chat});
  env_.A().Expect(ev::Ev_MT_BLL_ImSendP2PMessage_Rsp).WithBodyCount(2).With(ok).With(chat);
  env_.B().ExpectNone(ev::Ev_MT_BLL_ImSendP2PMessage_Rsp);

  // The peer's message comes without a route: every subscribed session.
  const mt::TImP2PChatMessage incoming = BridgeImRoadChat("hi there");
  env_.im.Send(ev::Ev_MT_ImSendP2PMessage_Ntf, incoming);
  for (mtapitest::ApiSession* s : {&env_.A(), &env_.B()}) {
    s->Expect(ev::Ev_MT_BLL_ImSendP2PMessage_Ntf).WithBodyCount(1).With(incoming);
    s->ExpectNothingElse();
  }
  env_.im.ExpectNothingElse();
}

TEST_F(BridgeImRoadTest, DisconnectionReachesBothSessionsAndMarksTheXmppServerFailed) {
  FakePeer agent = env_.Bus().Fake("agent");
  agent.Subscribe({ev::Ev_MT_Agent_Report_ConSrvs_Cmd});
  for (mtapitest::ApiSession* s : {&env_.A(), &env_.B()}) {
    s->Subscribe({ev::Ev_MT_BLL_ImDisconnected_Ntf, ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf});
  }
  mt::TMtXMPPInfo xnu;
  xnu.set_ip(0x0302010A);  // 10.1.2.3
  svctest::WriteKey("emMt_Rt_XNU", xnu);
  // The XMPP server was logged in; another server's state stays.
  mt::TMtSvrStateTable before;
  auto* aps = before.add_state_items();
  aps->set_svr_type(mt::emAPS);
  aps->set_svr_state(mt::emLogin_Succ);
  auto* xmpp = before.add_state_items();
  xmpp->set_svr_type(mt::emXNU);
  xmpp->set_svr_state(mt::emLogin_Succ);
  svctest::WriteKey("emMt_Rt_SvrLoginStatus", before);
  env_.Bus().RunUntilIdle();

  env_.im.Send(svctest::Msg(ev::Ev_MT_ImDisconnected_Ntf, mtpbtest::U32(3)));

  mt::TMtSvrStateTable after = before;
  after.mutable_state_items(1)->set_svr_state(mt::emLogin_Err);
  for (mtapitest::ApiSession* s : {&env_.A(), &env_.B()}) {
    s->Expect(ev::Ev_MT_BLL_ImDisconnected_Ntf).WithBodyCount(1).With(mtpbtest::U32(3));
    s->Expect(ev::Ev_MT_BLL_SetSvrLoginStatusRt_Ntf).WithBodyCount(1).With(after);
    s->ExpectNothingElse();
  }
  EXPECT_EQ(svctest::ReadKey<mt::TMtSvrStateTable>("emMt_Rt_SvrLoginStatus").DebugString(), after.DebugString());

  mt::TServerInfos report;
  auto* info = report.add_svr_infos();
  info->set_svr_type(mt::emXNU);
  info->set_svr_ip("10.1.2.3");
  info->set_is_svr_con(false);
  agent.Expect(ev::Ev_MT_Agent_Report_ConSrvs_Cmd).From(kServiceIid).WithBodyCount(1).With(report);
  agent.ExpectNothingElse();
}

// The service subscribes every request and notification of the bridge and
// six answers; the other answers reach it only along their request's route.
TEST_F(BridgeImRoadTest, SubscribesOnlySixOfTheAnswers) {
  const std::vector<std::string_view> heard = {
      ev::Ev_MT_ImQuerySelfDefInfo_Rsp, ev::Ev_MT_ImQueryUserSelfDefInfo_Rsp,
      ev::Ev_MT_ImAddMemberInfo_Rsp,    ev::Ev_MT_ImClearDir_Rsp,
      ev::Ev_MT_ImSetChatroomMessagesReadFlag_Rsp, ev::Ev_MT_ImGetUsersState_Rsp,
  };
  const auto subs = CMtServiceImHandler::Subscription();
  const std::set<std::string_view> subscribed(subs.begin(), subs.end());
  EXPECT_EQ(subs.size(), 130u);
  EXPECT_EQ(subscribed.size(), 130u);  // no name twice

  size_t answers = 0;
  for (const TBridgeRow& row : CMtServiceImHandler::Rows()) {
    const std::string_view in = row.incoming;
    const bool isAnswer = in.ends_with("_Rsp");
    const bool expected = !isAnswer || std::find(heard.begin(), heard.end(), in) != heard.end();
    EXPECT_EQ(subscribed.count(in), expected ? 1u : 0u) << in;
    if (!isAnswer) continue;
    ++answers;
    // Sent without a route: it reaches the service only when subscribed;
    // then reply mode finds no hop and the answer goes to every subscriber.
    env_.A().Subscribe({row.outgoing});
    env_.Bus().RunUntilIdle();
    env_.im.Send(in);
    if (expected) {
      env_.A().Expect(row.outgoing).From(kServiceIid);
    } else {
      env_.A().ExpectNone(row.outgoing);
    }
  }
  EXPECT_EQ(answers, 65u);
  EXPECT_EQ(subscribed.count(ev::Ev_MT_ImQueryGroupInfo_Rsp), 0u);
  env_.A().ExpectNothingElse();
}

}  // namespace
