// ApiCallBack_Meeting fed as the web-API client would feed it: the error
// answers, the dispatch, the context release, and the wrong-kind bodies.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "enum.pb.h"
#include "meeting_fixture.h"
#include "rest_common.h"
#include "structbase.pb.h"
#include "structrest.pb.h"
#include "mtmsg/msgnames.h"

namespace meetingtest {
namespace {

using Names = std::vector<std::string>;

class MeetingCallbackTest : public MeetingAnswerTest {};

// One answer fed to the frame and the names it posts (in order) with the
// errorid of the first one.
struct FrameCase {
  const char* label;
  const char* event;
  uint32_t code;
  const char* body;
  Names names;
  uint32_t errorid;  // of the first message; 0xFFFFFFFF: not checked
};

constexpr uint32_t kAnyError = 0xFFFFFFFF;

TEST_F(MeetingCallbackTest, FrameAnswersTable) {
  const std::string stopWithBlank = std::string(ev::Ev_MT_RestStopConference_Req) + " ";
  const std::string deep = R"({"success":true,"meetings":)" + std::string(1001, '[') + std::string(1001, ']') + "}";
  const std::vector<FrameCase> cases = {
      {"empty 200", ev::Ev_MT_RestGetMeetingsList_Req, 200, "", {ev::Ev_MT_RestGetMeetingsList_Rsp}, 200},
      {"no answer", ev::Ev_MT_RestGetMeetingsList_Req, 0, "", {ev::Ev_MT_RestGetMeetingsList_Rsp}, 0},
      {"404", ev::Ev_MT_RestGetMeetingsList_Req, 404, R"({"success":true,"total":1,"meetings":[{}]})",
       {ev::Ev_MT_RestGetMeetingsList_Rsp}, 404},
      {"empty object", ev::Ev_MT_RestGetMeetingsList_Req, 200, "{}", {}, kAnyError},
      {"scalar root", ev::Ev_MT_RestGetMeetingsList_Req, 200, "5", {}, kAnyError},
      {"no success", ev::Ev_MT_RestGetMeetingsList_Req, 200, R"({"total":3})", {ev::Ev_MT_RestGetMeetingsList_Rsp},
       0},
      {"success false", ev::Ev_MT_RestCreateConference_Req, 200,
       R"({"success":false,"error_code":20001,"description":"x"})", {ev::Ev_MT_RestCreateConference_Rsp}, 20001},
      {"not _Req", ev::Ev_MT_RestGetMeetingsList_Cmd, 500, "", {}, kAnyError},
      {"unknown name", ev::Ev_MT_RestNoSuchThing_Req, 200, R"({"success":true})", {}, kAnyError},
      {"case differs", ev::Ev_MT_RestStopconference_Req, 200, R"({"success":true})", {}, kAnyError},
      {"trailing blank", stopWithBlank.c_str(), 200, R"({"success":true})", {}, kAnyError},
      {"stop", ev::Ev_MT_RestStopConference_Req, 200, R"({"success":true,"anything":[1]})",
       {ev::Ev_MT_RestStopConference_Rsp}, 1000},
      {"delete booked", ev::Ev_MT_RestDeleteBookConference_Req, 200, R"({"success":1})",
       {ev::Ev_MT_RestDeleteBookConference_Rsp}, 1000},
      // Mended: an answer that is neither JSON nor an XML error document gets
      // errorid 10000 instead of leaving the requester waiting.
      {"not json", ev::Ev_MT_RestGetMeetingsList_Req, 200, "<html>oops", {ev::Ev_MT_RestGetMeetingsList_Rsp},
       10000},
      {"nested 1001 deep", ev::Ev_MT_RestGetMeetingsList_Req, 200, deep.c_str(), {ev::Ev_MT_RestGetMeetingsList_Rsp},
       10000},
      {"truncated json", ev::Ev_MT_RestGetMeetingsList_Req, 200, R"({"success":true,"total":2,"meet)",
       {ev::Ev_MT_RestGetMeetingsList_Rsp}, 10000},
      {"other xml root", ev::Ev_MT_RestGetMeetingsList_Req, 200, "<result><a>1</a></result>",
       {ev::Ev_MT_RestGetMeetingsList_Rsp}, 10000},
      {"xml error", ev::Ev_MT_RestGetMeetingsList_Req, 200, "<errorCode><code>20417</code><error>e</error></errorCode>",
       {ev::Ev_MT_RestGetMeetingsList_Rsp}, 20417},
      // Wrong kinds where the frame reads: "success" as text or an object.
      {"success text", ev::Ev_MT_RestCreateConference_Req, 200, R"({"success":"yes"})",
       {ev::Ev_MT_RestCreateConference_Rsp}, 10000},
      {"success object", ev::Ev_MT_RestCreateConference_Req, 200, R"({"success":{"a":1}})",
       {ev::Ev_MT_RestCreateConference_Rsp}, 10000},
      {"array root", ev::Ev_MT_RestCreateConference_Req, 200, R"([1,2])", {ev::Ev_MT_RestCreateConference_Rsp},
       10000},
      {"error_code text", ev::Ev_MT_RestCreateConference_Req, 200, R"({"success":false,"error_code":"x"})",
       {ev::Ev_MT_RestCreateConference_Rsp}, kAnyError},
  };
  for (const FrameCase& c : cases) {
    ClearPosted();
    Feed(c.event, c.code, c.body);
    const std::vector<MeetingPosted> posted = Posted();
    EXPECT_EQ(PostedNames(), c.names) << c.label;
    if (posted.empty() || c.errorid == kAnyError) continue;
    ASSERT_NE(posted[0].Error(), nullptr) << c.label;
    EXPECT_EQ(posted[0].Error()->errorid(), c.errorid) << c.label;
    EXPECT_TRUE(OnRoute(posted[0])) << c.label;
  }
}

TEST_F(MeetingCallbackTest, HttpErrorCarriesOnlyTheCode) {
  Feed(ev::Ev_MT_RestGetMeetingsList_Req, 404, "");
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(posted[0].BodyCount(), 1u);
  const mt::TRestErrorInfo* error = posted[0].Error();
  EXPECT_EQ(error->errorid(), 404u);
  EXPECT_FALSE(error->has_errorinfo());
  EXPECT_FALSE(error->has_apitype());
}

TEST_F(MeetingCallbackTest, FailedDeletionCarriesTemplateId) {
  Feed(ev::Ev_MT_RestDeletePersonalTemplate_Req, 200, R"({"success":false,"error_code":20001,"description":"q"})",
       "tpl-42");
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), Names{ev::Ev_MT_RestDeletePersonalTemplate_Rsp});
  ASSERT_EQ(posted[0].BodyCount(), 2u);
  const mt::TRestErrorInfo* error = posted[0].Error();
  EXPECT_EQ(error->errorid(), 20001u);
  EXPECT_EQ(error->errorinfo(), "q");
  EXPECT_EQ(error->apitype(), mt::emMeetingAPI);
  ASSERT_NE(posted[0].Body<mt::TString>(1), nullptr);
  EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), "tpl-42");
  EXPECT_TRUE(OnRoute(posted[0]));
}

TEST_F(MeetingCallbackTest, SessionExpiredPostsNotificationFirst) {
  Feed(ev::Ev_MT_RestGetMeetingsList_Req, 200, R"({"success":false,"error_code":10102,"description":"gone"})");
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestUserSessionExpired_Ntf, ev::Ev_MT_RestGetMeetingsList_Rsp}));
  EXPECT_TRUE(NoRoute(posted[0]));
  EXPECT_EQ(posted[1].Error()->errorid(), 10102u);
}

TEST_F(MeetingCallbackTest, MissingContextPostsNothing) {
  ApiCallBack_Meeting(nullptr, 0, 200, "{\"success\":true}", 16, nullptr, 0, nullptr);
  EXPECT_TRUE(Posted().empty());
}

TEST_F(MeetingCallbackTest, CreatePersonalTemplateAnswersAndNotifies) {
  Feed(ev::Ev_MT_RestCreatePersonalTemplate_Req, 200,
       R"({"success":true,"template_id":"t1","description":"made"})");
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(),
            (Names{ev::Ev_MT_RestCreatePersonalTemplate_Rsp, ev::Ev_MT_RestCreatePersonalTemplate_Ntf}));
  EXPECT_TRUE(OnRoute(posted[0]));
  ASSERT_EQ(posted[0].BodyCount(), 2u);
  EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
  EXPECT_EQ(posted[0].Error()->errorinfo(), "made");
  EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), "t1");
  EXPECT_TRUE(NoRoute(posted[1]));
  ASSERT_EQ(posted[1].BodyCount(), 1u);
  EXPECT_EQ(posted[1].Body<mt::TString>(0)->value(), "t1");
}

TEST_F(MeetingCallbackTest, DeleteTemplatesAnswerWithSavedId) {
  for (const char* event : {ev::Ev_MT_RestDeletePersonalTemplate_Req, ev::Ev_MT_RestDeleteCommonTemplate_Req}) {
    ClearPosted();
    Feed(event, 200, R"({"success":true,"template_id":"other"})", "tpl-7");
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 2u) << event;
    EXPECT_EQ(posted[0].Error()->errorid(), 1000u);
    EXPECT_FALSE(posted[0].Error()->has_errorinfo());
    EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), "tpl-7");
    EXPECT_TRUE(NoRoute(posted[1]));
    EXPECT_EQ(posted[1].Body<mt::TString>(0)->value(), "tpl-7");
  }
}

TEST_F(MeetingCallbackTest, CookiesOnlyFrom200WithHeader) {
  struct Row {
    uint32_t code;
    bool stored;
  };
  for (const Row& r : {Row{200, true}, Row{404, false}}) {
    {
      CRestLockGuard lock;
      std::memset(g_atRestCookie, 0, sizeof(g_atRestCookie));
    }
    Feed(ev::Ev_MT_RestStopConference_Req, r.code, R"({"success":true})", nullptr,
         "HTTP/1.1 200 OK\r\nSet-Cookie: SESSION=abc; Path=/\r\n\r\n");
    CRestLockGuard lock;
    bool found = false;
    for (const TRestCookie& entry : g_atRestCookie) {
      for (const auto& pair : entry.pairs) {
        if (std::strcmp(pair.name, "SESSION") == 0) found = true;
      }
    }
    EXPECT_EQ(found, r.stored) << r.code;
  }
  CRestLockGuard lock;
  std::memset(g_atRestCookie, 0, sizeof(g_atRestCookie));
}

// Wrong-kind values where the parsers read keys outside any handler of the
// read order: every request still gets its answer, lists their _Fin_Rsp.
struct WrongKindCase {
  const char* event;
  const char* body;
  Names names;
  uint32_t errorid;
};

TEST_F(MeetingCallbackTest, WrongKindBodiesStillAnswer) {
  const std::vector<WrongKindCase> cases = {
      {ev::Ev_MT_RestCreatePersonalTemplate_Req, R"({"success":true,"template_id":[1]})",
       {ev::Ev_MT_RestCreatePersonalTemplate_Rsp}, 10000},
      {ev::Ev_MT_RestModifyCommonTemplate_Req, R"({"success":true,"template_id":"a","description":{"x":1}})",
       {ev::Ev_MT_RestModifyCommonTemplate_Rsp}, 10000},
      {ev::Ev_MT_RestCreateConference_Req, R"({"success":true,"conf_id":{"a":1},"meeting_id":"m"})",
       {ev::Ev_MT_RestCreateConference_Rsp}, 10000},
      {ev::Ev_MT_RestCreateBookConference_Req, R"({"success":true,"conf_id":"c","meeting_id":[]})",
       {ev::Ev_MT_RestCreateBookConference_Rsp}, 10000},
      {ev::Ev_MT_RestUpdateBookConference_Req, R"({"success":true,"conf_id":"c","meeting_id":["m"]})",
       {ev::Ev_MT_RestUpdateBookConference_Rsp}, 10000},
      {ev::Ev_MT_RestGetConfNameVerify_Req, R"({"success":true,"result":"1"})", {ev::Ev_MT_RestGetConfNameVerify_Rsp},
       10000},
      {ev::Ev_MT_GetShareConfLink_Req, R"({"success":true,"conf_link":{}})", {ev::Ev_MT_GetShareConfLink_Rsp}, 10000},
      {ev::Ev_MT_RestCreatePersonalMeetingRoom_Req, R"({"success":true,"template_id":"t","e164":[9]})",
       {ev::Ev_MT_RestCreatePersonalMeetingRoom_Rsp}, 10000},
      {ev::Ev_MT_RestModifyPersonalMeetingRoom_Req, R"({"success":true,"template_id":{}})",
       {ev::Ev_MT_RestModifyPersonalMeetingRoom_Rsp}, 10000},
      {ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Req, R"({"success":true,"conf_id":[],"meeting_id":"m"})",
       {ev::Ev_MT_RestCreatePersonalMeetingRoomConf_Rsp}, 10000},
      // Lists given as objects: an error answer, then the closing message.
      {ev::Ev_MT_RestGetPersonalTemplatesList_Req, R"({"success":true,"personal_templates":{"a":{},"b":{}}})",
       {ev::Ev_MT_RestGetPersonalTemplatesList_Rsp, ev::Ev_MT_RestGetPersonalTemplatesList_Fin_Rsp}, 10000},
      {ev::Ev_MT_RestGetCommonTemplateList_Req, R"({"success":true,"public_templates":{"a":1}})",
       {ev::Ev_MT_RestGetCommonTemplateList_Rsp, ev::Ev_MT_RestGetCommonTemplateList_Fin_Rsp}, 10000},
      {ev::Ev_MT_RestGetBookConferenceList_Req, R"({"success":true,"total":2,"booked_confs":{"a":1}})",
       {ev::Ev_MT_RestGetBookConferenceList_Rsp, ev::Ev_MT_RestGetBookConferenceList_Fin_Rsp}, 10000},
      {ev::Ev_MT_RestGetMeetingsList_Req, R"({"success":true,"total":1,"meetings":{"a":{}}})",
       {ev::Ev_MT_RestGetMeetingsList_Rsp, ev::Ev_MT_RestGetMeetingsList_Fin_Rsp}, 10000},
      {ev::Ev_MT_RestGetConferenceList_Req, R"({"success":true,"total":1,"confs":{"a":{}}})",
       {ev::Ev_MT_RestGetConferenceList_Rsp, ev::Ev_MT_RestGetConferenceList_Fin_Rsp}, 10000},
      // "total" of the wrong kind reads as 0.
      {ev::Ev_MT_RestGetMeetingsList_Req, R"({"success":true,"total":"9","meetings":[{},{}]})",
       {ev::Ev_MT_RestGetMeetingsList_Rsp, ev::Ev_MT_RestGetMeetingsList_Fin_Rsp}, 1000},
      {ev::Ev_MT_RestGetMeetingsList_Req, R"({"success":true,"total":[1],"meetings":[{}]})",
       {ev::Ev_MT_RestGetMeetingsList_Rsp, ev::Ev_MT_RestGetMeetingsList_Fin_Rsp}, 1000},
      // Elements of the wrong kind stay in the page, empty.
      {ev::Ev_MT_RestGetMeetingsList_Req, R"({"success":true,"total":2,"meetings":["x",[1]]})",
       {ev::Ev_MT_RestGetMeetingsList_Rsp, ev::Ev_MT_RestGetMeetingsList_Fin_Rsp}, 1000},
      // Details stop at the failing key and still answer.
      {ev::Ev_MT_RestGetConferenceInfoByID_Req, R"({"success":true,"name":{"a":1}})",
       {ev::Ev_MT_RestGetConferenceInfoByID_Rsp}, 1000},
      {ev::Ev_MT_RestGetBookConferenceInfoByID_Req, R"({"success":true,"rooms":"x","bitrate":[]})",
       {ev::Ev_MT_RestGetBookConferenceInfoByID_Rsp}, 1000},
      {ev::Ev_MT_RestGetCommonTemplateByID_Req, R"({"success":true,"video_formats":{"a":1},"vmp":"x"})",
       {ev::Ev_MT_RestGetCommonTemplateByID_Rsp}, 1000},
      {ev::Ev_MT_RestGetPerTemplateByID_Req, R"({"success":true,"speaker":"x","vips":{"a":1}})",
       {ev::Ev_MT_RestGetPerTemplateByID_Rsp}, 1000},
      {ev::Ev_MT_RestGetPersonalMeetingRoom_Req, R"({"success":true,"bitrate":"high"})",
       {ev::Ev_MT_RestGetPersonalMeetingRoom_Rsp}, 1000},
  };
  for (const WrongKindCase& c : cases) {
    ClearPosted();
    Feed(c.event, 200, c.body);
    const auto posted = Posted();
    EXPECT_EQ(PostedNames(), c.names) << c.event << " " << c.body;
    if (posted.empty()) continue;
    ASSERT_NE(posted[0].Error(), nullptr) << c.body;
    EXPECT_EQ(posted[0].Error()->errorid(), c.errorid) << c.event << " " << c.body;
    for (const MeetingPosted& p : posted) EXPECT_TRUE(OnRoute(p)) << c.event;
  }
}

}  // namespace
}  // namespace meetingtest
