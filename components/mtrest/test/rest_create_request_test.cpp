// Requests of the older XML family as CreateRestRequest makes them, seen on
// the wire by the fake web-API: base URL from scheme and host, the cookie
// path of the API family, no Cookie header without the cookie flag, and
// the host copy rules.

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>

#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "rest_xmlapi.h"
#include "webapi/loweibo.h"
#include "webapitest/fake_webapi.h"

namespace {

// Counts the answers of the requests started by a test.
struct CreateReqDone {
  std::mutex mutex;
  std::condition_variable cv;
  int answers = 0;
  uint32_t lastCode = 0;
  static void OnAnswer(loWeibo_request*, int, uint32_t httpCode, const char*, uint32_t, const char*, uint32_t,
                       void* userData) {
    auto* self = static_cast<CreateReqDone*>(userData);
    std::lock_guard<std::mutex> lock(self->mutex);
    ++self->answers;
    self->lastCode = httpCode;
    self->cv.notify_all();
  }
  bool Wait(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    return cv.wait_for(lock, std::chrono::seconds(10), [&] { return answers >= count; });
  }
};

void CreateReqSetCookie(int index, const char* path, const char* name, const char* value) {
  std::strcpy(g_atRestCookie[index].path, path);
  std::strcpy(g_atRestCookie[index].pairs[0].name, name);
  std::strcpy(g_atRestCookie[index].pairs[0].value, value);
}

class RestCreateRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestInitLock();
    RestForgetSession();
    ASSERT_TRUE(fake_.Start(/*https=*/true));
    ASSERT_TRUE(fake_.SetRoutes(R"([{"path":"/api/probe","body":"<ok/>"},{"path":"/meetingapi/probe","body":"<ok/>"}])"));
    TRestSettings settings;
    settings.strCaFile = fake_.CaFile();
    RestSetSettingsForTest(settings);
    hostPort_ = fake_.Host() + ":" + std::to_string(fake_.Port());
    {
      CRestLockGuard guard;
      g_bRestUseHttps = 1;
      CreateReqSetCookie(0, "/api", "PSID", "p1");
      CreateReqSetCookie(1, "/meetingapi", "MSID", "m1");
      CreateReqSetCookie(2, "/", "ROOT", "r1");
      std::strcpy(g_szAccountToken, "tok");
    }
  }
  void TearDown() override {
    RestSetSettingsForTest(TRestSettings{});
    RestForgetSession();
  }

  // Starts a request made by CreateRestRequest at url (a path after the
  // base URL, or a whole URL); the request the fake received.
  webapitest::FakeRequest Send(loWeibo_request* request, const std::string& url) {
    EXPECT_NE(request, nullptr);
    const int started = loWeibo_request_startex(request, url.c_str(), "", kWbMethodGet, &CreateReqDone::OnAnswer,
                                                &done_, g_atRestCookie, kRestCookieEntries, nullptr);
    EXPECT_EQ(started, 0);
    EXPECT_TRUE(done_.Wait(1));
    const auto seen = fake_.WaitRequests(1);
    return seen.empty() ? webapitest::FakeRequest{} : seen.back();
  }

  webapitest::FakeWebApi fake_;
  CreateReqDone done_;
  std::string hostPort_;
};

TEST_F(RestCreateRequestTest, BaseUrlAndCookiePathOfTheFamily) {
  struct Case {
    const char* name;
    int32_t family;
    int32_t cookies;
    const char* path;
    const char* cookieHeader;
  };
  const Case cases[] = {
      {"platform", 1, 1, "/api/probe", "PSID=p1;ROOT=r1;"},
      {"meeting", 3, 1, "/meetingapi/probe", "MSID=m1;ROOT=r1;"},
      {"platform without cookies", 1, 0, "/api/probe", ""},
      {"meeting without cookies", 3, 0, "/meetingapi/probe", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fake_.Reset());
    ASSERT_TRUE(fake_.SetRoutes(R"([{"path":"/api/probe","body":"<ok/>"},{"path":"/meetingapi/probe","body":"<ok/>"}])"));
    done_.answers = 0;
    {
      CRestLockGuard guard;
      std::strcpy(g_szRestPlatformHost, c.family == 1 ? hostPort_.c_str() : "platform.invalid");
      std::strcpy(g_szRestMeetingHost, c.family == 3 ? hostPort_.c_str() : "meeting.invalid");
    }
    const webapitest::FakeRequest seen = Send(CreateRestRequest(c.family, c.cookies, nullptr), c.path);
    EXPECT_EQ(seen.path, c.path);
    EXPECT_EQ(seen.Header("Host"), hostPort_);
    EXPECT_EQ(seen.Header("Cookie"), c.cookieHeader);
    EXPECT_EQ(done_.lastCode, 200u);
  }
}

// Another family: no base URL, and no cookies even from the start's table.
TEST_F(RestCreateRequestTest, OtherFamilySendsNoCookies) {
  const webapitest::FakeRequest seen = Send(CreateRestRequest(7, 1, nullptr), fake_.BaseUrl() + "/api/probe");
  EXPECT_EQ(seen.path, "/api/probe");
  EXPECT_EQ(seen.Header("Cookie"), "");
  loWeibo_request* request = CreateRestRequest(7, 1, hostPort_.c_str());
  ASSERT_NE(request, nullptr);
  EXPECT_NE(loWeibo_request_startex(request, "/api/probe", "", kWbMethodGet, &CreateReqDone::OnAnswer, &done_,
                                    nullptr, 0, nullptr),
            0);  // no base URL
  loWeibo_request_destroy(request);
  CRestLockGuard guard;
  EXPECT_STREQ(g_szRestPlatformHost, "");  // a given host is not taken by another family
}

// Without a host the request has no base URL: a path alone cannot start.
TEST_F(RestCreateRequestTest, EmptyHostGivesNoBaseUrl) {
  for (int32_t family : {1, 3}) {
    SCOPED_TRACE(family);
    loWeibo_request* request = CreateRestRequest(family, 1, nullptr);
    ASSERT_NE(request, nullptr);
    EXPECT_NE(loWeibo_request_startex(request, "/api/probe", "", kWbMethodGet, &CreateReqDone::OnAnswer, &done_,
                                      nullptr, 0, nullptr),
              0);
    loWeibo_request_destroy(request);
  }
  EXPECT_TRUE(fake_.Requests().empty());
}

// A given host: family 1 sets both hosts, family 3 only the meeting host;
// at most 64 characters are kept.
TEST_F(RestCreateRequestTest, HostCopyRules) {
  struct Case {
    const char* name;
    int32_t family;
    std::string host;
    std::string platform, meeting;  // the host texts afterwards
  };
  const std::string longHost(70, 'h');
  const Case cases[] = {
      {"platform", 1, "plat.example", "plat.example", "plat.example"},
      {"meeting", 3, "meet.example", "old.platform", "meet.example"},
      {"empty host", 1, "", "old.platform", "old.meeting"},
      {"cut", 3, longHost, "old.platform", longHost.substr(0, 64)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      CRestLockGuard guard;
      std::strcpy(g_szRestPlatformHost, "old.platform");
      std::strcpy(g_szRestMeetingHost, "old.meeting");
    }
    loWeibo_request* request = CreateRestRequest(c.family, 1, c.host.c_str());
    ASSERT_NE(request, nullptr);
    loWeibo_request_destroy(request);
    CRestLockGuard guard;
    EXPECT_EQ(std::string(g_szRestPlatformHost), c.platform);
    EXPECT_EQ(std::string(g_szRestMeetingHost), c.meeting);
  }
}

// The given host is the one the request goes to.
TEST_F(RestCreateRequestTest, GivenHostIsTheBaseUrl) {
  const webapitest::FakeRequest seen = Send(CreateRestRequest(3, 1, hostPort_.c_str()), "/meetingapi/probe");
  EXPECT_EQ(seen.path, "/meetingapi/probe");
  EXPECT_EQ(seen.Header("Cookie"), "MSID=m1;ROOT=r1;");
}

// The generic start of a family row, end to end: the row's block filled,
// the request made for the meeting family and started by API id; the fake
// sees the id's path and query with the family's cookies.
bool CreateReqFillMeetingList(const CMtMsg&, void* block, std::string&) {
  auto* b = static_cast<TRestApiParam76*>(block);
  std::strcpy(b->tParam.startDay, "2024-05-06");
  std::strcpy(b->tParam.endDay, "2024-05-07");
  b->tParam.count = 20;
  return true;
}

TEST_F(RestCreateRequestTest, GenericStartReachesTheFake) {
  ASSERT_TRUE(fake_.SetRoutes(R"([{"path":"/meetingapi/meeting/list","body":"<meetings/>"}])"));
  {
    CRestLockGuard guard;
    std::strcpy(g_szRestMeetingHost, hostPort_.c_str());
  }
  const TRestApiRequestRow row{ev::Ev_MT_RestGetMeetingList_Req, ERestRequestOwner::kMeeting, 76, 3,
                               &CreateReqFillMeetingList, nullptr};
  CMtMsg request;
  request.SetMsgId(row.event);
  ASSERT_EQ(RestStartApiRequest(row, request), ERestStart::kStarted);
  const auto seen = fake_.WaitRequests(1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].path, "/meetingapi/meeting/list");
  EXPECT_NE(seen[0].query.find("startDay=2024-05-06"), std::string::npos) << seen[0].query;
  EXPECT_NE(seen[0].query.find("count=20"), std::string::npos) << seen[0].query;
  EXPECT_EQ(seen[0].Header("Cookie"), "MSID=m1;ROOT=r1;");
}

}  // namespace
