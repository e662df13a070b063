// The virtual-meeting-room callback (VConfApiCallBack_) and the operations
// callback (ApiCallBack_Operation) fed as the web-API client would feed them:
// every error path, the room answers and their pages, the upload and
// feedback chain.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "enum.pb.h"
#include "meeting_fixture.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "rest_common.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "structrest.pb.h"

namespace meetingtest {
namespace {

using Names = std::vector<std::string>;

class VconfOpsTest : public MeetingAnswerTest {
 protected:
  void Vconf(const std::string& event, uint32_t code, const std::string& body, const std::string& header = {}) {
    VConfApiCallBack_(nullptr, 0, code, body.empty() ? nullptr : body.data(), static_cast<uint32_t>(body.size()),
                      header.empty() ? nullptr : header.data(), static_cast<uint32_t>(header.size()),
                      MakeParam(event));
  }
  void Ops(const std::string& event, uint32_t code, const std::string& body, const std::string& header = {},
           const char* savedText = nullptr) {
    ApiCallBack_Operation(nullptr, 0, code, body.empty() ? nullptr : body.data(), static_cast<uint32_t>(body.size()),
                          header.empty() ? nullptr : header.data(), static_cast<uint32_t>(header.size()),
                          MakeParam(event, savedText, 1));
  }
  static bool HasCookie(const char* name) {
    CRestLockGuard lock;
    for (const TRestCookie& entry : g_atRestCookie) {
      for (const auto& pair : entry.pairs) {
        if (std::strcmp(pair.name, name) == 0) return true;
      }
    }
    return false;
  }
  static void ClearCookies() {
    CRestLockGuard lock;
    std::memset(g_atRestCookie, 0, sizeof(g_atRestCookie));
  }
};

constexpr uint32_t kNoCheck = 0xFFFFFFFF;

// The new ERROR lines of a case hold the expected one, or are none when
// no line is expected ("").
void ExpectErrorLineOrNone(const std::string& lines, const char* expected) {
  if (*expected != '\0') {
    EXPECT_NE(lines.find(expected), std::string::npos) << lines;
  } else {
    EXPECT_EQ(lines, "");
  }
}

// One answer to the room callback: the names posted and the result of the
// first (errorcode; kNoCheck: not checked), and the ERROR text expected.
struct VconfFrameCase {
  const char* label;
  const char* event;
  uint32_t code;
  const char* body;
  Names names;
  uint32_t errorcode;
  const char* errorLine;
};

TEST_F(VconfOpsTest, VconfFrameErrors) {
  const std::vector<VconfFrameCase> cases = {
      {"500 list", ev::Ev_MT_RestGetVConfList_Req, 500, R"({"success":true})", {ev::Ev_MT_RestGetVConfList_Rsp},
       10000, "[ApiCallBack_] error code[500]"},
      {"no answer", ev::Ev_MT_RestGetVConfResource_Req, 0, "", {ev::Ev_MT_RestGetVConfResource_Rsp}, 10000,
       "[ApiCallBack_] error code[0]"},
      {"empty 200", ev::Ev_MT_RestGetVConfDetailInfo_Req, 200, "", {ev::Ev_MT_RestGetVConfDetailInfo_Rsp}, 10000,
       "[ApiCallBack_] error code[200]"},
      {"not _Req", ev::Ev_MT_RestGetVConfList_Cmd, 500, "", {}, kNoCheck, "[ApiCallBack_] error code[500]"},
      // Mended: neither JSON nor XML still answers the requester.
      {"not json", ev::Ev_MT_RestGetVConfList_Req, 200, "<html>oops", {ev::Ev_MT_RestGetVConfList_Rsp}, 10000,
       "[ApiCallBack_] error data"},
      {"xml error", ev::Ev_MT_RestGetVConfList_Req, 200, "<errorCode><code>20417</code><error>e</error></errorCode>",
       {ev::Ev_MT_RestGetVConfList_Rsp}, 20417, ""},
      {"other xml root", ev::Ev_MT_RestGetVConfList_Req, 200, "<result/>", {}, kNoCheck, ""},
      {"empty object", ev::Ev_MT_RestGetVConfList_Req, 200, "{}", {}, kNoCheck, ""},
      {"success false", ev::Ev_MT_RestCreateVirtualConf_Req, 200,
       R"({"success":false,"error_code":20001,"description":"no"})", {ev::Ev_MT_RestCreateVirtualConf_Rsp}, 20001,
       ""},
      {"success text", ev::Ev_MT_RestGetVConfList_Req, 200, R"({"success":"yes"})",
       {ev::Ev_MT_RestGetVConfList_Rsp}, 10000, "success unreadable"},
      {"unknown name", ev::Ev_MT_RestGetVConfNothing_Req, 200, R"({"success":true})", {}, kNoCheck, ""},
      {"expired session", ev::Ev_MT_RestGetVConfList_Req, 200, R"({"success":false,"error_code":10102})",
       {ev::Ev_MT_RestUserSessionExpired_Ntf, ev::Ev_MT_RestGetVConfList_Rsp}, kNoCheck, ""},
  };
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "vconf_frame.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  for (const VconfFrameCase& c : cases) {
    SCOPED_TRACE(c.label);
    ClearPosted();
    Vconf(c.event, c.code, c.body);
    const auto posted = Posted();
    EXPECT_EQ(PostedNames(), c.names);
    ExpectErrorLineOrNone(errors.NewLines(kRestModule), c.errorLine);
    if (posted.empty()) continue;
    const auto& last = posted.back();
    EXPECT_TRUE(OnRoute(last));
    ASSERT_EQ(last.BodyCount(), 1u);
    const auto* result = last.Body<mt::TMTVConfResult>(0);
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(result->success());
    if (c.errorcode != kNoCheck) {
      EXPECT_EQ(result->errorcode(), c.errorcode);
    }
    EXPECT_FALSE(result->has_description());
  }
  Vconf(ev::Ev_MT_RestGetVConfList_Req, 200, R"({"success":false,"error_code":10102})");
  EXPECT_EQ(Posted().back().Body<mt::TMTVConfResult>(0)->errorcode(), 10102u);
}

TEST_F(VconfOpsTest, VconfMissingContextPostsNothing) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "vconf_noparam.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  VConfApiCallBack_(nullptr, 0, 200, "{\"success\":true}", 16, nullptr, 0, nullptr);
  ApiCallBack_Operation(nullptr, 0, 201, "{\"success\":true}", 16, nullptr, 0, nullptr);
  EXPECT_TRUE(Posted().empty());
  const std::string lines = errors.Text();
  EXPECT_NE(lines.find("[VConfApiCallBack_] : pParam = NULL: Error! return!"), std::string::npos);
  EXPECT_NE(lines.find("[ApiCallBack_Operation] : pParam = NULL: Error! return!"), std::string::npos);
}

// Pages of at most 4 rooms, every one on the route, then the closing message.
TEST_F(VconfOpsTest, VconfListPages) {
  struct Row {
    int rooms;
    std::vector<int> pages;
  };
  for (const Row& r : {Row{9, {4, 4, 1}}, Row{8, {4, 4}}, Row{3, {3}}, Row{0, {}}}) {
    SCOPED_TRACE(r.rooms);
    std::string list = "[";
    for (int i = 0; i < r.rooms; ++i) list += (i ? "," : "") + std::string(R"({"id":"v)") + std::to_string(i) + "\"}";
    list += "]";
    ClearPosted();
    Vconf(ev::Ev_MT_RestGetVConfList_Req, 200, R"({"success":true,"virtual_meeting_rooms":)" + list + "}");
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), r.pages.size() + 1);
    int n = 0;
    for (size_t i = 0; i < r.pages.size(); ++i) {
      EXPECT_EQ(posted[i].name, ev::Ev_MT_RestGetVConfList_Rsp);
      EXPECT_TRUE(OnRoute(posted[i]));
      const auto* result = posted[i].Body<mt::TMTVConfResult>(0);
      ASSERT_NE(result, nullptr);
      EXPECT_TRUE(result->success());
      EXPECT_EQ(result->errorcode(), 0u);
      const auto* page = posted[i].Body<mt::TMTVConfList>(1);
      ASSERT_NE(page, nullptr);
      ASSERT_EQ(page->confinfo_size(), r.pages[i]);
      for (const auto& room : page->confinfo()) EXPECT_EQ(room.confid(), "v" + std::to_string(n++));
    }
    EXPECT_EQ(posted.back().name, ev::Ev_MT_RestGetVConfList_Fin_Rsp);
    EXPECT_TRUE(OnRoute(posted.back()));
    EXPECT_EQ(posted.back().BodyCount(), 0u);
  }
}

TEST_F(VconfOpsTest, VconfListRoomFieldsAndUnreadableList) {
  Vconf(ev::Ev_MT_RestGetVConfList_Req, 200, R"({"success":true,"virtual_meeting_rooms":[
      {"id":"v1","e164":"0512","name":"Room","conf_name":"Weekly","safe_conf":1,"status":1,"max_join_mt":64,
       "encrypted_key":"k-1","bitrate":2048,"exclusive":1,"resolution":12,"conf_type":1,"enable_rtc":1,
       "exclusive_users":[{"name":"Ann","account":"ann@x","account_type":9}]}]})");
  auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetVConfList_Rsp, ev::Ev_MT_RestGetVConfList_Fin_Rsp}));
  const mt::TMTVConfInfo& room = posted[0].Body<mt::TMTVConfList>(1)->confinfo(0);
  EXPECT_EQ(room.confe164(), "0512");
  EXPECT_EQ(room.virualroomname(), "Room");
  EXPECT_EQ(room.confname(), "Weekly");
  EXPECT_EQ(room.confstatus(), mt::emVConf_Busy);
  EXPECT_EQ(room.maxjoinmt(), mt::emMaxJoinMt_64);
  EXPECT_EQ(room.encryptedkey(), "k-1");
  EXPECT_EQ(room.bitrate(), 2048u);
  EXPECT_TRUE(room.exclusive());
  EXPECT_EQ(room.resolution(), mt::emMtHD720p1280x720);
  EXPECT_EQ(room.conftype(), mt::emRestMeetingType_Mix);
  ASSERT_EQ(room.exuser_size(), 1);
  EXPECT_EQ(room.exuser(0).account(), "ann@x");
  EXPECT_EQ(room.exuser(0).accounttype(), mt::emAddrIP);

  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "vconf_list.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  ClearPosted();
  Vconf(ev::Ev_MT_RestGetVConfList_Req, 200, R"({"success":true,"virtual_meeting_rooms":{"a":{"id":"v"}}})");
  posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetVConfList_Rsp, ev::Ev_MT_RestGetVConfList_Fin_Rsp}));
  EXPECT_EQ(posted[0].Body<mt::TMTVConfResult>(0)->errorcode(), 10000u);
  EXPECT_NE(errors.Text().find("virtual_meeting_rooms unreadable"), std::string::npos);
}

TEST_F(VconfOpsTest, VconfDetail) {
  Vconf(ev::Ev_MT_RestGetVConfDetailInfo_Req, 200, R"({"success":true,"name":"Room","e164":"0512","duration":90,
      "bitrate":1024,"video_formats":[{"format":5,"resolution":13,"frame":30,"bitrate":1024}],"conf_name":"Weekly",
      "conf_type":1,"enable_rtc":1,"safe_conf":0,"status":0,"max_join_mt":100,"cascade_upload":true,
      "cascade_return_para":3,"mute":1,"recorder":{"publish_mode":1,"doubleflow":2,"anonymous":0,"vrs_id":"vrs"},
      "encrypted_key":"secret-k","dual_mode":3,"call_mode":0,"call_times":5,"call_interval":20,
      "voice_activity_detection":true,"one_reforming":1,"exclusive":false,"anonymous_mt":2,
      "mix":{"mode":1},"vmp":{"mode":9},
      "exclusive_user":[{"name":"Ann","acount":"ann@x","account":"wrong","account_type":9}]})");
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetVConfDetailInfo_Rsp}));
  EXPECT_TRUE(OnRoute(posted[0]));
  const auto* result = posted[0].Body<mt::TMTVConfResult>(0);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(result->success());
  EXPECT_EQ(result->errorcode(), 0u);
  const auto* d = posted[0].Body<mt::TMTVConfDetailInfo>(1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->virtualroomname(), "Room");
  EXPECT_EQ(d->duration(), 90u);
  ASSERT_EQ(d->videoformatlist_size(), 1);
  EXPECT_EQ(d->videoformatlist(0).videoformat(), mt::emVH264);
  EXPECT_EQ(d->videoformatlist(0).rate(), 1024u);
  EXPECT_EQ(d->meetingtype(), mt::emRestMeetingType_Mix);
  EXPECT_EQ(d->maxjoinmt(), mt::emMaxJoinMt_8);
  EXPECT_EQ(d->confstatus(), mt::emVConf_Idle);
  EXPECT_TRUE(d->cascadeupload());
  EXPECT_FALSE(d->cascadereturn());
  EXPECT_TRUE(d->has_cascadereturn());
  EXPECT_EQ(d->cascadereturnpara(), 3u);
  EXPECT_TRUE(d->initmute());
  EXPECT_EQ(d->mixinfo().mode(), mt::emMcuSmartMix);
  EXPECT_FALSE(d->mixinfo().has_enable());
  EXPECT_EQ(d->vmp(), mt::emAutoScreenVmp);
  EXPECT_TRUE(d->record().doubleflow());
  EXPECT_FALSE(d->record().anonymous());
  EXPECT_EQ(d->record().vrsid(), "vrs");
  EXPECT_EQ(d->encryptedkey(), "secret-k");
  EXPECT_EQ(d->dualmode(), mt::MT_DUAL_MODE_EVERYONE);
  EXPECT_EQ(d->answermode(), mt::emAnswerModeManu);
  EXPECT_EQ(d->calltimes(), 5u);
  EXPECT_TRUE(d->voiceinspireenable());
  EXPECT_EQ(d->anonymous_mt(), 2u);
  ASSERT_EQ(d->exuser_size(), 1);
  EXPECT_EQ(d->exuser(0).account(), "ann@x");
  EXPECT_EQ(d->exuser(0).accounttype(), mt::emAddrIP);
}

TEST_F(VconfOpsTest, VconfAnswerModeMap) {
  struct Row {
    const char* callMode;
    mt::EmAnswerMode mode;
  };
  for (const Row& r : {Row{"0", mt::emAnswerModeManu}, Row{"1", mt::emAnswerModeAuto},
                       Row{"\"0\"", mt::emAnswerModeAuto}, Row{"null", mt::emAnswerModeAuto}}) {
    SCOPED_TRACE(r.callMode);
    ClearPosted();
    Vconf(ev::Ev_MT_RestGetVConfDetailInfo_Req, 200, std::string(R"({"success":true,"call_mode":)") + r.callMode + "}");
    const auto posted = Posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].Body<mt::TMTVConfDetailInfo>(1)->answermode(), r.mode);
  }
}

TEST_F(VconfOpsTest, VconfResourcesAndCreate) {
  Vconf(ev::Ev_MT_RestGetVConfResource_Req, 200, R"({"success":true,"resource_type":1,"resources":[
      {"name":"8x720","total":8,"used":2,"resolution":12,"max_join_mt":32},
      {"name":"odd","total":4,"used":1,"resolution":"hd","max_join_mt":7}]})");
  auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestGetVConfResource_Rsp}));
  const auto* res = posted[0].Body<mt::TMTVConfResources>(1);
  ASSERT_NE(res, nullptr);
  ASSERT_EQ(res->resource_size(), 2);
  EXPECT_EQ(res->resource(0).resolution(), mt::emMtHD720p1280x720);
  EXPECT_EQ(res->resource(0).maxjoinmt(), mt::emMaxJoinMt_32);
  EXPECT_FALSE(res->resource(1).has_resolution());
  EXPECT_EQ(res->resource(1).name(), "odd");
  EXPECT_EQ(res->resource(1).total(), 4u);
  EXPECT_EQ(res->resource(1).used(), 1u);
  EXPECT_EQ(res->resource(1).maxjoinmt(), mt::emMaxJoinMt_8);
  EXPECT_EQ(res->resourcetype(), mt::emResourceType_LimitP);

  ClearPosted();
  Vconf(ev::Ev_MT_RestCreateVirtualConf_Req, 200, R"({"success":true,"template_id":"t-5","description":"made"})");
  posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_RestCreateVirtualConf_Rsp}));
  EXPECT_TRUE(OnRoute(posted[0]));
  ASSERT_EQ(posted[0].BodyCount(), 1u);
  const auto* created = posted[0].Body<mt::TMTVConfResult>(0);
  EXPECT_TRUE(created->success());
  EXPECT_EQ(created->templateid(), "t-5");
  EXPECT_EQ(created->errorcode(), 0u);
  EXPECT_EQ(created->description(), "made");
}

TEST_F(VconfOpsTest, VconfCookiesFromAnyCodeAndMaskedLog) {
  ClearCookies();
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "vconf_body.log", {{kRestModule, "rest"}});
  Vconf(ev::Ev_MT_RestGetVConfList_Req, 401, "", "HTTP/1.1 401 Unauthorized\r\nSet-Cookie: VSID=v1; Path=/\r\n\r\n");
  EXPECT_TRUE(HasCookie("VSID"));
  Vconf(ev::Ev_MT_RestGetVConfDetailInfo_Req, 200,
        R"({"success":true,"encrypted_key":"K-77-secret","password":"P-88-secret"})");
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("[VConfApiCallBack_ ]strEventId[Ev_MT_RestGetVConfDetailInfo_Req] szData["), std::string::npos);
  EXPECT_EQ(text.find("K-77-secret"), std::string::npos);
  EXPECT_EQ(text.find("P-88-secret"), std::string::npos);
  EXPECT_NE(log.Errors().find("[ApiCallBack_] error code[401]"), std::string::npos);
  ClearCookies();
}

// ---- operations --------------------------------------------------------------------------

// An answer to the operations callback and what the requester gets. The
// feedback chain's outcome (Ev_MT_CreateTerminalFeedback_Rsp) goes to its
// subscriber, the terminal service, never on the request's route as well:
// it would reach the service twice.
struct OpsCase {
  const char* label;
  const char* event;
  uint32_t code;
  const char* body;
  Names names;
  bool routed;
  uint32_t errorid;  // TRestErrorInfo of the last message; kNoCheck: none expected
  const char* errorLine;
};

TEST_F(VconfOpsTest, OpsErrors) {
  const std::vector<OpsCase> cases = {
      {"upload 200", ev::Ev_MT_RestUploadFile_Req, 200, R"({"success":true,"file":{"file_id":"f"}})",
       {ev::Ev_MT_CreateTerminalFeedback_Rsp}, false, 200, "[ApiCallBack_Operation] error code[200]"},
      {"feedback no answer", ev::Ev_MT_CreateTerminalFeedback_Req, 0, "", {ev::Ev_MT_CreateTerminalFeedback_Rsp},
       false, 0, "[ApiCallBack_Operation ]strEventId[Ev_MT_CreateTerminalFeedback_Rsp] dwCode[0]"},
      {"upload 201 empty", ev::Ev_MT_RestUploadFile_Req, 201, "", {ev::Ev_MT_CreateTerminalFeedback_Rsp}, false, 201,
       "[ApiCallBack_Operation] error code[201]"},
      {"other 500", ev::Ev_MT_RestOpsSomething_Req, 500, "", {ev::Ev_MT_RestOpsSomething_Rsp}, true, 500,
       "[ApiCallBack_Operation ]strEventId[Ev_MT_RestOpsSomething_Rsp] dwCode[500]"},
      {"xml error upload", ev::Ev_MT_RestUploadFile_Req, 201,
       "<errorCode><code>20417</code><error>e</error></errorCode>", {ev::Ev_MT_RestUploadFile_Rsp}, true, 20417, ""},
      // Mended: an answer neither JSON nor XML still answers the requester.
      {"not json", ev::Ev_MT_CreateTerminalFeedback_Req, 201, "<html>", {ev::Ev_MT_CreateTerminalFeedback_Rsp}, false,
       10000, "[ApiCallBack_Operation] error data"},
      {"empty object", ev::Ev_MT_RestUploadFile_Req, 201, "{}", {}, false, kNoCheck, ""},
      {"201 other name", ev::Ev_MT_RestOpsSomething_Req, 201, R"({"success":true})", {}, false, kNoCheck, ""},
      {"success text", ev::Ev_MT_RestUploadFile_Req, 201, R"({"success":"yes"})",
       {ev::Ev_MT_CreateTerminalFeedback_Rsp}, false, 10000, "answer unreadable"},
  };
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "ops_frame.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  for (const OpsCase& c : cases) {
    SCOPED_TRACE(c.label);
    ClearPosted();
    Ops(c.event, c.code, c.body);
    const auto posted = Posted();
    EXPECT_EQ(PostedNames(), c.names);
    ExpectErrorLineOrNone(errors.NewLines(kRestModule), c.errorLine);
    if (posted.empty()) continue;
    const auto& last = posted.back();
    EXPECT_EQ(OnRoute(last), c.routed);
    const bool chain = last.name == ev::Ev_MT_CreateTerminalFeedback_Rsp;
    ASSERT_EQ(last.BodyCount(), chain ? 2u : 1u);
    if (chain) {
      ASSERT_NE(last.Body<mt::TBOOL32>(0), nullptr);
      EXPECT_FALSE(last.Body<mt::TBOOL32>(0)->value());
    }
    const auto* error = last.Body<mt::TRestErrorInfo>(chain ? 1 : 0);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->errorid(), c.errorid);
  }
}

TEST_F(VconfOpsTest, OpsUploadBecomesFeedbackRequest) {
  Ops(ev::Ev_MT_RestUploadFile_Req, 201,
      R"({"success":true,"file":{"file_id":"f-1","file_name":"log.zip","file_type":"zip","extension_name":".zip",
          "file_size":5120,"upload_time":"2026-01-02 03:04:05"}})",
      {}, "the camera froze");
  const auto posted = Posted();
  ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_CreateTerminalFeedback_Req}));
  EXPECT_TRUE(NoRoute(posted[0]));
  const auto* file = posted[0].Body<mt::TMTUploadFileMsg>(0);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(file->file_id(), "f-1");
  EXPECT_EQ(file->file_name(), "log.zip");
  EXPECT_EQ(file->file_type(), "zip");
  EXPECT_EQ(file->extension_name(), ".zip");
  EXPECT_EQ(file->file_size(), "5120");
  EXPECT_EQ(file->upload_time(), "2026-01-02 03:04:05");
  const auto* feedback = posted[0].Body<mt::TMTFeedbackParam>(1);
  ASSERT_NE(feedback, nullptr);
  EXPECT_EQ(feedback->content(), "the camera froze");
}

TEST_F(VconfOpsTest, OpsRefusalsAndFeedbackAnswers) {
  struct Row {
    const char* label;
    const char* event;
    const char* body;
    bool ok;
    uint32_t code;      // TU32 when refused
    const char* id;     // TString when done
  };
  const std::vector<Row> rows = {
      {"upload refused", ev::Ev_MT_RestUploadFile_Req, R"({"success":false,"error_code":30001})", false, 30001, ""},
      {"feedback refused", ev::Ev_MT_CreateTerminalFeedback_Req, R"({"success":false,"error_code":30002})", false,
       30002, ""},
      {"feedback made", ev::Ev_MT_CreateTerminalFeedback_Req, R"({"success":true,"feedback_id":"fb-9"})", true, 0,
       "fb-9"},
      {"feedback id number", ev::Ev_MT_CreateTerminalFeedback_Req, R"({"success":true,"feedback_id":77})", true, 0,
       "77"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.label);
    ClearPosted();
    Ops(r.event, 201, r.body);
    const auto posted = Posted();
    ASSERT_EQ(PostedNames(), (Names{ev::Ev_MT_CreateTerminalFeedback_Rsp}));
    EXPECT_TRUE(NoRoute(posted[0]));
    ASSERT_EQ(posted[0].BodyCount(), 2u);
    EXPECT_EQ(posted[0].Body<mt::TBOOL32>(0)->value(), r.ok);
    if (r.ok) {
      ASSERT_NE(posted[0].Body<mt::TString>(1), nullptr);
      EXPECT_EQ(posted[0].Body<mt::TString>(1)->value(), r.id);
    } else {
      ASSERT_NE(posted[0].Body<mt::TU32>(1), nullptr);
      EXPECT_EQ(posted[0].Body<mt::TU32>(1)->value(), r.code);
    }
  }
}

TEST_F(VconfOpsTest, OpsCookiesOnlyFrom201) {
  mtlogtest::ErrorLogCapture errors(::testing::TempDir() + "ops_cookies.log");
  ASSERT_TRUE(errors.started());
  mtLogRegModule(kRestModule, "rest", 0);
  const std::string header = "HTTP/1.1 201 Created\r\nSet-Cookie: OSID=o1; Path=/\r\n\r\n";
  for (const uint32_t code : {200u, 201u}) {
    SCOPED_TRACE(code);
    ClearCookies();
    Ops(ev::Ev_MT_CreateTerminalFeedback_Req, code, R"({"success":true,"feedback_id":"x"})", header);
    EXPECT_EQ(HasCookie("OSID"), code == 201);
  }
  EXPECT_NE(errors.Text().find("[ApiCallBack_Operation] error code[200]"), std::string::npos);
  ClearCookies();
}

}  // namespace
}  // namespace meetingtest
