// The platform-API response frame ApiCallBack_: answers of every kind fed
// straight to the callback; the posted messages are captured.

#include <optional>
#include <string>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "platform_fixture.h"
#include "rest_login.h"
#include "rest_platform_callback.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace {

// The ERROR lines while it lives, into its own log file (the service's start
// registers the module; here the capture does).
class CallbackErrors : public mtlogtest::ErrorLogCapture {
 public:
  explicit CallbackErrors(const std::string& file) : ErrorLogCapture(::testing::TempDir() + file) {
    mtLogRegModule(kRestModule, "rest", 0);
  }
};

using platformtest::kRetryMarker;
using platformtest::PlatformAnswerTest;
using platformtest::PostedMsg;

class PlatformCallbackTest : public PlatformAnswerTest {
 protected:
  // Exactly one answer, along the route, with errorId and the id as its only
  // parameter (and apiType, when given).
  static void ExpectOneIdAnswer(const std::vector<PostedMsg>& posted, const char* answer, uint32_t errorId, uint32_t id,
                                std::optional<mt::APIType> apiType = std::nullopt) {
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, answer);
    ExpectRouted(posted[0]);
    const mt::TRestErrorInfo* info = posted[0].Error();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->errorid(), errorId);
    if (apiType) {
      EXPECT_EQ(info->apitype(), *apiType);
    }
    ASSERT_EQ(info->params_size(), 1);
    EXPECT_EQ(info->params(0), id);
  }
};

constexpr char kChallengeHeader[] =
    "HTTP/1.1 401 Unauthorized\r\n"
    "WWW-Authenticate: Digest_SM3 realm=\"plat\", qop=\"auth\", algorithm=SM3, nonce=\"abc123\", opaque=\"op\"\r\n"
    "Content-Length: 0\r\n\r\n";

// The error answer of one case: name, errorid, apitype, params.
struct ErrorCase {
  const char* label;
  const char* event;
  int32_t apiType;
  uint32_t httpCode;
  std::string body;
  std::string header;
  const char* answer;  // null: nothing posted
  uint32_t errorId;
};

// Failures of any kind end with one error answer on the route (or none for
// names without "_Req").
TEST_F(PlatformCallbackTest, ErrorAnswers) {
  const ErrorCase cases[] = {
      {"401 of another request: no digest handling", ev::Ev_MT_RestGetGroup_Req, 4, 401, "", kChallengeHeader,
       ev::Ev_MT_RestGetGroup_Rsp, 401},
      {"200 with an empty JSON object", ev::Ev_MT_RestGetGroup_Req, 4, 200, "{}", "", ev::Ev_MT_RestGetGroup_Rsp,
       10000},
      {"200 with an empty body", ev::Ev_MT_RestUpdateBrief_Req, 1, 200, "", "", ev::Ev_MT_RestUpdateBrief_Rsp, 200},
      {"404", ev::Ev_MT_RestUpdatePassword_Req, 1, 404, "<html/>", "", ev::Ev_MT_RestUpdatePassword_Rsp, 404},
      {"transport failure", ev::Ev_MT_RestConditionQuery_Req, 1, 0, "", "", ev::Ev_MT_RestConditionQuery_Rsp, 0},
      {"truncated XML", ev::Ev_MT_RestQueryUserInfo_Req, 1, 200, "<users><user><name>a</name></user>", "",
       ev::Ev_MT_RestQueryUserInfo_Rsp, 10000},
      {"plain text", ev::Ev_MT_RestGetAccountInfo_Req, 1, 200, "Service Unavailable", "",
       ev::Ev_MT_RestGetAccountInfo_Rsp, 10000},
      {"zero byte inside", ev::Ev_MT_RestUpdateBrief_Req, 1, 200, std::string("<a>\0</a>", 8), "",
       ev::Ev_MT_RestUpdateBrief_Rsp, 10000},
      {"binary", ev::Ev_MT_RestPassWordByMail_Req, 1, 200, std::string("\xff\xfe\x00\x01<", 5), "",
       ev::Ev_MT_RestPassWordByMail_Rsp, 10000},
      {"error root, no code", ev::Ev_MT_RestUpdateBrief_Req, 1, 200, "<errorCode/>", "",
       ev::Ev_MT_RestUpdateBrief_Rsp, 0},
      {"not a request: no answer", ev::Ev_MT_RestGetCometdMessage_Cmd, 1, 500, "", "", nullptr, 0},
      {"not a request, 200 not XML", ev::Ev_MT_RestSomething_Cmd, 1, 200, "x", "", nullptr, 0},
      {"_Req alone", "_Req", 1, 500, "", "", nullptr, 0},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    Feed(MakeParam(c.event, c.apiType), c.httpCode, c.body, c.header);
    const auto posted = Posted();
    if (c.answer == nullptr) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, c.answer);
    ExpectRouted(posted[0]);
    ASSERT_EQ(posted[0].BodyCount(), 1u);
    ASSERT_NE(posted[0].Error(), nullptr);
    EXPECT_EQ(posted[0].Error()->errorid(), c.errorId);
    EXPECT_EQ(static_cast<int32_t>(posted[0].Error()->apitype()), c.apiType);
    // No digest handling for names other than the platform login.
    EXPECT_EQ(g_bRestHasCheckApsServerAuth, 0);
    EXPECT_EQ(g_tRestDigest.nonce[0], '\0');
  }
}

TEST_F(PlatformCallbackTest, XmlErrorDocumentPostsExpiryFirst) {
  Feed(MakeParam(ev::Ev_MT_RestGetGroup_Req, 4), 200,
       "<errorCode><code>10102</code><error>session expired</error></errorCode>");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestUserSessionExpired_Ntf);
  ExpectUnrouted(posted[0]);
  EXPECT_EQ(posted[1].name, ev::Ev_MT_RestGetGroup_Rsp);
  ExpectRouted(posted[1]);
  for (const PostedMsg& msg : posted) {
    ASSERT_NE(msg.Error(), nullptr);
    EXPECT_EQ(msg.Error()->errorid(), 10102u);
    EXPECT_EQ(msg.Error()->errorinfo(), "session expired");
  }
}

TEST_F(PlatformCallbackTest, XmlErrorDocumentCarriesTheIdChild) {
  struct Case {
    const char* event;
    const char* xml;
    const char* answer;
    uint32_t id;
  };
  const Case cases[] = {
      {ev::Ev_MT_RestModifyMeeting_Req, "<errorCode><code>20001</code><meetingId>42</meetingId></errorCode>",
       ev::Ev_MT_RestModifyMeeting_Rsp, 42},
      {ev::Ev_MT_RestGetMeetingInfo_Req, "<errorCode><code>20001</code><meetingId>43</meetingId></errorCode>",
       ev::Ev_MT_RestGetMeetingInfo_Rsp, 43},
      {ev::Ev_MT_RestMeetingRegularFeed_Req, "<errorCode><code>20001</code><regularId>44</regularId></errorCode>",
       ev::Ev_MT_RestMeetingRegularFeed_Rsp, 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    TearDown();
    SetUp();
    Feed(MakeParam(c.event, 1), 200, c.xml);
    ExpectOneIdAnswer(Posted(), c.answer, 20001, c.id);
  }
}

// The meeting-information and regular-feedback requests answer 10000 with
// their own id whether the body was unreadable or no answer came.
TEST_F(PlatformCallbackTest, IdCarryingFailures) {
  mt::TRegularFeed feed;
  feed.set_regularid(5150);
  feed.set_accept(true);
  feed.set_participantno("12");
  const std::string serializedFeed = feed.SerializeAsString();
  struct Case {
    const char* label;
    const char* event;
    std::string userData;
    size_t size;
    uint32_t httpCode;
    std::string body;
    const char* answer;
    uint32_t id;
  };
  const Case cases[] = {
      {"meeting, no answer", ev::Ev_MT_RestGetMeetingInfo_Req, "1234", 17, 0, "", ev::Ev_MT_RestGetMeetingInfo_Rsp,
       1234},
      {"meeting, 503", ev::Ev_MT_RestGetMeetingInfo_Req, "1234", 17, 503, "", ev::Ev_MT_RestGetMeetingInfo_Rsp, 1234},
      {"meeting, not XML", ev::Ev_MT_RestGetMeetingInfo_Req, "99", 17, 200, "oops", ev::Ev_MT_RestGetMeetingInfo_Rsp,
       99},
      {"meeting id of 17 digits", ev::Ev_MT_RestGetMeetingInfo_Req, "12345678901234567", 17, 0, "",
       ev::Ev_MT_RestGetMeetingInfo_Rsp, static_cast<uint32_t>(1234567890123456ull)},
      {"feedback, no answer", ev::Ev_MT_RestMeetingRegularFeed_Req, serializedFeed, 1024, 0, "",
       ev::Ev_MT_RestMeetingRegularFeed_Rsp, 5150},
      {"feedback, not XML", ev::Ev_MT_RestMeetingRegularFeed_Req, serializedFeed, 1024, 200, "{",
       ev::Ev_MT_RestMeetingRegularFeed_Rsp, 5150},
      {"feedback, no user data", ev::Ev_MT_RestMeetingRegularFeed_Req, "", 0, 0, "",
       ev::Ev_MT_RestMeetingRegularFeed_Rsp, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    TRestCallbackParam* param = MakeParam(c.event, 3);
    if (c.size != 0) SetArrayUserData(param, c.userData, c.size);
    Feed(param, c.httpCode, c.body);
    ExpectOneIdAnswer(Posted(), c.answer, 10000, c.id, mt::emPlatformAPI);  // whatever the context says
  }
}

TEST_F(PlatformCallbackTest, AccountInfoFailureAnswersTwice) {
  struct Case {
    const char* label;
    uint32_t httpCode;
    const char* body;
    uint32_t errorId;
  };
  const Case cases[] = {
      {"no answer", 0, "", 0},
      {"500", 500, "", 500},
      {"XML error", 200, "<errorCode><code>10401</code><error>no such user</error></errorCode>", 10401},
  };
  for (const Case& c : cases) {
    for (bool withUserData : {true, false}) {
      SCOPED_TRACE(std::string(c.label) + (withUserData ? " with account" : " without account"));
      TearDown();
      SetUp();
      TRestCallbackParam* param = MakeParam(ev::Ev_MT_RestGetAccountInfo_Req, 1);
      if (withUserData) {
        auto* account = new TRestAccountUserData{};
        std::strcpy(account->username, "alice");
        std::memset(account->brief, 'b', sizeof(account->brief));  // no terminator: cut at the width
        account->male = 1;
        account->contextid = 77;
        std::strcpy(account->email, "alice@example.test");
        param->pUserData = account;
        param->emUserDataKind = ERestUserDataKind::kAccount;
      }
      Feed(param, c.httpCode, c.body);
      const auto posted = Posted();
      ASSERT_EQ(posted.size(), 2u);
      EXPECT_EQ(posted[0].name, ev::Ev_MT_ImQueryAccountInfo_Rsp);
      EXPECT_EQ(posted[1].name, ev::Ev_MT_RestGetAccountInfo_Rsp);
      for (const PostedMsg& msg : posted) {
        ExpectRouted(msg);
        ASSERT_NE(msg.Error(), nullptr);
        EXPECT_EQ(msg.Error()->errorid(), c.errorId);
      }
      ASSERT_EQ(posted[0].BodyCount(), 2u);
      EXPECT_EQ(posted[1].BodyCount(), 1u);
      const auto* account = posted[0].msg->GetBody<mt::TMTAccountManagerSystem>(1);
      ASSERT_NE(account, nullptr);
      if (withUserData) {
        EXPECT_EQ(account->username(), "alice");
        EXPECT_EQ(account->brief(), std::string(257, 'b'));
        EXPECT_TRUE(account->male());
        EXPECT_FALSE(account->isadding());
        EXPECT_EQ(account->contextid(), 77u);
        EXPECT_EQ(account->email(), "alice@example.test");
      } else {
        EXPECT_FALSE(account->has_username());
      }
    }
  }
}

TEST_F(PlatformCallbackTest, LoginTransportFailureAsksForRetry) {
  {
    CRestLockGuard lock;
    std::strcpy(g_szRestPlatformHost, "plat.example.test");
    std::strcpy(g_szAccountToken, "tok");
  }
  for (const char* event : {ev::Ev_MT_RestPlatformAPILogin_Req, ev::Ev_MT_RestGetPlatformAccountToken_Req}) {
    SCOPED_TRACE(event);
    const size_t before = Posted().size();
    Feed(MakeParam(event, 1), 0, "");
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), before + 3);
    const PostedMsg& state = posted[before];
    EXPECT_EQ(state.name, ev::Ev_MT_ServerState_Ntf);
    ExpectUnrouted(state);
    ASSERT_EQ(state.BodyCount(), 2u);
    EXPECT_EQ(state.msg->GetBody<mt::TU32>(0)->value(), 11u);
    EXPECT_EQ(state.msg->GetBody<mt::TU32>(1)->value(), 6u);
    EXPECT_EQ(posted[before + 1].name, kRetryMarker);
    EXPECT_EQ(posted[before + 2].name, RestAnswerName(event));
    ExpectRouted(posted[before + 2]);
    EXPECT_EQ(posted[before + 2].Error()->errorid(), 0u);
  }
}

TEST_F(PlatformCallbackTest, LoginTransportFailureWithoutHostOnlyAnswers) {
  {
    CRestLockGuard lock;
    std::strcpy(g_szAccountToken, "tok");
  }
  Feed(MakeParam(ev::Ev_MT_RestPlatformAPILogin_Req, 1), 0, "");
  EXPECT_EQ(PostedNames(), (std::vector<std::string>{ev::Ev_MT_RestPlatformAPILogin_Rsp}));
  // A transport failure of another request never asks for a login.
  {
    CRestLockGuard lock;
    std::strcpy(g_szRestPlatformHost, "plat.example.test");
  }
  Feed(MakeParam(ev::Ev_MT_RestUpdateBrief_Req, 1), 0, "");
  EXPECT_EQ(PostedNames(),
            (std::vector<std::string>{ev::Ev_MT_RestPlatformAPILogin_Rsp, ev::Ev_MT_RestUpdateBrief_Rsp}));
}

// ---- The platform login's digest round -------------------------------------------------

class PlatformLoginTest : public PlatformCallbackTest {
 protected:
  void SetUp() override {
    PlatformCallbackTest::SetUp();
    mt::TMTWeiboLogin login;
    login.set_username("alice");
    CRestLockGuard lock;
    g_tRestLoginMsg.SetMsgId(ev::Ev_MT_RestPlatformAPILogin_Req);
    g_tRestLoginMsg.SetSessionId("sess7");
    g_tRestLoginMsg.AddBody(login);
    g_nRestLoginsInFlight.store(1);
  }
  void TearDown() override {
    g_nRestLoginsInFlight.store(0);
    PlatformCallbackTest::TearDown();
  }
  // The login handler lends its saved route: the frame must not free it.
  TRestCallbackParam* MakeLoginParam() {
    TRestCallbackParam* param = MakeParam(ev::Ev_MT_RestPlatformAPILogin_Req, 1);
    delete[] param->ptRoute;
    param->ptRoute = lentRoute_;
    param->bFreeRoute = 0;
    return param;
  }
  TRestRouteEntry lentRoute_[kRestRouteEntries] = {"sess7", "hopB", "hopA"};
};

TEST_F(PlatformLoginTest, ChallengeStoresDigestAndSendsTheLoginAgain) {
  Feed(MakeLoginParam(), 401, "", kChallengeHeader);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestPlatformAPILogin_Req);
  EXPECT_EQ(posted[0].session, "sess7");
  ASSERT_NE(posted[0].msg->GetBody<mt::TMTWeiboLogin>(0), nullptr);
  EXPECT_EQ(posted[0].msg->GetBody<mt::TMTWeiboLogin>(0)->username(), "alice");
  EXPECT_STREQ(g_tRestDigest.nonce, "abc123");
  EXPECT_STREQ(g_tRestDigest.realm, "plat");
  EXPECT_STREQ(g_tRestDigest.scheme, "Digest_SM3");
  EXPECT_EQ(g_bRestHasCheckApsServerAuth, 1);
  EXPECT_EQ(g_bRestBussPlatform, 1);
  EXPECT_EQ(g_nRestLoginsInFlight.load(), 1);  // the login goes on
  // The lent route survives the callback.
  EXPECT_STREQ(lentRoute_[0], "sess7");
  EXPECT_STREQ(lentRoute_[2], "hopA");
}

// A server that answers the digest answer with a new challenge ends the
// command with 401 instead of looping.
TEST_F(PlatformLoginTest, ChallengeAfterTheDigestAnswerEndsWith401) {
  g_bRestDigestSent.store(1);
  Feed(MakeLoginParam(), 401, "", kChallengeHeader);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestPlatformAPILogin_Rsp);
  ExpectRouted(posted[0]);
  EXPECT_EQ(posted[0].Error()->errorid(), 401u);
  EXPECT_EQ(g_nRestLoginsInFlight.load(), 0);
}

TEST_F(PlatformLoginTest, FailureAnswers) {
  struct Case {
    const char* label;
    uint32_t httpCode;
    const char* body;
    std::string header;
    const char* answer;  // null: nothing posted
    uint32_t errorId;
  };
  const Case cases[] = {
      {"401 without header", 401, "", "", nullptr, 0},
      {"401 refused by the server", 401, "<errorCode><code>100005</code></errorCode>", kChallengeHeader,
       ev::Ev_MT_RestPlatformAPILogin_Rsp, 100005},
      {"401 code 100004", 401, "<errorCode><code>100004</code></errorCode>", kChallengeHeader,
       ev::Ev_MT_RestPlatformAPILogin_Rsp, 100004},
      {"401 without a challenge", 401, "", "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n\r\n",
       ev::Ev_MT_RestPlatformAPILogin_Rsp, 401},
      {"401 Digest_SM3X is no challenge", 401, "",
       "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Digest_SM3X nonce=\"n\"\r\n\r\n",
       ev::Ev_MT_RestPlatformAPILogin_Rsp, 401},
      {"500 with a server code", 500, "<errorCode><code>100123</code></errorCode>", "",
       ev::Ev_MT_RestPlatformAPILogin_Rsp, 500},
      {"500 with code 0", 500, "<errorCode><code>0</code></errorCode>", "", ev::Ev_MT_RestPlatformAPILogin_Rsp, 500},
      {"503 not XML", 503, "busy", "", ev::Ev_MT_RestPlatformAPILogin_Rsp, 503},
      {"200 not XML", 200, "busy", "", ev::Ev_MT_RestPlatformAPILogin_Rsp, 10000},
      {"200 XML error", 200, "<errorCode><code>10102</code></errorCode>", "", ev::Ev_MT_RestPlatformAPILogin_Rsp,
       10102},
      {"200 without user name", 200, "<login><code>7</code></login>", "", ev::Ev_MT_RestPlatformAPILogin_Rsp, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TearDown();
    SetUp();
    Feed(MakeLoginParam(), c.httpCode, c.body, c.header);
    const auto posted = Posted();
    EXPECT_EQ(g_nRestLoginsInFlight.load(), 0);
    EXPECT_EQ(g_bRestHasCheckApsServerAuth, 0);
    EXPECT_EQ(g_tRestDigest.nonce[0], '\0');
    if (c.answer == nullptr) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_FALSE(posted.empty());
    const PostedMsg& answer = posted.back();
    EXPECT_EQ(answer.name, c.answer);
    ExpectRouted(answer);
    ASSERT_NE(answer.Error(), nullptr);
    EXPECT_EQ(answer.Error()->errorid(), c.errorId);
    for (const PostedMsg& msg : posted) EXPECT_NE(msg.name, ev::Ev_MT_RestPlatformAPILogin_Req);
  }
}

TEST_F(PlatformLoginTest, SuccessSetsTheSessionAndClearsTheDigestFlags) {
  {
    CRestLockGuard lock;
    g_bRestHasCheckApsServerAuth = 1;
    g_bRestBussPlatform = 1;
  }
  const std::string longName(80, 'n');
  Feed(MakeLoginParam(), 200, "<login><username>" + longName + "</username></login>");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestPlatformAPILogin_Rsp);
  ExpectRouted(posted[0]);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  ASSERT_NE(posted[0].msg->GetBody<mt::TString>(1), nullptr);
  EXPECT_EQ(posted[0].msg->GetBody<mt::TString>(1)->value(), std::string(64, 'n'));
  EXPECT_EQ(g_adwRestLoginState[0], 1u);
  EXPECT_EQ(g_bRestHasCheckApsServerAuth, 0);
  EXPECT_EQ(g_bRestBussPlatform, 0);
  EXPECT_EQ(g_nRestLoginsInFlight.load(), 0);
  EXPECT_TRUE(g_bRestLoginSucceeded.load());
}

// ---- Cookies, context, dispatch ---------------------------------------------------------

TEST_F(PlatformCallbackTest, CookiesAreStoredWhateverTheCode) {
  for (uint32_t code : {500u, 0u, 200u}) {
    SCOPED_TRACE(code);
    TearDown();
    SetUp();
    Feed(MakeParam(ev::Ev_MT_RestUpdateBrief_Req, 1), code, "",
         "HTTP/1.1 500 Internal\r\nSet-Cookie: SSO=abc; Path=/api5\r\n\r\n");
    char text[512] = {};
    {
      CRestLockGuard lock;
      loWeibo_cookie_text(g_atRestCookie, kRestCookieEntries, "plat.example.test", "/api5", true, text, sizeof(text));
    }
    EXPECT_NE(std::string(text).find("SSO=abc"), std::string::npos) << text;
  }
}

TEST_F(PlatformCallbackTest, NullContextStoresCookiesAndPostsNothing) {
  const std::string header = "HTTP/1.1 200 OK\r\nSet-Cookie: SID=s1; Path=/\r\n\r\n";
  ApiCallBack_(nullptr, 0, 200, "<a/>", 4, header.data(), static_cast<uint32_t>(header.size()), nullptr);
  EXPECT_TRUE(Posted().empty());
  char text[512] = {};
  {
    CRestLockGuard lock;
    loWeibo_cookie_text(g_atRestCookie, kRestCookieEntries, "plat.example.test", "/", true, text, sizeof(text));
  }
  EXPECT_NE(std::string(text).find("SID=s1"), std::string::npos) << text;
}

// A 200 answer to a name the table does not know gets no answer; its context
// (with user data and route) is still freed (the leak check sees it).
TEST_F(PlatformCallbackTest, UnknownNameGetsNoAnswer) {
  // A meeting-API request and names nobody sends: none has a row of the platform table.
  for (const char* event : {ev::Ev_MT_RestGetMeetingsList_Req, ev::Ev_MT_RestNoSuchThing_Req, "Ev_MT_RestGetGroup_Req "}) {
    SCOPED_TRACE(event);
    TRestCallbackParam* param = MakeParam(event, 1);
    SetArrayUserData(param, "1", 17);
    Feed(param, 200, "<group><id>1</id></group>");
  }
  EXPECT_TRUE(Posted().empty());
}

TEST_F(PlatformCallbackTest, DispatchTableShapes) {
  struct Case {
    const char* event;
    ERestParserShape shape;
  };
  const Case cases[] = {
      {ev::Ev_MT_RestGetPlatformAccountToken_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestPlatformAPILogin_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetAccountInfo_Req, ERestParserShape::kRootUserData},
      {ev::Ev_MT_RestQueryUserInfo_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestUserListByStr_Req, ERestParserShape::kRootUserData},
      {ev::Ev_MT_RestConditionQuery_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestUpdateAccountInfo_Req, ERestParserShape::kRootUserData},
      {ev::Ev_MT_RestUpdatePassword_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestMotifyUserPortrait_Req, ERestParserShape::kNone},
      {ev::Ev_MT_RestResumeUserPortrait_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestUpdateBrief_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestPassWordByMail_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetCometdMessage_Cmd, ERestParserShape::kBody},
      {ev::Ev_MT_RestGetDepartmentAllUser_Req, ERestParserShape::kBody},
      {ev::Ev_MT_RestGetSharedDirectoryVer_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetSharedDirectory_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetDepartmentVersion_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetDepartmentAll_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetDepartmentCompany_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetDepartmentUser_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetCompanyEmployeeCount_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetUserDomainAddressBookForPage_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetPersonalTemplateList_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetPersonalTemplateByID_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestAddPersonalTemplate_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestUpdatePersonalTemplate_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestDelPersonalTemplate_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetPublicTemplateList_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetPublicTemplateByID_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestAddPublicTemplate_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestUpdatePublicTemplate_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestDelPublicTemplate_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetAllMonitors_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestAppGetAllNotify_Req, ERestParserShape::kBody},
      {ev::Ev_MT_RestAppClearNotify_Req, ERestParserShape::kRoute},
      {ev::Ev_MT_RestAppClearAllMeetingNotify_Req, ERestParserShape::kRoute},
      {ev::Ev_MT_RestMeetingUnlock_Req, ERestParserShape::kRoute},
      {ev::Ev_MT_RestMeetingRegularFeed_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestAddMeeting_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestModifyMeeting_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestQueryFreeRooms_Req, ERestParserShape::kBody},
      {ev::Ev_MT_RestQueryMeetingRegions_Req, ERestParserShape::kBody},
      {ev::Ev_MT_RestLockMeetingRooms_Req, ERestParserShape::kBody},
      {ev::Ev_MT_RestStartMeetingNow_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetNotifyById_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetMeetingInfo_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetUserDomain_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetUserDomainDepartments_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetAllUserDomainUser_Req, ERestParserShape::kBody},
      {ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetGroup_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetPublicGroupVersion_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetPublicGroup_Req, ERestParserShape::kRoot},
      {ev::Ev_MT_RestGetPublicGroupUser_Req, ERestParserShape::kRoot},
  };
  for (const Case& c : cases) {
    ERestParserShape shape{};
    ASSERT_TRUE(RestPlatformParserShape(c.event, shape)) << c.event;
    EXPECT_EQ(shape, c.shape) << c.event;
  }
  ERestParserShape shape{};
  EXPECT_FALSE(RestPlatformParserShape(std::string(ev::Ev_MT_RestGetAccountInfo_Req) + " ", shape));  // whole names only
  EXPECT_FALSE(RestPlatformParserShape(ev::Ev_MT_RestGetMeetingsList_Req, shape));  // a meeting-API request
}

// The error paths of the organization, template, monitor, notification,
// meeting and room requests: an error document, an HTTP failure and a body
// that is not XML each give one error answer on the route with the
// context's API family; the requests that keep an id answer 10000 with it.
TEST_F(PlatformCallbackTest, NewRowsAnswerTheirErrors) {
  struct Row {
    const char* event;
    const char* answer;
    int32_t apiType;
  };
  const Row rows[] = {
      {ev::Ev_MT_RestGetSharedDirectoryVer_Req, ev::Ev_MT_RestGetSharedDirectoryVer_Rsp, 4},
      {ev::Ev_MT_RestGetSharedDirectory_Req, ev::Ev_MT_RestGetSharedDirectory_Rsp, 4},
      {ev::Ev_MT_RestGetDepartmentVersion_Req, ev::Ev_MT_RestGetDepartmentVersion_Rsp, 4},
      {ev::Ev_MT_RestGetDepartmentAll_Req, ev::Ev_MT_RestGetDepartmentAll_Rsp, 4},
      {ev::Ev_MT_RestGetDepartmentCompany_Req, ev::Ev_MT_RestGetDepartmentCompany_Rsp, 4},
      {ev::Ev_MT_RestGetDepartmentUser_Req, ev::Ev_MT_RestGetDepartmentUser_Rsp, 4},
      {ev::Ev_MT_RestGetCompanyEmployeeCount_Req, ev::Ev_MT_RestGetCompanyEmployeeCount_Rsp, 4},
      {ev::Ev_MT_RestGetUserDomainAddressBookForPage_Req, ev::Ev_MT_RestGetUserDomainAddressBookForPage_Rsp, 4},
      {ev::Ev_MT_RestGetUserDomain_Req, ev::Ev_MT_RestGetUserDomain_Rsp, 4},
      {ev::Ev_MT_RestGetUserDomainDepartments_Req, ev::Ev_MT_RestGetUserDomainDepartments_Rsp, 4},
      {ev::Ev_MT_RestGetAllUserDomainUser_Req, ev::Ev_MT_RestGetAllUserDomainUser_Rsp, 4},
      {ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Req, ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp, 4},
      {ev::Ev_MT_RestGetGroup_Req, ev::Ev_MT_RestGetGroup_Rsp, 4},
      {ev::Ev_MT_RestGetPublicGroupVersion_Req, ev::Ev_MT_RestGetPublicGroupVersion_Rsp, 4},
      {ev::Ev_MT_RestGetPublicGroup_Req, ev::Ev_MT_RestGetPublicGroup_Rsp, 4},
      {ev::Ev_MT_RestGetPublicGroupUser_Req, ev::Ev_MT_RestGetPublicGroupUser_Rsp, 4},
      {ev::Ev_MT_RestGetPersonalTemplateList_Req, ev::Ev_MT_RestGetPersonalTemplateList_Rsp, 1},
      {ev::Ev_MT_RestGetPersonalTemplateByID_Req, ev::Ev_MT_RestGetPersonalTemplateByID_Rsp, 1},
      {ev::Ev_MT_RestAddPersonalTemplate_Req, ev::Ev_MT_RestAddPersonalTemplate_Rsp, 1},
      {ev::Ev_MT_RestUpdatePersonalTemplate_Req, ev::Ev_MT_RestUpdatePersonalTemplate_Rsp, 1},
      {ev::Ev_MT_RestDelPersonalTemplate_Req, ev::Ev_MT_RestDelPersonalTemplate_Rsp, 1},
      {ev::Ev_MT_RestGetPublicTemplateList_Req, ev::Ev_MT_RestGetPublicTemplateList_Rsp, 1},
      {ev::Ev_MT_RestGetPublicTemplateByID_Req, ev::Ev_MT_RestGetPublicTemplateByID_Rsp, 1},
      {ev::Ev_MT_RestAddPublicTemplate_Req, ev::Ev_MT_RestAddPublicTemplate_Rsp, 1},
      {ev::Ev_MT_RestUpdatePublicTemplate_Req, ev::Ev_MT_RestUpdatePublicTemplate_Rsp, 1},
      {ev::Ev_MT_RestDelPublicTemplate_Req, ev::Ev_MT_RestDelPublicTemplate_Rsp, 1},
      {ev::Ev_MT_RestGetAllMonitors_Req, ev::Ev_MT_RestGetAllMonitors_Rsp, 1},
      {ev::Ev_MT_RestAppGetAllNotify_Req, ev::Ev_MT_RestAppGetAllNotify_Rsp, 4},
      {ev::Ev_MT_RestAppClearNotify_Req, ev::Ev_MT_RestAppClearNotify_Rsp, 4},
      {ev::Ev_MT_RestAppClearAllMeetingNotify_Req, ev::Ev_MT_RestAppClearAllMeetingNotify_Rsp, 4},
      {ev::Ev_MT_RestGetNotifyById_Req, ev::Ev_MT_RestGetNotifyById_Rsp, 4},
      {ev::Ev_MT_RestMeetingUnlock_Req, ev::Ev_MT_RestMeetingUnlock_Rsp, 1},
      {ev::Ev_MT_RestAddMeeting_Req, ev::Ev_MT_RestAddMeeting_Rsp, 1},
      {ev::Ev_MT_RestStartMeetingNow_Req, ev::Ev_MT_RestStartMeetingNow_Rsp, 1},
      {ev::Ev_MT_RestQueryFreeRooms_Req, ev::Ev_MT_RestQueryFreeRooms_Rsp, 1},
      {ev::Ev_MT_RestQueryMeetingRegions_Req, ev::Ev_MT_RestQueryMeetingRegions_Rsp, 1},
      {ev::Ev_MT_RestLockMeetingRooms_Req, ev::Ev_MT_RestLockMeetingRooms_Rsp, 1},
  };
  struct Failure {
    const char* label;
    uint32_t httpCode;
    const char* body;
    uint32_t errorId;
    const char* errorInfo;
    std::string (*errorLines)(const std::string& event);  // the ERROR lines it provokes
  };
  const Failure failures[] = {
      {"error document", 200, "<errorCode><code>20001</code><error>refused</error></errorCode>", 20001, "refused",
       [](const std::string& e) {
         return "MDL_REST [ApiCallBack_] xml error code[200] strEventId[" + e + "]\nMDL_REST [ApiCallBack_]: " +
                "error_eventId: " + e + " \n";
       }},
      {"HTTP 500", 500, "<html>busy</html>", 500, "",
       [](const std::string& e) { return "MDL_REST [ApiCallBack_] error code[500] strEventId[" + e + "]\n"; }},
      {"not XML", 200, "{\"busy\": true}", 10000, "", [](const std::string&) { return std::string(); }},
  };
  CallbackErrors errors("platform_callback_new_rows.log");
  for (const Row& row : rows) {
    for (const Failure& f : failures) {
      // The user-domain download's unreadable 200 is also closed (its own test).
      if (std::string_view(row.event) == ev::Ev_MT_RestGetAllUserDomainUser_Req && f.httpCode == 200 &&
          f.errorId == 10000) {
        continue;
      }
      SCOPED_TRACE(std::string(row.event) + ": " + f.label);
      TearDown();
      SetUp();
      Feed(MakeParam(row.event, row.apiType), f.httpCode, f.body);
      EXPECT_EQ(errors.NewLines(kRestModule), f.errorLines(row.event));
      const auto posted = Posted();
      ASSERT_EQ(posted.size(), 1u);
      EXPECT_EQ(posted[0].name, row.answer);
      ExpectRouted(posted[0]);
      ASSERT_EQ(posted[0].BodyCount(), 1u);
      ASSERT_NE(posted[0].Error(), nullptr);
      EXPECT_EQ(posted[0].Error()->errorid(), f.errorId);
      EXPECT_EQ(posted[0].Error()->errorinfo(), f.errorInfo);
      EXPECT_EQ(static_cast<int32_t>(posted[0].Error()->apitype()), row.apiType);
      EXPECT_EQ(posted[0].Error()->params_size(), 0);
    }
  }
}

// The department download's failures are the frame's (its 200 goes to the
// organization task); the requests that keep an id answer with it.
TEST_F(PlatformCallbackTest, DownloadAndIdRowsAnswerTheirFailures) {
  CallbackErrors errors("platform_callback_download.log");
  Feed(MakeParam(ev::Ev_MT_RestGetDepartmentAllUser_Req, 4), 503, "");
  EXPECT_EQ(errors.NewLines(kRestModule), std::string("MDL_REST [ApiCallBack_] error code[503] strEventId[") +
                                              ev::Ev_MT_RestGetDepartmentAllUser_Req + "]\n");
  auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestGetDepartmentAllUser_Rsp);
  ExpectRouted(posted[0]);
  EXPECT_EQ(posted[0].Error()->errorid(), 503u);
  EXPECT_EQ(posted[0].Error()->apitype(), mt::emAppAPI);

  TearDown();
  SetUp();
  TRestCallbackParam* param = MakeParam(ev::Ev_MT_RestGetMeetingInfo_Req, 1);
  SetArrayUserData(param, "1234", 17);
  Feed(param, 0, "");
  EXPECT_EQ(errors.NewLines(kRestModule), std::string("MDL_REST [ApiCallBack_] error code[0] strEventId[") +
                                              ev::Ev_MT_RestGetMeetingInfo_Req + "]\n");
  ExpectOneIdAnswer(Posted(), ev::Ev_MT_RestGetMeetingInfo_Rsp, 10000, 1234, mt::emPlatformAPI);

  TearDown();
  SetUp();
  Feed(MakeParam(ev::Ev_MT_RestModifyMeeting_Req, 1), 200,
       "<errorCode><code>20002</code><error>busy</error><meetingId>42</meetingId></errorCode>");
  EXPECT_EQ(errors.NewLines(kRestModule), std::string("MDL_REST [ApiCallBack_] xml error code[200] strEventId[") +
                                              ev::Ev_MT_RestModifyMeeting_Req + "]\n");
  errors.Stop();
  ExpectOneIdAnswer(Posted(), ev::Ev_MT_RestModifyMeeting_Rsp, 20002, 42, mt::emPlatformAPI);
}

// An answer too large for the bus becomes its error answer (10000) on the route.
TEST_F(PlatformCallbackTest, AnswerTooLargeForTheBus) {
  const std::string brief(70000, 'x');
  Feed(MakeParam(ev::Ev_MT_RestUserListByStr_Req, 1), 200,
       "<result><totalCount>1</totalCount><users><user><brief>" + brief + "</brief></user></users></result>");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestUserListByStr_Rsp);
  ExpectRouted(posted[0]);
  EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
}

}  // namespace
