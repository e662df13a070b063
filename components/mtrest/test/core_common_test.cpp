// The REST service's shared parts: saved routes, answer names, the post to
// the bus (with the answer too large for it), the request context's release,
// and the host texts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "rest_helpers.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "zurtest/scoped_env.h"

namespace {

using coretest::CoreRequest;
using coretest::CoreTest;

struct RouteCase {
  const char* label;
  std::string session;
  std::vector<std::string> path;
  uint16_t entries;
  std::string restoredSession;
  std::vector<std::string> restoredPath;
};

TEST(CoreRouteTest, SavedRouteComesBackAsTheRequestCame) {
  const std::string longSession(20, 's');
  const RouteCase cases[] = {
      {"no hops", "7929857*0", {}, 1, "7929857*0", {}},
      {"two hops", "peer", {"ui", "mtservice"}, 3, "peer", {"ui", "mtservice"}},
      {"four hops", "peer", {"a", "b", "c", "d"}, 5, "peer", {"a", "b", "c", "d"}},
      // Only the four last hops fit: the oldest one is dropped.
      {"five hops", "peer", {"a", "b", "c", "d", "e"}, 5, "peer", {"b", "c", "d", "e"}},
      {"long names cut to 15", longSession, {std::string(30, 'h')}, 2, std::string(15, 's'), {std::string(15, 'h')}},
  };
  for (const RouteCase& c : cases) {
    SCOPED_TRACE(c.label);
    CMtMsg request = CoreRequest(ev::Ev_MT_RestGetGroup_Req, c.session, c.path);
    uint16_t count = 0;
    TRestRouteEntry* route = SaveMsgRoute(request, count);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(count, c.entries);
    EXPECT_TRUE(request.GetReqPath().empty());

    CMtMsg answer;
    answer.SetMsgId(ev::Ev_MT_RestGetGroup_Rsp);
    RestoreMsgRoute(answer, route, count);
    EXPECT_EQ(answer.GetSessionId(), c.restoredSession);
    EXPECT_EQ(answer.GetReqPath(), c.restoredPath);
    EXPECT_EQ(answer.GetMsgId(), ev::Ev_MT_RestGetGroup_Rsp);
    delete[] route;
  }
}

TEST(CoreRouteTest, NoRouteLeavesTheMessageAlone) {
  CMtMsg msg;
  msg.SetSessionId("kept");
  TRestRouteEntry route[kRestRouteEntries] = {"other"};
  RestoreMsgRoute(msg, route, 0);
  RestoreMsgRoute(msg, nullptr, 3);
  EXPECT_EQ(msg.GetSessionId(), "kept");
  EXPECT_TRUE(msg.GetReqPath().empty());
}

TEST(CoreAnswerNameTest, OnlyRequestNamesHaveAnAnswerName) {
  const std::pair<const char*, const char*> cases[] = {
      {ev::Ev_MT_RestGetGroup_Req, ev::Ev_MT_RestGetGroup_Rsp},
      {"X_Req", "X_Rsp"},
      {"_Req", ""},
      {"Req", ""},
      {ev::Ev_MT_RestGetCometdMessage_Cmd, ""},
      {ev::Ev_MT_RestUserSessionExpired_Ntf, ""},
      {ev::Ev_MT_Foo_req, ""},
      {"", ""},
  };
  for (const auto& [request, answer] : cases) EXPECT_EQ(RestAnswerName(request), answer) << request;
}

TEST_F(CoreTest, AnswerGoesOutAlongTheSavedRoute) {
  CMtMsg request = CoreRequest(ev::Ev_MT_RestGetGroup_Req, "peer*0", {"ui", "svc"});
  uint16_t count = 0;
  TRestRouteEntry* route = SaveMsgRoute(request, count);
  mt::TRestErrorInfo ok;
  ok.set_errorid(1000);
  mt::TString text;
  text.set_value("x");
  RestPostAnswer(ev::Ev_MT_RestGetGroup_Rsp, route, count, {&ok, &text});
  delete[] route;

  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetGroup_Rsp);
  EXPECT_EQ(posted[0].session, "peer*0");
  EXPECT_EQ(posted[0].path, (std::vector<std::string>{"ui", "svc"}));
  ASSERT_EQ(posted[0].msg->GetBodyCount(), 2u);
  EXPECT_EQ(posted[0].msg->GetBody<mt::TRestErrorInfo>(0)->errorid(), 1000u);
  EXPECT_EQ(posted[0].msg->GetBody<mt::TString>(1)->value(), "x");
}

// An answer that does not fit the bus is not lost: its error answer goes
// the same way.
TEST_F(CoreTest, AnswerTooLargeForTheBusBecomesItsErrorAnswer) {
  CMtMsg big = CoreRequest(ev::Ev_MT_RestGetMeetingsList_Rsp, "peer*0", {"ui"});
  mt::TRestErrorInfo ok;
  ok.set_errorid(1000);
  big.AddBody(ok);
  mt::TString text;
  text.set_value(std::string(70000, 'x'));
  big.AddBody(text);
  ASSERT_GT(big.EncodedSize(), kMtMsgMaxLen);

  EXPECT_TRUE(PostToDispatch(big));
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetMeetingsList_Rsp);
  EXPECT_EQ(posted[0].session, "peer*0");
  EXPECT_EQ(posted[0].path, std::vector<std::string>{"ui"});
  ASSERT_EQ(posted[0].msg->GetBodyCount(), 1u);
  const auto* error = posted[0].msg->GetBody<mt::TRestErrorInfo>(0);
  ASSERT_NE(error, nullptr);
  EXPECT_EQ(error->errorid(), 10000u);
}

TEST_F(CoreTest, NotificationTooLargeForTheBusIsRefused) {
  CMtMsg big;
  big.SetMsgId(ev::Ev_MT_RestCreateConference_Ntf);
  mt::TString text;
  text.set_value(std::string(70000, 'x'));
  big.AddBody(text);
  EXPECT_FALSE(PostToDispatch(big));
  EXPECT_FALSE(PostToDispatchStatic(big));
  EXPECT_TRUE(Posted().empty());
}

TEST_F(CoreTest, AnswerThatFitsExactlyIsPostedAsItIs) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_RestGetGroup_Rsp);
  mt::TString text;
  msg.AddBody(text);
  const size_t bare = msg.EncodedSize();
  // Grow the text until the envelope is exactly the largest the bus takes.
  size_t fill = kMtMsgMaxLen - bare;
  for (;;) {
    text.set_value(std::string(fill, 'y'));
    CMtMsg probe;
    probe.SetMsgId(ev::Ev_MT_RestGetGroup_Rsp);
    probe.AddBody(text);
    if (probe.EncodedSize() <= kMtMsgMaxLen) {
      EXPECT_TRUE(PostToDispatch(probe));
      EXPECT_EQ(probe.EncodedSize(), kMtMsgMaxLen);
      break;
    }
    --fill;
  }
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_NE(posted[0].msg->GetBody<mt::TString>(0), nullptr);
  EXPECT_EQ(posted[0].msg->GetBody<mt::TString>(0)->value().size(), fill);
}

// Each kind of user data is freed as what it is; a lent route survives.
TEST(CoreContextTest, ContextFreesItsUserDataByKindAndOnlyItsOwnRoute) {
  TRestRouteEntry lent[kRestRouteEntries] = {"peer"};
  struct Case {
    ERestUserDataKind kind;
    int32_t freeRoute;
  };
  for (const Case c : {Case{ERestUserDataKind::kNone, 1}, Case{ERestUserDataKind::kArray, 1},
                       Case{ERestUserDataKind::kAccount, 0}, Case{ERestUserDataKind::kContextId, 1}}) {
    auto* param = new TRestCallbackParam;
    param->strEventId = ev::Ev_MT_RestGetAccountInfo_Req;
    param->emUserDataKind = c.kind;
    switch (c.kind) {
      case ERestUserDataKind::kNone:
        break;
      case ERestUserDataKind::kArray:
        param->pUserData = new char[17]{};
        break;
      case ERestUserDataKind::kAccount:
        param->pUserData = new TRestAccountUserData{};
        break;
      case ERestUserDataKind::kContextId:
        param->pUserData = new uint32_t(7);
        break;
    }
    param->bFreeRoute = c.freeRoute;
    param->ptRoute = c.freeRoute != 0 ? new TRestRouteEntry[kRestRouteEntries]{} : lent;
    param->wRouteNum = 1;
    RestFreeCallbackParam(param);
  }
  EXPECT_STREQ(lent[0], "peer");
  RestFreeCallbackParam(nullptr);
}

TEST(CoreHostTest, HostTextFromDomainOrAddressAndPort) {
  struct Case {
    const char* domain;
    uint32_t netIp;
    uint32_t port;
    bool https;
    const char* host;
  };
  const Case cases[] = {
      {"api.example.net", 0, 443, true, "api.example.net"},
      {"api.example.net", 0, 80, false, "api.example.net"},
      {"api.example.net", 0, 80, true, "api.example.net:80"},
      {"api.example.net", 0, 8443, true, "api.example.net:8443"},
      {"api.example.net", 0, 0, true, "api.example.net"},
      {"", 0x0100007F, 60443, true, "127.0.0.1:60443"},  // network order: 127.0.0.1
      {"", 0, 443, true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RestFormatHost(c.domain, c.netIp, c.port, c.https), c.host) << c.host;
  // A host text the service cannot hold is refused, not cut.
  EXPECT_EQ(RestFormatHost(std::string(60, 'h'), 0, 12345, true), "");
}

TEST(CoreHostTest, SchemeFollowsTheHttpsFlag) {
  g_bRestUseHttps = 1;
  EXPECT_STREQ(RestHttpScheme(), "https");
  g_bRestUseHttps = 0;
  EXPECT_STREQ(RestHttpScheme(), "http");
}

TEST(CoreSettingsTest, SettingsComeFromTheEnvironmentWithoutDefaults) {
  const zurtest::ScopedEnv env({{"MTSTACK_REST_CA_FILE", "/etc/ca.pem"}, {"MTSTACK_REST_SECRETS_IN_URL", "1"}},
                               {"MTSTACK_REST_CLIENT_NAME", "MTSTACK_REST_CLIENT_SECRET", "MTSTACK_REST_ALLOW_HTTP"});
  RestLoadSettings();
  EXPECT_EQ(RestSettings().strCaFile, "/etc/ca.pem");
  EXPECT_TRUE(RestSettings().bSecretsInUrl);
  EXPECT_FALSE(RestSettings().bAllowPlainHttp);
  EXPECT_TRUE(RestSettings().strClientName.empty());
  EXPECT_TRUE(RestSettings().strClientSecret.empty());
  RestSetSettingsForTest(TRestSettings{});
}

}  // namespace
