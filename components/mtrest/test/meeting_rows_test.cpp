// The meeting API's further request rows against the fake web-API server:
// each leaves for its resource with its method, the account token in the
// header (reads, deletions) or the form (changes), and its answer comes back
// through the meeting frame along the request's route.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <json/json.h>

#include "core_fixture.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "rest_post_capture.h"
#include "rest_requests.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "webapitest/fake_webapi.h"

namespace meeting_rows_test {
namespace {

// Appends the text as the next body of the message, so the order of calls fixes the body index: an
// id must go in before the record to be body 0.
void MeetingRowsText(CMtMsg& msg, const char* value) {
  mt::TString body;
  body.set_value(value);
  msg.AddBody(body);
}

// One case drives both sides of the exchange: path and answer become a route of the fake, while
// event, id and record build the request. The same fields then serve as the expected values, so a
// new case needs no code of its own.
struct MeetingRowCase {
  const char* event;
  const char* method;
  const char* path;
  const char* id;        // TString body 0; null none
  bool record;           // a record as body (1 after an id, else 0)
  const char* answer;    // JSON answer of the fake
  const char* rsp;       // the answer on the route
};

// The id is repeated inside the path on purpose: "t-2" must come out as
// /personal_templates/t-2/invite_members, and "vc" as /vc/version. The booking has a null id
// because it creates its resource, so its path ends at the collection and its record is body 0.
const MeetingRowCase kMeetingRowCases[] = {
    {ev::Ev_MT_RestGetInstantConfInfoByID_Req, "GET", "/api/v1/mc/confs/0512", "0512", false,
     R"({"success":true,"name":"Daily","conf_id":"0512"})", ev::Ev_MT_RestGetInstantConfInfoByID_Rsp},
    {ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Req, "GET", "/api/v1/mc/personal_templates/t-2/invite_members",
     "t-2", false, R"({"success":true,"template_id":"t-2","total":1,"invite_members":[{"name":"a"}]})",
     ev::Ev_MT_RestGetInviteMembersOfPerTemplate_Rsp},
    {ev::Ev_MT_RestGetVIPInfoOfPerTemplate_Req, "GET", "/api/v1/mc/personal_templates/t1/vips", "t1", false,
     R"({"success":true,"template_id":"t1","vips":[]})", ev::Ev_MT_RestGetVIPInfoOfPerTemplate_Rsp},
    {ev::Ev_MT_GetAPIVersion_Req, "GET", "/api/v1/vc/version", "vc", false,
     R"({"success":true,"version":"1.2","api_level":2})", ev::Ev_MT_GetAPIVersion_Rsp},
    {ev::Ev_MT_RestModifyPersonalTemplate_Req, "PUT", "/api/v1/mc/personal_templates/t1", "t1", true,
     R"({"success":true,"template_id":"t1","description":"ok"})", ev::Ev_MT_RestModifyPersonalTemplate_Rsp},
    {ev::Ev_MT_RestDeleteCommonTemplate_Req, "DELETE", "/api/v1/mc/public_templates/c7", "c7", false,
     R"({"success":true})", ev::Ev_MT_RestDeleteCommonTemplate_Rsp},
    {ev::Ev_MT_RestCreateBookConference_Req, "POST", "/api/v1/mc/booked_confs", nullptr, true,
     R"({"success":true,"conf_id":"0513","meeting_id":"m-9"})", ev::Ev_MT_RestCreateBookConference_Rsp},
    {ev::Ev_MT_GetShareConfLink_Req, "GET", "/api/v1/mc/meetings/m-9/link", "m-9", false,
     R"({"success":true,"conf_link":"https://x/j/m-9"})", ev::Ev_MT_GetShareConfLink_Rsp},
};

// Runs the real client against a local https fake. The watch collects what the client posts back
// and the fake records what it was sent, so a test can check both ends of one request.
class MeetingRowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RestInitLock();
    RestForgetSession();
    // The watch is in place before a test can start a request, so the first answer is already seen
    // by it.
    watch_.Install();
    // A failed assertion here ends SetUp, and gtest then skips the test body but still runs
    // TearDown.
    ASSERT_TRUE(fake_.Start(/*https=*/true));
    {
      // The session globals are written under the REST lock, and the braces release it before the
      // settings are replaced below.
      CRestLockGuard guard;
      // Host and port are read after Start and joined as host:port, which is the form the meeting
      // host global takes.
      const std::string host = fake_.Host() + ":" + std::to_string(fake_.Port());
      std::strncpy(g_szRestMeetingHost, host.c_str(), sizeof g_szRestMeetingHost - 1);
      std::strcpy(g_szRestPlatformHost, "127.0.0.1:9");  // never used by these rows
      // The tests search for this exact text in the header, the form and the query, so a change
      // here must be made there as well.
      std::strcpy(g_szAccountToken, "tok-meeting");
      g_bRestUseHttps = 1;
    }
    TRestSettings settings;
    // The fake speaks https, so the client gets the fake's CA file to check its certificate
    // against.
    settings.strCaFile = fake_.CaFile();
    RestSetSettingsForTest(settings);
  }
  void TearDown() override {
    EXPECT_TRUE(watch_.AwaitFinished(0));
    fake_.Stop();
    watch_.Remove();
    // Default settings replace the ones naming this fake's CA file, and the session is forgotten,
    // so the next test does not start from them.
    RestSetSettingsForTest(TRestSettings{});
    RestForgetSession();
  }
  resttest::CRestRequestWatch watch_;
  webapitest::FakeWebApi fake_;
};

// All routes are loaded once, then the cases go out one at a time. Each is followed to its posted
// answer before the next starts, so the newest request and the first posted message both belong to
// the current case.
TEST_F(MeetingRowsTest, RowsLeaveForTheirResourceAndAnswerOnTheRoute) {
  std::string routes = "[";
  for (const MeetingRowCase& c : kMeetingRowCases) {
    // The text begins with "[", so a size above 1 means a route is already written and a comma is
    // due. This keeps a trailing comma out of the array.
    if (routes.size() > 1) routes += ",";
    // The answer is itself JSON but travels as a string value, so it is quoted and escaped:
    // {"success":true} becomes "{\"success\":true}". Pasted in raw it would be a nested object
    // instead of body text.
    routes += std::string(R"({"method":")") + c.method + R"(","path":")" + c.path + R"(","status":200,"body":)" +
              Json::valueToQuotedString(c.answer) + "}";
  }
  routes += "]";
  ASSERT_TRUE(fake_.SetRoutes(routes));
  // A running total, because the fake keeps the requests of earlier cases and the watch is asked
  // for the total number finished.
  size_t sent = 0;
  for (const MeetingRowCase& c : kMeetingRowCases) {
    SCOPED_TRACE(c.event);
    const TRestRequestRow* row = RestFindRequestRow(c.event);
    ASSERT_NE(row, nullptr);
    // The session and the two route steps are distinctive values that the posted answer must bring
    // back unchanged.
    CMtMsg request = coretest::CoreRequest(c.event, "desk*4", {"svc", "ui"});
    if (c.id != nullptr) MeetingRowsText(request, c.id);
    // With an id present the record becomes body 1, as for the template change with "t1". Without
    // one it is body 0, as for the booking.
    if (c.record) {
      // One record type serves both changes, since the checks below look for the "params=" field
      // and not for its content.
      mt::TMTSimplePeronalTemplate record;
      record.set_name("Weekly");
      record.set_password("Pw-Row-1");
      request.AddBody(record);
    }
    ASSERT_EQ(RestStartRowRequest(*row, request), ERestStart::kStarted);
    // The count is raised first, so the wait covers the request just started. For the third case
    // it waits for three requests, and the last of them is the one to check.
    const auto seen = fake_.WaitRequests(++sent);
    ASSERT_EQ(seen.size(), sent);
    // Refers into the local list, which has to stay alive for the checks that follow.
    const webapitest::FakeRequest& r = seen.back();
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.path, c.path);
    // Splits the cases by where the token belongs: POST and PUT carry it in the form and must
    // leave the header empty, GET and DELETE do the opposite.
    const bool form = std::string(c.method) == "POST" || std::string(c.method) == "PUT";
    if (form) {
      EXPECT_NE(r.body.find("account_token=tok-meeting"), std::string::npos) << r.body;
      EXPECT_NE(r.body.find("params="), std::string::npos) << r.body;
      EXPECT_EQ(r.Header("X-Account-Token"), "");
    } else {
      EXPECT_EQ(r.Header("X-Account-Token"), "tok-meeting");
      // A token in the query would become part of the URL, so its absence there is checked as well
      // as its presence in the header.
      EXPECT_EQ(r.query.find("tok-meeting"), std::string::npos) << r.query;
    }
    // The fake having seen the request does not mean that its answer has been handled, so the
    // posted messages are taken after the watch reports the request finished.
    ASSERT_TRUE(watch_.AwaitFinished(sent));
    // Taking also empties the list, which is why index 0 is the current case's answer in every
    // round.
    const auto posted = watch_.TakePosted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].name, c.rsp);
    EXPECT_EQ(posted[0].session, "desk*4");
    EXPECT_EQ(posted[0].path, (std::vector<std::string>{"svc", "ui"}));
    ASSERT_NE(posted[0].Error(), nullptr);
    // 1000 is the id these tests expect for a successful answer; the refused requests further down
    // give 10000.
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    if (std::string(c.event) == ev::Ev_MT_RestDeleteCommonTemplate_Req) {
      ASSERT_NE(posted[0].Body<mt::TString>(1), nullptr);
      EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), "c7");  // the id kept from the request
    }
    // The JSON answer holds a version and a level but no API name, so "vc" can reach the answer
    // only from the request.
    if (std::string(c.event) == ev::Ev_MT_GetAPIVersion_Req) {
      ASSERT_NE(posted[0].Body<mt::TMTAPIVersionInfo>(1), nullptr);
      EXPECT_EQ(posted[0].Body<mt::TMTAPIVersionInfo>(1)->apitype(), "vc");
    }
  }
}

// The client API sends a change as the record alone: the record's own id
// (the booked conference's confID, a template's templateID) names the
// resource, and the record goes as "params". A record without its id is
// refused before anything is sent.
TEST_F(MeetingRowsTest, ChangeSentAsTheRecordAloneNamesItsResourceByItsId) {
  // Inside the raw strings a backslash stays as written, so \" reaches the fake as a JSON escape
  // and the body is read as one string holding the JSON answer.
  ASSERT_TRUE(fake_.SetRoutes(
      R"([{"method":"PUT","path":"/api/v1/mc/booked_confs/0513","status":200,)"
      R"("body":"{\"success\":true,\"conf_id\":\"0513\",\"meeting_id\":\"m-9\"}"},)"
      R"({"method":"PUT","path":"/api/v1/mc/personal_meeting_room/p2","status":200,)"
      R"("body":"{\"success\":true,\"template_id\":\"p2\"}"},)"
      R"({"method":"PUT","path":"/api/v1/mc/personal_templates/t4","status":200,)"
      R"("body":"{\"success\":true,\"template_id\":\"t4\"}"},)"
      R"({"method":"PUT","path":"/api/v1/mc/public_templates/c8","status":200,)"
      R"("body":"{\"success\":true,\"template_id\":\"c8\"}"}])"));
  mt::TMTBookConference booked;
  booked.set_confid("0513");
  booked.set_name("WeeklyBooked");
  mt::TMTPeronalTemplate room;
  room.set_templateid("p2");
  room.set_name("MyRoom");
  mt::TMTPeronalTemplate personal;
  personal.set_templateid("t4");
  personal.set_name("Mine");
  mt::TMTCommonTemplate common;
  common.set_templateid("c8");
  common.set_name("Ours");
  // The record is held by its protobuf base class, so one loop can send booked conferences,
  // personal templates and common templates alike.
  struct ChangeCase {
    const char* event;
    const google::protobuf::Message* record;
    const char* path;
    const char* name;
    const char* rsp;
  };
  // Each record has its own id and name, so a path or form built from the wrong record would show.
  // The personal template change also occurs above with a separate id body, so its row has to
  // accept both forms.
  const ChangeCase cases[] = {
      {ev::Ev_MT_RestUpdateBookConference_Req, &booked, "/api/v1/mc/booked_confs/0513", "WeeklyBooked",
       ev::Ev_MT_RestUpdateBookConference_Rsp},
      {ev::Ev_MT_RestModifyPersonalMeetingRoom_Req, &room, "/api/v1/mc/personal_meeting_room/p2", "MyRoom",
       ev::Ev_MT_RestModifyPersonalMeetingRoom_Rsp},
      {ev::Ev_MT_RestModifyPersonalTemplate_Req, &personal, "/api/v1/mc/personal_templates/t4", "Mine",
       ev::Ev_MT_RestModifyPersonalTemplate_Rsp},
      {ev::Ev_MT_RestModifyCommonTemplate_Req, &common, "/api/v1/mc/public_templates/c8", "Ours",
       ev::Ev_MT_RestModifyCommonTemplate_Rsp},
  };
  size_t sent = 0;
  for (const ChangeCase& c : cases) {
    SCOPED_TRACE(c.event);
    const TRestRequestRow* row = RestFindRequestRow(c.event);
    ASSERT_NE(row, nullptr);
    CMtMsg request = coretest::CoreRequest(c.event, "desk*4", {"svc", "ui"});
    // The record is the first and only body here, so the id in the path has to be read out of the
    // record itself.
    request.AddBody(*c.record);
    ASSERT_EQ(RestStartRowRequest(*row, request), ERestStart::kStarted);
    const auto seen = fake_.WaitRequests(++sent);
    ASSERT_EQ(seen.size(), sent);
    EXPECT_EQ(seen.back().method, "PUT");
    EXPECT_EQ(seen.back().path, c.path);
    EXPECT_NE(seen.back().body.find("params="), std::string::npos) << seen.back().body;
    // The names are plain letters without spaces, so form encoding leaves them as they are and a
    // simple text search finds them.
    EXPECT_NE(seen.back().body.find(c.name), std::string::npos) << seen.back().body;
    ASSERT_TRUE(watch_.AwaitFinished(sent));
    const auto posted = watch_.TakePosted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].name, c.rsp);
    ASSERT_NE(posted[0].Error(), nullptr);
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  }

  // Without its id the change names nothing: refused, nothing sent.
  const TRestRequestRow* row = RestFindRequestRow(ev::Ev_MT_RestUpdateBookConference_Req);
  ASSERT_NE(row, nullptr);
  // This request differs from the accepted booking change in its missing id; the name is still
  // set, so the record is not empty.
  CMtMsg request = coretest::CoreRequest(ev::Ev_MT_RestUpdateBookConference_Req, "desk*4", {"svc"});
  mt::TMTBookConference noId;
  noId.set_name("WeeklyBooked");
  request.AddBody(noId);
  // The capture is set up before the request starts, so that the refusal's log line counts among
  // its new lines.
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "meeting_rows_no_id.log");
  mtLogRegModule(kRestModule, "rest", 0);
  EXPECT_EQ(RestStartRowRequest(*row, request), ERestStart::kRefused);
  // No wait is needed: a refused start has posted its one error answer by the time it returns.
  const auto posted = watch_.TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_RestUpdateBookConference_Rsp);
  ASSERT_NE(posted[0].Error(), nullptr);
  EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
  // The fake still holds the four accepted changes, so an unchanged total shows that the refused
  // one never reached it.
  EXPECT_EQ(fake_.Requests().size(), sent);
  EXPECT_NE(errors.NewLines(kRestModule).find("Ev_MT_RestUpdateBookConference_Req not sent: no id"),
            std::string::npos);
}

// The client API names the API by its EmAPIVersionType: each of the six
// asks for its own version resource, and the answer carries its name.
TEST_F(MeetingRowsTest, ApiVersionTypeNamesTheApiAsked) {
  // The position is the enum value: index 2 is cast to the type and must ask for
  // /api/v1/eqp/version. Reordering this list breaks the match.
  const char* const names[] = {"vc", "mc", "eqp", "system", "amc", "vrs"};
  std::string routes = "[";
  for (const char* name : names) {
    if (routes.size() > 1) routes += ",";
    // All six routes give the same JSON, so the answers can differ only in the API name taken from
    // the request.
    routes += std::string(R"({"method":"GET","path":"/api/v1/)") + name +
              R"(/version","status":200,"body":"{\"success\":true,\"version\":\"5.2.1\",\"api_level\":3}"})";
  }
  routes += "]";
  ASSERT_TRUE(fake_.SetRoutes(routes));
  const TRestRequestRow* row = RestFindRequestRow(ev::Ev_MT_GetAPIVersion_Req);
  ASSERT_NE(row, nullptr);
  for (size_t i = 0; i < std::size(names); ++i) {
    SCOPED_TRACE(names[i]);
    CMtMsg request = coretest::CoreRequest(ev::Ev_MT_GetAPIVersion_Req, "desk*4", {"svc", "ui"});
    // The API is named by a typed body here and by plain text in the case table above; the same
    // row takes either.
    mt::TMTAPIVersionType type;
    type.set_apitype(static_cast<mt::EmAPIVersionType>(i));
    request.AddBody(type);
    ASSERT_EQ(RestStartRowRequest(*row, request), ERestStart::kStarted);
    // One request goes out per round, so i + 1 is the total so far.
    const auto seen = fake_.WaitRequests(i + 1);
    ASSERT_EQ(seen.size(), i + 1);
    EXPECT_EQ(seen.back().path, std::string("/api/v1/") + names[i] + "/version");
    ASSERT_TRUE(watch_.AwaitFinished(i + 1));
    const auto posted = watch_.TakePosted();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].name, ev::Ev_MT_GetAPIVersion_Rsp);
    ASSERT_NE(posted[0].Error(), nullptr);
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    const auto* info = posted[0].Body<mt::TMTAPIVersionInfo>(1);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->apitype(), names[i]);
    EXPECT_EQ(info->version(), "5.2.1");
    EXPECT_EQ(info->api_level(), 3u);
  }
}

// Every new row is secret and answers as its family; an API name outside the
// six is refused before anything is sent.
TEST_F(MeetingRowsTest, RowsAreSecretAndUnknownApiNamesRefused) {
  // Walks the table itself instead of a list of names, so a row added later is checked too and
  // must be secret. It must also have API type 3 unless it is one of the two events named below.
  for (const TRestRequestRow& row : RestMeetingRequestRows()) {
    SCOPED_TRACE(row.event);
    EXPECT_TRUE(row.secret);
    const std::string event = row.event;
    const bool platformAnswer = event == ev::Ev_MT_GetAPIVersion_Req || event == ev::Ev_MT_GetShareConfLink_Req;
    EXPECT_EQ(row.apiType, platformAnswer ? 1 : 3);
  }
  // The platform login event has no row, so the lookup answers null for it.
  EXPECT_EQ(RestFindRequestRow(ev::Ev_MT_RestPlatformAPILogin_Sys_Req), nullptr);
  const TRestRequestRow* row = RestFindRequestRow(ev::Ev_MT_GetAPIVersion_Req);
  ASSERT_NE(row, nullptr);
  CMtMsg request = coretest::CoreRequest(ev::Ev_MT_GetAPIVersion_Req, "desk*4", {"svc"});
  // Put into the path as it stands, this text would give /api/v1/../mc/version, which is a
  // different resource.
  MeetingRowsText(request, "../mc");
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "meeting_rows_refused.log");
  mtLogRegModule(kRestModule, "rest", 0);
  EXPECT_EQ(RestStartRowRequest(*row, request), ERestStart::kRefused);
  const auto posted = watch_.TakePosted();
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, ev::Ev_MT_GetAPIVersion_Rsp);
  ASSERT_NE(posted[0].Error(), nullptr);
  EXPECT_EQ(posted[0].Error()->errorid(), 10000u);
  EXPECT_EQ(posted[0].Error()->apitype(), mt::emPlatformAPI);
  // Nothing has been sent since SetUp in this test, so the fake's list must be empty and not
  // merely unchanged.
  EXPECT_TRUE(fake_.Requests().empty());
  EXPECT_NE(errors.NewLines(kRestModule).find("Ev_MT_GetAPIVersion_Req not sent: unknown api name"), std::string::npos);
}

}  // namespace
}  // namespace meeting_rows_test
