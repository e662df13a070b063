// The IM package's frame on the real API: start and stop, the session hooks
// and check, what an entry answers, the factory and its ids, the function
// set (its members, subscription and login re-bind), the package object's
// limits and the version command.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "im_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_im.h"
#include "mtapi_baseapi.h"
#include "mtapitesting/api_events.h"
#include "mtchat.h"
#include "mtfiletransfer.h"
#include "mtim_objref.h"
#include "mtimapi.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtbasefset.h"
#include "package_frame_cases.h"
#include "structcommon.pb.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/telnet_capture.h"

namespace {

// The set's chat object reached as an entry function reaches it: the
// object found and released (0), or the check's answer.
uint32_t ImFrameReachChat(uint32_t sessionId) {
  MtImObjRef<IMtChat> o(sessionId, IID_IMtChat);
  return o ? 0 : o.Code();
}

constexpr uint8_t kImFrameKey[32] = {0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87, 0x98, 0xA9, 0xBA, 0xCB,
                                     0xDC, 0xED, 0xFE, 0x0F, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76,
                                     0x87, 0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F, 0x10};

// A post of session 1's chat object as an entry function makes it.
uint32_t ImFramePostThroughChat(uint32_t sessionId) {
  MtImObjRef<IMtChat> o(sessionId, IID_IMtChat);
  if (!o) return o.Code();
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_ImModifyTimeZone_Cmd);
  return o->PostMsgToDispatch(msg);
}

// The package as the shared frame cases see it.
struct ImFrame {
  using Module = ImModule;
  static constexpr uint32_t kNotUp = ERR_MTAPI_IM_NOT_INITED;
  static constexpr uint32_t kPost = ERR_MTAPI_IM_POST;
  static constexpr const char* kUnknownNtf = ev::Ev_MT_BLL_UploadZip_Ntf;  // the diagnose package's, none of ours
  static constexpr bool kHooksAndCallback = false;
  static constexpr bool kCheckOtherAfterStop = false;
  static std::span<const mtpkg::MemberRow> Members() { return {ImTraits::kMembers, ImTraits::kMemberCount}; }
  static const char* FirstSubscribed() { return ImTraits::kSubscriptions[0]; }
  static uint32_t Init() { return ZrtMt_IMInit(); }
  static uint32_t Uninit() { return ZrtMt_IMUninit(); }
  static uint32_t IsInited() { return ZrtMt_IMIsInited(); }
  static uint32_t Check(uint32_t sid) { return CheckImSession(sid); }
  static uint32_t Create(uint32_t sid) { return ZrtMt_IMCreateInstance(sid); }
  static uint32_t Destroy(uint32_t sid) { return ZrtMt_IMDestoryInstance(sid); }
  static uint32_t SessionInfo(uint32_t tag, uint32_t src, uint32_t node, uint32_t dst, uint32_t sid,
                              const uint8_t* key, const uint16_t* len, uint32_t type) {
    return SetImSessionInfo(tag, src, node, dst, sid, key, len, type);
  }
  static uint32_t NotifyCallback(MtApiNotifyCallback cb) { return SetImNotifyCallback(cb); }
  static uint32_t Deliver(CMtMsg* msg, uint32_t sid) { return uint32_t(ImModule::OnPackageMsg(msg, 0, 0, sid)); }
};

class ImFrameTest : public pkgframe::FrameTest<imtest::ImApiTest, ImFrame> {};

TEST_F(ImFrameTest, StartStopHooksAndCheckFollowTheirAnswers) {
  pkgframe::OwnSteps own;
  own.started = {
      {"an entry reaches session 1's chat object", [] { return ImFrameReachChat(1); }, 0},
      {"an entry for an unknown session answers 1", [] { return ImFrameReachChat(2); }, 1},
  };
  own.stopped = {
      {"an entry after the stop answers the check's code", [] { return ImFrameReachChat(1); }, ERR_MTAPI_IM_NOT_INITED},
  };
  pkgframe::RunSteps(pkgframe::StartStopSteps<ImFrame>(own));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_Subscribe_Cmd)) << "the restart subscribed session 1 once more";
  ExpectNothingPosted();
}

TEST(ImStart, BeforeTheApiCoreTheStartAnswersOneAndThePackageStaysDown) {
  ASSERT_EQ(ZrtMt_IsBSInited(), 0);
  EXPECT_EQ(ZrtMt_IMInit(), 1u);
  EXPECT_EQ(ZrtMt_IMIsInited(), 0u);
  EXPECT_EQ(IsImApiInited(), 0u);
  EXPECT_EQ(CheckImSession(1), ERR_MTAPI_IM_NOT_INITED);
  EXPECT_EQ(ImFramePostThroughChat(1), ERR_MTAPI_IM_NOT_INITED) << "an IM entry answers the check's code";
  EXPECT_EQ(ZrtMt_IMUninit(), ERR_MTAPI_IM_NOT_INITED);
}

TEST(ImEntries, EveryEntryFunctionOfTheTablesIsLinked) {
  for (uint32_t i = 0; i < kMtImEntryCount; ++i) EXPECT_NE(kMtImEntries[i], nullptr) << i;
}

TEST_F(ImFrameTest, EntriesAnswerTheChecksCodeAndPostOnlyForAKnownSession) {
  const pkgframe::FrameStep steps[] = {
      {"session 1", [] { return ImFramePostThroughChat(1); }, 0},
      {"unknown session 0", [] { return ImFramePostThroughChat(0); }, 1},
      {"unknown session 2", [] { return ImFramePostThroughChat(2); }, 1},
      {"unknown session 129", [] { return ImFramePostThroughChat(129); }, 1},
      {"stop", [] { return ZrtMt_IMUninit(); }, 0},
      {"session 1 after the stop", [] { return ImFramePostThroughChat(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"session 2 after the stop", [] { return ImFramePostThroughChat(2); }, ERR_MTAPI_IM_NOT_INITED},
  };
  pkgframe::RunSteps(steps);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_ImModifyTimeZone_Cmd));
  ExpectNothingPosted();
  MtImObjRef<IMtApiIF> none(1, MtGuid(0x01020304, 0x0506, 0x0708, 0x090A, 0x0B0C0D0E0F10));
  EXPECT_FALSE(none);
}

// A session the API core made before the package's start gets its set,
// the base session's binding and one subscription from the start.
TEST_F(ImFrameTest, ASessionMadeBeforeTheStartGetsItsSetBindingAndOneSubscription) {
  ASSERT_EQ(ZrtMt_IMUninit(), 0u);
  ClearPosted();
  IMtObject* base = BaseSet();
  ASSERT_NE(base, nullptr);
  ASSERT_EQ(ZrtMt_IMInit(), 0u);
  size_t subscriptions = 0;
  for (const auto& p : Posted()) {
    ASSERT_EQ(p->msg.GetMsgId(), ev::Ev_MT_Subscribe_Cmd);
    ++subscriptions;
  }
  EXPECT_EQ(subscriptions, 1u);
  ExpectSetBoundAsTheBaseSession();
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetErrCode(1), ERR_MTAPI_IM_NOT_INITED);
  set->Release();
}

TEST_F(ImFrameTest, SubscriptionIsOneMessageOfTheSeventyTwoNamesInOrder) {
  const mt::TSubsMsgID* subs = SubscribeAgain();
  ASSERT_NE(subs, nullptr);
  ASSERT_EQ(subs->msgid_size(), 72);
  EXPECT_EQ(subs->msgid(0), ev::Ev_MT_BLL_ImLogin_Rsp);
  EXPECT_EQ(subs->msgid(8), ev::Ev_MT_BLL_ImSendP2PMessage_Ntf);
  EXPECT_EQ(subs->msgid(31), ev::Ev_MT_BLL_ImMembersDataReady_Ntf);
  EXPECT_EQ(subs->msgid(60), ev::Ev_MT_BLL_ImFileShareOffer_Ntf);
  EXPECT_EQ(subs->msgid(70), ev::Ev_MT_BLL_ImQuantum_Ntf);
  EXPECT_EQ(subs->msgid(71), ev::Ev_MT_BLL_ImNotifyOfflineFileMsgOverflow_Ntf);
  std::set<std::string> unique(subs->msgid().begin(), subs->msgid().end());
  EXPECT_EQ(unique.size(), 72u) << "each name once";
  for (size_t i = 0; i < ImTraits::kSubscriptionCount; ++i) EXPECT_EQ(subs->msgid(int(i)), ImTraits::kSubscriptions[i]);
}

TEST_F(ImFrameTest, AnAcceptedLoginMakesTheNextPostSealedARefusedOneChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(LoginRebindCases(
      kImFrameKey, 0x6161, [] { return ImFramePostThroughChat(1); }, ev::Ev_MT_BLL_ImModifyTimeZone_Cmd));
  ExpectMemberHasKey(IID_IMtFileTransfer);
}

TEST_F(ImFrameTest, ADestroyedSessionsSetGoesAndTheNewSessionGetsAFreshOne) {
  DestroyedSetCases([] { return ImFramePostThroughChat(1); }, ev::Ev_MT_BLL_ImModifyTimeZone_Cmd);
}

TEST_F(ImFrameTest, TheSetAnswersItsMembersAndRefusesOtherIds) {
  IMtFSet* set = Set(1);
  ASSERT_NE(set, nullptr);
  ExpectSetAnswersMember(set, IID_IMtChat);
  ExpectSetAnswersMember(set, IID_IMtFileTransfer);
  ExpectSetRefusesOtherIds(set);
  set->Release();
}

TEST(ImFactory, MakesEveryClassOnceReferencedAndTheChatThroughTheRootId) {
  ASSERT_EQ(ImTraits::kFactoryCount, 4u);
  for (const mtpkg::FactoryRow& row : std::span<const mtpkg::FactoryRow>(ImTraits::kFactory, ImTraits::kFactoryCount)) {
    IMtApiIF* obj = nullptr;
    ASSERT_EQ(CreateImObject(*row.clsid, &obj, nullptr), 0u);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(obj->GetErrCode(1), ERR_MTAPI_IM_NOT_INITED) << "error module 5";
    EXPECT_EQ(obj->Release(), 0) << "the factory's one reference";
  }
  // The chat object comes out through the root id; its owner asks it for IMtChat.
  IMtApiIF* made = nullptr;
  ASSERT_EQ(CreateImObject(CLSID_CMtChat, &made, nullptr), 0u);
  void* p = nullptr;
  ASSERT_EQ(made->QueryInterface(IID_IMtChat, &p, 0), 0u);
  EXPECT_EQ(static_cast<IMtApiIF*>(p), made);
  auto* chat = static_cast<IMtChat*>(static_cast<IMtApiIF*>(p));
  EXPECT_TRUE(chat->IsMsgRegistered(ev::Ev_MT_BLL_ImLogin_Rsp)) << "initialised by the factory";
  EXPECT_EQ(made->QueryInterface(IID_IMtApiIF, &p, 0), 0u);
  EXPECT_EQ(made->Release(), 2);
  EXPECT_EQ(made->Release(), 1);
  p = &p;
  EXPECT_EQ(made->QueryInterface(IID_IMtFileTransfer, &p, 0), 1u);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(made->Release(), 0);
  IMtApiIF* out = reinterpret_cast<IMtApiIF*>(&out);
  EXPECT_EQ(CreateImObject(IID_IMtChat, &out, nullptr), 1u) << "an interface id is no class id";
  EXPECT_EQ(out, nullptr);
}

uint32_t ImApiCountingCalls = 0;
uint32_t ImApiCountingCallback(uint32_t, const void*, const void*, uint32_t, uint32_t, uint16_t) {
  ++ImApiCountingCalls;
  return 0;
}

TEST(ImApiObject, HoldsAtMost128SetsAndANewCallbackReachesEverySetOnce) {
  IMtApi* api = pkgframe::MakeApiObject(&CreateImObject, CLSID_CMtImApi);
  ASSERT_NE(api, nullptr);
  ASSERT_NO_FATAL_FAILURE(pkgframe::FillToTheLimit(api));
  api->SetNotifyCallback(&ImApiCountingCallback);
  std::vector<uint32_t> sids;
  for (uint32_t sid = 1; sid <= 128; ++sid) sids.push_back(sid);
  pkgframe::ExpectCallbackOnSets(api, &ImApiCountingCallback, sids, {&IID_IMtChat, &IID_IMtFileTransfer});
  // Once each: one event through every session's chat object reaches the
  // callback once per session.
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_ImDisconnected_Ntf);
  mt::TU32 handle;
  handle.set_value(3);
  msg.AddBody(handle);
  pkgframe::ExpectDispatchOncePerSetThenEnd(api, msg, ImApiCountingCalls);
}

TEST(ImIds, TheStoredBytesAreTheIdsAsTheyLieInMemory) {
  ASSERT_EQ(kImIdCount, 9u);
  pkgframe::ExpectIdTable({kImIds, kImIdCount});
}

TEST_F(ImFrameTest, VersionCommandPrintsOneLine) {
  pkgframe::ExpectVersionLine("mtimapiver", "version: mtimapi-1.1.20140317   compile time: ", ",mtimapi r");
}

}  // namespace
