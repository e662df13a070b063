// The request rows of the platform's organization, template, monitor,
// notification, meeting and room requests, the two organization downloads,
// the push-message fetch and the push server's login and logout: each
// request leaves for its resource with its method and fields (the fake
// web-API server's log), keeps what its answer needs, and its answer comes
// back along the request's route; starts that cannot be made are answered
// at once; the client's log of every request holds no secret.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core_fixture.h"
#include "rest_post_capture.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "rest_requests.h"
#include "road_fixture.h"
#include "structbase.pb.h"
#include "enum.pb.h"
#include "structcfg.pb.h"
#include "structrest.pb.h"
#include "webapi/loweibo.h"
#include "webapitest/fake_webapi.h"

namespace core_requests_platform_test {

// The ERROR lines while it lives, into its own log file (the service's start
// registers the module; here the capture does).
class PlatformRowsErrors : public mtlogtest::ErrorLogCapture {
 public:
  explicit PlatformRowsErrors(const std::string& file) : ErrorLogCapture(::testing::TempDir() + file) {
    mtLogRegModule(kRestModule, "rest", 0);
  }
};

using coretest::CoreRequest;

constexpr char kSecret[] = "Pw-Secret-77";

void FillNone(CMtMsg&) {}
void FillU32(CMtMsg& msg, uint32_t value) {
  mt::TU32 body;
  body.set_value(value);
  msg.AddBody(body);
}
void FillText(CMtMsg& msg, const char* value) {
  mt::TString body;
  body.set_value(value);
  msg.AddBody(body);
}

// The client's log lines, collected while a test runs.
std::mutex g_logMutex;
std::string g_logText;
void CollectLog(const char* text) {
  std::lock_guard<std::mutex> lock(g_logMutex);
  g_logText += text;
  g_logText += '\n';
}

struct RowCase {
  const char* event;
  const char* method;
  const char* path;
  void (*fill)(CMtMsg&);
  const char* field;    // in the query (GET) or the form body (POST); "" none to check
  const char* answer;   // the answer of a 500; null: none (a command)
  mt::APIType apiType;  // of the error answer
  uint32_t errorId;     // of the error answer (10000 for the answers carrying an id)
  int64_t param;        // the id the error answer carries; -1 none
};

const RowCase kRowCases[] = {
    // organization
    {ev::Ev_MT_RestGetSharedDirectoryVer_Req, "GET", "/api5/ams/getAddressBookVersion", &FillNone, "",
     ev::Ev_MT_RestGetSharedDirectoryVer_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetSharedDirectory_Req, "GET", "/api5/ams/getUserDomainAddressBook", &FillNone, "",
     ev::Ev_MT_RestGetSharedDirectory_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetDepartmentVersion_Req, "GET", "/api5/department/getDepartmentVersion", &FillNone, "",
     ev::Ev_MT_RestGetDepartmentVersion_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetDepartmentAll_Req, "GET", "/api5/department/all", &FillNone, "",
     ev::Ev_MT_RestGetDepartmentAll_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetDepartmentCompany_Req, "GET", "/api5/department/userDomain", &FillNone, "",
     ev::Ev_MT_RestGetDepartmentCompany_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetDepartmentUser_Req, "GET", "/api5/department/user", [](CMtMsg& m) { FillU32(m, 5); },
     "departmentId=5", ev::Ev_MT_RestGetDepartmentUser_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetCompanyEmployeeCount_Req, "GET", "/api5/department/allCount", &FillNone, "",
     ev::Ev_MT_RestGetCompanyEmployeeCount_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetUserDomainAddressBookForPage_Req, "GET", "/api5/ams/getUserDomainAddressBookForPage",
     &FillNone, "", ev::Ev_MT_RestGetUserDomainAddressBookForPage_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetUserDomain_Req, "GET", "/api5/department/getUserDomain", &FillNone, "",
     ev::Ev_MT_RestGetUserDomain_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetUserDomainDepartments_Req, "GET", "/api5/department/getUserDomainDepartments",
     [](CMtMsg& m) { FillText(m, "ud-1"); }, "userDomainMoid=ud-1", ev::Ev_MT_RestGetUserDomainDepartments_Rsp,
     mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Req, "GET", "/api5/department/groupAllCount",
     [](CMtMsg& m) { FillText(m, "g-1"); }, "groupId=g-1", ev::Ev_MT_RestGetGroupAllDepartmentUserCount_Rsp,
     mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetGroup_Req, "GET", "/api5/department/getGroup", &FillNone, "", ev::Ev_MT_RestGetGroup_Rsp,
     mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetPublicGroupVersion_Req, "GET", "/api5/department/getPublicGroupVersion", &FillNone, "",
     ev::Ev_MT_RestGetPublicGroupVersion_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetPublicGroup_Req, "GET", "/api5/department/getPublicGroup", &FillNone, "",
     ev::Ev_MT_RestGetPublicGroup_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetPublicGroupUser_Req, "GET", "/api5/department/getPublicGroupUser",
     [](CMtMsg& m) { FillText(m, "pg-2"); }, "groupId=pg-2", ev::Ev_MT_RestGetPublicGroupUser_Rsp, mt::emAppAPI,
     500, -1},
    // As the organization API sends it: no body, every public group's users.
    {ev::Ev_MT_RestGetPublicGroupUser_Req, "GET", "/api5/department/getPublicGroupUser", &FillNone, "",
     ev::Ev_MT_RestGetPublicGroupUser_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetPublicGroupUser_Req, "GET", "/api5/department/getPublicGroupUser",
     [](CMtMsg& m) { FillText(m, ""); }, "", ev::Ev_MT_RestGetPublicGroupUser_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetDepartmentAllUser_Req, "GET", "/api5/department/allDepartmentsAndUsers", &FillNone, "",
     ev::Ev_MT_RestGetDepartmentAllUser_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetAllUserDomainUser_Req, "GET", "/api5/department/getAllUserDomainUser", &FillNone, "",
     ev::Ev_MT_RestGetAllUserDomainUser_Rsp, mt::emAppAPI, 500, -1},
    // templates
    {ev::Ev_MT_RestGetPersonalTemplateList_Req, "GET", "/meetingapi/personalTemplate/list",
     [](CMtMsg& m) {
       mt::TMTGetPerTemplateList list;
       list.set_start(0);
       list.set_count(4);
       m.AddBody(list);
     },
     "start=0&count=4", ev::Ev_MT_RestGetPersonalTemplateList_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestGetPersonalTemplateByID_Req, "GET", "/meetingapi/personalTemplate/getById",
     [](CMtMsg& m) { FillU32(m, 9); }, "id=9", ev::Ev_MT_RestGetPersonalTemplateByID_Rsp, mt::emPlatformAPI, 500,
     -1},
    {ev::Ev_MT_RestAddPersonalTemplate_Req, "POST", "/meetingapi/personalTemplate/add",
     [](CMtMsg& m) {
       mt::TMTPerTemplate tpl;
       tpl.set_name("Weekly");
       tpl.set_password(kSecret);
       tpl.set_encryptedkey(kSecret);
       tpl.add_members()->set_account("ann@x");
       m.AddBody(tpl);
     },
     "members.0.account=ann%40x", ev::Ev_MT_RestAddPersonalTemplate_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestUpdatePersonalTemplate_Req, "POST", "/meetingapi/personalTemplate/update",
     [](CMtMsg& m) {
       mt::TMTPerTemplate tpl;
       tpl.set_name("Weekly");
       tpl.set_templateid(9);
       m.AddBody(tpl);
     },
     "templateid=9", ev::Ev_MT_RestUpdatePersonalTemplate_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestDelPersonalTemplate_Req, "POST", "/meetingapi/personalTemplate/delete",
     [](CMtMsg& m) { FillU32(m, 9); }, "id=9", ev::Ev_MT_RestDelPersonalTemplate_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestGetPublicTemplateList_Req, "GET", "/meetingapi/publicTemplate/list",
     [](CMtMsg& m) {
       mt::TMTGetPubTemplateList list;
       list.set_count(10);
       m.AddBody(list);
     },
     "count=10", ev::Ev_MT_RestGetPublicTemplateList_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestGetPublicTemplateByID_Req, "GET", "/meetingapi/publicTemplate/getById",
     [](CMtMsg& m) { FillText(m, "pk-1"); }, "templateKey=pk-1", ev::Ev_MT_RestGetPublicTemplateByID_Rsp,
     mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestAddPublicTemplate_Req, "POST", "/meetingapi/publicTemplate/add",
     [](CMtMsg& m) {
       mt::TMTPubTemplate tpl;
       tpl.set_name("All hands");
       tpl.set_encryptedkey(kSecret);
       tpl.set_publicmeeting(true);
       m.AddBody(tpl);
     },
     "name=All%20hands", ev::Ev_MT_RestAddPublicTemplate_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestUpdatePublicTemplate_Req, "POST", "/meetingapi/publicTemplate/update",
     [](CMtMsg& m) {
       mt::TMTPubTemplate tpl;
       tpl.set_bitrate(2048);
       m.AddBody(tpl);
     },
     "bitrate=2048", ev::Ev_MT_RestUpdatePublicTemplate_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestDelPublicTemplate_Req, "POST", "/meetingapi/publicTemplate/delete",
     [](CMtMsg& m) { FillText(m, "pk-1"); }, "templateKey=pk-1", ev::Ev_MT_RestDelPublicTemplate_Rsp,
     mt::emPlatformAPI, 500, -1},
    // monitors, notifications, meetings, rooms
    {ev::Ev_MT_RestGetAllMonitors_Req, "GET", "/api5/monitor/all", &FillNone, "", ev::Ev_MT_RestGetAllMonitors_Rsp,
     mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestAppGetAllNotify_Req, "GET", "/service/notify/getAllNotify", &FillNone, "",
     ev::Ev_MT_RestAppGetAllNotify_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestAppClearNotify_Req, "POST", "/service/notify/clearNotify",
     [](CMtMsg& m) {
       mt::TAppClearNotify clear;
       clear.set_notifytype("MEETING");
       m.AddBody(clear);
     },
     "notifytype=MEETING", ev::Ev_MT_RestAppClearNotify_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestAppClearAllMeetingNotify_Req, "POST", "/appapi/notify/clearMeetingNotify", &FillNone, "",
     ev::Ev_MT_RestAppClearAllMeetingNotify_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestGetNotifyById_Req, "GET", "/meetingapi/notify/getById", [](CMtMsg& m) { FillU32(m, 77); },
     "id=77", ev::Ev_MT_RestGetNotifyById_Rsp, mt::emAppAPI, 500, -1},
    {ev::Ev_MT_RestMeetingUnlock_Req, "POST", "/meetingapi/room/unlockByFormKey",
     [](CMtMsg& m) {
       mt::TMeetingUnlock unlock;
       unlock.set_meetingformkey("fk-1");
       m.AddBody(unlock);
     },
     "meetingformkey=fk-1", ev::Ev_MT_RestMeetingUnlock_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestMeetingRegularFeed_Req, "POST", "/meetingapi/regularMeeting/feedback",
     [](CMtMsg& m) {
       mt::TRegularFeed feed;
       feed.set_regularid(5150);
       feed.set_accept(true);
       feed.set_participantno(std::string(2000, '7'));  // longer than the kept copy
       m.AddBody(feed);
     },
     "regularid=5150&accept=true", ev::Ev_MT_RestMeetingRegularFeed_Rsp, mt::emPlatformAPI, 10000, 5150},
    {ev::Ev_MT_RestAddMeeting_Req, "POST", "/meetingapi/meeting/add",
     [](CMtMsg& m) {
       mt::TMTAddMeeting add;
       add.set_subject("Plan");
       add.add_participants("a@x");
       add.add_participants("b@x");
       add.mutable_vmeetingparam()->set_password(kSecret);
       m.AddBody(add);
     },
     "participants=a%40x&participants=b%40x", ev::Ev_MT_RestAddMeeting_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestModifyMeeting_Req, "POST", "/meetingapi/meeting/update",
     [](CMtMsg& m) {
       mt::TMTModifyMeeting modify;
       modify.set_meetingid(42);
       m.AddBody(modify);
     },
     "meetingid=42", ev::Ev_MT_RestModifyMeeting_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestStartMeetingNow_Req, "POST", "/meetingapi/meeting/startMeetingNow",
     [](CMtMsg& m) { FillU32(m, 42); }, "meetingId=42", ev::Ev_MT_RestStartMeetingNow_Rsp, mt::emPlatformAPI, 500,
     -1},
    {ev::Ev_MT_RestGetMeetingInfo_Req, "GET", "/meetingapi/meeting/getById", [](CMtMsg& m) { FillU32(m, 1234); },
     "meetingId=1234", ev::Ev_MT_RestGetMeetingInfo_Rsp, mt::emPlatformAPI, 10000, 1234},
    {ev::Ev_MT_RestQueryFreeRooms_Req, "GET", "/meetingapi/room/listFreeByCondition",
     [](CMtMsg& m) {
       mt::TMTQueryFreeRooms query;
       query.set_starttime("2026-12-21 09:00");
       query.add_rooms(1);
       query.add_rooms(2);
       m.AddBody(query);
     },
     "starttime=2026-12-21%2009%3A00&rooms=1&rooms=2", ev::Ev_MT_RestQueryFreeRooms_Rsp, mt::emPlatformAPI, 500,
     -1},
    {ev::Ev_MT_RestQueryMeetingRegions_Req, "GET", "/meetingapi/room/listAllRegion", &FillNone, "",
     ev::Ev_MT_RestQueryMeetingRegions_Rsp, mt::emPlatformAPI, 500, -1},
    {ev::Ev_MT_RestLockMeetingRooms_Req, "POST", "/meetingapi/room/lockForMore",
     [](CMtMsg& m) {
       mt::TMTLockRooms lock;
       lock.add_roomids(3);
       lock.set_roomidscnt(1);
       m.AddBody(lock);
     },
     "roomids=3&roomidscnt=1", ev::Ev_MT_RestLockMeetingRooms_Rsp, mt::emPlatformAPI, 500, -1},
    // the push-message fetch: a command, never answered
    {ev::Ev_MT_RestGetCometdMessage_Cmd, "GET", "/service/cometdservice/getCometdMessage", &FillNone, "", nullptr,
     mt::emAppAPI, 0, -1},
};

// The ERROR line of the frame for a failed HTTP answer of event.
std::string HttpErrorLine(uint32_t code, const char* event) {
  return std::string(kRestModule) + " [ApiCallBack_] error code[" + std::to_string(code) + "] strEventId[" + event +
         "]\n";
}

class PlatformRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestInitLock();
    RestForgetSession();
    watch_.Install();
    ASSERT_TRUE(fake_.Start(/*https=*/true));
    {
      CRestLockGuard guard;
      const std::string host = fake_.Host() + ":" + std::to_string(fake_.Port());
      std::strncpy(g_szRestPlatformHost, host.c_str(), sizeof g_szRestPlatformHost - 1);
      std::strncpy(g_szRestMeetingHost, host.c_str(), sizeof g_szRestMeetingHost - 1);
      std::strcpy(g_szAccountToken, "tok-platform");
      g_bRestUseHttps = 1;
    }
    TRestSettings settings;
    settings.strCaFile = fake_.CaFile();
    RestSetSettingsForTest(settings);
    {
      std::lock_guard<std::mutex> lock(g_logMutex);
      g_logText.clear();
    }
    loWeibo_set_log_callback(&CollectLog);
  }
  void TearDown() override {
    // No callback may still run into the next test.
    EXPECT_TRUE(watch_.AwaitFinished(0));
    loWeibo_set_log_callback(nullptr);
    fake_.Stop();
    watch_.Remove();
    RestSetSettingsForTest(TRestSettings{});
    RestForgetSession();
  }
  static std::string LogText() {
    std::lock_guard<std::mutex> lock(g_logMutex);
    return g_logText;
  }
  resttest::CRestRequestWatch watch_;
  webapitest::FakeWebApi fake_;
};

// Each row: one request to its resource with its method and fields; a 500
// is answered along the route with the row's API family (the requests that
// keep an id answer it with 10000 and that id).
TEST_F(PlatformRowsTest, EachRowLeavesForItsResourceAndIsAnsweredOnTheRoute) {
  std::string routes = "[";
  for (const RowCase& c : kRowCases) {
    if (routes.size() > 1) routes += ",";
    routes += std::string(R"({"method": ")") + c.method + R"(", "path": ")" + c.path +
              R"(", "status": 500, "body": "busy"})";
  }
  routes += "]";
  ASSERT_TRUE(fake_.SetRoutes(routes));

  PlatformRowsErrors errors("core_requests_platform_rows.log");
  size_t sent = 0;
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.event);
    const TRestRequestRow* row = RestFindRequestRow(c.event);
    ASSERT_NE(row, nullptr);
    CMtMsg request = CoreRequest(c.event, "desk*3", {"svc", "ui"});
    c.fill(request);
    watch_.ClearPosted();
    ASSERT_EQ(RestStartRowRequest(*row, request), ERestStart::kStarted);
    const auto seen = fake_.WaitRequests(++sent);
    ASSERT_EQ(seen.size(), sent);
    const webapitest::FakeRequest& r = seen.back();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.path, c.path);
    const std::string& fields = std::string(c.method) == "GET" ? r.query : r.body;
    if (std::string(c.method) == "POST") {
      EXPECT_EQ(r.query, "");
    }
    EXPECT_NE(fields.find(c.field), std::string::npos) << fields;
    if (*c.field == '\0' && std::string(c.method) == "GET") {
      // Nothing given, nothing asked for.
      EXPECT_EQ(r.query, "");
    }
    // The platform's requests go with the session's cookies, never with the account token.
    EXPECT_EQ(r.query.find("tok-platform"), std::string::npos);
    EXPECT_EQ(r.body.find("tok-platform"), std::string::npos);

    // The callback has returned: whatever it answers has been posted.
    ASSERT_TRUE(watch_.AwaitFinished(sent));
    EXPECT_NE(errors.NewLines(kRestModule).find(HttpErrorLine(500, c.event)), std::string::npos);
    if (c.answer == nullptr) {
      // The command gets no answer.
      EXPECT_TRUE(watch_.Posted().empty());
      continue;
    }
    const auto posted = watch_.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, c.answer);
    EXPECT_EQ(posted[0].session, "desk*3");
    EXPECT_EQ(posted[0].path, (std::vector<std::string>{"svc", "ui"}));
    const auto* error = posted[0].Error();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorid(), c.errorId);
    EXPECT_EQ(error->apitype(), c.param >= 0 ? mt::emPlatformAPI : c.apiType);
    if (c.param >= 0) {
      ASSERT_EQ(error->params_size(), 1);
      EXPECT_EQ(error->params(0), static_cast<uint32_t>(c.param));
    }
  }
  errors.Stop();
}

// The push server's login and logout (to the platform host: the data store
// names no NS server here): their own result record, 4000 for a failed call.
TEST_F(PlatformRowsTest, PushServerLoginAndLogoutLeaveAndAnswerTheirResult) {
  ASSERT_TRUE(fake_.SetRoutes(R"([{"method": "POST", "path": "/ns/mt/login", "status": 200,
      "body": "{\"success\": false, \"errorcode\": 5}"},
      {"method": "POST", "path": "/ns/mt/logout", "status": 503, "body": ""}])"));
  const struct {
    const char* event;
    const char* path;
    const char* answer;
    const char* field;
    uint32_t errorCode;
  } cases[] = {
      {ev::Ev_MT_PushSrvLogin_Req, "/ns/mt/login", ev::Ev_MT_PushSrvLogin_Rsp, "username=ann", 5},
      {ev::Ev_MT_PushSrvLogout_Req, "/ns/mt/logout", ev::Ev_MT_PushSrvLogout_Rsp, "username=ann", 4000},
  };
  size_t sent = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    CMtMsg request = CoreRequest(c.event, "desk*3", {"svc"});
    if (std::string_view(c.event) == ev::Ev_MT_PushSrvLogin_Req) {
      mt::TMTPushSrvReq login;
      login.set_username("ann");
      login.set_password(kSecret);
      login.set_e164("0512");
      request.AddBody(login);
    } else {
      FillText(request, "ann");
    }
    watch_.ClearPosted();
    const TRestRequestRow* row = RestFindRequestRow(c.event);
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(RestStartRowRequest(*row, request), ERestStart::kStarted);
    const auto seen = fake_.WaitRequests(++sent);
    ASSERT_EQ(seen.size(), sent);
    EXPECT_EQ(seen.back().method, "POST");
    EXPECT_EQ(seen.back().path, c.path);
    EXPECT_EQ(seen.back().query, "");
    EXPECT_NE(seen.back().body.find(c.field), std::string::npos) << seen.back().body;
    ASSERT_TRUE(watch_.AwaitFinished(sent));
    const auto posted = watch_.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].session, "desk*3");
    EXPECT_EQ(posted[0].path, std::vector<std::string>{"svc"});
    const auto* result = posted[0].Body<mt::TMTPushSrvResult>(0);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->errorcode(), c.errorCode);
  }
  // The password went in the form body, and the client's log masks it.
  EXPECT_NE(fake_.Requests().front().body.find(std::string("password=") + kSecret), std::string::npos);
  EXPECT_EQ(LogText().find(kSecret), std::string::npos) << LogText();
  EXPECT_NE(LogText().find("/ns/mt/login"), std::string::npos);
}

// The client logs every new row's request (method and URL, then its form),
// and no secret of a template, a meeting or the push login shows in it.
TEST_F(PlatformRowsTest, RequestLogsHoldNoSecret) {
  ASSERT_TRUE(fake_.SetRoutes("[]"));
  // The fake knows none of the resources: each answer is a 404.
  PlatformRowsErrors errors("core_requests_platform_log.log");
  size_t sent = 0;
  for (const RowCase& c : kRowCases) {
    SCOPED_TRACE(c.event);
    CMtMsg request = CoreRequest(c.event, "desk*3", {"ui"});
    c.fill(request);
    watch_.ClearPosted();
    ASSERT_EQ(RestStartRowRequest(*RestFindRequestRow(c.event), request), ERestStart::kStarted);
    ASSERT_EQ(fake_.WaitRequests(++sent).size(), sent);
    ASSERT_TRUE(watch_.AwaitFinished(sent));
    EXPECT_NE(errors.NewLines(kRestModule).find(HttpErrorLine(404, c.event)), std::string::npos);
  }
  errors.Stop();
  const std::string log = LogText();
  for (const RowCase& c : kRowCases) {
    EXPECT_NE(log.find(std::string(c.method) + " https://" + fake_.Host() + ":" + std::to_string(fake_.Port()) +
                       c.path),
              std::string::npos)
        << c.path;
  }
  EXPECT_EQ(log.find(kSecret), std::string::npos) << log;
  EXPECT_NE(log.find("password=***"), std::string::npos);
  EXPECT_NE(log.find("vmeetingparam.password=***"), std::string::npos);
  EXPECT_NE(log.find("encryptedkey=***"), std::string::npos);
}

struct RefusalCase {
  const char* label;
  const char* event;
  void (*fill)(CMtMsg&);
  int32_t https;
  uint32_t errorId;
  mt::APIType apiType;
  const char* why;  // of the ERROR line
};

// The ERROR line of a refused start.
std::string RefusalLine(const char* event, const char* why) {
  return std::string(kRestModule) + " [RestSendRowRequest] " + event + " not sent: " + why + "\n";
}

// A start that cannot be made is answered at once on the route; nothing is sent.
TEST_F(PlatformRowsTest, RefusedStartsAnswerAtOnce) {
  const RefusalCase cases[] = {
      {"department users without a department", ev::Ev_MT_RestGetDepartmentUser_Req, &FillNone, 1, 10000,
       mt::emAppAPI, "no id"},
      {"notification without id", ev::Ev_MT_RestGetNotifyById_Req, &FillNone, 1, 10000, mt::emAppAPI, "no id"},
      {"meeting information without meeting", ev::Ev_MT_RestGetMeetingInfo_Req, &FillNone, 1, 10000,
       mt::emPlatformAPI, "no meeting id"},
      {"feedback without its record", ev::Ev_MT_RestMeetingRegularFeed_Req, &FillNone, 1, 10000, mt::emPlatformAPI,
       "no TRegularFeed"},
      {"a meeting without its record", ev::Ev_MT_RestAddMeeting_Req, &FillNone, 1, 10000, mt::emPlatformAPI,
       "no TMTAddMeeting"},
      {"a template's secrets over plain http", ev::Ev_MT_RestAddPersonalTemplate_Req,
       [](CMtMsg& m) {
         mt::TMTPerTemplate tpl;
         tpl.set_password(kSecret);
         m.AddBody(tpl);
       },
       0, 0, mt::emPlatformAPI, "plain http refused"},
      {"a meeting's password over plain http", ev::Ev_MT_RestModifyMeeting_Req,
       [](CMtMsg& m) {
         mt::TMTModifyMeeting modify;
         modify.set_meetingid(42);
         m.AddBody(modify);
       },
       0, 0, mt::emPlatformAPI, "plain http refused"},
  };
  PlatformRowsErrors errors("core_requests_platform_refused.log");
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    {
      CRestLockGuard guard;
      g_bRestUseHttps = c.https;
    }
    watch_.ClearPosted();
    CMtMsg request = CoreRequest(c.event, "desk*3", {"ui"});
    c.fill(request);
    EXPECT_EQ(RestStartRowRequest(*RestFindRequestRow(c.event), request), ERestStart::kRefused);
    EXPECT_EQ(errors.NewLines(kRestModule), RefusalLine(c.event, c.why));
    const auto posted = watch_.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, RestAnswerName(c.event));
    EXPECT_EQ(posted[0].session, "desk*3");
    ASSERT_NE(posted[0].Error(), nullptr);
    EXPECT_EQ(posted[0].Error()->errorid(), c.errorId);
    EXPECT_EQ(posted[0].Error()->apitype(), c.apiType);
  }
  // The push login is answered with its own result record.
  {
    CRestLockGuard guard;
    g_bRestUseHttps = 0;
  }
  for (const bool withBody : {false, true}) {
    SCOPED_TRACE(withBody);
    watch_.ClearPosted();
    CMtMsg request = CoreRequest(ev::Ev_MT_PushSrvLogin_Req, "desk*3", {"ui"});
    if (withBody) {
      mt::TMTPushSrvReq login;
      login.set_username("ann");
      login.set_password(kSecret);
      request.AddBody(login);
    }
    EXPECT_EQ(RestStartRowRequest(*RestFindRequestRow(ev::Ev_MT_PushSrvLogin_Req), request), ERestStart::kRefused);
    EXPECT_EQ(errors.NewLines(kRestModule),
              RefusalLine(ev::Ev_MT_PushSrvLogin_Req, withBody ? "plain http refused" : "no TMTPushSrvReq"));
    const auto posted = watch_.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, ev::Ev_MT_PushSrvLogin_Rsp);
    const auto* result = posted[0].Body<mt::TMTPushSrvResult>(0);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->success());
    EXPECT_EQ(result->errorcode(), 4000u);
  }
  errors.Stop();
  EXPECT_TRUE(fake_.Requests().empty());
}

// After the user's logout (the session forgotten: no host, no token, no
// https) a request is refused for what it is, no platform session: a WARN
// line, no ERROR line (a secret row is not reported as "plain http
// refused"), and the caller answered at once as for any refusal.
TEST_F(PlatformRowsTest, RequestsWithoutPlatformSessionAreRefusedAtWarn) {
  const RefusalCase cases[] = {
      {"the meeting API's version", ev::Ev_MT_GetAPIVersion_Req, [](CMtMsg& m) { FillText(m, "mc"); }, 0, 0,
       mt::emPlatformAPI, "no platform session"},
      {"a template's secrets", ev::Ev_MT_RestAddPersonalTemplate_Req,
       [](CMtMsg& m) {
         mt::TMTPerTemplate tpl;
         tpl.set_password(kSecret);
         m.AddBody(tpl);
       },
       0, 0, mt::emPlatformAPI, "no platform session"},
      {"a meeting's information", ev::Ev_MT_RestGetMeetingInfo_Req, [](CMtMsg& m) { FillU32(m, 7); }, 0, 0,
       mt::emPlatformAPI, "no platform session"},
  };
  PlatformRowsErrors errors("core_requests_platform_no_session.log");
  auto* warnings = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr warningsRef(warnings);
  log4cplus::Logger::getRoot().addAppender(warningsRef);
  RestForgetSession();
  size_t seen = 0;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.label);
    watch_.ClearPosted();
    CMtMsg request = CoreRequest(c.event, "desk*3", {"ui"});
    c.fill(request);
    EXPECT_EQ(RestStartRowRequest(*RestFindRequestRow(c.event), request), ERestStart::kRefused);
    EXPECT_EQ(errors.NewLines(kRestModule), "");
    const std::string text = warnings->Text();
    EXPECT_EQ(text.substr(seen), RefusalLine(c.event, c.why));
    seen = text.size();
    const auto posted = watch_.Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, RestAnswerName(c.event));
    EXPECT_EQ(posted[0].session, "desk*3");
    ASSERT_NE(posted[0].Error(), nullptr);
    EXPECT_EQ(posted[0].Error()->errorid(), c.errorId);
    EXPECT_EQ(posted[0].Error()->apitype(), c.apiType);
  }
  log4cplus::Logger::getRoot().removeAppender(warningsRef);
  errors.Stop();
  EXPECT_TRUE(fake_.Requests().empty());
}

// On the bus: the service takes the push server's login and logout (the
// login handler subscribes them) and sends them to the NS server of the
// data store (its TLS port over https); without one, to the platform host.
class PlatformPushRoadTest : public roadtest::RoadTest {};

TEST_F(PlatformPushRoadTest, PushServerRequestsGoToTheNsServer) {
  ASSERT_TRUE(Fake().SetRoutes(MainRoutes(
      R"({"method": "POST", "path": "/ns/mt/login", "status": 200, "body": "{\"success\": true}"},)"
      R"({"method": "POST", "path": "/ns/mt/logout", "status": 200, "body": "{\"success\": false, \"errorcode\": 5}"},)"
      R"({"method": "GET", "path": "/service/cometdservice/getCometdMessage", "status": 200,)"
      R"( "body": "[{\"messageType\": \"CANCEL_ROOM\", \"notifyId\": 7, \"num\": 1}]"})")));
  StartRest();
  LogIn();

  mt::TMTPushSrvReq login;
  login.set_username(roadtest::kRoadUser);
  login.set_password(kSecret);
  // No NS server yet: the platform host (the fake by its address).
  Send(ev::Ev_MT_PushSrvLogin_Req, &login);
  auto first = AwaitAnswer(ev::Ev_MT_PushSrvLogin_Rsp);
  ASSERT_TRUE(first.Found());
  mt::TMTPushSrvResult accepted;
  accepted.set_success(true);
  first.With(accepted);

  // The NS server: the fake by its name, at its TLS port (the plain port is dead).
  mt::TMtNSAddr ns;
  ns.set_domain("localhost");
  ns.set_port(1);
  ns.set_tls_port(Fake().Port());
  ASSERT_EQ(mtDscSetData("emMt_Rt_NS", &ns), 0);
  Send(ev::Ev_MT_PushSrvLogin_Req, &login);
  ASSERT_TRUE(AwaitAnswer(ev::Ev_MT_PushSrvLogin_Rsp).Found());
  mt::TString user;
  user.set_value(roadtest::kRoadUser);
  Send(ev::Ev_MT_PushSrvLogout_Req, &user);
  auto logout = AwaitAnswer(ev::Ev_MT_PushSrvLogout_Rsp);
  ASSERT_TRUE(logout.Found());
  mt::TMTPushSrvResult refused;
  refused.set_success(false);
  refused.set_errorcode(5);
  logout.With(refused);

  // The push-message fetch: its notification goes to every subscriber.
  peer_.Subscribe({ev::Ev_MT_RestGetCometdMessage_Ntf});
  bus_->RunUntilIdle();
  Send(ev::Ev_MT_RestGetCometdMessage_Cmd);
  auto pushed = peer_.Await(ev::Ev_MT_RestGetCometdMessage_Ntf, std::chrono::milliseconds(15000));
  ASSERT_TRUE(pushed.Found());
  mt::TMTCometdMessageList list;
  mt::TMTCometdMessage* message = list.add_cometdmessagelist();
  message->set_messagetype(mt::emCancelRoom);
  message->set_notifyid(7);
  message->set_num(1);
  pushed.With(list);

  std::vector<std::string> hosts;
  for (const webapitest::FakeRequest& r : Fake().Requests()) {
    if (r.path.rfind("/ns/mt/", 0) != 0) continue;
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.query, "");
    hosts.push_back(r.Header("Host"));
  }
  const std::string port = ":" + std::to_string(Fake().Port());
  EXPECT_EQ(hosts, (std::vector<std::string>{"127.0.0.1" + port, "localhost" + port, "localhost" + port}));
}

}  // namespace core_requests_platform_test
