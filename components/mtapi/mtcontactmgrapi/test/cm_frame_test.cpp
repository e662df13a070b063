// The contact-manager package's frame on the real API: start and stop, the
// session hooks and check, what an entry answers, the factory and its ids,
// the function set (its four members, subscription and login re-bind), the
// package object's limits and the version command.

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>
#include <vector>

#include "cm_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cm.h"
#include "mtapi_baseapi.h"
#include "mtapitesting/api_events.h"
#include "mtcm_objref.h"
#include "mtcmapi.h"
#include "mtcmorganization.h"
#include "mtcmothercontact.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "package_frame_cases.h"
#include "structcommon.pb.h"
#include "structim.pb.h"
#include "zur/zur.h"

namespace {

constexpr uint32_t kCmPost = 10700010;  // a member's refused post: module 7, number 10

// An organization request through its entry function.
uint32_t CmFramePost(uint32_t sessionId) { return ZrtMt_RestGetGroupReq(sessionId); }

constexpr uint8_t kCmFrameKey[32] = {0x31, 0x42, 0x53, 0x64, 0x75, 0x86, 0x97, 0xA8, 0xB9, 0xCA, 0xDB,
                                     0xEC, 0xFD, 0x0E, 0x1F, 0x20, 0x31, 0x42, 0x53, 0x64, 0x75, 0x86,
                                     0x97, 0xA8, 0xB9, 0xCA, 0xDB, 0xEC, 0xFD, 0x0E, 0x1F, 0x20};

// The package as the shared frame cases see it.
struct CmFrame {
  using Module = CmModule;
  static constexpr uint32_t kNotUp = ERR_MTAPI_CM_NOT_INITED;
  static constexpr uint32_t kPost = kCmPost;
  static constexpr const char* kUnknownNtf = ev::Ev_MT_BLL_ImQuantum_Ntf;  // the IM package's, none of ours
  static constexpr bool kHooksAndCallback = true;
  static constexpr bool kCheckOtherAfterStop = true;
  static std::span<const mtpkg::MemberRow> Members() { return {CmTraits::kMembers, CmTraits::kMemberCount}; }
  static const char* FirstSubscribed() { return CmTraits::kSubscriptions[0]; }
  static uint32_t Init() { return ZrtMt_CMInit(); }
  static uint32_t Uninit() { return ZrtMt_CMUninit(); }
  static uint32_t IsInited() { return ZrtMt_CMIsInited(); }
  static uint32_t Check(uint32_t sid) { return CheckCmSession(sid); }
  static uint32_t Create(uint32_t sid) { return ZrtMt_CMCreateInstance(sid); }
  static uint32_t Destroy(uint32_t sid) { return ZrtMt_CMDestoryInstance(sid); }
  static uint32_t SessionInfo(uint32_t tag, uint32_t src, uint32_t node, uint32_t dst, uint32_t sid,
                              const uint8_t* key, const uint16_t* len, uint32_t type) {
    return ZrtMt_CMSetSessionInfo(tag, src, node, dst, sid, key, len, type);
  }
  static uint32_t NotifyCallback(MtApiNotifyCallback cb) { return ZrtMt_CMSetNotifyCallback(cb); }
  static uint32_t Deliver(CMtMsg* msg, uint32_t sid) { return uint32_t(CMPackageMsgCallBack(msg, 0, 0, sid)); }
};

class CmFrameTest : public pkgframe::FrameTest<cmtest::CmApiTest, CmFrame> {};

TEST_F(CmFrameTest, StartStopHooksAndCheckFollowTheirAnswers) {
  pkgframe::OwnSteps own;
  own.started = {
      {"an entry reaches session 1's organization object", [] { return CmFramePost(1); }, 0},
      {"an entry for an unknown session answers 1", [] { return CmFramePost(2); }, 1},
  };
  own.stopped = {
      {"an entry after the stop answers 1", [] { return CmFramePost(1); }, 1},
      {"the module's query after the stop", [] {
         void* p = nullptr;
         return CmQuerySessionIF(1, kIID_IMtLocalContact, &p);
       }, 1},
  };
  pkgframe::RunSteps(pkgframe::StartStopSteps<CmFrame>(own));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetGroup_Req)) << "the started entry's post";
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "the restart subscribed session 1 once more";
  ExpectNothingPosted();
}

TEST(CmStart, BeforeTheApiCoreTheStartAnswersOneAndTheModuleFunctionsTheirOwnCode) {
  ASSERT_EQ(ZrtMt_IsBSInited(), 0);
  EXPECT_EQ(ZrtMt_CMInit(), 1u);
  EXPECT_EQ(ZrtMt_CMIsInited(), 0u);
  // The framework's code of module 1, submodule 5, number 1: not the
  // objects' error module 7 (10700001).
  EXPECT_EQ(ERR_MTAPI_CM_NOT_INITED, 10500001u);
  EXPECT_EQ(CheckCmSession(1), 10500001u);
  EXPECT_EQ(ZrtMt_CMCreateInstance(1), 10500001u);
  EXPECT_EQ(ZrtMt_CMDestoryInstance(1), 10500001u);
  EXPECT_EQ(ZrtMt_CMSetNotifyCallback(&mtapitesting::RecordApiEvent), 10500001u);
  EXPECT_EQ(ZrtMt_CMUninit(), 10500001u);
  EXPECT_EQ(CmFramePost(1), 1u) << "an entry answers 1";
  const uint32_t group = 3;
  EXPECT_EQ(ZrtMt_GetThirdPartyTerminalsInGroupReq(&group, 1), 1u);
}

TEST(CmEntries, EveryEntryFunctionOfTheTablesIsLinked) {
  // 26 organization, 12 other-contact and 9 call-record entries.
  EXPECT_EQ(kMtCmEntryCount, 47u);
  for (uint32_t i = 0; i < kMtCmEntryCount; ++i) EXPECT_NE(kMtCmEntries[i], nullptr) << i;
}

// An unknown session answers 1 and nothing leaves the session; the module's
// query hands out a counted member of a known one.
TEST_F(CmFrameTest, EntriesAnswerOneAndPostOnlyForAKnownSession) {
  const uint32_t group = 9;
  const pkgframe::FrameStep steps[] = {
      {"session 1", [] { return CmFramePost(1); }, 0},
      {"unknown session 0", [] { return CmFramePost(0); }, 1},
      {"unknown session 2", [] { return CmFramePost(2); }, 1},
      {"unknown session 129", [] { return CmFramePost(129); }, 1},
      {"the group entry of an unknown session", [&] { return ZrtMt_GetThirdPartyTerminalsInGroupReq(&group, 2); }, 1},
      {"the group entry without its number", [] { return ZrtMt_GetThirdPartyTerminalsInGroupReq(nullptr, 1); }, 1},
  };
  pkgframe::RunSteps(steps);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetGroup_Req));
  ExpectNothingPosted();

  void* p = nullptr;
  EXPECT_EQ(CmQuerySessionIF(2, kIID_IMtLocalContact, &p), 1u);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(CmQuerySessionIF(1, IID_IMtApi, &p), 1u) << "not a member";
  EXPECT_EQ(CmQuerySessionIF(1, kIID_IMtLocalContact, nullptr), 1u);
  for (const TMtApiGuid* iid : {&kIID_IMtLocalContact, &kIID_IMtCallRecord, &IID_IMtOrganazation,
                                &IID_IMtOtherContact}) {
    p = nullptr;
    ASSERT_EQ(CmQuerySessionIF(1, *iid, &p), 0u);
    ASSERT_NE(p, nullptr);
    auto* obj = static_cast<IMtApiIF*>(p);
    EXPECT_EQ(obj->GetSrcIID(), 0x6E0001u) << "bound to session 1";
    EXPECT_EQ(obj->Release(), 1) << "the set keeps its own reference";
  }
}

// A session the API core made before the package's start gets its set, the
// base session's binding and one subscription from the start.
TEST_F(CmFrameTest, ASessionMadeBeforeTheStartGetsItsSetBindingAndOneSubscription) {
  ASSERT_EQ(ZrtMt_CMUninit(), 0u);
  ClearPosted();
  ASSERT_NE(BaseSet(), nullptr);
  ASSERT_EQ(ZrtMt_CMInit(), 0u);
  size_t subscriptions = 0;
  for (const auto& p : Posted()) {
    ASSERT_EQ(p->msg.GetMsgId(), ev::Ev_MT_Subscribe_Cmd);
    ++subscriptions;
  }
  EXPECT_EQ(subscriptions, 1u);
  ExpectSetBoundAsTheBaseSession();
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetErrCode(1), 10700001u) << "error module 7";
  set->Release();
}

TEST_F(CmFrameTest, SubscriptionIsOneMessageOfTheTwentyNineNamesInOrder) {
  const mt::TSubsMsgID* subs = SubscribeAgain();
  ASSERT_NE(subs, nullptr);
  const char* const expected[] = {
      ev::Ev_MT_BLL_RestUserTokenExpired_Ntf,
      ev::Ev_MT_BLL_RestUserSessionExpired_Ntf,
      ev::Ev_MT_BLL_RestApiHeartBeatErr_Ntf,
      ev::Ev_MT_BLL_RestUserSSOCookieExpired_Ntf,
      ev::Ev_MT_BLL_RecordDelBySn_Ntf,
      ev::Ev_MT_BLL_RecordClearAll_Ntf,
      ev::Ev_MT_BLL_RecordInsert_Ntf,
      ev::Ev_MT_BLL_RecordModify_Ntf,
      ev::Ev_MT_BLL_AddrBookAddGroup_Ntf,
      ev::Ev_MT_BLL_AddrBookDelGroup_Ntf,
      ev::Ev_MT_BLL_AddrBookModifyGroup_Ntf,
      ev::Ev_MT_BLL_AddrBookLoadLocalRosterInfo_Ntf,
      ev::Ev_MT_BLL_AddrBookAddRoster_Ntf,
      ev::Ev_MT_BLL_AddrBookDelRoster_Ntf,
      ev::Ev_MT_BLL_AddrBookModifyRoster_Ntf,
      ev::Ev_MT_BLL_RecordInit_Fin_Ntf,
      ev::Ev_MT_BLL_RestGetUserPortrait_Rsp,
      ev::Ev_MT_BLL_RestMotifyUserPortrait_Rsp,
      ev::Ev_MT_BLL_RestSetAuthMode_Rsp,
      ev::Ev_MT_BLL_RestGetThirdPartyTerminalSysVer_Rsp,
      ev::Ev_MT_BLL_RestGetAllThirdPartyGroupsInfo_Rsp,
      ev::Ev_MT_BLL_RestGetAllThirdPartyDeviceInfo_Rsp,
      ev::Ev_MT_BLL_RestGetAllThirdPartyTerminals_Rsp,
      ev::Ev_MT_BLL_RestGetThirdPartyGroupsOnly_Rsp,
      ev::Ev_MT_BLL_RestGetThirdPartyTerminalGroups_Rsp,
      ev::Ev_MT_BLL_RestGetThirdPartyDeviceOnly_Rsp,
      ev::Ev_MT_BLL_RestGetThirdPartyTerminalsInGroup_Rsp,
      ev::Ev_MT_BLL_RestGetMonitorGroupVersion_Rsp,
      ev::Ev_MT_BLL_RestGetAllMonitors_Rsp,
  };
  ASSERT_EQ(subs->msgid_size(), int(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(subs->msgid(int(i)), expected[i]) << i;
  std::set<std::string> unique(subs->msgid().begin(), subs->msgid().end());
  EXPECT_EQ(unique.size(), 29u) << "each name once";
}

TEST_F(CmFrameTest, AnAcceptedLoginMakesTheNextPostSealedARefusedOneChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(LoginRebindCases(kCmFrameKey, 0x6262, [] { return CmFramePost(1); },
                                           ev::Ev_MT_BLL_RestGetGroup_Req));
  ExpectMemberHasKey(IID_IMtOtherContact);
  ExpectMemberHasKey(kIID_IMtLocalContact);
}

TEST_F(CmFrameTest, ADestroyedSessionsSetGoesAndTheNewSessionGetsAFreshOne) {
  DestroyedSetCases([] { return CmFramePost(1); }, ev::Ev_MT_BLL_RestGetGroup_Req);
}

TEST_F(CmFrameTest, TheSetAnswersItsFourMembersInOrderAndRefusesOtherIds) {
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  const TMtApiGuid* order[] = {&kIID_IMtLocalContact, &kIID_IMtCallRecord, &IID_IMtOrganazation,
                               &IID_IMtOtherContact};
  ASSERT_EQ(CmTraits::kMemberCount, 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_TRUE(mtpkg::MtGuidSame(*CmTraits::kMembers[i].iid, *order[i])) << i;
    ExpectSetAnswersMember(set, *order[i]);
  }
  ExpectSetRefusesOtherIds(set);
  ExpectUnknownNameChangesNothing(set);
  set->Release();
}

TEST(CmFactory, MakesTheSixClassesOnceReferencedThroughTheirInterfaces) {
  struct Row {
    const TMtApiGuid* clsid;
    const TMtApiGuid* iid;
  } rows[] = {
      {&CLSID_CMtCmApi, &IID_IMtApi},
      {&CLSID_CMtCmFSet, &IID_IMtFSet},
      {&CLSID_CMtLocalContact, &kIID_IMtLocalContact},
      {&CLSID_CMtCallRecord, &kIID_IMtCallRecord},
      {&CLSID_CMtOrganization, &IID_IMtOrganazation},
      {&CLSID_CMtOtherContact, &IID_IMtOtherContact},
  };
  ASSERT_EQ(CmTraits::kFactoryCount, std::size(rows));
  for (const Row& r : rows) {
    IMtApiIF* obj = nullptr;
    ASSERT_EQ(CreateCmObject(*r.clsid, &obj, nullptr), 0u);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetErrCode(1), 10700001u) << "error module 7";
    void* p = nullptr;
    ASSERT_EQ(obj->QueryInterface(*r.iid, &p, 0), 0u);
    EXPECT_EQ(static_cast<IMtApiIF*>(p), obj);
    EXPECT_EQ(obj->Release(), 1);
    EXPECT_EQ(obj->Release(), 0) << "the factory's one reference";
  }
  // The members answer their own id and the root id only.
  IMtApiIF* org = nullptr;
  ASSERT_EQ(CreateCmObject(CLSID_CMtOrganization, &org, nullptr), 0u);
  void* p = nullptr;
  ASSERT_EQ(org->QueryInterface(IID_IMtApiIF, &p, 0), 0u);
  EXPECT_EQ(static_cast<IMtApiIF*>(p), org);
  EXPECT_EQ(org->Release(), 1);
  p = &p;
  EXPECT_EQ(org->QueryInterface(IID_IMtOtherContact, &p, 0), 1u);
  EXPECT_EQ(p, nullptr);
  EXPECT_TRUE(org->IsMsgRegistered(ev::Ev_MT_BLL_RestGetGroup_Rsp)) << "initialised by the factory";
  EXPECT_EQ(org->Release(), 0);
  IMtApiIF* out = reinterpret_cast<IMtApiIF*>(&out);
  EXPECT_EQ(CreateCmObject(IID_IMtOrganazation, &out, nullptr), 1u) << "an interface id is no class id";
  EXPECT_EQ(out, nullptr);
}

uint32_t CmApiCountingCalls = 0;
uint32_t CmApiCountingCallback(uint32_t, const void*, const void*, uint32_t, uint32_t, uint16_t) {
  ++CmApiCountingCalls;
  return 0;
}

TEST(CmApiObject, HoldsAtMost128SetsAndANewCallbackReachesEverySetOnce) {
  IMtApi* api = pkgframe::MakeApiObject(&CreateCmObject, CLSID_CMtCmApi);
  ASSERT_NE(api, nullptr);
  ASSERT_NO_FATAL_FAILURE(pkgframe::FillToTheLimit(api));
  ASSERT_NO_FATAL_FAILURE(pkgframe::DestroyAndRemakeSeven(api));
  api->SetNotifyCallback(&CmApiCountingCallback);
  std::vector<uint32_t> sids;
  for (uint32_t sid = 1; sid <= 128; ++sid) sids.push_back(sid);
  pkgframe::ExpectCallbackOnSets(api, &CmApiCountingCallback, sids,
                                 {&kIID_IMtLocalContact, &kIID_IMtCallRecord, &IID_IMtOrganazation,
                                  &IID_IMtOtherContact});
  // Once each: a token-expiry notification reaches the callback once per
  // session.
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_RestUserTokenExpired_Ntf);
  mt::TRestErrorInfo err;
  err.set_errorid(20001);
  msg.AddBody(err);
  pkgframe::ExpectDispatchOncePerSetThenEnd(api, msg, CmApiCountingCalls);
}

TEST(CmIds, TheStoredBytesAreTheIdsAsTheyLieInMemory) {
  ASSERT_EQ(kCmIdCount, 13u);
  pkgframe::ExpectIdTable({kCmIds, kCmIdCount});
}

TEST_F(CmFrameTest, VersionCommandPrintsOneLine) {
  pkgframe::ExpectVersionLine("mtcontactmgrapiver", "version: mtcontactmgrapi-1.1.20140317   compile time: ",
                              ", ver=mtcontactmgrapi r");
}

}  // namespace
