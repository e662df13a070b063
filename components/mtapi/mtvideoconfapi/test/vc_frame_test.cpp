// The video-conference package's frame on the real API: start and stop, the
// session hooks and check, the factory and its ids, the function set (its
// members, subscription and login re-bind), a destroyed session's set, the
// entry functions' way in and the version command.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "mtapi/mtapi.h"
#include "mtapi/mtapi_vc.h"
#include "mtapitesting/api_events.h"
#include "mtapi_baseapi.h"
#include "mtbasefset.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtremotectrl.h"
#include "mtvc_objref.h"
#include "mtvcapi.h"
#include "package_frame_cases.h"
#include "structcommon.pb.h"
#include "vc_fixture.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/telnet_capture.h"

namespace {

constexpr uint8_t kVcFrameKey[32] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB,
                                     0xCC, 0xDD, 0xEE, 0xF0, 0x01, 0x12, 0x23, 0x34, 0x45, 0x56, 0x67,
                                     0x78, 0x89, 0x9A, 0xAB, 0xBC, 0xCD, 0xDE, 0xEF, 0xFE, 0xED};

// A member's post as an entry function makes it: the session's set asked for
// the remote-control object, one message posted through it.
uint32_t VcFramePostThroughEntry(uint32_t sessionId) {
  MtVcObjRef<IMtRemoteCtrl> o(sessionId, IID_IMtRemoteCtrl);
  return o ? o->PostBodies(ev::Ev_MT_BLL_GetMTInfo_Req) : 1;
}

// The package as the shared frame cases see it.
struct VcFrame {
  using Module = VcModule;
  static constexpr uint32_t kNotUp = ERR_MTAPI_VC_NOT_INITED;
  static constexpr uint32_t kPost = ERR_MTAPI_VC_POST;
  static constexpr const char* kUnknownNtf = ev::Ev_MT_BLL_ImQuantum_Ntf;  // the IM package's, none of ours
  static constexpr bool kHooksAndCallback = true;
  static constexpr bool kCheckOtherAfterStop = true;
  static std::span<const mtpkg::MemberRow> Members() { return {VcTraits::kMembers, VcTraits::kMemberCount}; }
  static const char* FirstSubscribed() { return VcTraits::kSubscriptions[0]; }
  static uint32_t Init() { return ZrtMt_VCInit(); }
  static uint32_t Uninit() { return ZrtMt_VCUninit(); }
  static uint32_t IsInited() { return ZrtMt_VCIsInited(); }
  static uint32_t Check(uint32_t sid) { return CheckVcSession(sid); }
  static uint32_t Create(uint32_t sid) { return ZrtMt_VCCreateInstance(sid); }
  static uint32_t Destroy(uint32_t sid) { return ZrtMt_VCDestoryInstance(sid); }
  static uint32_t SessionInfo(uint32_t tag, uint32_t src, uint32_t node, uint32_t dst, uint32_t sid,
                              const uint8_t* key, const uint16_t* len, uint32_t type) {
    return ZrtMt_VCSetSessionInfo(tag, src, node, dst, sid, key, len, type);
  }
  static uint32_t NotifyCallback(MtApiNotifyCallback cb) { return ZrtMt_VCSetNotifyCallback(cb); }
  static uint32_t Deliver(CMtMsg* msg, uint32_t sid) { return uint32_t(VcModule::OnPackageMsg(msg, 0, 0, sid)); }
};

class VcFrameTest : public pkgframe::FrameTest<vctest::VcApiTest, VcFrame> {};

// ---- the package's edge cases, in order on one package -------------------------------

TEST_F(VcFrameTest, StartStopHooksAndCheckFollowTheirAnswers) {
  pkgframe::OwnSteps own;
  own.down = {{"an entry while down", [] { return VcFramePostThroughEntry(1); }, 1}};
  pkgframe::RunSteps(pkgframe::StartStopSteps<VcFrame>(own));
  // The restart subscribed session 1 once more, and nothing else went out.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd));
  ExpectNothingPosted();
}

TEST_F(VcFrameTest, CheckBeforeTheStartAnswersNotUpAndEntriesPostNothing) {
  ASSERT_EQ(ZrtMt_VCUninit(), 0u);
  ClearPosted();
  EXPECT_EQ(CheckVcSession(1), ERR_MTAPI_VC_NOT_INITED);
  EXPECT_EQ(VcFramePostThroughEntry(1), 1u);
  EXPECT_EQ(VcFramePostThroughEntry(2), 1u);
  ExpectNothingPosted();
}

TEST_F(VcFrameTest, EntriesForASessionWithoutASetAnswerOneAndPostNothing) {
  EXPECT_EQ(VcFramePostThroughEntry(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetMTInfo_Req));
  for (uint32_t sid : {0u, 2u, 128u, 0xFFFFFFFFu}) EXPECT_EQ(VcFramePostThroughEntry(sid), 1u) << sid;
  MtVcObjRef<IMtApiIF> none(1, MtGuid(0x01020304, 0x0506, 0x0708, 0x090A, 0x0B0C0D0E0F10));
  EXPECT_FALSE(none) << "an interface the set does not hold";
  ExpectNothingPosted();
}

TEST(VcStart, BeforeTheApiCoreTheStartAnswersOneAndThePackageStaysDown) {
  ASSERT_EQ(ZrtMt_IsBSInited(), 0);
  EXPECT_EQ(ZrtMt_VCInit(), 1u);
  EXPECT_EQ(ZrtMt_VCIsInited(), 0u);
  EXPECT_EQ(CheckVcSession(1), ERR_MTAPI_VC_NOT_INITED);
  EXPECT_EQ(ZrtMt_VCUninit(), ERR_MTAPI_VC_NOT_INITED);
}

TEST(VcEntries, EveryEntryFunctionOfTheTablesIsLinked) {
  for (uint32_t i = 0; i < kMtVcEntryCount; ++i) EXPECT_NE(kMtVcEntries[i], nullptr) << i;
}

// ---- the session's set at the start ----------------------------------------------------

TEST_F(VcFrameTest, TheStartGivesTheSetTheBaseSessionsBindingAndCallback) { ExpectSetBoundAsTheBaseSession(); }

// ---- the subscription --------------------------------------------------------------

TEST_F(VcFrameTest, SubscriptionIsOneMessageOfTheListInOrder) {
  const mt::TSubsMsgID* subs = SubscribeAgain();
  ASSERT_NE(subs, nullptr);
  ASSERT_EQ(VcTraits::kSubscriptionBaseCount, 215u);
  ASSERT_EQ(size_t(subs->msgid_size()), VcTraits::kSubscriptionCount);
  EXPECT_EQ(subs->msgid(0), ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
  EXPECT_EQ(subs->msgid(8), ev::Ev_MT_BLL_Conf_McReqPassword_Cmd);
  EXPECT_EQ(subs->msgid(139), ev::Ev_MT_BLL_DeviceKeyCodeNtf);
  EXPECT_EQ(subs->msgid(183), ev::EV_MT_BLL_Record_Start_Ntf);
  EXPECT_EQ(subs->msgid(214), ev::Ev_MT_BLL_StartChangeMeeting_Ntf);
  // Then the five names the conference object handles that are broadcast too.
  const std::vector<std::string> broadcast = {ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf, ev::Ev_MT_BLL_Conf_SetEncRes_Ntf,
                                              ev::Ev_MT_BLL_Conf_SetEncFps_Ntf, ev::Ev_MT_BLL_Conf_SetBitrate_Ntf,
                                              ev::Ev_MT_BLL_Conf_FastUpdate_Ntf};
  ASSERT_EQ(VcTraits::kSubscriptionCount, 215u + broadcast.size());
  for (size_t i = 0; i < broadcast.size(); ++i) EXPECT_EQ(subs->msgid(int(215 + i)), broadcast[i]);
  std::set<std::string> unique(subs->msgid().begin(), subs->msgid().end());
  EXPECT_EQ(unique.size(), size_t(subs->msgid_size())) << "each name once";
  for (size_t i = 0; i < VcTraits::kSubscriptionCount; ++i) EXPECT_EQ(subs->msgid(int(i)), VcTraits::kSubscriptions[i]);
}

// ---- the login re-bind ---------------------------------------------------------------

TEST_F(VcFrameTest, AnAcceptedLoginMakesTheNextPostSealedARefusedOneChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(
      LoginRebindCases(kVcFrameKey, 0x5151, [] { return VcFramePostThroughEntry(1); }, ev::Ev_MT_BLL_GetMTInfo_Req));
  ExpectMemberHasKey(IID_IMtRemoteCtrl);
}

// ---- a destroyed session's set -----------------------------------------------------------

TEST_F(VcFrameTest, ADestroyedSessionsSetGoesAndTheNewSessionGetsAFreshOne) {
  DestroyedSetCases([] { return VcFramePostThroughEntry(1); }, ev::Ev_MT_BLL_GetMTInfo_Req);
}

// ---- the set and its members ---------------------------------------------------------------

TEST_F(VcFrameTest, TheSetAnswersItsMembersAndRefusesOtherIds) {
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  ExpectSetAnswersMember(set, IID_IMtCamera);
  ExpectSetRefusesOtherIds(set);
  ExpectUnknownNameChangesNothing(set);
  set->Release();
}

TEST(VcFactory, MakesEveryClassOnceReferencedAndRefusesOtherIds) {
  ASSERT_EQ(VcTraits::kFactoryCount, 10u);
  for (const mtpkg::FactoryRow& row : std::span<const mtpkg::FactoryRow>(VcTraits::kFactory, VcTraits::kFactoryCount)) {
    IMtApiIF* obj = nullptr;
    ASSERT_EQ(CreateVcObject(*row.clsid, &obj, nullptr), 0u);
    ASSERT_NE(obj, nullptr);
    void* p = nullptr;
    ASSERT_EQ(obj->QueryInterface(*row.iid, &p, 0), 0u);
    EXPECT_EQ(p, obj);
    EXPECT_EQ(obj->Release(), 1);
    EXPECT_EQ(obj->GetErrCode(1), ERR_MTAPI_VC_NOT_INITED) << "error module 2";
    EXPECT_EQ(obj->Release(), 0) << "the factory's one reference";
  }
  IMtApiIF* out = reinterpret_cast<IMtApiIF*>(&out);
  EXPECT_EQ(CreateVcObject(IID_IMtConf, &out, nullptr), 1u) << "an interface id is no class id";
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(GetVcErrCode(10), ERR_MTAPI_VC_POST);
}

// ---- the package object ---------------------------------------------------------------

uint32_t VcApiCountingCallback(uint32_t, const void*, const void*, uint32_t, uint32_t, uint16_t) { return 0; }

TEST(VcApiObject, HoldsAtMost128SetsAndDestroysOneSessionsSet) {
  IMtApi* api = pkgframe::MakeApiObject(&CreateVcObject, CLSID_CMtVcApi);
  ASSERT_NE(api, nullptr);
  EXPECT_EQ(api->DestroySession(1), 1u) << "no set";
  ASSERT_NO_FATAL_FAILURE(pkgframe::FillToTheLimit(api));
  // An id that has a set keeps it.
  ASSERT_NO_FATAL_FAILURE(pkgframe::DestroyAndRemakeSeven(api));
  void* p = nullptr;
  ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, 7), 0u);
  auto* again = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
  EXPECT_EQ(api->CreateSession(7), 1u) << "the limit comes first";
  ASSERT_EQ(api->DestroySession(128), 0u);
  ASSERT_EQ(api->CreateSession(7), 0u);
  ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, 7), 0u);
  EXPECT_EQ(p, again) << "a second create keeps the first set";
  static_cast<IMtApiIF*>(p)->Release();
  // A new notify callback reaches every set.
  api->SetNotifyCallback(&VcApiCountingCallback);
  const uint32_t sids[] = {1, 7, 127};
  pkgframe::ExpectCallbackOnSets(api, &VcApiCountingCallback, sids, {&IID_IMtConf});
  EXPECT_EQ(again->Release(), 1) << "the map's reference remains";
  EXPECT_EQ(api->DestroyAllSessions(), 0u);
  EXPECT_EQ(api->Release(), 0);
}

// ---- the id table ---------------------------------------------------------------------

TEST(VcIds, TheStandardAndTheStoredFormNameTheSameSixteenBytes) {
  ASSERT_EQ(kVcIdCount, 21u) << "root, IMtApi, IMtFSet, the two package classes, eight classes with their interfaces";
  pkgframe::ExpectIdTable({kVcIds, kVcIdCount});
  // As the other packages write them: the stored form of IMtApi and of the
  // package's two classes.
  static_assert(mtpkg::MtGuidSame(mtpkg::MtGuidStored("4c18e0f6-0b80-934b-8119-7544efc9ff54"), IID_IMtApi));
  static_assert(mtpkg::MtGuidSame(mtpkg::MtGuidStored("e7ce2d1e-913e-914f-91f4-54b09018c21b"), CLSID_CMtVcApi));
  static_assert(mtpkg::MtGuidSame(mtpkg::MtGuidStored("0c27cacc-d5eb-e64e-abcb-b2c49c58791d"), CLSID_CMtVcFSet));
  static_assert(!mtpkg::MtGuidSame(mtpkg::MtGuidText("e7ce2d1e-913e-914f-91f4-54b09018c21b"), CLSID_CMtVcApi));
}

// The table check every package's ids header asserts: a row whose standard or
// stored text names another id, the two forms swapped, or a malformed text,
// fails it.
constexpr mtpkg::MtIdRow kGoodRows[] = {
    MTPKG_MODEL_ID_ROWS,
    {"CLSID_CMtVcApi", &CLSID_CMtVcApi, "1e2dcee7-3e91-4f91-91f4-54b09018c21b", "e7ce2d1e-913e-914f-91f4-54b09018c21b"},
};
constexpr mtpkg::MtIdRow kOtherText[] = {
    {"CLSID_CMtVcApi", &CLSID_CMtVcApi, "1e2dcee7-3e91-4f91-91f4-54b09018c21c", "e7ce2d1e-913e-914f-91f4-54b09018c21b"},
};
constexpr mtpkg::MtIdRow kOtherStored[] = {
    {"CLSID_CMtVcApi", &CLSID_CMtVcApi, "1e2dcee7-3e91-4f91-91f4-54b09018c21b", "e7ce2d1e-913e-914f-91f4-54b09018c21c"},
};
constexpr mtpkg::MtIdRow kFormsSwapped[] = {
    {"CLSID_CMtVcApi", &CLSID_CMtVcApi, "e7ce2d1e-913e-914f-91f4-54b09018c21b", "1e2dcee7-3e91-4f91-91f4-54b09018c21b"},
};
constexpr mtpkg::MtIdRow kMalformed[] = {
    {"CLSID_CMtVcApi", &CLSID_CMtVcApi, "1e2dcee7+3e91-4f91-91f4-54b09018c21b", "e7ce2d1e-913e-914f-91f4-54b09018c21b"},
};

TEST(VcIds, TheTableCheckRefusesARowWhoseTextsDoNotNameItsId) {
  static_assert(mtpkg::MtIdRowsHold(kGoodRows));
  static_assert(mtpkg::MtIdRowsHold(kVcIds));
  static_assert(!mtpkg::MtIdRowsHold(kOtherText));
  static_assert(!mtpkg::MtIdRowsHold(kOtherStored));
  static_assert(!mtpkg::MtIdRowsHold(kFormsSwapped));
  static_assert(!mtpkg::MtIdRowsHold(kMalformed));
  EXPECT_STREQ(kGoodRows[0].name, "IID_IMtApiIF");
  EXPECT_STREQ(kGoodRows[2].name, "IID_IMtFSet");
  EXPECT_TRUE(mtpkg::MtIdRowsHold(kGoodRows));
  EXPECT_FALSE(mtpkg::MtIdRowsHold(kOtherText));
  EXPECT_FALSE(mtpkg::MtIdRowsHold(kFormsSwapped));
}

// ---- the version command ---------------------------------------------------------------

TEST_F(VcFrameTest, VersionCommandPrintsOneLine) {
  pkgframe::ExpectVersionLine("mtvideoconfapiver", "version: mtvideoconfapi-1.1.20140317   compile time: ",
                              ", mtvideoconfapi r");
}

}  // namespace
