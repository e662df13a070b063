// Error records of the REST answers: GetRestErrorInfo (HTTP failures and the
// platform's XML error document), GetRestMeetingErrorInfo (the meeting API's
// JSON error object) and the expiry notifications both post.

#include <json/json.h>

#include "mtmsg/msgnames.h"
#include "platform_fixture.h"
#include "rest_platform_error.h"
#include "rest_test_json.h"
#include "webapi/loweibo.h"

namespace {

using platformtest::PlatformAnswerTest;
using platformtest::XmlDoc;

class PlatformErrorTest : public PlatformAnswerTest {};

TEST_F(PlatformErrorTest, HttpCodeWithoutRootPostsNothing) {
  mt::TRestErrorInfo info;
  GetRestErrorInfo(info, 404, mt::emPlatformAPI, nullptr, nullptr);
  EXPECT_EQ(info.errorid(), 404u);
  EXPECT_EQ(info.apitype(), mt::emPlatformAPI);
  EXPECT_FALSE(info.has_errorinfo());
  EXPECT_EQ(info.params_size(), 0);
  EXPECT_FALSE(info.has_nackeventid());
  EXPECT_TRUE(Posted().empty());
}

// Each expiry code posts its notification, without route, before the caller answers.
TEST_F(PlatformErrorTest, ExpiryCodesOfTheXmlDocument) {
  struct Case {
    const char* code;
    const char* notification;  // null: nothing posted
    bool withRecord;
  };
  const Case cases[] = {
      {"10102", ev::Ev_MT_RestUserSessionExpired_Ntf, true},
      {"29999", ev::Ev_MT_RestUserSSOCookieExpired_Ntf, true},
      {"10002", ev::Ev_MT_RestUserTokenExpired_Ntf, false},
      {"10001", nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    TearDown();
    SetUp();
    const std::string xml = std::string("<errorCode><code>") + c.code + "</code><error>session gone</error></errorCode>";
    XmlDoc doc(xml.c_str());
    ASSERT_NE(doc.root, nullptr);
    mt::TRestErrorInfo info;
    GetRestErrorInfo(info, 0, mt::emAppAPI, doc.root, nullptr);
    EXPECT_EQ(info.errorid(), std::stoul(c.code));
    EXPECT_EQ(info.errorinfo(), "session gone");
    EXPECT_EQ(info.apitype(), mt::emAppAPI);
    const auto posted = Posted();
    if (c.notification == nullptr) {
      EXPECT_TRUE(posted.empty());
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, c.notification);
    ExpectUnrouted(posted[0]);
    if (c.withRecord) {
      ASSERT_EQ(posted[0].BodyCount(), 1u);
      const mt::TRestErrorInfo* sent = posted[0].Error();
      ASSERT_NE(sent, nullptr);
      EXPECT_EQ(sent->errorid(), info.errorid());
      EXPECT_EQ(sent->errorinfo(), "session gone");
      EXPECT_EQ(sent->apitype(), mt::emAppAPI);
    } else {
      EXPECT_EQ(posted[0].BodyCount(), 0u);
    }
  }
}

TEST_F(PlatformErrorTest, IdChildWithoutCode) {
  XmlDoc doc("<errorCode><meetingId>7</meetingId></errorCode>");
  mt::TRestErrorInfo info;
  GetRestErrorInfo(info, 500, mt::emPlatformAPI, doc.root, "meetingId");
  EXPECT_EQ(info.errorid(), 0u);  // the given code only reaches the log
  ASSERT_EQ(info.params_size(), 1);
  EXPECT_EQ(info.params(0), 7u);
  EXPECT_FALSE(info.has_errorinfo());
}

TEST_F(PlatformErrorTest, MissingIdChildAppendsZero) {
  XmlDoc doc("<errorCode><code>20001</code></errorCode>");
  mt::TRestErrorInfo info;
  GetRestErrorInfo(info, 0, mt::emPlatformAPI, doc.root, "regularId");
  EXPECT_EQ(info.errorid(), 20001u);
  ASSERT_EQ(info.params_size(), 1);
  EXPECT_EQ(info.params(0), 0u);
}

TEST_F(PlatformErrorTest, ApiFamilyOutsideTheEnumerationIsUnknown) {
  mt::TRestErrorInfo info;
  GetRestErrorInfo(info, 0, 77, nullptr, nullptr);
  EXPECT_EQ(info.apitype(), mt::emUnknownAPI);
}

TEST_F(PlatformErrorTest, AppendKeepsOrder) {
  mt::TRestErrorInfo info;
  AppendRestErrorParam(info, 3);
  AppendRestErrorParam(info, 1);
  ASSERT_EQ(info.params_size(), 2);
  EXPECT_EQ(info.params(0), 3u);
  EXPECT_EQ(info.params(1), 1u);
}

using resttest::RestTestJson;

TEST_F(PlatformErrorTest, MeetingErrorSsoExpiredWithEmptyDescription) {
  mt::TRestErrorInfo info;
  GetRestMeetingErrorInfo(info, 200, mt::emMeetingAPI,
                          RestTestJson(R"({"success":false,"error_code":29999,"description":""})"));
  EXPECT_EQ(info.errorid(), 29999u);
  EXPECT_TRUE(info.has_errorinfo());
  EXPECT_EQ(info.errorinfo(), "");
  EXPECT_EQ(info.apitype(), mt::emMeetingAPI);
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestUserSSOCookieExpired_Ntf);
  ExpectUnrouted(posted[0]);
}

// Missing members and members of the wrong kind read as 0 / empty; nothing
// is thrown and nothing is posted.
TEST_F(PlatformErrorTest, MeetingErrorWrongKinds) {
  struct Case {
    const char* json;
    uint32_t errorId;
    const char* info;
  };
  const Case cases[] = {
      {R"({})", 0, ""},
      {R"({"error_code":20403,"description":"no room"})", 20403, "no room"},
      {R"({"error_code":"10102","description":"x"})", 0, "x"},
      {R"({"error_code":-5,"description":null})", 0, ""},
      {R"({"error_code":1.5,"description":7})", 0, ""},
      {R"({"error_code":[1],"description":{"a":1}})", 0, ""},
      {R"({"error_code":true,"description":["x"]})", 0, ""},
      {R"([1,2])", 0, ""},
      {R"("text")", 0, ""},
      {R"(null)", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    mt::TRestErrorInfo info;
    EXPECT_NO_THROW(GetRestMeetingErrorInfo(info, 200, mt::emMeetingAPI, RestTestJson(c.json)));
    EXPECT_EQ(info.errorid(), c.errorId);
    EXPECT_TRUE(info.has_errorinfo());
    EXPECT_EQ(info.errorinfo(), c.info);
  }
  EXPECT_TRUE(Posted().empty());
}

}  // namespace
