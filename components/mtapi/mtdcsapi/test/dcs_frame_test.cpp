// The data-conference package's frame on the real API: start and stop, the
// session hooks and check (its not-up code and line), the factory and its
// ids, the function set (its member, subscription and login re-bind), a
// destroyed session's set that stays, the session limit, the entry
// functions' way in and the version command.

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "dcs_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_dcs.h"
#include "mtapitesting/api_events.h"
#include "mtapi_baseapi.h"
#include "mtdcs_objref.h"
#include "mtdcsapi.h"
#include "mtdcsctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "package_frame_cases.h"
#include "structcommon.pb.h"

namespace dcs_frame_test {

constexpr uint8_t kDcsFrameKey[32] = {0x31, 0x42, 0x53, 0x64, 0x75, 0x86, 0x97, 0xA8, 0xB9, 0xCA, 0xDB,
                                      0xEC, 0xFD, 0x0E, 0x1F, 0x20, 0x31, 0x42, 0x53, 0x64, 0x75, 0x86,
                                      0x97, 0xA8, 0xB9, 0xCA, 0xDB, 0xEC, 0xFD, 0x0E, 0x1F, 0x21};

// The names the package subscribes a session to, in order.
const char* const kDcsSubscribed[] = {
    ev::Ev_MT_BLL_DCS_LoginSrv_Rsp,
    ev::Ev_MT_BLL_DCS_Logout_Rsp,
    ev::Ev_MT_BLL_DCS_CreateConf_Rsp,
    ev::Ev_MT_BLL_DCS_GetConfInfo_Ntf,
    ev::Ev_MT_BLL_DCS_GetConfAddr_Rsp,
    ev::Ev_MT_BLL_DCS_QuitConf_Rsp,
    ev::Ev_MT_BLL_DCS_ReleaseConf_Rsp,
    ev::Ev_MT_BLL_DCS_AddMember_Rsp,
    ev::Ev_MT_BLL_DCS_DelMember_Rsp,
    ev::Ev_MT_BLL_DCS_SetConfInfo_Rsp,
    ev::Ev_MT_BLL_DCS_AddOperator_Rsp,
    ev::Ev_MT_BLL_DCS_DelOperator_Rsp,
    ev::Ev_MT_BLL_DCS_ApplyOper_Rsp,
    ev::Ev_MT_BLL_DCS_CancelOper_Rsp,
    ev::Ev_MT_BLL_DCS_GetUserList_Rsp,
    ev::Ev_MT_BLL_DCS_NewWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_DelWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_GetAllWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_GetWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_GetCurWhiteBoard_Rsp,
    ev::Ev_MT_BLL_DCS_Switch_Rsp,
    ev::Ev_MT_BLL_DCS_UserJoinConf_Ntf,
    ev::Ev_MT_BLL_DCS_UserQuitConf_Ntf,
    ev::Ev_MT_BLL_DCS_ReleaseConf_Ntf,
    ev::Ev_MT_BLL_DCS_AddUserFail_Ntf,
    ev::Ev_MT_BLL_DCS_DelUserFail_Ntf,
    ev::Ev_MT_BLL_DCS_UpdateConfInfo_Ntf,
    ev::Ev_MT_BLL_DCS_UserApplyOper_Ntf,
    ev::Ev_MT_BLL_DCS_NewWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_DelWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_DelAllWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_Switch_Ntf,
    ev::Ev_MT_BLL_DCS_AddOperator_Ntf,
    ev::Ev_MT_BLL_DCS_DelOperator_Ntf,
    ev::Ev_MT_BLL_DCS_CurrentWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_LoginResult_Ntf,
    ev::Ev_MT_BLL_DCS_ConfResult_Ntf,
    ev::Ev_MT_BLL_DCS_Oper_Ntf,
    ev::Ev_MT_BLL_DCS_Oper_Rsp,
    ev::Ev_MT_BLL_DCS_DownloadImage_Rsp,
    ev::Ev_MT_BLL_DCS_DownloadImage_Ntf,
    ev::Ev_MT_BLL_DCS_UploadImage_Rsp,
    ev::Ev_MT_BLL_DCS_UploadImage_Ntf,
    ev::Ev_MT_BLL_DCS_UploadFile_Ntf,
    ev::Ev_MT_BLL_DCS_DownloadFile_Rsp,
    ev::Ev_MT_BLL_DCS_RejectOper_Ntf,
    ev::Ev_MT_BLL_DCS_JoinConf_Domain_Req,
    ev::Ev_MT_BLL_DCS_JoinCascadeConf_Ntf,
    ev::Ev_MT_BLL_DCS_Cascade_DelAllWhiteBoard_Ntf,
    ev::Ev_MT_BLL_DCS_DataSync_Ntf,
};

// The package as the shared frame cases see it.
struct DcsFrame {
  using Module = DcsModule;
  static constexpr uint32_t kNotUp = ERR_MTAPI_DCS_NOT_INITED;
  static constexpr uint32_t kPost = ERR_MTAPI_DCS_POST;
  static constexpr const char* kUnknownNtf = ev::Ev_MT_BLL_ImQuantum_Ntf;  // the IM package's, none of ours
  static constexpr bool kHooksAndCallback = true;
  static constexpr bool kCheckOtherAfterStop = true;
  static std::span<const mtpkg::MemberRow> Members() { return {DcsTraits::kMembers, DcsTraits::kMemberCount}; }
  static const char* FirstSubscribed() { return kDcsSubscribed[0]; }
  static uint32_t Init() { return ZrtMt_DCSInit(); }
  static uint32_t Uninit() { return ZrtMt_DCSUninit(); }
  static uint32_t IsInited() { return ZrtMt_DCSIsInited(); }
  static uint32_t Check(uint32_t sid) { return CheckDcsSession(sid); }
  static uint32_t Create(uint32_t sid) { return ZrtMt_DCSCreateInstance(sid); }
  static uint32_t Destroy(uint32_t sid) { return ZrtMt_DCSDestoryInstance(sid); }
  static uint32_t SessionInfo(uint32_t tag, uint32_t src, uint32_t node, uint32_t dst, uint32_t sid,
                              const uint8_t* key, const uint16_t* len, uint32_t type) {
    return DcsApiSetSessionInfo(tag, src, node, dst, sid, key, len, type);
  }
  static uint32_t NotifyCallback(MtApiNotifyCallback cb) { return DcsApiSetNotifyCallBack(cb); }
  static uint32_t Deliver(CMtMsg* msg, uint32_t sid) { return uint32_t(DcsApiMsgCallBack(msg, 0, 0, sid)); }
};

class DcsFrameTest : public pkgframe::FrameTest<dcstest::DcsApiTest, DcsFrame> {
 protected:
  std::string LogFile(const char* name) { return ::testing::TempDir() + "/" + name; }
};

// ---- start, stop, hooks, check ---------------------------------------------------------

TEST_F(DcsFrameTest, StartStopHooksAndCheckFollowTheirAnswers) {
  pkgframe::OwnSteps own;
  own.down = {{"an entry while down", [] { return ZrtMt_DCSLogoutReq(1); }, 1}};
  const std::vector<pkgframe::FrameStep> steps = pkgframe::StartStopSteps<DcsFrame>(own);
  mtlogtest::DebugLogCapture log(LogFile("dcs_frame_steps.log"), {{"MDL_MTAPI_DCS", "mtapi"}});
  pkgframe::RunSteps(steps);
  // The restart subscribed session 1 once more, and nothing else went out.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd));
  ExpectNothingPosted();
  log.Stop();
  size_t lines = 0;
  for (const std::string& record : mtlogtest::Records(log.Errors())) {
    EXPECT_EQ(record, "MDL_MTAPI_DCS [CheckDcsSession] g_bIsDcsApiInited: 0\n");
    ++lines;
  }
  EXPECT_EQ(lines, 3u) << "the two checks and the entry function while down";
}

TEST_F(DcsFrameTest, TheNotUpCodeIsThePackagesOwn) {
  ASSERT_EQ(ZrtMt_DCSUninit(), 0u);
  ClearPosted();
  mtlogtest::DebugLogCapture log(LogFile("dcs_frame_down.log"), {{"MDL_MTAPI_DCS", "mtapi"}});
  EXPECT_EQ(ZrtMt_DCSUninit(), 11000001u) << "a second stop";
  EXPECT_EQ(CheckDcsSession(1), 11000001u);
  EXPECT_EQ(ZrtMt_DCSCreateInstance(1), 11000001u);
  EXPECT_EQ(ZrtMt_DCSDestoryInstance(1), 11000001u);
  EXPECT_EQ(DcsApiSetNotifyCallBack(&mtapitesting::RecordApiEvent), 11000001u);
  EXPECT_EQ(DcsApiSetSessionInfo(0, 0, 0, 0, 1, nullptr, nullptr, 0), 11000001u);
  EXPECT_EQ(GetDcsErrCode(1), 11000001u);
  EXPECT_EQ(ZrtMt_DCSLogoutReq(1), 1u);
  EXPECT_EQ(ZrtMt_DCSGetConfInfoReq(1), 1u);
  ExpectNothingPosted();
  EXPECT_TRUE(Events().empty());
  log.Stop();
  EXPECT_TRUE(objtest::HasLogRecord(log.Errors(), "[CheckDcsSession] g_bIsDcsApiInited: 0")) << log.Errors();
}

TEST(DcsStart, BeforeTheApiCoreTheStartAnswersOneAndThePackageStaysDown) {
  ASSERT_EQ(ZrtMt_IsBSInited(), 0);
  EXPECT_EQ(ZrtMt_DCSInit(), 1u);
  EXPECT_EQ(ZrtMt_DCSIsInited(), 0u);
  EXPECT_EQ(ZrtMt_DCSUninit(), ERR_MTAPI_DCS_NOT_INITED);
}

TEST(DcsEntries, EveryEntryFunctionOfTheTablesIsLinked) {
  ASSERT_EQ(kMtDcsEntryCount, 51u);
  std::set<const void*> seen;
  for (uint32_t i = 0; i < kMtDcsEntryCount; ++i) {
    EXPECT_NE(kMtDcsEntries[i], nullptr) << i;
    EXPECT_TRUE(seen.insert(kMtDcsEntries[i]).second) << "each entry once: " << i;
  }
}

// ---- the entry functions' way in -----------------------------------------------------

TEST_F(DcsFrameTest, AnUnknownSessionAnswersOneAndSendsNothing) {
  const TDCSOperReq_Api req{};
  const TDCSRegInfo_Api reg{};
  for (uint32_t sid : {0u, 2u, 128u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(sid);
    EXPECT_EQ(ZrtMt_DCSLoginSrvReq(&reg, sid), 1u);
    EXPECT_EQ(ZrtMt_DCSLogoutReq(sid), 1u);
    EXPECT_EQ(ZrtMt_DCSGetConfInfoReq(sid), 1u) << "no 8035 either";
    EXPECT_EQ(ZrtMt_DCSQuitConfReq("1234", 1, sid), 1u);
    EXPECT_EQ(ZrtMt_DCSOperClearScreenCmd(&req, sid), 1u);
  }
  ExpectNothingPosted();
  EXPECT_TRUE(Events().empty());
  MtDcsObjRef<IMtApiIF> none(1, MtGuid(0x01020304, 0x0506, 0x0708, 0x090A, 0x0B0C0D0E0F10));
  EXPECT_FALSE(none) << "an interface the set does not hold";
}

// ---- the session's set ----------------------------------------------------------------

TEST_F(DcsFrameTest, TheStartGivesTheSetAndItsControlObjectTheBaseSessionsBindingAndCallback) {
  ExpectSetBoundAsTheBaseSession();
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  ExpectSetAnswersMember(set, IID_IMtDcsCtrl);
  ExpectSetRefusesOtherIds(set);
  ExpectUnknownNameChangesNothing(set);
  set->Release();
}

TEST_F(DcsFrameTest, SubscriptionIsOneMessageOfTheFiftyOneNamesInOrder) {
  const mt::TSubsMsgID* subs = SubscribeAgain();
  ASSERT_NE(subs, nullptr);
  ASSERT_EQ(subs->msgid_size(), 51);
  for (int i = 0; i < 51; ++i) EXPECT_EQ(subs->msgid(i), kDcsSubscribed[i]) << i;
  EXPECT_EQ(subs->msgid(47), ev::Ev_MT_BLL_DCS_JoinConf_Domain_Req) << "the 48th: the service's request";
  ASSERT_EQ(DcsTraits::kSubscriptionCount, 51u);
}

TEST_F(DcsFrameTest, AnAcceptedLoginCarriesTheBaseSessionsKeyIntoTheSetAndItsControlObject) {
  ASSERT_NO_FATAL_FAILURE(LoginRebindCases(kDcsFrameKey, 0x6262, [] { return ZrtMt_DCSLogoutReq(1); },
                                           ev::Ev_MT_BLL_DCS_Logout_Req));
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  IMtApiIF* ctrl = set->FindObject(IID_IMtDcsCtrl);
  ASSERT_NE(ctrl, nullptr);
  uint8_t key[kMtApiKeyMax + 1] = {};
  uint16_t len = sizeof key;
  uint32_t type = 0;
  (void)ctrl->GetSessionKey(key, &len, &type);
  EXPECT_EQ(len, sizeof kDcsFrameKey);
  EXPECT_EQ(std::memcmp(key, kDcsFrameKey, sizeof kDcsFrameKey), 0);
  ctrl->Release();
  set->Release();
}

// ---- a destroyed session's set -------------------------------------------------------

// The destroy hook answers 1: the package object keeps the set, the session
// check still finds it, and a new session 1 takes the same set over, bound
// and subscribed anew.
TEST_F(DcsFrameTest, ADestroyedSessionsSetStaysAndTheNewSessionTakesItOver) {
  KeptSetCases([] { return ZrtMt_DCSLogoutReq(1); }, ev::Ev_MT_BLL_DCS_Logout_Req);
}

// ---- the package object ----------------------------------------------------------------

TEST(DcsApiObject, TakesOneHundredTwentyEightSessionsAndKeepsTheirSetsOnDestroy) {
  IMtApi* api = pkgframe::MakeApiObject(&CreateDcsObject, CLSID_CMtDcsApi);
  ASSERT_NE(api, nullptr);
  pkgframe::FillToTheLimit(api);
  EXPECT_EQ(api->DestroySession(7), 1u) << "the destroy answers 1";
  void* p = nullptr;
  ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, 7), 0u) << "and the set stays";
  static_cast<IMtApiIF*>(p)->Release();
  EXPECT_EQ(api->CreateSession(129), 1u) << "still 128";
  EXPECT_EQ(api->Release(), 0);
}

// ---- the factory and the ids ------------------------------------------------------------

TEST(DcsFactory, MakesTheThreeClassesInOrderWithErrorModuleTen) {
  ASSERT_EQ(DcsTraits::kFactoryCount, 3u);
  EXPECT_TRUE(*DcsTraits::kFactory[0].clsid == CLSID_CMtDcsApi);
  EXPECT_TRUE(*DcsTraits::kFactory[1].clsid == CLSID_CMtDcsFSet);
  EXPECT_TRUE(*DcsTraits::kFactory[2].clsid == CLSID_CMtDcsCtrl);
  ASSERT_EQ(DcsTraits::kMemberCount, 1u);
  EXPECT_TRUE(*DcsTraits::kMembers[0].clsid == CLSID_CMtDcsCtrl);
  EXPECT_TRUE(*DcsTraits::kMembers[0].iid == IID_IMtDcsCtrl);
  for (const mtpkg::FactoryRow& row :
       std::span<const mtpkg::FactoryRow>(DcsTraits::kFactory, DcsTraits::kFactoryCount)) {
    IMtApiIF* obj = nullptr;
    ASSERT_EQ(CreateDcsObject(*row.clsid, &obj, nullptr), 0u);
    ASSERT_NE(obj, nullptr);
    void* p = nullptr;
    ASSERT_EQ(obj->QueryInterface(*row.iid, &p, 0), 0u);
    EXPECT_EQ(p, obj);
    EXPECT_EQ(obj->Release(), 1);
    if (row.clsid != &CLSID_CMtDcsFSet) {
      ASSERT_EQ(obj->QueryInterface(IID_IMtApiIF, &p, 0), 0u) << "the root id";
      EXPECT_EQ(p, obj);
      EXPECT_EQ(obj->Release(), 1);
    }
    EXPECT_EQ(obj->GetErrCode(1), 11000001u) << "error module 10";
    EXPECT_EQ(obj->GetErrCode(10), ERR_MTAPI_DCS_POST);
    EXPECT_EQ(obj->Release(), 0) << "the factory's one reference";
  }
  IMtApiIF* out = reinterpret_cast<IMtApiIF*>(&out);
  EXPECT_EQ(CreateDcsObject(IID_IMtDcsCtrl, &out, nullptr), 1u) << "an interface id is no class id";
  EXPECT_EQ(out, nullptr);
}

TEST(DcsIds, TheClassAndInterfaceIdsAreTheirSixteenBytesInMemoryOrder) {
  struct Row {
    const TMtApiGuid* id;
    uint8_t bytes[16];
  } rows[] = {
      {&CLSID_CMtDcsApi, {0x6f, 0xa2, 0xf3, 0x6d, 0xff, 0x4c, 0xf2, 0x46, 0x8e, 0x14, 0x78, 0xa3, 0x99, 0x1b, 0x79, 0x18}},
      {&CLSID_CMtDcsFSet, {0x3f, 0x72, 0x51, 0x70, 0xf0, 0xb9, 0xfd, 0x4b, 0xb0, 0x13, 0x08, 0xb2, 0x66, 0x5c, 0xa9, 0x86}},
      {&CLSID_CMtDcsCtrl, {0x09, 0x1d, 0xda, 0x1c, 0x06, 0x1b, 0x6e, 0x4f, 0x9f, 0xb4, 0xa1, 0x24, 0xb2, 0x46, 0x50, 0x73}},
      {&IID_IMtDcsCtrl, {0x50, 0xcf, 0x55, 0xa0, 0x50, 0x02, 0xe7, 0x4f, 0x8a, 0xab, 0x5a, 0xfe, 0xb7, 0x2c, 0x91, 0x0e}},
      {&IID_IMtApi, {0x4c, 0x18, 0xe0, 0xf6, 0x0b, 0x80, 0x93, 0x4b, 0x81, 0x19, 0x75, 0x44, 0xef, 0xc9, 0xff, 0x54}},
      {&IID_IMtFSet, {0x61, 0x32, 0xf4, 0x5c, 0xa4, 0x0c, 0xf5, 0x4e, 0xb7, 0xa0, 0x82, 0x7a, 0xf3, 0xb1, 0x59, 0x73}},
      {&IID_IMtApiIF, {0x98, 0x58, 0x17, 0x28, 0x47, 0x44, 0x53, 0x44, 0x82, 0x59, 0x1e, 0x22, 0xef, 0x9e, 0x88, 0x32}},
  };
  for (const Row& r : rows) EXPECT_EQ(std::memcmp(r.id, r.bytes, 16), 0) << pkgframe::IdFormat(r.bytes);
  ASSERT_EQ(kDcsIdCount, 7u);
  pkgframe::ExpectIdTable({kDcsIds, kDcsIdCount});
}

// ---- the version command ----------------------------------------------------------------

TEST_F(DcsFrameTest, VersionCommandPrintsOneLine) {
  pkgframe::ExpectVersionLine("mtdcsapiver", "version: mtdcsapi-1.1.20170817   compile time: ", ":");
}

}  // namespace dcs_frame_test
