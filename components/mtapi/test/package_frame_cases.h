// The frame cases every API package repeats on the real API: start and stop
// with the session hooks and check, the session's set bound as the base
// session, its one subscription, the login re-bind, a destroyed session's
// set, the package object's session limit and callback, the id table and the
// version command. Each package's frame test describes itself in a small
// traits struct and keeps only the cases that are its own:
//
//   struct XxFrame {
//     using Module = XxModule;                        // QuerySessionIF
//     static constexpr uint32_t kNotUp = ...;         // the package's not-up code
//     static constexpr uint32_t kPost = ...;          // a member's code for number 10
//     static constexpr const char* kUnknownNtf = ...; // a name no member registered
//     static constexpr bool kHooksAndCallback = ...;  // the create hook, session info and package callback steps
//     static constexpr bool kCheckOtherAfterStop = ...;
//     static std::span<const mtpkg::MemberRow> Members();
//     static const char* FirstSubscribed();
//     static uint32_t Init(); Uninit(); IsInited(); Check(sid); Create(sid); Destroy(sid);
//     static uint32_t SessionInfo(tag, src, node, dst, sid, key, len, type);
//     static uint32_t NotifyCallback(cb);
//     static uint32_t Deliver(CMtMsg* msg, uint32_t sid);  // with kHooksAndCallback
//   };

#ifndef MTAPI_TEST_PACKAGE_FRAME_CASES_H_
#define MTAPI_TEST_PACKAGE_FRAME_CASES_H_

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi_baseapi.h"
#include "mtapitesting/api_events.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpackage.h"
#include "mtpackage_ids.h"
#include "structcommon.pb.h"
#include "zur/shell.h"
#include "zurtest/telnet_capture.h"

namespace pkgframe {

// One step of a package's life: a call and its answer.
struct FrameStep {
  const char* what;
  std::function<uint32_t()> call;
  uint32_t expected;
};

inline void RunSteps(std::span<const FrameStep> steps) {
  for (const FrameStep& s : steps) EXPECT_EQ(s.call(), s.expected) << s.what;
}

// The package's own steps, placed among the common ones: after the start's
// first checks, while up, after the stop, while down and after the restart.
struct OwnSteps {
  std::vector<FrameStep> started, up, stopped, down, restarted;
};

// Start, stop, the hooks and the check in order on one package (started,
// session 1 logged in, the test's callback set).
template <class P>
std::vector<FrameStep> StartStopSteps(const OwnSteps& own = {}) {
  auto deliver = [](uint32_t sid) {
    return [sid] {
      CMtMsg msg;
      msg.SetMsgId(P::kUnknownNtf);
      CMtApiLockScope lock(nullptr);
      return P::Deliver(&msg, sid);
    };
  };
  std::vector<FrameStep> s = {
      {"session 1 got its set at the start", [] { return P::Check(1); }, 0},
      {"no set for session 2", [] { return P::Check(2); }, 1},
  };
  s.insert(s.end(), own.started.begin(), own.started.end());
  if constexpr (P::kHooksAndCallback) {
    s.push_back({"the create hook with session 0 stores nothing", [] { return P::Create(0); }, 0});
    s.push_back({"still no set for session 0", [] { return P::Check(0); }, 1});
  }
  s.push_back({"destroy hook for a session without a set", [] { return P::Destroy(7); }, 1});
  s.push_back({"session info for a session without a set",
               [] { return P::SessionInfo(0, 0, 0, 0, 9, nullptr, nullptr, 0); }, 1});
  if constexpr (P::kHooksAndCallback) {
    s.push_back({"session info for session 1",
                 [] {
                   const uint16_t len = 0;
                   return P::SessionInfo(0, 0x6E0001, 0, ZurMakeIID(106, 1), 1, nullptr, &len, 0);
                 },
                 0});
  }
  s.push_back({"a null notify callback keeps the earlier", [] { return P::NotifyCallback(nullptr); }, 1});
  s.push_back({"a notify callback", [] { return P::NotifyCallback(&mtapitesting::RecordApiEvent); }, 0});
  s.push_back({"a second start changes nothing", [] { return P::Init(); }, 0});
  s.push_back({"still up", [] { return P::IsInited(); }, 1});
  s.insert(s.end(), own.up.begin(), own.up.end());
  if constexpr (P::kHooksAndCallback) {
    s.push_back({"the package callback delivers to session 1", deliver(1), 0});
    s.push_back({"not to a session without a set", deliver(2), 1});
  }
  s.push_back({"stop", [] { return P::Uninit(); }, 0});
  s.push_back({"down", [] { return P::IsInited(); }, 0});
  s.push_back({"check after the stop", [] { return P::Check(1); }, P::kNotUp});
  if constexpr (P::kCheckOtherAfterStop)
    s.push_back({"check of another session after the stop", [] { return P::Check(2); }, P::kNotUp});
  s.insert(s.end(), own.stopped.begin(), own.stopped.end());
  if constexpr (P::kHooksAndCallback) s.push_back({"the package callback after the stop", deliver(1), 1});
  s.push_back({"a second stop", [] { return P::Uninit(); }, P::kNotUp});
  s.push_back({"create hook while down", [] { return P::Create(1); }, P::kNotUp});
  s.push_back({"destroy hook while down", [] { return P::Destroy(1); }, P::kNotUp});
  s.push_back({"session info while down", [] { return P::SessionInfo(0, 0, 0, 0, 1, nullptr, nullptr, 0); },
               P::kNotUp});
  s.push_back({"notify callback while down", [] { return P::NotifyCallback(&mtapitesting::RecordApiEvent); },
               P::kNotUp});
  s.insert(s.end(), own.down.begin(), own.down.end());
  s.push_back({"started again", [] { return P::Init(); }, 0});
  s.push_back({"session 1 has a set again", [] { return P::Check(1); }, 0});
  s.insert(s.end(), own.restarted.begin(), own.restarted.end());
  return s;
}

// The package's set of a session (one reference), or null.
template <class P>
IMtFSet* SessionSet(uint32_t sessionId) {
  void* p = nullptr;
  if (P::Module::QuerySessionIF(sessionId, IID_IMtFSet, &p) != 0) return nullptr;
  return static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
}

// The gateway's login answer: with its result, or without a body.
inline CMtMsg LoginAnswer(bool withBody, bool result) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  if (withBody) {
    mt::TMtcLoginRet ret;
    ret.set_result(result);
    msg.AddBody(ret);
  }
  return msg;
}

// An id's sixteen bytes in the 8-4-4-4-12 text form.
inline std::string IdFormat(const uint8_t* b) {
  char out[37];
  std::snprintf(out, sizeof out, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return out;
}

// Every row of an id table: the bytes as they lie in memory are the stored
// form, the standard form reads the first three fields as numbers, each id
// once.
inline void ExpectIdTable(std::span<const mtpkg::MtIdRow> rows) {
  std::set<std::string> seen;
  for (const mtpkg::MtIdRow& row : rows) {
    SCOPED_TRACE(row.name);
    uint8_t raw[16];
    std::memcpy(raw, row.id, sizeof raw);
    EXPECT_EQ(IdFormat(raw), row.stored) << "the bytes as they lie in memory";
    const TMtApiGuid& g = *row.id;
    const uint8_t standard[16] = {uint8_t(g.data1 >> 24), uint8_t(g.data1 >> 16), uint8_t(g.data1 >> 8),
                                  uint8_t(g.data1),       uint8_t(g.data2 >> 8),  uint8_t(g.data2),
                                  uint8_t(g.data3 >> 8),  uint8_t(g.data3),       g.data4[0],
                                  g.data4[1],             g.data4[2],             g.data4[3],
                                  g.data4[4],             g.data4[5],             g.data4[6],
                                  g.data4[7]};
    EXPECT_EQ(IdFormat(standard), row.text);
    EXPECT_TRUE(seen.insert(row.text).second) << "each id once";
    EXPECT_TRUE(seen.insert(std::string("stored ") + row.stored).second) << "each stored form once";
  }
}

// The package object a factory makes, asked for IMtApi (one reference), or
// null.
inline IMtApi* MakeApiObject(uint32_t (*create)(const TMtApiGuid&, IMtApiIF**, void*), const TMtApiGuid& clsid) {
  IMtApiIF* made = nullptr;
  if (create(clsid, &made, nullptr) != 0 || made == nullptr) return nullptr;
  void* p = nullptr;
  const uint32_t code = made->QueryInterface(IID_IMtApi, &p, 5);
  EXPECT_EQ(code, 0u) << "itself, whatever the session id";
  made->Release();
  return code == 0 ? static_cast<IMtApi*>(static_cast<IMtApiIF*>(p)) : nullptr;
}

// An empty package object takes sessions 1 to 128 and refuses the 129th.
inline void FillToTheLimit(IMtApi* api) {
  void* p = &p;
  EXPECT_EQ(api->DestroyAllSessions(), 1u) << "none to release";
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 1), 1u) << "no set yet";
  for (uint32_t sid = 1; sid <= 128; ++sid) ASSERT_EQ(api->CreateSession(sid), 0u) << sid;
  EXPECT_EQ(api->CreateSession(129), 1u) << "the 129th";
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 129), 1u);
}

// Session 7's set of a full package object: bound as session 7, destroyed
// once, its reference released by the map; then made again.
inline void DestroyAndRemakeSeven(IMtApi* api) {
  void* p = nullptr;
  ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, 7), 0u);
  auto* seven = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
  EXPECT_EQ(seven->GetSrcIID(), 0x6E0007u);
  EXPECT_EQ(api->DestroySession(7), 0u);
  EXPECT_EQ(api->DestroySession(7), 1u) << "gone";
  EXPECT_EQ(api->QueryInterface(IID_IMtFSet, &p, 7), 1u);
  EXPECT_EQ(seven->Release(), 0) << "the map released its reference";
  ASSERT_EQ(api->CreateSession(7), 0u);
}

// The package object's notify callback on the sets of these sessions and on
// their members of these ids.
inline void ExpectCallbackOnSets(IMtApi* api, MtApiNotifyCallback cb, std::span<const uint32_t> sids,
                                 std::initializer_list<const TMtApiGuid*> iids) {
  for (uint32_t sid : sids) {
    void* p = nullptr;
    ASSERT_EQ(api->QueryInterface(IID_IMtFSet, &p, sid), 0u) << sid;
    auto* set = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
    EXPECT_EQ(set->GetNotifyCallback(), cb) << sid;
    for (const TMtApiGuid* iid : iids) {
      IMtApiIF* m = set->FindObject(*iid);
      ASSERT_NE(m, nullptr) << sid;
      EXPECT_EQ(m->GetNotifyCallback(), cb) << sid;
      m->Release();
    }
    set->Release();
  }
}

// A full package object's dispatch: the message reaches the callback once
// through each of sessions 1 to 128 (`calls` counts the callback's calls and
// is set to 0 first); session 129 and no message are refused. Then session 7
// ends once, the others with it, and the object's last reference goes.
inline void ExpectDispatchOncePerSetThenEnd(IMtApi* api, CMtMsg& msg, uint32_t& calls) {
  calls = 0;
  for (uint32_t sid = 1; sid <= 128; ++sid) EXPECT_EQ(api->DispatchMsg(&msg, 0, 0, sid), 0u);
  EXPECT_EQ(calls, 128u);
  EXPECT_EQ(api->DispatchMsg(&msg, 0, 0, 129), 1u);
  EXPECT_EQ(api->DispatchMsg(nullptr, 0, 0, 1), 1u);
  EXPECT_EQ(api->DestroySession(7), 0u);
  EXPECT_EQ(api->DestroySession(7), 1u);
  EXPECT_EQ(api->DestroyAllSessions(), 0u);
  EXPECT_EQ(api->Release(), 0);
}

// The package's version command prints one line: the head, then the marker
// somewhere on it.
inline void ExpectVersionLine(const char* command, const std::string& head, const std::string& marker) {
  zurtest::TelnetCapture screen;
  int result = -1;
  ASSERT_EQ(ZurShellRunLine(command, &result), 0);
  EXPECT_EQ(result, 0);
  const std::string text = screen.Take();
  ASSERT_EQ(text.rfind(head, 0), 0u) << text;
  EXPECT_EQ(text.find('\n'), text.size() - 1) << "exactly one line: " << text;
  EXPECT_NE(text.find(marker), std::string::npos) << text;
}

// The frame fixture of a package P over its API fixture F.
template <class F, class P>
class FrameTest : public F {
 protected:
  // Session 1's base function set (no reference; the API keeps it).
  IMtObject* BaseSet() {
    void* p = nullptr;
    if (QueryBsSessionIF(1, IID_IMtBaseFSet, &p) != 0 || p == nullptr) return nullptr;
    auto* set = static_cast<IMtApiIF*>(p);
    set->Release();
    return set;
  }
  IMtFSet* Set(uint32_t sessionId) { return SessionSet<P>(sessionId); }

  // Session 1's set and each member hold the base session's binding and the
  // test's callback.
  void ExpectSetBoundAsTheBaseSession() {
    IMtObject* base = BaseSet();
    ASSERT_NE(base, nullptr);
    IMtFSet* set = Set(1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetSrcIID(), 0x6E0001u);
    EXPECT_EQ(set->GetDstIID(), base->GetDstIID());
    EXPECT_EQ(set->GetDstNode(), base->GetDstNode());
    EXPECT_EQ(set->GetSessionTag(), base->GetSessionTag());
    EXPECT_EQ(set->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
    for (const mtpkg::MemberRow& row : P::Members()) {
      IMtApiIF* m = set->FindObject(*row.iid);
      ASSERT_NE(m, nullptr);
      EXPECT_EQ(m->GetSrcIID(), 0x6E0001u);
      EXPECT_EQ(m->GetDstIID(), base->GetDstIID());
      EXPECT_EQ(m->GetNotifyCallback(), &mtapitesting::RecordApiEvent);
      EXPECT_EQ(m->GetErrCode(10), P::kPost);
      m->Release();
    }
    set->Release();
  }

  // Session 1's set subscribes once more: the one message posted, its list
  // (null, and a failure, otherwise). The list lives until the next call.
  const mt::TSubsMsgID* SubscribeAgain() {
    IMtFSet* set = Set(1);
    if (set == nullptr) {
      ADD_FAILURE() << "no set for session 1";
      return nullptr;
    }
    {
      CMtApiLockScope lock(nullptr);
      EXPECT_EQ(set->SubscribeMsg(), 0u);
    }
    set->Release();
    subscribed_ = this->Posted();
    if (subscribed_.size() != 1) {
      ADD_FAILURE() << "one subscription, not " << subscribed_.size();
      return nullptr;
    }
    const CMtMsg& msg = subscribed_[0]->msg;
    EXPECT_EQ(msg.GetMsgId(), ev::Ev_MT_Subscribe_Cmd);
    if (msg.GetBodyCount() != 1) {
      ADD_FAILURE() << "one body, not " << msg.GetBodyCount();
      return nullptr;
    }
    return msg.GetBody<mt::TSubsMsgID>(0);
  }

  // The package's subscriptions among what was posted.
  size_t Subscriptions() {
    size_t n = 0;
    for (const auto& p : this->Posted()) {
      if (p->msg.GetMsgId() != ev::Ev_MT_Subscribe_Cmd) continue;
      const auto* subs = p->msg.template GetBody<mt::TSubsMsgID>(0);
      if (subs != nullptr && subs->msgid_size() > 0 && subs->msgid(0) == P::FirstSubscribed()) ++n;
    }
    return n;
  }

  // The base session's binding after a login that agreed on an SM4 key; a
  // refused login and one without a body leave the next post plain (the
  // message `plain` to the access application), an accepted one seals it to
  // the base session's new destination. Then the set holds the tag and key.
  void LoginRebindCases(const uint8_t (&key)[32], uint32_t tag, const std::function<uint32_t()>& post,
                        std::string_view plain) {
    IMtObject* base = BaseSet();
    ASSERT_NE(base, nullptr);
    const uint32_t capture = ZurMakeIID(coretest::kCoreCaptureApp, 1);
    const uint16_t keyLen = sizeof key;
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
      base->SetSessionInfo(tag, 0x6E0001, 0, capture, key, &keyLen, 4);
      (void)coretest::CoreCaptureTake();
      this->DeliverMsg(LoginAnswer(r.withBody, r.result));
      this->ClearPosted();
      EXPECT_EQ(post(), 0u);
      this->bus_.RunUntilIdle();
      const auto captured = coretest::CoreCaptureTake();
      if (r.rebinds) {
        ASSERT_EQ(captured.size(), 1u) << "the post went to the base session's new destination";
        EXPECT_EQ(captured[0].event, kEvMtApiSecure);
        EXPECT_EQ(captured[0].event, 29305);
        EXPECT_EQ(captured[0].srcId, 0x6E0001u);
        this->ExpectNothingPosted();
      } else {
        EXPECT_TRUE(captured.empty());
        EXPECT_TRUE(this->ExpectPosted(plain)) << "still plain, to the access application";
      }
    }
    IMtFSet* set = Set(1);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->GetSessionTag(), tag);
    EXPECT_TRUE(set->HasSessionKey());
    set->Release();
  }

  // Session 1's member of this id holds a session key (the set handed the
  // login's key on).
  void ExpectMemberHasKey(const TMtApiGuid& iid) {
    IMtFSet* set = Set(1);
    ASSERT_NE(set, nullptr);
    IMtApiIF* m = set->FindObject(iid);
    EXPECT_NE(m, nullptr);
    if (m != nullptr) {
      EXPECT_TRUE(m->HasSessionKey()) << "the members took the key too";
      m->Release();
    }
    set->Release();
  }

  // Session 1 destroyed: its set goes (an entry `post` answers 1); the new
  // session 1 gets a fresh set subscribed once, and its entry posts `name`.
  void DestroyedSetCases(const std::function<uint32_t()>& post, std::string_view name) {
    IMtFSet* old = Set(1);
    ASSERT_NE(old, nullptr);
    ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
    this->bus_.RunUntilIdle();
    EXPECT_EQ(P::Check(1), 1u) << "the destroy hook removed the set";
    EXPECT_EQ(post(), 1u) << "an entry of the destroyed session";
    this->ClearPosted();
    ASSERT_EQ(this->CreateSessionOne(), 1u);
    this->bus_.RunUntilIdle();
    IMtFSet* fresh = Set(1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, old) << "a fresh set, not the destroyed session's";
    EXPECT_EQ(Subscriptions(), 1u);
    this->ClearPosted();
    EXPECT_EQ(post(), 0u);
    EXPECT_TRUE(this->ExpectPosted(name));
    fresh->Release();
    // Both maps let the old set go: this reference was the last.
    EXPECT_EQ(old->Release(), 0);
  }

  // Session 1 destroyed in a package that keeps its sets: the destroy hook
  // answers 1 and the set stays reachable; the new session 1 takes the same
  // set over, bound and subscribed anew, and its entry posts `name`.
  void KeptSetCases(const std::function<uint32_t()>& post, std::string_view name) {
    IMtFSet* old = Set(1);
    ASSERT_NE(old, nullptr);
    {
      CMtApiLockScope lock(nullptr);
      EXPECT_EQ(P::Destroy(1), 1u) << "the destroy hook answers 1";
    }
    EXPECT_EQ(P::Check(1), 0u) << "the set stays reachable";
    ASSERT_EQ(ZrtMt_DestroySession(1), 0u);
    this->bus_.RunUntilIdle();
    EXPECT_EQ(P::Check(1), 0u);
    this->ClearPosted();
    ASSERT_EQ(this->CreateSessionOne(), 1u);
    this->bus_.RunUntilIdle();
    IMtFSet* now = Set(1);
    EXPECT_EQ(now, old) << "the kept set";
    EXPECT_EQ(Subscriptions(), 1u);
    this->ClearPosted();
    EXPECT_EQ(post(), 0u);
    EXPECT_TRUE(this->ExpectPosted(name));
    if (now != nullptr) now->Release();
    old->Release();
  }

  // The set answers its member of this id as FindObject finds it, with one
  // more reference.
  void ExpectSetAnswersMember(IMtFSet* set, const TMtApiGuid& iid) {
    IMtApiIF* member = set->FindObject(iid);
    ASSERT_NE(member, nullptr);
    void* p = nullptr;
    ASSERT_EQ(set->QueryInterface(iid, &p, 0), 0u);
    EXPECT_EQ(p, member);
    EXPECT_EQ(member->Release(), 2) << "the set's and the query's reference";
    EXPECT_EQ(static_cast<IMtApiIF*>(p)->Release(), 1);
  }

  // The set refuses an id it does not hold and answers its own.
  void ExpectSetRefusesOtherIds(IMtFSet* set) {
    void* p = &p;
    EXPECT_EQ(set->QueryInterface(MtGuid(0xDEADBEEF, 1, 2, 3, 4), &p, 0), 1u);
    EXPECT_EQ(p, nullptr);
    ASSERT_EQ(set->QueryInterface(IID_IMtFSet, &p, 0), 0u);
    EXPECT_EQ(p, set);
    static_cast<IMtApiIF*>(p)->Release();
  }

  // A name no member registered reaches every member and changes nothing;
  // the set's own answer is 0.
  void ExpectUnknownNameChangesNothing(IMtFSet* set) {
    CMtMsg unknown;
    unknown.SetMsgId(P::kUnknownNtf);
    {
      CMtApiLockScope lock(nullptr);
      EXPECT_EQ(set->HandleMsg(&unknown, 0, 0), 0u);
    }
    EXPECT_TRUE(this->Events().empty());
  }

 private:
  std::vector<std::shared_ptr<mtbustest::Received>> subscribed_;
};

}  // namespace pkgframe

#endif  // MTAPI_TEST_PACKAGE_FRAME_CASES_H_
