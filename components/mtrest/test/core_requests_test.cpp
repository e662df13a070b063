// The request builder's rows and the starts it refuses: each refusal is
// answered at once on the request's route, and nothing is sent; what a row
// does around its start holds however fast the answer comes.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "core_fixture.h"
#include "mtmsg/msgnames.h"
#include "rest_meeting_api.h"
#include "rest_requests.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"
#include "webapitest/fake_webapi.h"

namespace {

using coretest::CoreRequest;
using coretest::CoreTest;

TEST(CoreRowsTest, OneRowPerEventWithAPathOfItsFamily) {
  std::set<std::string> events;
  for (const TRestRequestRow& row : RestRequestRows()) {
    SCOPED_TRACE(row.event);
    EXPECT_TRUE(events.insert(row.event).second);
    ASSERT_NE(row.path, nullptr);
    ASSERT_NE(row.params, nullptr);
    ASSERT_NE(row.callback, nullptr);
    const std::string path = row.path;
    if (row.apiType == 3) {
      // The meeting API (/api/v1/mc/, running conferences under /api/v1/vc/)
      // and the virtual-meeting-room API on its host.
      EXPECT_TRUE(path.rfind("/api/v1/mc/", 0) == 0 || path.rfind("/api/v1/vc/", 0) == 0) << path;
      EXPECT_TRUE(row.callback == &ApiCallBack_Meeting || row.callback == &VConfApiCallBack_);
      EXPECT_EQ(row.callback == &VConfApiCallBack_, path.find("virtual_meeting_room") != std::string::npos ||
                                                        path == "/api/v1/mc/resources");
      EXPECT_TRUE(row.secret);  // carries the account token
    } else if (row.host == ERestRequestHost::kMeetingHost) {
      // The meeting host's queries that answer as the platform API.
      EXPECT_EQ(row.apiType, 1);
      EXPECT_EQ(path.rfind("/api/v1/", 0), 0u) << path;
      EXPECT_EQ(row.callback, &ApiCallBack_Meeting);
      EXPECT_TRUE(row.secret);
    } else if (row.callback == &ApiCallBack_Operation) {
      // The operations API on the platform host; the token goes in a header.
      EXPECT_EQ(row.apiType, 1);
      EXPECT_EQ(path.rfind("/api/v1/ops/", 0), 0u) << path;
      EXPECT_TRUE(row.secret);
    } else {
      // The platform's families: its API (1) and its notification and
      // organization requests (4), under the platform's resources or the
      // push server's.
      EXPECT_TRUE(row.apiType == 1 || row.apiType == 4);
      const bool platformPath = path.rfind("/api5/", 0) == 0 || path.rfind("/meetingapi/", 0) == 0 ||
                                path.rfind("/service/", 0) == 0 || path.rfind("/appapi/", 0) == 0 ||
                                path.rfind("/ns/mt/", 0) == 0;
      EXPECT_TRUE(platformPath) << path;
    }
    EXPECT_EQ(RestFindRequestRow(row.event), &row);
  }
  EXPECT_EQ(RestFindRequestRow(ev::Ev_MT_RestNoSuchThing_Req), nullptr);
}

struct RefusalCase {
  const char* label;
  const char* event;
  const char* host;  // both hosts
  int32_t https;
  bool allowPlainHttp;
  const char* id;  // TString body; null: none
  uint32_t errorId;
  mt::APIType apiType;
};

// Every start that cannot be made answers "_Rsp" with one error record on
// the request's route.
TEST_F(CoreTest, RefusedStartsAnswerAtOnceOnTheRoute) {
  const std::string longHost(60, 'h');
  const RefusalCase cases[] = {
      {"no id for a path that needs one", ev::Ev_MT_RestGetConferenceInfoByID_Req, "127.0.0.1:1", 1, false, nullptr,
       10000, mt::emMeetingAPI},
      {"an id naming the parent resource", ev::Ev_MT_RestStopConference_Req, "127.0.0.1:1", 1, false, "..", 10000,
       mt::emMeetingAPI},
      {"an id naming the collection", ev::Ev_MT_RestGetPersonalMeetingRoom_Req, "127.0.0.1:1", 1, false, ".", 10000,
       mt::emMeetingAPI},
      {"no host yet", ev::Ev_MT_RestGetMeetingsList_Req, "", 1, false, nullptr, 0, mt::emMeetingAPI},
      {"account token over plain http", ev::Ev_MT_RestGetMeetingsList_Req, "127.0.0.1:1", 0, false, nullptr, 0,
       mt::emMeetingAPI},
      {"credentials over plain http", ev::Ev_MT_RestGetPlatformAccountToken_Req, "127.0.0.1:1", 0, false, nullptr, 0,
       mt::emPlatformAPI},
      {"base url over 64 characters", ev::Ev_MT_RestGetConferenceInfoByID_Req, longHost.c_str(), 1, false, "m-1", 0,
       mt::emMeetingAPI},
      {"base url over 64 characters, plain http allowed", ev::Ev_MT_RestGetAccountInfo_Req, longHost.c_str(), 0, true,
       nullptr, 10000, mt::emPlatformAPI},  // no account record: refused before the URL
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    ResetRestState();
    {
      CRestLockGuard guard;
      std::strncpy(g_szRestPlatformHost, c.host, sizeof g_szRestPlatformHost - 1);
      std::strncpy(g_szRestMeetingHost, c.host, sizeof g_szRestMeetingHost - 1);
      std::strcpy(g_szAccountToken, "tok");
      g_bRestUseHttps = c.https;
    }
    TRestSettings settings;
    settings.bAllowPlainHttp = c.allowPlainHttp;
    RestSetSettingsForTest(settings);
    const size_t before = Posted().size();

    CMtMsg request = CoreRequest(c.event, "peer*0", {"ui"});
    if (c.id != nullptr) {
      mt::TString id;
      id.set_value(c.id);
      request.AddBody(id);
    }
    const TRestRequestRow* row = RestFindRequestRow(c.event);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(RestStartRowRequest(*row, request), ERestStart::kRefused);

    const auto posted = Posted();
    ASSERT_EQ(posted.size(), before + 1);
    const auto& answer = posted.back();
    EXPECT_EQ(answer.name, RestAnswerName(c.event));
    EXPECT_EQ(answer.session, "peer*0");
    EXPECT_EQ(answer.path, std::vector<std::string>{"ui"});
    ASSERT_EQ(answer.msg->GetBodyCount(), 1u);
    const auto* error = answer.msg->GetBody<mt::TRestErrorInfo>(0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorid(), c.errorId);
    EXPECT_EQ(error->apitype(), c.apiType);
  }
}

TEST_F(CoreTest, RefusedCommandGetsNoAnswer) {
  const TRestRequestRow* row = RestFindRequestRow(ev::Ev_MT_RestPlatformAPILogOut_Cmd);
  ASSERT_NE(row, nullptr);
  TRestRequestParts parts;
  EXPECT_EQ(RestSendRowRequest(*row, parts, nullptr, 0), ERestStart::kRefused);  // no host
  EXPECT_TRUE(Posted().empty());
}

// The conference list replaces the join list with the entries of its
// answer. The answer is read on the network thread and may be complete
// before the start has returned on the REST task: here the start waits
// until the answer has been read (its last page posted), so an emptying of
// the list after the start would lose the entries. Twice: the second answer
// replaces the first one's entries.
TEST_F(CoreTest, ConferenceListAnsweredBeforeItsStartReturnsKeepsItsJoinEntries) {
  webapitest::FakeWebApi fake;
  ASSERT_TRUE(fake.Start(/*https=*/false));
  ASSERT_TRUE(fake.SetRoutes(R"([{"method": "GET", "path": "/api/v1/mc/confs", "status": 200,
      "body": "{\"success\": true, \"total\": 2, \"confs\": [{\"name\": \"Weekly\", \"conf_id\": \"c-100\", )"
                             R"(\"bitrate\": 1024}, {\"name\": \"Daily\", \"conf_id\": \"c-101\", \"bitrate\": 2048}]}"}])"));
  {
    CRestLockGuard guard;
    const std::string host = fake.Host() + ":" + std::to_string(fake.Port());
    std::strncpy(g_szRestMeetingHost, host.c_str(), sizeof g_szRestMeetingHost - 1);
    std::strcpy(g_szAccountToken, "tok");
    g_bRestUseHttps = 0;
  }
  TRestSettings settings;
  settings.bAllowPlainHttp = true;
  RestSetSettingsForTest(settings);
  bool answeredFirst = false;
  RestSetStartedHookForTest([&](std::string_view event) {
    if (event == ev::Ev_MT_RestGetConferenceList_Req) {
      answeredFirst = AwaitPosted(ev::Ev_MT_RestGetConferenceList_Fin_Rsp, std::chrono::seconds(10));
    }
  });
  const TRestRequestRow* row = RestFindRequestRow(ev::Ev_MT_RestGetConferenceList_Req);
  ASSERT_NE(row, nullptr);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    CMtMsg request = CoreRequest(ev::Ev_MT_RestGetConferenceList_Req, "peer*0", {"ui"});
    mt::TMTGetIntanceConfList confs;
    confs.set_count(10);
    request.AddBody(confs);
    answeredFirst = false;
    EXPECT_EQ(RestStartRowRequest(*row, request), ERestStart::kStarted);
    ASSERT_TRUE(answeredFirst);

    mt::TMtJoinConfParamList joined;
    RestCopyJoinConfList(joined);
    ASSERT_EQ(joined.list_size(), 2);
    EXPECT_EQ(joined.list(0).conf_name(), "Weekly");
    EXPECT_EQ(joined.list(0).conf_e164(), "c-100");
    EXPECT_EQ(joined.list(1).conf_e164(), "c-101");
    EXPECT_EQ(joined.list(1).call_rate(), 2048u);
    ClearPosted();
  }
  RestSetStartedHookForTest({});
  RestClearJoinConfList();
  EXPECT_EQ(fake.Requests().size(), 2u);
}

}  // namespace
