// The meeting-manager package's frame on the real API: start and stop, the
// session hooks and check (its not-up code and line), the factory and its
// ids, the function set (its member, subscription and login re-bind), a
// destroyed session's set, the entry functions' way in and the version
// command.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "mg_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_mg.h"
#include "mtapitesting/api_events.h"
#include "mtapi_baseapi.h"
#include "mtbasefset.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmeetingctrl.h"
#include "mtmg_objref.h"
#include "mtmgapi.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "package_frame_cases.h"
#include "structcommon.pb.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/telnet_capture.h"

namespace mg_frame_test {

constexpr uint8_t kMgFrameKey[32] = {0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB,
                                     0xDC, 0xED, 0xFE, 0x0F, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76,
                                     0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F, 0x11};

// The names the package subscribes a session to, as the desktop's
// meeting-management side relies on them, in order.
const char* const kMgSubscribed[] = {
    ev::Ev_MT_BLL_RestGetMeetingList_Rsp,
    ev::Ev_MT_BLL_RestGetBookingInfo_Rsp,
    ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Rsp,
    ev::Ev_MT_BLL_DeleteMeeting_Rsp,
    ev::Ev_MT_BLL_RestStartMeeting_Rsp,
    ev::Ev_MT_BLL_RestEndMeeting_Rsp,
    ev::Ev_MT_BLL_RestMeetingFeed_Rsp,
    ev::Ev_MT_BLL_RestGetRecommendedVirtualRoom_Rsp,
    ev::Ev_MT_BLL_RestGetNormalRooms_Rsp,
    ev::Ev_MT_BLL_RestGetNormalRoomsIndex_Ntf,
    ev::Ev_MT_BLL_RestGetNormalRooms_Fin_Ntf,
    ev::Ev_MT_BLL_RestGetRoomInfo_Rsp,
    ev::Ev_MT_BLL_RestGetRoomListByName_Rsp,
    ev::Ev_MT_BLL_RestGetRoomListByName_Fin_Ntf,
    ev::Ev_MT_BLL_RestQueryRooms_Rsp,
    ev::Ev_MT_BLL_RestGetTemplateList_Rsp,
    ev::Ev_MT_BLL_RestGetTemplateInfo_Rsp,
    ev::Ev_MT_BLL_RestGetTemplateInfo_Fin_Ntf,
    ev::Ev_MT_BLL_RestCreateMeetingNotify_Rsp,
    ev::Ev_MT_BLL_RestGetMeetingDeadLine_Rsp,
    ev::Ev_MT_BLL_RestLockRoom_Rsp,
    ev::Ev_MT_BLL_RestListNotifysByMax_Rsp,
    ev::Ev_MT_BLL_IfExistLockByFormkey_Rsp,
    ev::Ev_MT_BLL_DeleteBookedRoom_Rsp,
    ev::Ev_MT_BLL_RestGetRegular_Rsp,
    ev::Ev_MT_BLL_RestMeeting_Ntf,
    ev::Ev_MT_BLL_RestGetMeetingShortRoom_Ntf,
    ev::Ev_MT_BLL_RestGetBookingShortRoom_Ntf,
    ev::Ev_MT_BLL_RestGetPersonShortRoom_Ntf,
    ev::Ev_MT_BLL_RestGetMeetingRoomId_Ntf,
    ev::Ev_MT_BLL_RestGetBookingRoomId_Ntf,
    ev::Ev_MT_BLL_RestGetPersonRoomId_Ntf,
    ev::Ev_MT_BLL_RestGetShortMeeting_Ntf,
    ev::Ev_MT_BLL_RestGetBookingShortMeeting_Ntf,
    ev::Ev_MT_BLL_RestGetPersonShortMeeting_Ntf,
    ev::Ev_MT_BLL_RestGetMeetingList_Fin_Ntf,
    ev::Ev_MT_BLL_RestGetBookingInfo_Fin_Ntf,
    ev::Ev_MT_BLL_RestGetMeetingListOfPerson_Fin_Ntf,
    ev::Ev_MT_BLL_RestAddPersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestUpdatePersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestDelPersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestAddPublicTemplate_Ntf,
    ev::Ev_MT_BLL_RestUpdatePublicTemplate_Ntf,
    ev::Ev_MT_BLL_RestDelPublicTemplate_Ntf,
    ev::Ev_MT_BLL_RestGetCometdMessage_Ntf,
    ev::Ev_MT_BLL_RestCreatePersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestModifyPersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestCreateCommonTemplate_Ntf,
    ev::Ev_MT_BLL_RestModifyCommonTemplate_Ntf,
    ev::Ev_MT_BLL_RestCreateConference_Ntf,
    ev::Ev_MT_BLL_RestDeletePersonalTemplate_Ntf,
    ev::Ev_MT_BLL_RestDeleteCommonTemplate_Ntf,
    ev::Ev_MT_BLL_RestStartRecord_Ntf,
    ev::Ev_MT_BLL_RestStopRecord_Ntf,
    ev::Ev_MT_BLL_RestCreateAliConfRst_Ntf,
    ev::Ev_MT_BLL_RestEndAliConfRst_Ntf,
    ev::Ev_MT_BLL_CreateTerminalFeedback_Rsp,
};

// The package as the shared frame cases see it.
struct MgFrame {
  using Module = MgModule;
  static constexpr uint32_t kNotUp = ERR_MTAPI_MG_NOT_INITED;
  static constexpr uint32_t kPost = ERR_MTAPI_MG_POST;
  static constexpr const char* kUnknownNtf = ev::Ev_MT_BLL_ImQuantum_Ntf;  // the IM package's, none of ours
  static constexpr bool kHooksAndCallback = true;
  static constexpr bool kCheckOtherAfterStop = true;
  static std::span<const mtpkg::MemberRow> Members() { return {MgTraits::kMembers, MgTraits::kMemberCount}; }
  static const char* FirstSubscribed() { return kMgSubscribed[0]; }
  static uint32_t Init() { return ZrtMt_MGInit(); }
  static uint32_t Uninit() { return ZrtMt_MGUninit(); }
  static uint32_t IsInited() { return ZrtMt_MGIsInited(); }
  static uint32_t Check(uint32_t sid) { return CheckMgSession(sid); }
  static uint32_t Create(uint32_t sid) { return ZrtMt_MGCreateInstance(sid); }
  static uint32_t Destroy(uint32_t sid) { return ZrtMt_MGDestoryInstance(sid); }
  static uint32_t SessionInfo(uint32_t tag, uint32_t src, uint32_t node, uint32_t dst, uint32_t sid,
                              const uint8_t* key, const uint16_t* len, uint32_t type) {
    return MgApiSetSessionInfo(tag, src, node, dst, sid, key, len, type);
  }
  static uint32_t NotifyCallback(MtApiNotifyCallback cb) { return MgApiSetNotifyCallBack(cb); }
  static uint32_t Deliver(CMtMsg* msg, uint32_t sid) { return uint32_t(MgApiMsgCallBack(msg, 0, 0, sid)); }
};

class MgFrameTest : public pkgframe::FrameTest<mgtest::MgApiTest, MgFrame> {
 protected:
  std::string LogFile(const char* name) { return ::testing::TempDir() + "/" + name; }
};

// ---- start, stop, hooks, check ---------------------------------------------------------

TEST_F(MgFrameTest, StartStopHooksAndCheckFollowTheirAnswers) {
  pkgframe::OwnSteps own;
  own.down = {{"an entry while down", [] { return ZrtMt_RestGetMeetingDeadLineReq(1); }, 1}};
  const std::vector<pkgframe::FrameStep> steps = pkgframe::StartStopSteps<MgFrame>(own);
  mtlogtest::DebugLogCapture log(LogFile("mg_frame_steps.log"), {{"MDL_MTAPI_MG", "mtapi"}});
  pkgframe::RunSteps(steps);
  // The restart subscribed session 1 once more, and nothing else went out.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd));
  ExpectNothingPosted();
  log.Stop();
  // Each look at a session while down logged the check's line: the two
  // checks and the entry function.
  size_t lines = 0;
  for (const std::string& record : mtlogtest::Records(log.Errors())) {
    EXPECT_EQ(record, "MDL_MTAPI_MG [CheckMgSession] g_bIsMgApiInited: 0\n");
    ++lines;
  }
  EXPECT_EQ(lines, 3u);
}

// The module functions answer the framework's not-up code of submodule 5
// (10500001), not the one its objects give for number 1 (error module 4).
TEST_F(MgFrameTest, TheNotUpCodeIsSubmoduleFive) {
  ASSERT_EQ(ZrtMt_MGUninit(), 0u);
  ClearPosted();
  mtlogtest::DebugLogCapture log(LogFile("mg_frame_down.log"), {{"MDL_MTAPI_MG", "mtapi"}});
  EXPECT_EQ(ERR_MTAPI_MG_NOT_INITED, 10500001u);
  EXPECT_EQ(ZrtMt_MGUninit(), 10500001u);
  EXPECT_EQ(CheckMgSession(1), 10500001u);
  EXPECT_EQ(ZrtMt_MGCreateInstance(1), 10500001u);
  EXPECT_EQ(ZrtMt_MGDestoryInstance(1), 10500001u);
  EXPECT_EQ(MgApiSetNotifyCallBack(&mtapitesting::RecordApiEvent), 10500001u);
  EXPECT_EQ(MgApiSetSessionInfo(0, 0, 0, 0, 1, nullptr, nullptr, 0), 10500001u);
  EXPECT_EQ(GetMgErrCode(1), 10400001u) << "the objects' error module 4";
  // The entry functions answer 1 and send nothing.
  EXPECT_EQ(ZrtMt_RestGetMeetingDeadLineReq(1), 1u);
  EXPECT_EQ(ZrtMt_RestGetMeetingInfoReq(5, 2), 1u);
  ExpectNothingPosted();
  log.Stop();
  EXPECT_TRUE(objtest::HasLogRecord(log.Errors(), "[CheckMgSession] g_bIsMgApiInited: 0")) << log.Errors();
}

TEST(MgStart, BeforeTheApiCoreTheStartAnswersOneAndThePackageStaysDown) {
  ASSERT_EQ(ZrtMt_IsBSInited(), 0);
  EXPECT_EQ(ZrtMt_MGInit(), 1u);
  EXPECT_EQ(ZrtMt_MGIsInited(), 0u);
  EXPECT_EQ(ZrtMt_MGUninit(), ERR_MTAPI_MG_NOT_INITED);
}

TEST(MgEntries, EveryEntryFunctionOfTheTablesIsLinked) {
  ASSERT_EQ(kMtMgEntryCount, 93u);
  std::set<const void*> seen;
  for (uint32_t i = 0; i < kMtMgEntryCount; ++i) {
    EXPECT_NE(kMtMgEntries[i], nullptr) << i;
    EXPECT_TRUE(seen.insert(kMtMgEntries[i]).second) << "each entry once: " << i;
  }
}

// ---- the entry functions' way in -----------------------------------------------------

TEST_F(MgFrameTest, AnUnknownSessionAnswersOneAndSendsNothing) {
  for (uint32_t sid : {0u, 2u, 128u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(sid);
    EXPECT_EQ(ZrtMt_RestCreateConferenceReq(nullptr, sid), 1u);
    EXPECT_EQ(ZrtMt_RestGetMeetingDeadLineReq(sid), 1u);
    EXPECT_EQ(ZrtMt_RestGetRoomInfoReq(3, sid), 1u);
    EXPECT_EQ(ZrtMt_GetAPIVersionReq(0, sid), 1u);
    EXPECT_EQ(ZrtMt_RestDeleteCommonTemplateReq("", sid), 1u) << "no failed delete raised either";
  }
  ExpectNothingPosted();
  EXPECT_TRUE(Events().empty());
  MtMgObjRef<IMtApiIF> none(1, MtGuid(0x01020304, 0x0506, 0x0708, 0x090A, 0x0B0C0D0E0F10));
  EXPECT_FALSE(none) << "an interface the set does not hold";
}

TEST_F(MgFrameTest, TheEntriesWithoutAnArgumentStillSend) {
  const objtest::CmdRow rows[] = {
      {"dead line", [] { return ZrtMt_RestGetMeetingDeadLineReq(1); }, 0, ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req, {}, 0},
      {"regions", [] { return ZrtMt_RestQueryMeetingRegionsReq(1); }, 0, ev::Ev_MT_BLL_RestQueryMeetingRegions_Req, {}, 0},
      {"clear all", [] { return ZrtMt_RestAppClearAllMeetingNotifyReq(1); }, 0,
       ev::Ev_MT_BLL_RestAppClearAllMeetingNotify_Req, {}, 0},
      {"all notify", [] { return ZrtMt_RestAppGetAllNotifyReq(1); }, 0, ev::Ev_MT_BLL_RestAppGetAllNotify_Req, {}, 0},
      {"virtual room resource", [] { return ZrtMt_RestGetVConfResourceReq(1); }, 0,
       ev::Ev_MT_BLL_RestGetVConfResource_Req, {}, 0},
  };
  RunCmdRows(rows);
}

// ---- the session's set ----------------------------------------------------------------

TEST_F(MgFrameTest, TheStartGivesTheSetAndItsControlObjectTheBaseSessionsBindingAndCallback) {
  ExpectSetBoundAsTheBaseSession();
  // The set answers its one member, itself and the root; nothing else.
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  ExpectSetAnswersMember(set, IID_IMtMeetingCtrl);
  ExpectSetRefusesOtherIds(set);
  set->Release();
}

TEST_F(MgFrameTest, SubscriptionIsOneMessageOfTheFiftySevenNamesInOrder) {
  const mt::TSubsMsgID* subs = SubscribeAgain();
  ASSERT_NE(subs, nullptr);
  ASSERT_EQ(subs->msgid_size(), 57);
  for (int i = 0; i < 57; ++i) EXPECT_EQ(subs->msgid(i), kMgSubscribed[i]) << i;
  ASSERT_EQ(MgTraits::kSubscriptionCount, 57u);
}

TEST_F(MgFrameTest, AnAcceptedLoginCarriesTheBaseSessionsKeyIntoTheSetAndItsControlObject) {
  ASSERT_NO_FATAL_FAILURE(LoginRebindCases(kMgFrameKey, 0x6161, [] { return ZrtMt_RestGetMeetingDeadLineReq(1); },
                                           ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req));
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  IMtApiIF* ctrl = set->FindObject(IID_IMtMeetingCtrl);
  ASSERT_NE(ctrl, nullptr);
  uint8_t key[kMtApiKeyMax + 1] = {};
  uint16_t len = sizeof key;
  uint32_t type = 0;
  (void)ctrl->GetSessionKey(key, &len, &type);
  EXPECT_EQ(len, sizeof kMgFrameKey);
  EXPECT_EQ(type, 4u);
  EXPECT_EQ(std::memcmp(key, kMgFrameKey, sizeof kMgFrameKey), 0);
  ctrl->Release();
  set->Release();
}

// ---- a destroyed session's set -------------------------------------------------------

// As the data-conference package: the destroy hook answers 1 and the set
// stays; the new session 1 takes it over.
TEST_F(MgFrameTest, ADestroyedSessionsSetStaysAndTheNewSessionTakesItOver) {
  KeptSetCases([] { return ZrtMt_RestGetMeetingDeadLineReq(1); }, ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req);
}

// ---- the factory and the ids ------------------------------------------------------------

TEST(MgFactory, MakesTheThreeClassesInOrderWithErrorModuleFour) {
  ASSERT_EQ(MgTraits::kFactoryCount, 3u);
  EXPECT_TRUE(*MgTraits::kFactory[0].clsid == CLSID_CMtMgApi);
  EXPECT_TRUE(*MgTraits::kFactory[1].clsid == CLSID_CMtMgFSet);
  EXPECT_TRUE(*MgTraits::kFactory[2].clsid == CLSID_CMtMeetingCtrl);
  ASSERT_EQ(MgTraits::kMemberCount, 1u);
  EXPECT_TRUE(*MgTraits::kMembers[0].clsid == CLSID_CMtMeetingCtrl);
  EXPECT_TRUE(*MgTraits::kMembers[0].iid == IID_IMtMeetingCtrl);
  for (const mtpkg::FactoryRow& row : std::span<const mtpkg::FactoryRow>(MgTraits::kFactory, MgTraits::kFactoryCount)) {
    IMtApiIF* obj = nullptr;
    ASSERT_EQ(CreateMgObject(*row.clsid, &obj, nullptr), 0u);
    ASSERT_NE(obj, nullptr);
    void* p = nullptr;
    ASSERT_EQ(obj->QueryInterface(*row.iid, &p, 0), 0u);
    EXPECT_EQ(p, obj);
    EXPECT_EQ(obj->Release(), 1);
    if (row.clsid != &CLSID_CMtMgFSet) {  // a set answers the root id with its member's
      ASSERT_EQ(obj->QueryInterface(IID_IMtApiIF, &p, 0), 0u) << "the root id";
      EXPECT_EQ(p, obj);
      EXPECT_EQ(obj->Release(), 1);
    }
    EXPECT_EQ(obj->GetErrCode(1), 10400001u) << "error module 4";
    EXPECT_EQ(obj->GetErrCode(10), ERR_MTAPI_MG_POST);
    EXPECT_EQ(obj->Release(), 0) << "the factory's one reference";
  }
  IMtApiIF* out = reinterpret_cast<IMtApiIF*>(&out);
  EXPECT_EQ(CreateMgObject(IID_IMtMeetingCtrl, &out, nullptr), 1u) << "an interface id is no class id";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(GetMgErrCode(10), ERR_MTAPI_MG_POST);
}

TEST(MgIds, TheClassAndInterfaceIdsAreTheirSixteenBytesInMemoryOrder) {
  struct Row {
    const TMtApiGuid* id;
    uint8_t bytes[16];
  } rows[] = {
      {&CLSID_CMtMgApi, {0x5a, 0x0d, 0x56, 0x56, 0x39, 0xc2, 0x83, 0x43, 0xbe, 0xf0, 0x91, 0xc6, 0x22, 0x00, 0xa1, 0x3d}},
      {&CLSID_CMtMgFSet, {0xfa, 0x2e, 0x19, 0xce, 0x8f, 0x4e, 0x52, 0x44, 0xab, 0xc4, 0x6a, 0x07, 0xb5, 0xa3, 0xec, 0xed}},
      {&CLSID_CMtMeetingCtrl,
       {0x71, 0xd6, 0x6d, 0x61, 0x5c, 0xbc, 0xa6, 0x48, 0x8d, 0x94, 0xbd, 0x90, 0xfb, 0xef, 0xf7, 0x6c}},
      {&IID_IMtMeetingCtrl,
       {0x24, 0x17, 0x65, 0xdf, 0xfa, 0x31, 0x1b, 0x4b, 0x9c, 0x20, 0x3c, 0x0b, 0xff, 0xf7, 0x55, 0x1d}},
      {&IID_IMtApi, {0x4c, 0x18, 0xe0, 0xf6, 0x0b, 0x80, 0x93, 0x4b, 0x81, 0x19, 0x75, 0x44, 0xef, 0xc9, 0xff, 0x54}},
  };
  for (const Row& r : rows) EXPECT_EQ(std::memcmp(r.id, r.bytes, 16), 0) << pkgframe::IdFormat(r.bytes);
  ASSERT_EQ(kMgIdCount, 7u);
  pkgframe::ExpectIdTable({kMgIds, kMgIdCount});
}

// ---- the version command ----------------------------------------------------------------

TEST_F(MgFrameTest, VersionCommandPrintsOneLine) {
  pkgframe::ExpectVersionLine("mtmeetingmgrapiver", "version: mtmeetingmgrapi-1.1.20140317   compile time: ",
                              ", mtmeetingmgrapi r");
}

}  // namespace mg_frame_test
