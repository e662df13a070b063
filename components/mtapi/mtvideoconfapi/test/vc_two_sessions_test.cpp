// The video-conference package started while the client API core already
// holds two sessions (a remote client's sessions to a terminal on loopback):
// each session gets its own set at the start, bound as its base session and
// subscribed once over its own node.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>
#include <map>
#include <vector>
#include <string>
#include <utility>

#include "core_fixture.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_vc.h"
#include "mtabstractinstance/mtapps.h"
#include "mtapi_baseapi.h"
#include "mtmsg/msgnames.h"
#include "mtvcapi.h"
#include "structcommon.pb.h"
#include "zur/node.h"
#include "zur/zur.h"

namespace vc_two_sessions_test {

// A listening platform node on loopback (the terminal the sessions reach):
// its port, 0 when it could not be opened.
uint16_t Listen(int* sock) {
  *sock = ZurCreateTcpNode(htonl(INADDR_LOOPBACK), 0, false, nullptr);
  if (*sock < 0) return 0;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (getsockname(*sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  return ntohs(a.sin_port);
}

// What a set (base or package) is bound to.
struct Binding {
  bool found = false;
  uint32_t tag = 0, src = 0, node = 0, dst = 0;
  bool operator==(const Binding&) const = default;
};

Binding BaseBinding(uint32_t sid) {
  Binding b;
  void* p = nullptr;
  if (QueryBsSessionIF(sid, IID_IMtBaseFSet, &p) != 0 || p == nullptr) return b;
  auto* set = static_cast<IMtApiIF*>(p);
  b = {true, set->GetSessionTag(), set->GetSrcIID(), set->GetDstNode(), set->GetDstIID()};
  set->Release();
  return b;
}

Binding VcBinding(uint32_t sid) {
  Binding b;
  void* p = nullptr;
  if (VcModule::QuerySessionIF(sid, IID_IMtFSet, &p) != 0 || p == nullptr) return b;
  auto* set = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
  b = {true, set->GetSessionTag(), set->GetSrcIID(), set->GetDstNode(), set->GetDstIID()};
  set->Release();
  return b;
}

class VcTwoSessionsTest : public coretest::CoreApiTest {
 protected:
  void TearDown() override {
    if (ZrtMt_VCIsInited() != 0) (void)ZrtMt_VCUninit();
    coretest::CoreApiTest::TearDown();
    if (sock_ >= 0) ZurCloseTcpNode(sock_);
    if (opened_) (void)ZurNodeCloseApp(kMtAccessApp);
  }

  // The remote client's core with sessions 1 and 2, the package still down.
  void StartTwoSessions() {
    const uint16_t port = Listen(&sock_);
    ASSERT_NE(port, 0);
    // The terminal side of the sessions' nodes is this process: the access
    // application (the test's fake) takes their frames.
    ASSERT_EQ(ZurNodeOpenApp(kMtAccessApp), 1);
    opened_ = true;
    ASSERT_EQ(Init(1), 0u);
    ASSERT_EQ(ZrtMt_SetNotifyCallback(&coretest::CoreObserver::Callback), 0u);
    TMtCreateSessionParam_Api p = RemoteParam(port);
    for (uint32_t want : {1u, 2u}) {
      uint32_t id = 0;
      ASSERT_EQ(bus_.Call([&] { return ZrtMt_CreateSession(&id, &p); }), 0u);
      ASSERT_EQ(id, want);
    }
    ASSERT_EQ(ZrtMt_GetSessionNum(), 2u);
    ASSERT_EQ(ZrtMt_VCIsInited(), 0u);
    access_.Clear();
  }

  // The package's subscriptions the access application received so far
  // and no call took, counted by the posting instance, once `expected` of
  // them came over the nodes (or the wait ran out). The base sessions'
  // own subscriptions, which may still be on their way, are not counted.
  std::map<uint32_t, int> SubscriptionsBySender(size_t expected) {
    auto drain = [this] {
      for (const std::string& name : access_.PendingNames()) {
        if (name != ev::Ev_MT_Subscribe_Cmd) continue;
        mtbustest::Expectation got = access_.Prepone(ev::Ev_MT_Subscribe_Cmd);
        if (!got.Found()) return;
        const auto* subs = got.Msg().GetBody<mt::TSubsMsgID>(0);
        EXPECT_NE(subs, nullptr);
        if (subs == nullptr || subs->msgid_size() == 0 || subs->msgid(0) != VcTraits::kSubscriptions[0]) continue;
        EXPECT_EQ(size_t(subs->msgid_size()), VcTraits::kSubscriptionCount);
        ++taken_[got.Got().srcId];
      }
    };
    auto count = [this] {
      size_t n = 0;
      for (const auto& [src, k] : taken_) n += size_t(k);
      return n;
    };
    (void)bus_.RunUntil([&] {
      drain();
      return count() >= expected;
    });
    drain();
    return std::exchange(taken_, {});
  }

  std::map<uint32_t, int> taken_;
  int sock_ = -1;
  bool opened_ = false;
};

TEST_F(VcTwoSessionsTest, TheStartGivesEachPresentSessionItsOwnBoundSubscribedSet) {
  ASSERT_NO_FATAL_FAILURE(StartTwoSessions());
  const Binding base1 = BaseBinding(1), base2 = BaseBinding(2);
  ASSERT_TRUE(base1.found && base2.found);
  ASSERT_NE(base1.node, base2.node) << "each remote session has a node of its own";

  ASSERT_EQ(bus_.Call([] { return ZrtMt_VCInit(); }), 0u);
  ASSERT_EQ(ZrtMt_VCIsInited(), 1u);

  struct Row {
    uint32_t sid;
    uint32_t check;
    const Binding* base;
  };
  const Row rows[] = {{1, 0, &base1}, {2, 0, &base2}, {3, 1, nullptr}, {0, 1, nullptr}};
  for (const Row& r : rows) {
    EXPECT_EQ(CheckVcSession(r.sid), r.check) << "session " << r.sid;
    const Binding vc = VcBinding(r.sid);
    EXPECT_EQ(vc.found, r.base != nullptr) << "session " << r.sid;
    if (r.base != nullptr) {
      EXPECT_EQ(vc, *r.base) << "session " << r.sid << " bound as its base session";
      EXPECT_EQ(vc.src, 0x6E0000u + r.sid);
    }
  }
  EXPECT_EQ(SubscriptionsBySender(2), (std::map<uint32_t, int>{{0x6E0001u, 1}, {0x6E0002u, 1}}))
      << "each session's set subscribed once, as its own session";

  // A second start changes nothing: no set is made or subscribed again. Each
  // node keeps its order, so a subscription of the second start would come
  // before the one each set now posts by itself.
  EXPECT_EQ(bus_.Call([] { return ZrtMt_VCInit(); }), 0u);
  for (uint32_t sid : {1u, 2u}) {
    void* p = nullptr;
    ASSERT_EQ(VcModule::QuerySessionIF(sid, IID_IMtFSet, &p), 0u);
    auto* set = static_cast<IMtFSet*>(static_cast<IMtApiIF*>(p));
    {
      CMtApiLockScope lock(nullptr);
      EXPECT_EQ(set->SubscribeMsg(), 0u);
    }
    set->Release();
  }
  EXPECT_EQ(SubscriptionsBySender(2), (std::map<uint32_t, int>{{0x6E0001u, 1}, {0x6E0002u, 1}}));
  EXPECT_EQ(CheckVcSession(1), 0u);
  EXPECT_EQ(CheckVcSession(2), 0u);
}

TEST_F(VcTwoSessionsTest, ASessionLostBeforeTheStartGetsNoSetAndTheOtherStillDoes) {
  ASSERT_NO_FATAL_FAILURE(StartTwoSessions());
  // Session 1's terminal node goes before the package starts: the core lets
  // the session go, so the start walks session 2 alone.
  const Binding base1 = BaseBinding(1);
  ASSERT_TRUE(base1.found);
  ASSERT_EQ(ZurDisconnectTcpNode(base1.node), 1);
  ASSERT_TRUE(bus_.RunUntil([] { return CheckBsSession(1) == 1; }));
  access_.Clear();

  ASSERT_EQ(bus_.Call([] { return ZrtMt_VCInit(); }), 0u) << "the answers of the per-session step are not the start's";
  EXPECT_EQ(CheckVcSession(1), 1u) << "no base session, no set";
  EXPECT_EQ(CheckVcSession(2), 0u);
  EXPECT_EQ(VcBinding(2), BaseBinding(2));
  EXPECT_EQ(SubscriptionsBySender(1), (std::map<uint32_t, int>{{0x6E0002u, 1}}));
}

}  // namespace vc_two_sessions_test
