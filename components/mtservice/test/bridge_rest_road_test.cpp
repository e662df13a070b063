// The REST bridge between two desktop sessions and a fake REST service on
// the real bus: a request leaves with the asking session as the last hop of
// its path, the answers come back along that path to the asker only (pages
// in order), notifications reach every subscriber; the platform-token
// request needs its address; the user-information answer also fills in the
// IM bridge's contacts.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "bridge_env.h"
#include "modules/mtserviceimhandler.h"
#include "modules/mtserviceresthandler.h"
#include "mtlog/logclient.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservicehandlermgr.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace {

using bridgetest::BridgeEnv;
using bridgetest::kServiceIid;
using mtbustest::Expectation;
using mtbustest::FakePeer;

// The route of a desktop session's request as it reaches the REST service:
// the session, then the access gateway that posted it for the session (the
// hop request mode put last).
std::vector<std::string> BridgeRestRoadRoute(const mtapitest::ApiSession& session) {
  return {std::to_string(session.InsId()) + "*0", std::to_string(mtapitest::kGatewayIid) + "*0"};
}

mt::TRestErrorInfo BridgeRestResult(uint32_t errorid) {
  mt::TRestErrorInfo info;
  info.set_errorid(errorid);
  return info;
}

// The REST service keeps at most four hops of a request's path, each cut to
// 15 characters, and answers along what it kept.
std::vector<std::string> BridgeRestKeptPath(const std::vector<std::string>& path) {
  std::vector<std::string> kept;
  for (size_t i = 0; i < path.size() && i < 4; ++i) kept.push_back(path[i].substr(0, 15));
  return kept;
}

void BridgeRestReplyAsRest(FakePeer& rest, const Expectation& request, std::string_view name,
                           std::initializer_list<std::reference_wrapper<const google::protobuf::Message>> bodies) {
  CMtMsg rsp;
  rsp.SetMsgId(name);
  rsp.SetSessionId(request.Msg().GetSessionId());
  rsp.SetReqPath(BridgeRestKeptPath(request.Msg().GetReqPath()));
  for (const google::protobuf::Message& body : bodies) rsp.AddBody(body);
  rest.Send(rsp);
}

TEST(BridgeRestRoad, AccountInfoGoesOutWithTheAskerOnItsPathAndComesBackToItOnly) {
  BridgeEnv env;
  env.rest.Subscribe({ev::Ev_MT_RestGetAccountInfo_Req});
  env.B().Subscribe({ev::Ev_MT_BLL_RestGetAccountInfo_Rsp});
  env.Bus().RunUntilIdle();

  const mt::TString who = mtpbtest::Str("desk@example.org");
  env.A().Send(ev::Ev_MT_BLL_RestGetAccountInfo_Req, who);
  auto req = env.rest.Expect(ev::Ev_MT_RestGetAccountInfo_Req);
  req.From(kServiceIid).WithBodyCount(1).With(who).WithPath(BridgeRestRoadRoute(env.A()));
  ASSERT_TRUE(req.Found());
  // Request mode emptied the session: the bus names the service as sender.
  EXPECT_EQ(req.Msg().GetSessionId(), std::to_string(kServiceIid) + "*0");

  const mt::TRestErrorInfo ok = BridgeRestResult(1000);
  env.rest.Reply(req, ev::Ev_MT_RestGetAccountInfo_Rsp, {ok, who});
  env.A().Expect(ev::Ev_MT_BLL_RestGetAccountInfo_Rsp).From(kServiceIid).WithBodyCount(2).With(ok).With(who).WithPath({});
  // The bus also hands a message addressed to a session to the subscribers
  // of its name, here the gateway for B; the gateway routes that copy by its
  // path, to A as well.
  (void)env.A().Allow(ev::Ev_MT_BLL_RestGetAccountInfo_Rsp);
  env.B().ExpectNone(ev::Ev_MT_BLL_RestGetAccountInfo_Rsp);
  env.A().ExpectNothingElse();
  env.rest.ExpectNothingElse();
}

// The meeting information, then the participant pages and the final page,
// all on the route of the meeting-information request; the REST service
// keeps a trimmed path and the answers still find the asker.
TEST(BridgeRestRoad, MeetingInfoAndParticipantPagesReachTheAskerInOrder) {
  BridgeEnv env;
  env.rest.Subscribe({ev::Ev_MT_RestGetMeetingInfo_Req});
  env.Bus().RunUntilIdle();

  env.A().Send(ev::Ev_MT_BLL_RestGetMeetingInfo_Req, mtpbtest::Str("meeting-77"));
  auto req = env.rest.Expect(ev::Ev_MT_RestGetMeetingInfo_Req);
  req.WithPath(BridgeRestRoadRoute(env.A()));
  ASSERT_TRUE(req.Found());

  const mt::TRestErrorInfo ok = BridgeRestResult(1000);
  const mt::TString meeting = mtpbtest::Str("meeting-77");
  BridgeRestReplyAsRest(env.rest, req, ev::Ev_MT_RestGetMeetingInfo_Rsp, {ok, meeting});
  for (uint32_t page = 1; page <= 3; ++page) {
    const mt::TU32 pageNo = mtpbtest::U32(page);
    BridgeRestReplyAsRest(env.rest, req, ev::Ev_MT_RestGetParticipants_Rsp, {ok, pageNo});
  }
  BridgeRestReplyAsRest(env.rest, req, ev::Ev_MT_RestGetParticipants_Fin_Rsp, {ok});

  env.A().Expect(ev::Ev_MT_BLL_RestGetMeetingInfo_Rsp).With(ok).With(mtpbtest::Str("meeting-77"));
  for (uint32_t page = 1; page <= 3; ++page) {
    env.A().Expect(ev::Ev_MT_BLL_RestGetParticipants_Rsp).WithBodyCount(2).With(ok).With(mtpbtest::U32(page));
  }
  env.A().Expect(ev::Ev_MT_BLL_RestGetParticipants_Fin_Rsp).WithBodyCount(1).With(ok);
  env.A().ExpectNothingElse();
  env.B().ExpectNothingElse();
}

TEST(BridgeRestRoad, RestServiceKeepsAtMostFourHopsOfFifteenCharacters) {
  const std::string longHop(20, 'h');
  EXPECT_EQ(BridgeRestKeptPath({"1*0", longHop, "3*0", "4*0", "5*0"}),
            (std::vector<std::string>{"1*0", longHop.substr(0, 15), "3*0", "4*0"}));
  EXPECT_EQ(BridgeRestKeptPath({}), std::vector<std::string>{});
}

TEST(BridgeRestRoad, TokenExpiryReachesEverySubscribedSession) {
  BridgeEnv env;
  for (mtapitest::ApiSession* s : {&env.A(), &env.B()}) s->Subscribe({ev::Ev_MT_BLL_RestUserTokenExpired_Ntf});
  env.Bus().RunUntilIdle();

  const mt::TString token = mtpbtest::Str("expired-token-id");
  env.rest.Send(ev::Ev_MT_RestUserTokenExpired_Ntf, token);
  env.A().Expect(ev::Ev_MT_BLL_RestUserTokenExpired_Ntf).From(kServiceIid).WithBodyCount(1).With(token);
  env.B().Expect(ev::Ev_MT_BLL_RestUserTokenExpired_Ntf).From(kServiceIid).WithBodyCount(1).With(token);
  env.A().ExpectNothingElse();
  env.B().ExpectNothingElse();
}

// The platform-token request is taken only with the server address; without
// it (or with another record) the entry line is written and nothing leaves.
TEST(BridgeRestRoad, PlatformTokenRequestNeedsTheServerAddress) {
  BridgeEnv env;
  env.rest.Subscribe({ev::Ev_MT_RestGetPlatformAccountToken_Req});
  env.Bus().RunUntilIdle();
  auto* rest = dynamic_cast<CMtServiceRestHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleRest));
  ASSERT_NE(rest, nullptr);

  const struct {
    const char* name;
    std::vector<std::string> bodies;  // "" a TU32, else a TString with that value
    uint32_t taken;
  } cases[] = {
      {"the address", {"172.16.0.9"}, 1},
      {"no body", {}, 0},
      {"another record", {""}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto make = [&c] {
      CMtMsg msg;
      msg.SetMsgId(ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req);
      for (const std::string& b : c.bodies) {
        if (b.empty()) {
          msg.AddBody(mtpbtest::U32(5));
        } else {
          msg.AddBody(mtpbtest::Str(b));
        }
      }
      return msg;
    };

    svctest::ServiceLogCapture log(env.Fixture().Base() + "/bridge_rest_token.log");
    // Through the bus from A: the request leaves only when it was taken.
    env.A().Send(make());
    env.Bus().RunUntilIdle();
    if (c.taken == 1) {
      env.rest.Expect(ev::Ev_MT_RestGetPlatformAccountToken_Req).WithPath(BridgeRestRoadRoute(env.A())).With(mtpbtest::Str(c.bodies[0]));
    }
    env.rest.ExpectNothingElse();
    // The module's own answer: 0 lets the later modules try.
    CMtMsg direct = make();
    EXPECT_EQ(rest->HandleMsg(&direct, 0, 0), c.taken);
    env.Bus().RunUntilIdle();
    env.rest.Clear();
    log.Stop();

    const std::string text = log.Text();
    EXPECT_NE(text.find("[CMtServiceRestHandler::OnRestGetPlatformAccountTokenReq]...\n"), std::string::npos) << text;
    const bool addrLogged =
        text.find("[CMtServiceRestHandler::OnRestGetPlatformAccountTokenReq] svrAddr: 172.16.0.9 ") != std::string::npos;
    EXPECT_EQ(addrLogged, c.taken == 1) << text;
  }
  env.A().ExpectNothingElse();
}

// The user-information answer reaches the asker, and the IM bridge's contact
// without a number gets the one of the user with its jid.
TEST(BridgeRestRoad, UserInformationAnswerFillsTheImContactsNumbers) {
  BridgeEnv env;
  env.rest.Subscribe({ev::Ev_MT_RestQueryUserInfo_Req});
  env.Bus().RunUntilIdle();
  auto* im = dynamic_cast<CMtServiceImHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleIm));
  ASSERT_NE(im, nullptr);
  mt::TImFriendInfo contact;
  contact.set_xmppno("x-1");
  contact.set_jid("carol@xmpp.example.org");
  im->m_lstFriendInfo.push_back(contact);
  ASSERT_EQ(im->IsFriendByE164("0512111"), 0u);

  env.A().Send(ev::Ev_MT_BLL_RestQueryUserInfo_Req, mtpbtest::Str("carol"));
  auto req = env.rest.Expect(ev::Ev_MT_RestQueryUserInfo_Req);
  ASSERT_TRUE(req.Found());
  const mt::TRestErrorInfo ok = BridgeRestResult(1000);
  mt::TMTWbParse_Quor_EntUsers users;
  auto* user = users.add_user();
  user->set_jid("carol@xmpp.example.org");
  user->set_e164("0512111");
  env.rest.Reply(req, ev::Ev_MT_RestQueryUserInfo_Rsp, {ok, users});

  env.A().Expect(ev::Ev_MT_BLL_RestQueryUserInfo_Rsp).WithBodyCount(2).With(ok).With(users);
  EXPECT_EQ(im->IsFriendByE164("0512111"), 1u);
  env.A().ExpectNothingElse();
}

}  // namespace
