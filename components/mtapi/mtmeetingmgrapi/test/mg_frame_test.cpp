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
    "Ev_MT_BLL_RestGetMeetingList_Rsp", "Ev_MT_BLL_RestGetBookingInfo_Rsp",
    "Ev_MT_BLL_RestGetMeetingListOfPerson_Rsp", "Ev_MT_BLL_DeleteMeeting_Rsp", "Ev_MT_BLL_RestStartMeeting_Rsp",
    "Ev_MT_BLL_RestEndMeeting_Rsp", "Ev_MT_BLL_RestMeetingFeed_Rsp", "Ev_MT_BLL_RestGetRecommendedVirtualRoom_Rsp",
    "Ev_MT_BLL_RestGetNormalRooms_Rsp", "Ev_MT_BLL_RestGetNormalRoomsIndex_Ntf", "Ev_MT_BLL_RestGetNormalRooms_Fin_Ntf",
    "Ev_MT_BLL_RestGetRoomInfo_Rsp", "Ev_MT_BLL_RestGetRoomListByName_Rsp", "Ev_MT_BLL_RestGetRoomListByName_Fin_Ntf",
    "Ev_MT_BLL_RestQueryRooms_Rsp", "Ev_MT_BLL_RestGetTemplateList_Rsp", "Ev_MT_BLL_RestGetTemplateInfo_Rsp",
    "Ev_MT_BLL_RestGetTemplateInfo_Fin_Ntf", "Ev_MT_BLL_RestCreateMeetingNotify_Rsp",
    "Ev_MT_BLL_RestGetMeetingDeadLine_Rsp", "Ev_MT_BLL_RestLockRoom_Rsp", "Ev_MT_BLL_RestListNotifysByMax_Rsp",
    "Ev_MT_BLL_IfExistLockByFormkey_Rsp", "Ev_MT_BLL_DeleteBookedRoom_Rsp", "Ev_MT_BLL_RestGetRegular_Rsp",
    "Ev_MT_BLL_RestMeeting_Ntf", "Ev_MT_BLL_RestGetMeetingShortRoom_Ntf", "Ev_MT_BLL_RestGetBookingShortRoom_Ntf",
    "Ev_MT_BLL_RestGetPersonShortRoom_Ntf", "Ev_MT_BLL_RestGetMeetingRoomId_Ntf", "Ev_MT_BLL_RestGetBookingRoomId_Ntf",
    "Ev_MT_BLL_RestGetPersonRoomId_Ntf", "Ev_MT_BLL_RestGetShortMeeting_Ntf", "Ev_MT_BLL_RestGetBookingShortMeeting_Ntf",
    "Ev_MT_BLL_RestGetPersonShortMeeting_Ntf", "Ev_MT_BLL_RestGetMeetingList_Fin_Ntf",
    "Ev_MT_BLL_RestGetBookingInfo_Fin_Ntf", "Ev_MT_BLL_RestGetMeetingListOfPerson_Fin_Ntf",
    "Ev_MT_BLL_RestAddPersonalTemplate_Ntf", "Ev_MT_BLL_RestUpdatePersonalTemplate_Ntf",
    "Ev_MT_BLL_RestDelPersonalTemplate_Ntf", "Ev_MT_BLL_RestAddPublicTemplate_Ntf",
    "Ev_MT_BLL_RestUpdatePublicTemplate_Ntf", "Ev_MT_BLL_RestDelPublicTemplate_Ntf",
    "Ev_MT_BLL_RestGetCometdMessage_Ntf", "Ev_MT_BLL_RestCreatePersonalTemplate_Ntf",
    "Ev_MT_BLL_RestModifyPersonalTemplate_Ntf", "Ev_MT_BLL_RestCreateCommonTemplate_Ntf",
    "Ev_MT_BLL_RestModifyCommonTemplate_Ntf", "Ev_MT_BLL_RestCreateConference_Ntf",
    "Ev_MT_BLL_RestDeletePersonalTemplate_Ntf", "Ev_MT_BLL_RestDeleteCommonTemplate_Ntf",
    "Ev_MT_BLL_RestStartRecord_Ntf", "Ev_MT_BLL_RestStopRecord_Ntf", "Ev_MT_BLL_RestCreateAliConfRst_Ntf",
    "Ev_MT_BLL_RestEndAliConfRst_Ntf", "Ev_MT_BLL_CreateTerminalFeedback_Rsp",
};

// The session's set (one reference), or null.
IMtFSet* MgFrameSet(uint32_t sessionId) {
  void* p = nullptr;
  if (MgModule::QuerySessionIF(sessionId, IID_IMtFSet, &p) != 0) return nullptr;
  return static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
}

CMtMsg MgFrameLogin(bool result) {
  mt::TMtcLoginRet ret;
  ret.set_result(result);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  msg.AddBody(ret);
  return msg;
}

uint32_t MgFrameDeliver(uint32_t sessionId) {
  CMtMsg msg;
  msg.SetMsgId("Ev_MT_BLL_MgFrame_Unknown_Ntf");
  CMtApiLockScope lock(nullptr);
  return uint32_t(MgApiMsgCallBack(&msg, 0, 0, sessionId));
}

class MgFrameTest : public mgtest::MgApiTest {
 protected:
  // Session 1's base function set (no reference; the API keeps it).
  IMtObject* BaseSet() {
    void* p = nullptr;
    if (QueryBsSessionIF(1, IID_IMtBaseFSet, &p) != 0 || p == nullptr) return nullptr;
    auto* set = static_cast<IMtApiIF*>(p);
    set->Release();
    return set;
  }
  std::string LogFile(const char* name) { return ::testing::TempDir() + "/" + name; }
};

// ---- start, stop, hooks, check ---------------------------------------------------------

struct MgFrameStep {
  const char* what;
  std::function<uint32_t()> call;
  uint32_t expected;
};

TEST_F(MgFrameTest, StartStopHooksAndCheckFollowTheirAnswers) {
  const MgFrameStep steps[] = {
      {"session 1 got its set at the start", [] { return CheckMgSession(1); }, 0},
      {"no set for session 2", [] { return CheckMgSession(2); }, 1},
      {"the create hook with session 0 stores nothing", [] { return ZrtMt_MGCreateInstance(0); }, 0},
      {"still no set for session 0", [] { return CheckMgSession(0); }, 1},
      {"destroy hook for a session without a set", [] { return ZrtMt_MGDestoryInstance(7); }, 1},
      {"session info for a session without a set",
       [] { return MgApiSetSessionInfo(0, 0, 0, 0, 9, nullptr, nullptr, 0); }, 1},
      {"session info for session 1",
       [] {
         const uint16_t len = 0;
         return MgApiSetSessionInfo(0, 0x6E0001, 0, ZurMakeIID(106, 1), 1, nullptr, &len, 0);
       },
       0},
      {"a null notify callback keeps the earlier", [] { return MgApiSetNotifyCallBack(nullptr); }, 1},
      {"a notify callback", [] { return MgApiSetNotifyCallBack(&mtapitesting::RecordApiEvent); }, 0},
      {"a second start changes nothing", [] { return ZrtMt_MGInit(); }, 0},
      {"still up", [] { return ZrtMt_MGIsInited(); }, 1},
      {"the package callback delivers to session 1", [] { return MgFrameDeliver(1); }, 0},
      {"not to a session without a set", [] { return MgFrameDeliver(2); }, 1},
      {"stop", [] { return ZrtMt_MGUninit(); }, 0},
      {"down", [] { return ZrtMt_MGIsInited(); }, 0},
      {"check after the stop", [] { return CheckMgSession(1); }, ERR_MTAPI_MG_NOT_INITED},
      {"check of another session after the stop", [] { return CheckMgSession(2); }, ERR_MTAPI_MG_NOT_INITED},
      {"the package callback after the stop", [] { return MgFrameDeliver(1); }, 1},
      {"a second stop", [] { return ZrtMt_MGUninit(); }, ERR_MTAPI_MG_NOT_INITED},
      {"create hook while down", [] { return ZrtMt_MGCreateInstance(1); }, ERR_MTAPI_MG_NOT_INITED},
      {"destroy hook while down", [] { return ZrtMt_MGDestoryInstance(1); }, ERR_MTAPI_MG_NOT_INITED},
      {"session info while down", [] { return MgApiSetSessionInfo(0, 0, 0, 0, 1, nullptr, nullptr, 0); },
       ERR_MTAPI_MG_NOT_INITED},
      {"notify callback while down", [] { return MgApiSetNotifyCallBack(&mtapitesting::RecordApiEvent); },
       ERR_MTAPI_MG_NOT_INITED},
      {"an entry while down", [] { return ZrtMt_RestGetMeetingDeadLineReq(1); }, 1},
      {"started again", [] { return ZrtMt_MGInit(); }, 0},
      {"session 1 has a set again", [] { return CheckMgSession(1); }, 0},
  };
  mtlogtest::DebugLogCapture log(LogFile("mg_frame_steps.log"), {{"MDL_MTAPI_MG", "mtapi"}});
  for (const MgFrameStep& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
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

// The module functions answer the package's own not-up code, the one its
// objects give for number 1: a caller tells a stopped meeting manager from
// a stopped IM package (10500001).
TEST_F(MgFrameTest, TheNotUpCodeIsThePackagesOwn) {
  ASSERT_EQ(ZrtMt_MGUninit(), 0u);
  ClearPosted();
  mtlogtest::DebugLogCapture log(LogFile("mg_frame_down.log"), {{"MDL_MTAPI_MG", "mtapi"}});
  EXPECT_EQ(ZrtMt_MGUninit(), 10400001u);
  EXPECT_EQ(CheckMgSession(1), 10400001u);
  EXPECT_EQ(ZrtMt_MGCreateInstance(1), 10400001u);
  EXPECT_EQ(ZrtMt_MGDestoryInstance(1), 10400001u);
  EXPECT_EQ(MgApiSetNotifyCallBack(&mtapitesting::RecordApiEvent), 10400001u);
  EXPECT_EQ(MgApiSetSessionInfo(0, 0, 0, 0, 1, nullptr, nullptr, 0), 10400001u);
  EXPECT_EQ(GetMgErrCode(1), 10400001u);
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
  IMtObject* base = BaseSet();
  ASSERT_NE(base, nullptr);
  IMtFSet* set = MgFrameSet(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSrcIID(), 0x6E0001u);
  EXPECT_EQ(set->GetDstIID(), base->GetDstIID());
  EXPECT_EQ(set->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
  IMtApiIF* ctrl = set->FindObject(IID_IMtMeetingCtrl);
  ASSERT_NE(ctrl, nullptr);
  EXPECT_EQ(ctrl->GetSrcIID(), 0x6E0001u);
  EXPECT_EQ(ctrl->GetDstIID(), base->GetDstIID());
  EXPECT_EQ(ctrl->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
  EXPECT_EQ(ctrl->GetErrCode(10), ERR_MTAPI_MG_POST);
  // The set answers its one member, itself and the root; nothing else.
  void* p = nullptr;
  ASSERT_EQ(set->QueryInterface(IID_IMtMeetingCtrl, &p, 0), 0u);
  EXPECT_EQ(p, ctrl);
  static_cast<IMtApiIF*>(p)->Release();
  ASSERT_EQ(set->QueryInterface(IID_IMtFSet, &p, 0), 0u);
  EXPECT_EQ(p, set);
  static_cast<IMtApiIF*>(p)->Release();
  p = &p;
  EXPECT_EQ(set->QueryInterface(MtGuid(0xDEADBEEF, 1, 2, 3, 4), &p, 0), 1u);
  EXPECT_EQ(p, nullptr);
  ctrl->Release();
  set->Release();
}

TEST_F(MgFrameTest, SubscriptionIsOneMessageOfTheFiftySevenNamesInOrder) {
  IMtFSet* set = MgFrameSet(1);
  ASSERT_NE(set, nullptr);
  {
    CMtApiLockScope lock(nullptr);
    EXPECT_EQ(set->SubscribeMsg(), 0u);
  }
  set->Release();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u) << "one subscription";
  const CMtMsg& msg = posted[0]->msg;
  EXPECT_EQ(msg.GetMsgId(), ev::Ev_MT_Subscribe_Cmd);
  ASSERT_EQ(msg.GetBodyCount(), 1u);
  const auto* subs = msg.GetBody<mt::TSubsMsgID>(0);
  ASSERT_NE(subs, nullptr);
  ASSERT_EQ(subs->msgid_size(), 57);
  for (int i = 0; i < 57; ++i) EXPECT_EQ(subs->msgid(i), kMgSubscribed[i]) << i;
  ASSERT_EQ(MgTraits::kSubscriptionCount, 57u);
}

TEST_F(MgFrameTest, AnAcceptedLoginCarriesTheBaseSessionsKeyIntoTheSetAndItsControlObject) {
  IMtObject* base = BaseSet();
  ASSERT_NE(base, nullptr);
  const uint32_t capture = ZurMakeIID(coretest::kCoreCaptureApp, 1);
  const uint16_t keyLen = sizeof kMgFrameKey;
  struct Row {
    const char* what;
    bool withBody;
    bool result;
    bool rebinds;
  } rows[] = {
      {"refused", true, false, false},
      {"no body", false, false, false},
      {"accepted", true, true, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    // The base session's binding after a login that agreed on an SM4 key.
    base->SetSessionInfo(0x6161, 0x6E0001, 0, capture, kMgFrameKey, &keyLen, 4);
    (void)coretest::CoreCaptureTake();
    if (r.withBody) {
      DeliverMsg(MgFrameLogin(r.result));
    } else {
      CMtMsg bare;
      bare.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
      DeliverMsg(bare);
    }
    ClearPosted();
    EXPECT_EQ(ZrtMt_RestGetMeetingDeadLineReq(1), 0u);
    bus_.RunUntilIdle();
    const auto captured = coretest::CoreCaptureTake();
    if (r.rebinds) {
      ASSERT_EQ(captured.size(), 1u) << "the request went to the base session's new destination";
      EXPECT_EQ(captured[0].event, kEvMtApiSecure);
      EXPECT_EQ(captured[0].srcId, 0x6E0001u);
      ExpectNothingPosted();
    } else {
      EXPECT_TRUE(captured.empty());
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req)) << "still plain, to the access application";
    }
  }
  IMtFSet* set = MgFrameSet(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSessionTag(), 0x6161u);
  EXPECT_TRUE(set->HasSessionKey());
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

TEST_F(MgFrameTest, ADestroyedSessionsSetGoesAndTheNewSessionGetsAFreshOneSubscribedOnce) {
  IMtFSet* old = MgFrameSet(1);
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
  bus_.RunUntilIdle();
  EXPECT_EQ(CheckMgSession(1), 1u) << "the destroy hook removed the set";
  EXPECT_EQ(ZrtMt_RestGetMeetingDeadLineReq(1), 1u);
  ClearPosted();
  ASSERT_EQ(CreateSessionOne(), 1u);
  bus_.RunUntilIdle();
  IMtFSet* fresh = MgFrameSet(1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old) << "a fresh set, not the destroyed session's";
  size_t subscriptions = 0;
  for (const auto& p : Posted()) {
    if (p->msg.GetMsgId() != ev::Ev_MT_Subscribe_Cmd) continue;
    const auto* subs = p->msg.GetBody<mt::TSubsMsgID>(0);
    if (subs != nullptr && subs->msgid_size() > 0 && subs->msgid(0) == kMgSubscribed[0]) ++subscriptions;
  }
  EXPECT_EQ(subscriptions, 1u);
  ClearPosted();
  EXPECT_EQ(ZrtMt_RestGetMeetingDeadLineReq(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetMeetingDeadLine_Req));
  fresh->Release();
  // Both maps let the old set go: this reference was the last.
  EXPECT_EQ(old->Release(), 0);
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

std::string MgIdFormat(const uint8_t* b) {
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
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
  for (const Row& r : rows) EXPECT_EQ(std::memcmp(r.id, r.bytes, 16), 0) << MgIdFormat(r.bytes);
  ASSERT_EQ(kMgIdCount, 7u);
  for (const mtpkg::MtIdRow& row : std::span<const mtpkg::MtIdRow>(kMgIds, kMgIdCount)) {
    uint8_t raw[16];
    std::memcpy(raw, row.id, sizeof raw);
    EXPECT_EQ(MgIdFormat(raw), row.stored) << row.name;
  }
}

// ---- the version command ----------------------------------------------------------------

TEST_F(MgFrameTest, VersionCommandPrintsOneLine) {
  zurtest::TelnetCapture screen;
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtmeetingmgrapiver", &result), 0);
  EXPECT_EQ(result, 0);
  const std::string text = screen.Take();
  const std::string head = "version: mtmeetingmgrapi-1.1.20140317   compile time: ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;
  EXPECT_NE(text.find(", mtmeetingmgrapi r"), std::string::npos) << text;
}

}  // namespace mg_frame_test
