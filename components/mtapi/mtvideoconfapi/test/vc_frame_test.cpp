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

// The session's set (one reference), or null.
IMtFSet* VcFrameSet(uint32_t sessionId) {
  void* p = nullptr;
  if (VcModule::QuerySessionIF(sessionId, IID_IMtFSet, &p) != 0) return nullptr;
  return static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
}

CMtMsg VcFrameLogin(bool result) {
  mt::TMtcLoginRet ret;
  ret.set_result(result);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  msg.AddBody(ret);
  return msg;
}

class VcFrameTest : public vctest::VcApiTest {
 protected:
  // Session 1's base function set (no reference; the API keeps it).
  IMtObject* BaseSet() {
    void* p = nullptr;
    if (QueryBsSessionIF(1, IID_IMtBaseFSet, &p) != 0 || p == nullptr) return nullptr;
    auto* set = static_cast<IMtApiIF*>(p);
    set->Release();
    return set;
  }
};

// ---- the package's edge cases, in order on one package -------------------------------

struct VcFrameStep {
  const char* what;
  std::function<uint32_t()> call;
  uint32_t expected;
};

TEST_F(VcFrameTest, StartStopHooksAndCheckFollowTheirAnswers) {
  const VcFrameStep steps[] = {
      {"session 1 got its set at the start", [] { return CheckVcSession(1); }, 0},
      {"no set for session 2", [] { return CheckVcSession(2); }, 1},
      {"the create hook with session 0 stores nothing", [] { return ZrtMt_VCCreateInstance(0); }, 0},
      {"still no set for session 0", [] { return CheckVcSession(0); }, 1},
      {"destroy hook for a session without a set", [] { return ZrtMt_VCDestoryInstance(7); }, 1},
      {"session info for a session without a set", [] { return ZrtMt_VCSetSessionInfo(0, 0, 0, 0, 9, nullptr, nullptr, 0); }, 1},
      {"session info for session 1",
       [] {
         const uint16_t len = 0;
         return ZrtMt_VCSetSessionInfo(0, 0x6E0001, 0, ZurMakeIID(106, 1), 1, nullptr, &len, 0);
       },
       0},
      {"a null notify callback keeps the earlier", [] { return ZrtMt_VCSetNotifyCallback(nullptr); }, 1},
      {"a notify callback", [] { return ZrtMt_VCSetNotifyCallback(&mtapitesting::RecordApiEvent); }, 0},
      {"a second start changes nothing", [] { return ZrtMt_VCInit(); }, 0},
      {"still up", [] { return ZrtMt_VCIsInited(); }, 1},
      {"the package callback delivers to session 1",
       [] {
         CMtMsg msg;
         msg.SetMsgId("Ev_MT_BLL_VcFrame_Unknown_Ntf");
         CMtApiLockScope lock(nullptr);
         return uint32_t(VcModule::OnPackageMsg(&msg, 0, 0, 1));
       },
       0},
      {"not to a session without a set",
       [] {
         CMtMsg msg;
         msg.SetMsgId("Ev_MT_BLL_VcFrame_Unknown_Ntf");
         CMtApiLockScope lock(nullptr);
         return uint32_t(VcModule::OnPackageMsg(&msg, 0, 0, 2));
       },
       1},
      {"stop", [] { return ZrtMt_VCUninit(); }, 0},
      {"down", [] { return ZrtMt_VCIsInited(); }, 0},
      {"check after the stop", [] { return CheckVcSession(1); }, ERR_MTAPI_VC_NOT_INITED},
      {"check of another session after the stop", [] { return CheckVcSession(2); }, ERR_MTAPI_VC_NOT_INITED},
      {"the package callback after the stop",
       [] {
         CMtMsg msg;
         msg.SetMsgId("Ev_MT_BLL_VcFrame_Unknown_Ntf");
         return uint32_t(VcModule::OnPackageMsg(&msg, 0, 0, 1));
       },
       1},
      {"a second stop", [] { return ZrtMt_VCUninit(); }, ERR_MTAPI_VC_NOT_INITED},
      {"create hook while down", [] { return ZrtMt_VCCreateInstance(1); }, ERR_MTAPI_VC_NOT_INITED},
      {"destroy hook while down", [] { return ZrtMt_VCDestoryInstance(1); }, ERR_MTAPI_VC_NOT_INITED},
      {"session info while down", [] { return ZrtMt_VCSetSessionInfo(0, 0, 0, 0, 1, nullptr, nullptr, 0); },
       ERR_MTAPI_VC_NOT_INITED},
      {"notify callback while down", [] { return ZrtMt_VCSetNotifyCallback(&mtapitesting::RecordApiEvent); },
       ERR_MTAPI_VC_NOT_INITED},
      {"an entry while down", [] { return VcFramePostThroughEntry(1); }, 1},
      {"started again", [] { return ZrtMt_VCInit(); }, 0},
      {"session 1 has a set again", [] { return CheckVcSession(1); }, 0},
  };
  for (const VcFrameStep& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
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

TEST_F(VcFrameTest, TheStartGivesTheSetTheBaseSessionsBindingAndCallback) {
  IMtObject* base = BaseSet();
  ASSERT_NE(base, nullptr);
  IMtFSet* set = VcFrameSet(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSrcIID(), 0x6E0001u);
  EXPECT_EQ(set->GetDstIID(), base->GetDstIID());
  EXPECT_EQ(set->GetDstNode(), base->GetDstNode());
  EXPECT_EQ(set->GetSessionTag(), base->GetSessionTag());
  EXPECT_EQ(set->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
  for (const mtpkg::MemberRow& row : std::span<const mtpkg::MemberRow>(VcTraits::kMembers, VcTraits::kMemberCount)) {
    IMtApiIF* m = set->FindObject(*row.iid);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetSrcIID(), 0x6E0001u);
    EXPECT_EQ(m->GetDstIID(), base->GetDstIID());
    EXPECT_EQ(m->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
    EXPECT_EQ(m->GetErrCode(10), ERR_MTAPI_VC_POST);
    m->Release();
  }
  set->Release();
}

// ---- the subscription --------------------------------------------------------------

TEST_F(VcFrameTest, SubscriptionIsOneMessageOfTheListInOrder) {
  IMtFSet* set = VcFrameSet(1);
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
  ASSERT_EQ(VcTraits::kSubscriptionBaseCount, 215u);
  ASSERT_EQ(size_t(subs->msgid_size()), VcTraits::kSubscriptionCount);
  EXPECT_EQ(subs->msgid(0), "Ev_MT_BLL_Conf_CallLinkState_Ntf");
  EXPECT_EQ(subs->msgid(8), "Ev_MT_BLL_Conf_McReqPassword_Cmd");
  EXPECT_EQ(subs->msgid(139), "Ev_MT_BLL_DeviceKeyCodeNtf");
  EXPECT_EQ(subs->msgid(183), "EV_MT_BLL_Record_Start_Ntf");
  EXPECT_EQ(subs->msgid(214), "Ev_MT_BLL_StartChangeMeeting_Ntf");
  // Then the five names the conference object handles that are broadcast too.
  const std::vector<std::string> broadcast = {"Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf", "Ev_MT_BLL_Conf_SetEncRes_Ntf",
                                              "Ev_MT_BLL_Conf_SetEncFps_Ntf", "Ev_MT_BLL_Conf_SetBitrate_Ntf",
                                              "Ev_MT_BLL_Conf_FastUpdate_Ntf"};
  ASSERT_EQ(VcTraits::kSubscriptionCount, 215u + broadcast.size());
  for (size_t i = 0; i < broadcast.size(); ++i) EXPECT_EQ(subs->msgid(int(215 + i)), broadcast[i]);
  std::set<std::string> unique(subs->msgid().begin(), subs->msgid().end());
  EXPECT_EQ(unique.size(), size_t(subs->msgid_size())) << "each name once";
  for (size_t i = 0; i < VcTraits::kSubscriptionCount; ++i) EXPECT_EQ(subs->msgid(int(i)), VcTraits::kSubscriptions[i]);
}

// ---- the login re-bind ---------------------------------------------------------------

TEST_F(VcFrameTest, AnAcceptedLoginMakesTheNextPostSealedARefusedOneChangesNothing) {
  IMtObject* base = BaseSet();
  ASSERT_NE(base, nullptr);
  const uint32_t capture = ZurMakeIID(coretest::kCoreCaptureApp, 1);
  const uint16_t keyLen = sizeof kVcFrameKey;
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
    base->SetSessionInfo(0x5151, 0x6E0001, 0, capture, kVcFrameKey, &keyLen, 4);
    (void)coretest::CoreCaptureTake();
    CMtMsg login = VcFrameLogin(r.result);
    if (!r.withBody) login = [] {
      CMtMsg m;
      m.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
      return m;
    }();
    DeliverMsg(login);
    ClearPosted();
    EXPECT_EQ(VcFramePostThroughEntry(1), 0u);
    bus_.RunUntilIdle();
    const auto captured = coretest::CoreCaptureTake();
    if (r.rebinds) {
      ASSERT_EQ(captured.size(), 1u) << "the post went to the base session's new destination";
      EXPECT_EQ(captured[0].event, kEvMtApiSecure);
      EXPECT_EQ(captured[0].srcId, 0x6E0001u);
      ExpectNothingPosted();
    } else {
      EXPECT_TRUE(captured.empty());
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetMTInfo_Req)) << "still plain, to the access application";
    }
  }
  IMtFSet* set = VcFrameSet(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSessionTag(), 0x5151u);
  EXPECT_TRUE(set->HasSessionKey());
  set->Release();
}

// ---- a destroyed session's set -----------------------------------------------------------

TEST_F(VcFrameTest, ADestroyedSessionsSetGoesAndTheNewSessionGetsAFreshOne) {
  IMtFSet* old = VcFrameSet(1);
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
  bus_.RunUntilIdle();
  EXPECT_EQ(CheckVcSession(1), 1u) << "the destroy hook removed the set";
  ClearPosted();
  ASSERT_EQ(CreateSessionOne(), 1u);
  bus_.RunUntilIdle();
  IMtFSet* fresh = VcFrameSet(1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old) << "a fresh set, not the destroyed session's";
  // The new session's set subscribed once (beside the base set's own
  // subscription); its requests post.
  size_t subscriptions = 0;
  for (const auto& p : Posted()) {
    if (p->msg.GetMsgId() != ev::Ev_MT_Subscribe_Cmd) continue;
    const auto* subs = p->msg.GetBody<mt::TSubsMsgID>(0);
    if (subs != nullptr && subs->msgid_size() > 0 && subs->msgid(0) == VcTraits::kSubscriptions[0]) ++subscriptions;
  }
  EXPECT_EQ(subscriptions, 1u);
  ClearPosted();
  EXPECT_EQ(VcFramePostThroughEntry(1), 0u);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetMTInfo_Req));
  fresh->Release();
  // Both maps let the old set go: this reference was the last.
  EXPECT_EQ(old->Release(), 0);
}

// ---- the set and its members ---------------------------------------------------------------

TEST_F(VcFrameTest, TheSetAnswersItsMembersAndRefusesOtherIds) {
  IMtFSet* set = VcFrameSet(1);
  ASSERT_NE(set, nullptr);
  IMtApiIF* camera = set->FindObject(IID_IMtCamera);
  ASSERT_NE(camera, nullptr);
  void* p = nullptr;
  ASSERT_EQ(set->QueryInterface(IID_IMtCamera, &p, 0), 0u);
  EXPECT_EQ(p, camera);
  EXPECT_EQ(camera->Release(), 2) << "the set's and the query's reference";
  EXPECT_EQ(static_cast<IMtApiIF*>(p)->Release(), 1);
  p = &p;
  EXPECT_EQ(set->QueryInterface(MtGuid(0xDEADBEEF, 1, 2, 3, 4), &p, 0), 1u);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(set->QueryInterface(IID_IMtFSet, &p, 0), 0u);
  EXPECT_EQ(p, set);
  static_cast<IMtApiIF*>(p)->Release();
  // A name that no member registered reaches every member and changes
  // nothing; the set's own answer is 0.
  CMtMsg unknown;
  unknown.SetMsgId("Ev_MT_BLL_VcFrame_Unknown_Ntf");
  {
    CMtApiLockScope lock(nullptr);
    EXPECT_EQ(set->HandleMsg(&unknown, 0, 0), 0u);
  }
  EXPECT_TRUE(Events().empty());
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
  IMtApiIF* made = nullptr;
  ASSERT_EQ(CreateVcObject(CLSID_CMtVcApi, &made, nullptr), 0u);
  void* p = nullptr;
  ASSERT_EQ(made->QueryInterface(IID_IMtApi, &p, 5), 0u) << "itself, whatever the session id";
  auto* api = static_cast<IMtApi*>(static_cast<IMtApiIF*>(p));
  made->Release();
  EXPECT_EQ(api->DestroyAllSessions(), 1u) << "none to release";
  EXPECT_EQ(api->DestroySession(1), 1u) << "no set";
  p = &p;
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 1), 1u);
  for (uint32_t sid = 1; sid <= 128; ++sid) ASSERT_EQ(api->CreateSession(sid), 0u) << sid;
  EXPECT_EQ(api->CreateSession(129), 1u) << "the 129th";
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 129), 1u);
  // An id that has a set keeps it.
  ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, 7), 0u);
  auto* seven = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
  EXPECT_EQ(seven->GetSrcIID(), 0x6E0007u);
  EXPECT_EQ(api->DestroySession(7), 0u);
  EXPECT_EQ(api->DestroySession(7), 1u) << "gone";
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 7), 1u);
  EXPECT_EQ(seven->Release(), 0) << "the map released its reference";
  ASSERT_EQ(api->CreateSession(7), 0u);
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
  for (uint32_t sid : {1u, 7u, 127u}) {
    ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, sid), 0u);
    auto* set = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
    EXPECT_EQ(set->GetNotifyCallback(), &VcApiCountingCallback) << sid;
    IMtApiIF* conf = set->FindObject(IID_IMtConf);
    ASSERT_NE(conf, nullptr);
    EXPECT_EQ(conf->GetNotifyCallback(), &VcApiCountingCallback) << sid;
    conf->Release();
    set->Release();
  }
  EXPECT_EQ(again->Release(), 1) << "the map's reference remains";
  EXPECT_EQ(api->DestroyAllSessions(), 0u);
  EXPECT_EQ(api->Release(), 0);
}

// ---- the id table ---------------------------------------------------------------------

std::string VcIdFormat(const uint8_t* b) {
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

TEST(VcIds, TheStandardAndTheStoredFormNameTheSameSixteenBytes) {
  ASSERT_EQ(kVcIdCount, 21u) << "root, IMtApi, IMtFSet, the two package classes, eight classes with their interfaces";
  std::set<std::string> seen;
  for (const mtpkg::MtIdRow& row : std::span<const mtpkg::MtIdRow>(kVcIds, kVcIdCount)) {
    SCOPED_TRACE(row.name);
    uint8_t raw[16];
    std::memcpy(raw, row.id, sizeof raw);
    // The bytes as they lie in memory are the stored form.
    EXPECT_EQ(VcIdFormat(raw), row.stored);
    // The standard form reads the first three fields as numbers.
    const TMtApiGuid& g = *row.id;
    const uint8_t standard[16] = {uint8_t(g.data1 >> 24), uint8_t(g.data1 >> 16), uint8_t(g.data1 >> 8),
                                  uint8_t(g.data1),       uint8_t(g.data2 >> 8),  uint8_t(g.data2),
                                  uint8_t(g.data3 >> 8),  uint8_t(g.data3),       g.data4[0],
                                  g.data4[1],             g.data4[2],             g.data4[3],
                                  g.data4[4],             g.data4[5],             g.data4[6],
                                  g.data4[7]};
    EXPECT_EQ(VcIdFormat(standard), row.text);
    EXPECT_TRUE(seen.insert(row.text).second) << "each id once";
  }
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
  zurtest::TelnetCapture screen;
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtvideoconfapiver", &result), 0);
  EXPECT_EQ(result, 0);
  const std::string text = screen.Take();
  const std::string head = "version: mtvideoconfapi-1.1.20140317   compile time: ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;
  EXPECT_NE(text.find(", mtvideoconfapi r"), std::string::npos) << text;
}

}  // namespace
