// The meeting-control object's requests with rules of their own, on the real
// API: the meeting change's two posts, the checked deletes, the null ids,
// the API version's types, the personal-room requests that take a null, the
// null arguments a request needs, the external conference's end, the log
// lines (records in their redacted text form) and the records of several
// megabytes read in place on a small stack.

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "mg_fixture.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtapi/mtapi_mg.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmeetingctrl.h"
#include "mtmg_objref.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structrest.pb.h"

namespace mg_req_rules_test {

using objtest::CmdRow;
using objtest::Put;
using objtest::Zeroed;

class MgReqRulesTest : public mgtest::MgApiTest {
 protected:
  std::string LogFile(const char* name) { return ::testing::TempDir() + "/" + name; }
};

// ---- the meeting change -------------------------------------------------------------------

TEST_F(MgReqRulesTest, AMeetingChangePostsTheMeetingThenItsParticipants) {
  auto change = Zeroed<TMTModifyMeeting_Api>();
  change->dwMeetingId = 42;
  Put(change->achSubject, "retro");
  change->dwParticipantCnt = 2;
  Put(change->achParticipants[0], "bob");
  Put(change->achParticipants[1], "carol");
  ClearPosted();
  EXPECT_EQ(ZrtMt_RestModifyMeetingReq(change.get(), 1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyMeeting_Req,
                           {{"mt.TMTModifyMeeting", R"(meetingid: 42 subject: "retro")"}}, 1));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyMeetingParticipants_Cmd,
                           {{"mt.TMTModifyMeetingParticipants", R"(participants: "bob" participants: "carol")"}}, 1));
  ExpectNothingPosted();
}

TEST_F(MgReqRulesTest, AMeetingChangeReportsItsFirstPostsFailure) {
  // A change whose meeting record does not fit one bus message (every text
  // of its video-meeting parameters full) fails its first post; the
  // participants still go, and the first post's failure is the answer.
  auto change = Zeroed<TMTModifyMeeting_Api>();
  change->dwMeetingId = 43;
  std::memset(static_cast<void*>(&change->tVMeetingParam), 'p', sizeof change->tVMeetingParam);
  change->dwParticipantCnt = 1;
  Put(change->achParticipants[0], "dave");
  mtlogtest::DebugLogCapture log(LogFile("mg_modify_first_failed.log"), {{"MDL_MTAPI_MG", "mtapi"}});
  ClearPosted();
  EXPECT_EQ(ZrtMt_RestModifyMeetingReq(change.get(), 1), 1u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyMeetingParticipants_Cmd,
                           {{"mt.TMTModifyMeetingParticipants", R"(participants: "dave")"}}, 1));
  ExpectNothingPosted();
  log.Stop();
  const std::string errors = log.Errors();
  EXPECT_NE(errors.find("PostMsgToDispatch() Encode Failed, MsgID=Ev_MT_BLL_RestModifyMeeting_Req"), std::string::npos)
      << errors;
}

// ---- the checked deletes ------------------------------------------------------------------

TEST_F(MgReqRulesTest, ADeleteWithoutATemplateRaisesTheFailedDeleteAndSendsNothing) {
  struct Row {
    const char* what;
    uint32_t (*call)();
    uint32_t event;
    const char* text;
    const char* line;
  } rows[] = {
      {"personal, empty", [] { return ZrtMt_RestDeletePersonalTemplateReq("", 1); }, 4130, "pchTemplateID is null",
       "[CMtMeetingCtrl::RestDeletePersonalTemplateReq] TemplateID is null or 0x0000"},
      {"personal, null", [] { return ZrtMt_RestDeletePersonalTemplateReq(nullptr, 1); }, 4130, "pchTemplateID is null",
       "[CMtMeetingCtrl::RestDeletePersonalTemplateReq] TemplateID is null or 0x0000"},
      {"common, null", [] { return ZrtMt_RestDeleteCommonTemplateReq(nullptr, 1); }, 4132, "pchTemplateKey is null",
       "[CMtMeetingCtrl::RestDeleteCommonTemplateReq] pchTemplateKey is null or 0x0000"},
      {"common, empty", [] { return ZrtMt_RestDeleteCommonTemplateReq("", 1); }, 4132, "pchTemplateKey is null",
       "[CMtMeetingCtrl::RestDeleteCommonTemplateReq] pchTemplateKey is null or 0x0000"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    mtlogtest::DebugLogCapture log(LogFile("mg_checked_delete.log"), {{"MDL_MTAPI_MG", "mtapi"}});
    ClearEvents();
    ClearPosted();
    EXPECT_EQ(r.call(), 0u) << "the observer's answer";
    ExpectNothingPosted();
    const auto events = Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, r.event);
    EXPECT_EQ(events[0].len1, sizeof(TRestErrorInfo_Api));
    EXPECT_EQ(events[0].len2, 0u);
    EXPECT_FALSE(events[0].has2);
    TRestErrorInfo_Api err;
    ASSERT_TRUE(events[0].First(&err));
    EXPECT_EQ(err.dwErrorid, 1003u);
    EXPECT_STREQ(err.achErrorinfo, r.text);
    EXPECT_EQ(err.dwParamsNum, 0u);
    log.Stop();
    EXPECT_NE(log.Errors().find(r.line), std::string::npos) << log.Errors();
  }
}

TEST_F(MgReqRulesTest, ACheckedDeleteWithoutAnObserverAnswersOne) {
  const MtMgObjRef<IMtMeetingCtrl> ref(1, IID_IMtMeetingCtrl);
  IMtMeetingCtrl* ctrl = ref.get();
  ASSERT_NE(ctrl, nullptr);
  const MtApiNotifyCallback cb = ctrl->GetNotifyCallback();
  ctrl->SetNotifyCallback(nullptr);
  mtlogtest::DebugLogCapture log(LogFile("mg_checked_delete_no_observer.log"), {{"MDL_MTAPI_MG", "mtapi"}});
  EXPECT_EQ(ctrl->RestDeleteCommonTemplateReq(""), 1u);
  ctrl->SetNotifyCallback(cb);
  ExpectNothingPosted();
  log.Stop();
  EXPECT_NE(log.Errors().find("PostMsgToObserver() Post Failed, m_cbNotify Is NULL"), std::string::npos);
}

// ---- null arguments -------------------------------------------------------------------

TEST_F(MgReqRulesTest, ANullArgumentARequestNeedsAnswersOneAndSendsNothing) {
  const MtMgObjRef<IMtMeetingCtrl> ref(1, IID_IMtMeetingCtrl);
  IMtMeetingCtrl* ctrl = ref.get();
  ASSERT_NE(ctrl, nullptr);
  const CmdRow rows[] = {
      {"push login", [] { return ZrtMt_PushSrvLoginReq(nullptr, 1); }, 1, ""},
      {"push logout", [] { return ZrtMt_PushSrvLogoutReq(nullptr, 1); }, 1, ""},
      {"meeting list", [] { return ZrtMt_RestGetMeetingListReq(nullptr, 1); }, 1, ""},
      {"add meeting", [] { return ZrtMt_RestAddMeetingReq(nullptr, 1); }, 1, ""},
      {"meeting change", [] { return ZrtMt_RestModifyMeetingReq(nullptr, 1); }, 1, ""},
      {"template info", [] { return ZrtMt_RestGetTemplateInfoReq(nullptr, 1); }, 1, ""},
      {"lock by form key", [] { return ZrtMt_IfExistLockByFormkeyReq(nullptr, 1); }, 1, ""},
      {"unlock", [] { return ZrtMt_RestMeetingUnlockReq(nullptr, 1); }, 1, ""},
      {"account token", [] { return ZrtMt_RestGetPlatformAccountTokenReq(nullptr, 1); }, 1, ""},
      {"add personal template", [] { return ZrtMt_RestAddPersonalTemplateReq(nullptr, 1); }, 1, ""},
      {"update personal template", [] { return ZrtMt_RestUpdatePersonalTemplateReq(nullptr, 1); }, 1, ""},
      {"public template by id", [] { return ZrtMt_RestGetPublicTemplateByIDReq(nullptr, 1); }, 1, ""},
      {"create conference", [] { return ZrtMt_RestCreateConferenceReq(nullptr, 1); }, 1, ""},
      {"stop conference", [] { return ZrtMt_RestStopConferenceReq(nullptr, 1); }, 1, ""},
      {"invite members", [] { return ZrtMt_RestGetInviteMembersOfPerTemplateReq(nullptr, 1); }, 1, ""},
      {"start record", [] { return ZrtMt_RestStartRecordReq(nullptr, 1); }, 1, ""},
      {"record state, no conference", [] { return ZrtMt_RestGetRecordStateReq(nullptr, "rec-1", 1); }, 1, ""},
      {"record state, no recorder", [] { return ZrtMt_RestGetRecordStateReq("5550001", nullptr, 1); }, 1, ""},
      {"virtual room detail", [] { return ZrtMt_RestGetVConfDetailInfoReq(nullptr, 1); }, 1, ""},
      {"external conference", [] { return ZrtMt_CreateAliConfCmd(nullptr, 1); }, 1, ""},
      {"external conference end", [] { return ZrtMt_EndAliConfCmd(nullptr, 1); }, 1, ""},
      {"feedback", [] { return ZrtMt_CreateTerminalFeedbackReq(nullptr, 1); }, 1, ""},
      {"name check", [] { return ZrtMt_RestGetConfNameVerifyReq(nullptr, 1); }, 1, ""},
      {"share link", [] { return ZrtMt_MGGetShareConfLinkReq(nullptr, 1); }, 1, ""},
      {"create booked", [] { return ZrtMt_RestCreateBookConferenceReq(nullptr, 1); }, 1, ""},
      {"update booked", [] { return ZrtMt_RestUpdateBookConferenceReq(nullptr, 1); }, 1, ""},
      {"delete booked", [] { return ZrtMt_RestDeleteBookConferenceReq(nullptr, 1); }, 1, ""},
      {"API version by a null type", [ctrl] { return ctrl->GetAPIVersionReq(nullptr); }, 1, ""},
  };
  RunCmdRows(rows);
}

// The requests whose own rule takes a null: 0 and nothing for the templates
// and the personal room, unset bodies for the personal room's texts, 1 for
// the conferences by id.
TEST_F(MgReqRulesTest, TheRequestsThatTakeANullFollowTheirOwnRule) {
  auto name = [](const CMtMsg& m) {
    const auto* first = m.GetBody<mt::TString>(0);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(first->has_value()) << "a null text is a body without a value";
  };
  const CmdRow rows[] = {
      {"create personal template", [] { return ZrtMt_RestCreatePersonalTemplateReq(nullptr, 1); }, 0, ""},
      {"modify personal template", [] { return ZrtMt_RestModifyPersonalTemplateReq(nullptr, 1); }, 0, ""},
      {"create personal room", [] { return ZrtMt_RestCreatePersonalMeetingRoomReq(nullptr, 1); }, 0, ""},
      {"modify personal room", [] { return ZrtMt_RestModifyPersonalMeetingRoomReq(nullptr, 1); }, 0, ""},
      {"get personal room", [] { return ZrtMt_RestGetPersonalMeetingRoomReq(nullptr, 1); }, 0,
       ev::Ev_MT_BLL_RestGetPersonalMeetingRoom_Req, {{"mt.TString", ""}}, 1, name},
      {"personal room conference, no template", [] { return ZrtMt_RestCreatePersonalMeetingRoomConfReq(nullptr, "daily", 1); },
       0, ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req, {{"mt.TString", ""}, {"mt.TString", R"(value: "daily")"}}, 2,
       name},
      {"personal room conference, no name", [] { return ZrtMt_RestCreatePersonalMeetingRoomConfReq("tpl-8", nullptr, 1); },
       0, ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req, {{"mt.TString", R"(value: "tpl-8")"}, {"mt.TString", ""}},
       2, [](const CMtMsg& m) { EXPECT_FALSE(m.GetBody<mt::TString>(1)->has_value()); }},
      {"booked by a null id", [] { return ZrtMt_RestGetBookConferenceInfoByIDReq(nullptr, 1); }, 1, ""},
      {"booked by an empty id", [] { return ZrtMt_RestGetBookConferenceInfoByIDReq("", 1); }, 0,
       ev::Ev_MT_BLL_RestGetBookConferenceInfoByID_Req, {{"mt.TString", R"(value: "")"}}, 1},
      {"conference by a null id", [] { return ZrtMt_RestGetConferenceInfoByIDReq(nullptr, 1); }, 1, ""},
      {"conference by an empty id", [] { return ZrtMt_RestGetConferenceInfoByIDReq("", 1); }, 0,
       ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req, {{"mt.TString", R"(value: "")"}}, 1},
  };
  mtlogtest::DebugLogCapture log(LogFile("mg_null_rules.log"), {{"MDL_MTAPI_MG", "mtapi"}});
  RunCmdRows(rows);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtMeetingCtrl::RestCreatePersonalMeetingRoomReq] ... ")) << text;
  EXPECT_TRUE(objtest::HasLogRecord(text, "[CMtMeetingCtrl::RestModifyPersonalMeetingRoomReq] ... ")) << text;
  EXPECT_EQ(text.find("RestCreatePersonalTemplateReq"), std::string::npos) << "a null template logs nothing";
  EXPECT_NE(log.Errors().find("[CMtMeetingCtrl::RestGetConferenceInfoByIDReq] pchConfID is null,return  "),
            std::string::npos);
  EXPECT_NE(log.Errors().find("[CMtMeetingCtrl::RestGetBookConferenceInfoByIDReq] pchConfID is null,return  "),
            std::string::npos);
}

// ---- the API version and the external conference's end ------------------------------------

TEST_F(MgReqRulesTest, OnlyTheSixApiVersionTypesAreAskedFor) {
  const CmdRow rows[] = {
      {"emVrsAPIVersion", [] { return ZrtMt_GetAPIVersionReq(5, 1); }, 0, ev::Ev_MT_BLL_GetAPIVersion_Req,
       {{"mt.TMTAPIVersionType", "APIType: emVrsAPIVersion"}}, 1},
      {"6", [] { return ZrtMt_GetAPIVersionReq(6, 1); }, 1, ""},
      {"far beyond", [] { return ZrtMt_GetAPIVersionReq(0xFFFFFFFFu, 1); }, 1, ""},
      {"emMcAPIVersion", [] { return ZrtMt_GetAPIVersionReq(1, 1); }, 0, ev::Ev_MT_BLL_GetAPIVersion_Req,
       {{"mt.TMTAPIVersionType", "APIType: emMcAPIVersion"}}, 1},
  };
  RunCmdRows(rows);
}

TEST_F(MgReqRulesTest, TheExternalConferencesEndAnswersItsPost) {
  EXPECT_EQ(ZrtMt_EndAliConfCmd("ali-9", 1), 0u) << "posted";
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestEndAliConf_Cmd, {{"mt.TString", R"(value: "ali-9")"}}, 1));
  // Without a destination the post fails, and so does the request.
  const MtMgObjRef<IMtMeetingCtrl> ref(1, IID_IMtMeetingCtrl);
  IMtMeetingCtrl* ctrl = ref.get();
  ASSERT_NE(ctrl, nullptr);
  const uint32_t dst = ctrl->GetDstIID();
  ctrl->SetDstIID(0xFFFB);
  mtlogtest::DebugLogCapture log(LogFile("mg_ali_end.log"), {{"MDL_MTAPI_MG", "mtapi"}});
  EXPECT_EQ(ZrtMt_EndAliConfCmd("ali-9", 1), 1u);
  ctrl->SetDstIID(dst);
  ExpectNothingPosted();
  log.Stop();
  EXPECT_NE(log.Errors().find("PostMsgToDispatch() Check Failed"), std::string::npos);
}

// ---- log lines ------------------------------------------------------------------------

TEST_F(MgReqRulesTest, RequestsLogTheirLinesAndNoSecret) {
  auto tpl = Zeroed<TMTPerTemplate_Api>();
  tpl->emMeetingSafe = 1;
  tpl->emClosedMeeting = 1;
  tpl->emEncryptedType = 2;
  tpl->tSatellite.bEnable = 1;
  Put(tpl->tSatellite.achMulticastAddr, "239.1.2.3");
  tpl->tSatellite.dwPort = 5004;
  tpl->tSatellite.dwReturnNum = 3;
  tpl->tMixInfo.bEnable = 1;
  tpl->tMixInfo.emMode = 1;
  tpl->tMixInfo.dwMixMemberCount = 2;
  Put(tpl->achPassword, "Sec#TplPw1");
  Put(tpl->achEncryptedKey, "Sec#TplKey1");
  auto book = Zeroed<TMTBookConference_Api>();
  Put(book->achName, "budget");
  Put(book->achPassword, "Sec#BookPw2");
  Put(book->achEncryptedKey, "Sec#BookKey2");
  auto room = Zeroed<TMTPeronalTemplate_Api>();
  Put(room->achName, "my room");
  Put(room->achPassword, "Sec#RoomPw3");
  auto instant = Zeroed<TMTInstantConference_Api>();
  Put(instant->achPassword, "Sec#NowPw4");
  instant->emVConfCreateType = 3;
  auto fb = Zeroed<TMTFeedbackParam_Api>();
  Put(fb->achContent, "echo");
  TMTMeetingListParam_Api meetings{};
  meetings.dwStart = 2;
  meetings.dwCount = 25;
  meetings.dwState = 1;

  mtlogtest::DebugLogCapture log(LogFile("mg_req_lines.log"), {{"MDL_MTAPI_MG", "mtapi"}});
  const CmdRow rows[] = {
      {"add personal template", [&] { return ZrtMt_RestAddPersonalTemplateReq(tpl.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestAddPersonalTemplate_Req, {{"mt.TMTPerTemplate", R"(password: "Sec#TplPw1")"}}, 1},
      {"create booked", [&] { return ZrtMt_RestCreateBookConferenceReq(book.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestCreateBookConference_Req, {{"mt.TMTBookConference", R"(password: "Sec#BookPw2")"}}, 1},
      {"update booked", [&] { return ZrtMt_RestUpdateBookConferenceReq(book.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestUpdateBookConference_Req, {}, 1},
      {"modify personal template", [&] { return ZrtMt_RestModifyPersonalTemplateReq(room.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestModifyPersonalTemplate_Req, {{"mt.TMTPeronalTemplate", R"(password: "Sec#RoomPw3")"}}, 1},
      {"create conference", [&] { return ZrtMt_RestCreateConferenceReq(instant.get(), 1); }, 0,
       ev::Ev_MT_BLL_RestCreateConference_Req, {}, 1},
      {"feedback", [&] { return ZrtMt_CreateTerminalFeedbackReq(fb.get(), 1); }, 0,
       ev::Ev_MT_BLL_CreateTerminalFeedback_Req, {}, 1},
      {"token", [] { return ZrtMt_RestGetPlatformAccountTokenReq("10.1.1.1", 1); }, 0,
       ev::Ev_MT_BLL_RestGetPlatformAccountToken_Req, {}, 1},
      {"share link", [] { return ZrtMt_MGGetShareConfLinkReq("m-77", 1); }, 0, ev::Ev_MT_BLL_GetShareConfLink_Req, {}, 1},
      {"meetings list", [&] { return ZrtMt_RestGetMeetingsListReq(meetings, 1); }, 0,
       ev::Ev_MT_BLL_RestGetMeetingsList_Req, {}, 1},
      {"API version", [] { return ZrtMt_GetAPIVersionReq(4, 1); }, 0, ev::Ev_MT_BLL_GetAPIVersion_Req, {}, 1},
      {"delete personal template", [] { return ZrtMt_RestDeletePersonalTemplateReq("tpl-66", 1); }, 0,
       ev::Ev_MT_BLL_RestDeletePersonalTemplate_Req, {}, 1},
  };
  RunCmdRows(rows);
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  emMeetingsafe = 1",
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  emClosedMeeting = 1",
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  emEncryptedtype = 2",
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tSatellite.bEnable = 1",
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tSatellite.achMulticastAddr = 239.1.2.3",
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tSatellite.dwPort = 5004",
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tSatellite.dwReturnNum = 3",
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tMixInfo.bEnable = 1",
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tMixInfo.emMode = 1",
           "[CMtMeetingCtrl::RestAddPersonalTemplateReq]:  tMTPerTemplate.tMixInfo.dwMixMemberCount = 2",
           "[CMtMeetingCtrl::RestCreateBookConferenceReq] ",
           "[CMtMeetingCtrl::RestUpdateBookConferenceReq] ",
           "[CMtMeetingCtrl::RestCreateConferenceReq] ",
           "[CMtMeetingCtrl::RestCreateConferenceReq] vconfcreatetype = [3]",
           "[CMtMeetingCtrl::RestGetPlatformAccountTokenReq] srvAddr: 10.1.1.1 ",
           "[CMtMeetingCtrl::MGGetShareConfLinkReq] meeting id: m-77",
           "[CMtMeetingCtrl::RestGetMeetingsListReq] dwStart = 2，dwCount = 25，dwstate = 1。",
           "[CMtMeetingCtrl::GetAPIVersionReq]type: 4",
           "[CMtMeetingCtrl::RestDeletePersonalTemplateReq] pchTemplateID [tpl-66]",
       }) {
    EXPECT_TRUE(objtest::HasLogRecord(text, line)) << line << "\n" << text;
  }
  // The records logged whole, in their redacted form.
  for (const char* part : {"[CMtMeetingCtrl::RestCreateBookConferenceReq] ptBookConference_Mt = [",
                           "[CMtMeetingCtrl::RestUpdateBookConferenceReq] ptBookConference_Mt = [",
                           "[CMtMeetingCtrl::RestModifyPersonalTemplateReq] [",
                           "[CMtMeetingCtrl::CreateTerminalFeedbackReq] param: content: \"echo\""}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  }
  EXPECT_NE(text.find("name: \"budget\""), std::string::npos);
  EXPECT_NE(text.find("name: \"my room\""), std::string::npos);
  EXPECT_NE(text.find("password: \"******\""), std::string::npos);
  for (const char* secret : {"Sec#TplPw1", "Sec#TplKey1", "Sec#BookPw2", "Sec#BookKey2", "Sec#RoomPw3", "Sec#NowPw4"})
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in the log";
  EXPECT_EQ(log.Errors(), "");
}

// ---- records of several megabytes -----------------------------------------------------------

struct MgSmallStackCall {
  const TMTPerTemplate_Api* tpl;
  const TMTModifyMeeting_Api* change;
  uint32_t added = 99;
  uint32_t changed = 99;
};

void* MgSmallStackRun(void* p) {
  auto* c = static_cast<MgSmallStackCall*>(p);
  c->added = ZrtMt_RestAddPersonalTemplateReq(c->tpl, 1);
  c->changed = ZrtMt_RestModifyMeetingReq(c->change, 1);
  return nullptr;
}

TEST_F(MgReqRulesTest, RecordsOfSeveralMegabytesAreReadInPlaceOnASmallStack) {
  static_assert(sizeof(TMTPerTemplate_Api) > 8'000'000);
  static_assert(sizeof(TMTModifyMeeting_Api) > 8'000'000);
  auto tpl = Zeroed<TMTPerTemplate_Api>();
  Put(tpl->achName, "big");
  tpl->dwMemberNum = 256;
  for (uint32_t i = 0; i < 256; ++i) std::snprintf(tpl->atMembers[i].achAccount, 65, "member-%03u", i);
  auto change = Zeroed<TMTModifyMeeting_Api>();
  change->dwMeetingId = 9;
  MgSmallStackCall call{tpl.get(), change.get()};
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t th;
  ASSERT_EQ(pthread_create(&th, &attr, &MgSmallStackRun, &call), 0);
  ASSERT_EQ(pthread_join(th, nullptr), 0);
  pthread_attr_destroy(&attr);
  EXPECT_EQ(call.added, 0u);
  EXPECT_EQ(call.changed, 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestAddPersonalTemplate_Req, {{"mt.TMTPerTemplate", R"(name: "big")"}}, 1));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyMeeting_Req, {{"mt.TMTModifyMeeting", "meetingid: 9"}}, 1));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestModifyMeetingParticipants_Cmd));
  ExpectNothingPosted();
}

}  // namespace mg_req_rules_test
