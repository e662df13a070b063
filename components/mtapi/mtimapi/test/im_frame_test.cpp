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
  msg.SetMsgId("Ev_MT_BLL_ImModifyTimeZone_Cmd");
  return o->PostMsgToDispatch(msg);
}

// The session's IM set (one reference), or null.
IMtFSet* ImFrameSet(uint32_t sessionId) {
  void* p = nullptr;
  if (ImModule::QuerySessionIF(sessionId, IID_IMtFSet, &p) != 0) return nullptr;
  return static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
}

CMtMsg ImFrameLogin(bool result) {
  mt::TMtcLoginRet ret;
  ret.set_result(result);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  msg.AddBody(ret);
  return msg;
}

class ImFrameTest : public imtest::ImApiTest {
 protected:
  IMtObject* BaseSet() {
    void* p = nullptr;
    if (QueryBsSessionIF(1, IID_IMtBaseFSet, &p) != 0 || p == nullptr) return nullptr;
    auto* set = static_cast<IMtApiIF*>(p);
    set->Release();
    return set;
  }
};

struct ImFrameStep {
  const char* what;
  std::function<uint32_t()> call;
  uint32_t expected;
};

TEST_F(ImFrameTest, StartStopHooksAndCheckFollowTheirAnswers) {
  const ImFrameStep steps[] = {
      {"session 1 got its set at the start", [] { return CheckImSession(1); }, 0},
      {"an entry reaches session 1's chat object", [] { return ImFrameReachChat(1); }, 0},
      {"no set for session 2", [] { return CheckImSession(2); }, 1},
      {"an entry for an unknown session answers 1", [] { return ImFrameReachChat(2); }, 1},
      {"destroy hook for a session without a set", [] { return ZrtMt_IMDestoryInstance(7); }, 1},
      {"session info for a session without a set", [] { return SetImSessionInfo(0, 0, 0, 0, 9, nullptr, nullptr, 0); }, 1},
      {"a null notify callback keeps the earlier", [] { return SetImNotifyCallback(nullptr); }, 1},
      {"a notify callback", [] { return SetImNotifyCallback(&mtapitesting::RecordApiEvent); }, 0},
      {"a second start changes nothing", [] { return ZrtMt_IMInit(); }, 0},
      {"still up", [] { return ZrtMt_IMIsInited(); }, 1},
      {"stop", [] { return ZrtMt_IMUninit(); }, 0},
      {"down", [] { return ZrtMt_IMIsInited(); }, 0},
      {"check after the stop", [] { return CheckImSession(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"an entry after the stop answers the check's code", [] { return ImFrameReachChat(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"a second stop", [] { return ZrtMt_IMUninit(); }, ERR_MTAPI_IM_NOT_INITED},
      {"create hook while down", [] { return ZrtMt_IMCreateInstance(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"destroy hook while down", [] { return ZrtMt_IMDestoryInstance(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"session info while down", [] { return SetImSessionInfo(0, 0, 0, 0, 1, nullptr, nullptr, 0); },
       ERR_MTAPI_IM_NOT_INITED},
      {"notify callback while down", [] { return SetImNotifyCallback(&mtapitesting::RecordApiEvent); },
       ERR_MTAPI_IM_NOT_INITED},
      {"started again", [] { return ZrtMt_IMInit(); }, 0},
      {"session 1 has a set again", [] { return CheckImSession(1); }, 0},
  };
  for (const ImFrameStep& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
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
  const ImFrameStep steps[] = {
      {"session 1", [] { return ImFramePostThroughChat(1); }, 0},
      {"unknown session 0", [] { return ImFramePostThroughChat(0); }, 1},
      {"unknown session 2", [] { return ImFramePostThroughChat(2); }, 1},
      {"unknown session 129", [] { return ImFramePostThroughChat(129); }, 1},
      {"stop", [] { return ZrtMt_IMUninit(); }, 0},
      {"session 1 after the stop", [] { return ImFramePostThroughChat(1); }, ERR_MTAPI_IM_NOT_INITED},
      {"session 2 after the stop", [] { return ImFramePostThroughChat(2); }, ERR_MTAPI_IM_NOT_INITED},
  };
  for (const ImFrameStep& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
  EXPECT_TRUE(ExpectPosted("Ev_MT_BLL_ImModifyTimeZone_Cmd"));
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
  IMtFSet* set = ImFrameSet(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSrcIID(), 0x6E0001u);
  EXPECT_EQ(set->GetDstIID(), base->GetDstIID());
  EXPECT_EQ(set->GetDstNode(), base->GetDstNode());
  EXPECT_EQ(set->GetSessionTag(), base->GetSessionTag());
  EXPECT_EQ(set->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
  for (const mtpkg::MemberRow& row : std::span<const mtpkg::MemberRow>(ImTraits::kMembers, ImTraits::kMemberCount)) {
    IMtApiIF* m = set->FindObject(*row.iid);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetSrcIID(), 0x6E0001u);
    EXPECT_EQ(m->GetDstIID(), base->GetDstIID());
    EXPECT_EQ(m->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
    EXPECT_EQ(m->GetErrCode(10), ERR_MTAPI_IM_POST) << "error module 5";
    m->Release();
  }
  EXPECT_EQ(set->GetErrCode(1), ERR_MTAPI_IM_NOT_INITED);
  set->Release();
}

TEST_F(ImFrameTest, SubscriptionIsOneMessageOfTheSeventyTwoNamesInOrder) {
  IMtFSet* set = ImFrameSet(1);
  ASSERT_NE(set, nullptr);
  {
    CMtApiLockScope lock(nullptr);
    EXPECT_EQ(set->SubscribeMsg(), 0u);
  }
  set->Release();
  const auto posted = Posted();
  ASSERT_EQ(posted.size(), 1u);
  const CMtMsg& msg = posted[0]->msg;
  EXPECT_EQ(msg.GetMsgId(), ev::Ev_MT_Subscribe_Cmd);
  ASSERT_EQ(msg.GetBodyCount(), 1u);
  const auto* subs = msg.GetBody<mt::TSubsMsgID>(0);
  ASSERT_NE(subs, nullptr);
  ASSERT_EQ(subs->msgid_size(), 72);
  EXPECT_EQ(subs->msgid(0), "Ev_MT_BLL_ImLogin_Rsp");
  EXPECT_EQ(subs->msgid(8), "Ev_MT_BLL_ImSendP2PMessage_Ntf");
  EXPECT_EQ(subs->msgid(31), "Ev_MT_BLL_ImMembersDataReady_Ntf");
  EXPECT_EQ(subs->msgid(60), "Ev_MT_BLL_ImFileShareOffer_Ntf");
  EXPECT_EQ(subs->msgid(70), "Ev_MT_BLL_ImQuantum_Ntf");
  EXPECT_EQ(subs->msgid(71), "Ev_MT_BLL_ImNotifyOfflineFileMsgOverflow_Ntf");
  std::set<std::string> unique(subs->msgid().begin(), subs->msgid().end());
  EXPECT_EQ(unique.size(), 72u) << "each name once";
  for (size_t i = 0; i < ImTraits::kSubscriptionCount; ++i) EXPECT_EQ(subs->msgid(int(i)), ImTraits::kSubscriptions[i]);
}

TEST_F(ImFrameTest, AnAcceptedLoginMakesTheNextPostSealedARefusedOneChangesNothing) {
  IMtObject* base = BaseSet();
  ASSERT_NE(base, nullptr);
  const uint32_t capture = ZurMakeIID(coretest::kCoreCaptureApp, 1);
  const uint16_t keyLen = sizeof kImFrameKey;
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
    base->SetSessionInfo(0x6161, 0x6E0001, 0, capture, kImFrameKey, &keyLen, 4);
    (void)coretest::CoreCaptureTake();
    CMtMsg login = ImFrameLogin(r.result);
    if (!r.withBody) {
      login = CMtMsg();
      login.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
    }
    DeliverMsg(login);
    ClearPosted();
    EXPECT_EQ(ImFramePostThroughChat(1), 0u);
    bus_.RunUntilIdle();
    const auto captured = coretest::CoreCaptureTake();
    if (r.rebinds) {
      ASSERT_EQ(captured.size(), 1u) << "the post went to the base session's new destination";
      EXPECT_EQ(captured[0].event, kEvMtApiSecure) << "29305";
      EXPECT_EQ(captured[0].srcId, 0x6E0001u);
      ExpectNothingPosted();
    } else {
      EXPECT_TRUE(captured.empty());
      EXPECT_TRUE(ExpectPosted("Ev_MT_BLL_ImModifyTimeZone_Cmd")) << "still plain, to the access application";
    }
  }
  IMtFSet* set = ImFrameSet(1);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->GetSessionTag(), 0x6161u);
  EXPECT_TRUE(set->HasSessionKey());
  IMtApiIF* file = set->FindObject(IID_IMtFileTransfer);
  ASSERT_NE(file, nullptr);
  EXPECT_TRUE(file->HasSessionKey()) << "the members too";
  file->Release();
  set->Release();
}

TEST_F(ImFrameTest, ADestroyedSessionsSetGoesAndTheNewSessionGetsAFreshOne) {
  IMtFSet* old = ImFrameSet(1);
  ASSERT_NE(old, nullptr);
  ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
  bus_.RunUntilIdle();
  EXPECT_EQ(CheckImSession(1), 1u) << "the destroy hook removed the set";
  EXPECT_EQ(ImFramePostThroughChat(1), 1u);
  ClearPosted();
  ASSERT_EQ(CreateSessionOne(), 1u);
  bus_.RunUntilIdle();
  IMtFSet* fresh = ImFrameSet(1);
  ASSERT_NE(fresh, nullptr);
  EXPECT_NE(fresh, old);
  size_t subscriptions = 0;
  for (const auto& p : Posted()) {
    if (p->msg.GetMsgId() != ev::Ev_MT_Subscribe_Cmd) continue;
    const auto* subs = p->msg.GetBody<mt::TSubsMsgID>(0);
    if (subs != nullptr && subs->msgid_size() > 0 && subs->msgid(0) == ImTraits::kSubscriptions[0]) ++subscriptions;
  }
  EXPECT_EQ(subscriptions, 1u);
  fresh->Release();
  EXPECT_EQ(old->Release(), 0) << "both maps let the old set go";
}

TEST_F(ImFrameTest, TheSetAnswersItsMembersAndRefusesOtherIds) {
  IMtFSet* set = ImFrameSet(1);
  ASSERT_NE(set, nullptr);
  IMtApiIF* chat = set->FindObject(IID_IMtChat);
  ASSERT_NE(chat, nullptr);
  void* p = nullptr;
  ASSERT_EQ(set->QueryInterface(IID_IMtChat, &p, 0), 0u);
  EXPECT_EQ(p, chat);
  EXPECT_EQ(chat->Release(), 2) << "the set's and the query's reference";
  EXPECT_EQ(static_cast<IMtApiIF*>(p)->Release(), 1);
  ASSERT_EQ(set->QueryInterface(IID_IMtFileTransfer, &p, 0), 0u);
  static_cast<IMtApiIF*>(p)->Release();
  p = &p;
  EXPECT_EQ(set->QueryInterface(MtGuid(0xDEADBEEF, 1, 2, 3, 4), &p, 0), 1u);
  EXPECT_EQ(p, nullptr);
  ASSERT_EQ(set->QueryInterface(IID_IMtFSet, &p, 0), 0u);
  EXPECT_EQ(p, set);
  static_cast<IMtApiIF*>(p)->Release();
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
  EXPECT_TRUE(chat->IsMsgRegistered("Ev_MT_BLL_ImLogin_Rsp")) << "initialised by the factory";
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
  IMtApiIF* made = nullptr;
  ASSERT_EQ(CreateImObject(CLSID_CMtImApi, &made, nullptr), 0u);
  void* p = nullptr;
  ASSERT_EQ(made->QueryInterface(IID_IMtApi, &p, 5), 0u);
  auto* api = static_cast<IMtApi*>(static_cast<IMtApiIF*>(p));
  made->Release();
  EXPECT_EQ(api->DestroyAllSessions(), 1u) << "none to release";
  p = &p;
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 1), 1u);
  EXPECT_EQ(p, nullptr);
  for (uint32_t sid = 1; sid <= 128; ++sid) ASSERT_EQ(api->CreateSession(sid), 0u) << sid;
  EXPECT_EQ(api->CreateSession(129), 1u) << "the 129th session is refused";
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 129), 1u);
  api->SetNotifyCallback(&ImApiCountingCallback);
  for (uint32_t sid = 1; sid <= 128; ++sid) {
    ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, sid), 0u);
    auto* set = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
    EXPECT_EQ(set->GetNotifyCallback(), &ImApiCountingCallback) << sid;
    for (const TMtApiGuid* iid : {&IID_IMtChat, &IID_IMtFileTransfer}) {
      IMtApiIF* m = set->FindObject(*iid);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->GetNotifyCallback(), &ImApiCountingCallback) << sid;
      m->Release();
    }
    set->Release();
  }
  // Once each: one event through every session's chat object reaches the
  // callback once per session.
  ImApiCountingCalls = 0;
  CMtMsg msg;
  msg.SetMsgId("Ev_MT_BLL_ImDisconnected_Ntf");
  mt::TU32 handle;
  handle.set_value(3);
  msg.AddBody(handle);
  for (uint32_t sid = 1; sid <= 128; ++sid) EXPECT_EQ(api->DispatchMsg(&msg, 0, 0, sid), 0u);
  EXPECT_EQ(ImApiCountingCalls, 128u);
  EXPECT_EQ(api->DispatchMsg(&msg, 0, 0, 129), 1u);
  EXPECT_EQ(api->DispatchMsg(nullptr, 0, 0, 1), 1u);
  EXPECT_EQ(api->DestroySession(7), 0u);
  EXPECT_EQ(api->DestroySession(7), 1u);
  EXPECT_EQ(api->DestroyAllSessions(), 0u);
  EXPECT_EQ(api->Release(), 0);
}

std::string ImIdFormat(const uint8_t* b) {
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

TEST(ImIds, TheStoredBytesAreTheIdsAsTheyLieInMemory) {
  ASSERT_EQ(kImIdCount, 9u);
  std::set<std::string> seen;
  for (const mtpkg::MtIdRow& row : std::span<const mtpkg::MtIdRow>(kImIds, kImIdCount)) {
    SCOPED_TRACE(row.name);
    uint8_t raw[16];
    std::memcpy(raw, row.id, sizeof raw);
    EXPECT_EQ(ImIdFormat(raw), row.stored);
    const TMtApiGuid& g = *row.id;
    const uint8_t standard[16] = {uint8_t(g.data1 >> 24), uint8_t(g.data1 >> 16), uint8_t(g.data1 >> 8),
                                  uint8_t(g.data1),       uint8_t(g.data2 >> 8),  uint8_t(g.data2),
                                  uint8_t(g.data3 >> 8),  uint8_t(g.data3),       g.data4[0],
                                  g.data4[1],             g.data4[2],             g.data4[3],
                                  g.data4[4],             g.data4[5],             g.data4[6],
                                  g.data4[7]};
    EXPECT_EQ(ImIdFormat(standard), row.text);
    EXPECT_TRUE(seen.insert(row.stored).second) << "each id once";
  }
}

TEST_F(ImFrameTest, VersionCommandPrintsOneLine) {
  zurtest::TelnetCapture screen;
  int result = -1;
  ASSERT_EQ(ZurShellRunLine("mtimapiver", &result), 0);
  EXPECT_EQ(result, 0);
  const std::string text = screen.Take();
  const std::string head = "version: mtimapi-1.1.20140317   compile time: ";
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;
  EXPECT_NE(text.find(",mtimapi r"), std::string::npos) << "no blank after the comma: " << text;
}

}  // namespace
