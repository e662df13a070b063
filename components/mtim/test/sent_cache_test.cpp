// The sent-message places at a session's end and across the service's stop
// and start: a logout or a lost server answers each one-to-one send still
// waiting for its receipt with kImErrNoReceipt along the request's route and
// frees its place (a room send waiting for its echo is answered the same
// way), so a later session has all 40 again; ImStop and ImStart leave none
// used.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "im_cache.h"
#include "im_common.h"
#include "im_env.h"
#include "im_group_handler.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/prosody.h"

namespace sent_cache_test {

using namespace std::chrono_literals;

constexpr size_t kSentCacheTestBodyLen = 2520;
constexpr size_t kSentCacheTestContentAt = 132;

mt::TU32 U32(uint32_t v) {
  mt::TU32 r;
  r.set_value(v);
  return r;
}

mt::TImP2PChatMessage Chat(const std::string& text, uint32_t context) {
  std::string body(kSentCacheTestBodyLen, '\0');
  std::memcpy(body.data() + kSentCacheTestContentAt, text.data(), text.size());
  mt::TImP2PChatMessage m;
  m.set_dstno("bob@localhost");  // not online: no receipt comes
  m.set_srcno("alice@localhost");
  m.set_contextid(context);
  m.mutable_messagebuf()->set_msglen(kSentCacheTestBodyLen);
  m.mutable_messagebuf()->set_mgsbody(body);
  return m;
}

struct Used {
  int p2p = 0;
  int rooms = 0;
};
Used CountUsed() {
  Used u;
  ImWithSentMsgCache([&](TImSentMsgCache& cache) {
    for (const auto& p : cache.atP2P) u.p2p += p.used() ? 1 : 0;
    for (const auto& p : cache.atGroup) u.rooms += p.used() ? 1 : 0;
  });
  return u;
}
class SentCacheTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    AddUser("alice", "secret");
    AddUser("bob", "bobpw");
    ImWithSentMsgCache([](TImSentMsgCache& cache) { cache = TImSentMsgCache{}; });
  }
  void TearDown() override {
    imtest::ImServiceTest::TearDown();
    ImWithSentMsgCache([](TImSentMsgCache& cache) { cache = TImSentMsgCache{}; });
  }
  void SendChat(uint32_t handle, const mt::TImP2PChatMessage& chat) {
    const mt::TU32 h = U32(handle);
    Send(Request(ev::Ev_MT_ImSendP2PMessage_Req, {&h, &chat}));
  }
  // `count` sends from context `first` on, each echoed at once.
  void SendWaiting(uint32_t handle, uint32_t first, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      SendChat(handle, Chat("waiting " + std::to_string(i), first + i));
      ASSERT_TRUE(Svc().Expect(ev::Ev_MT_ImSendP2PMessageInstant_Rsp).Found()) << i;
    }
  }
  // The final answers: each kImErrNoReceipt with the handle and the send,
  // along the request's route; their contexts in order.
  std::vector<uint32_t> NoReceiptAnswers(uint32_t handle, uint32_t count) {
    std::vector<uint32_t> contexts;
    for (uint32_t i = 0; i < count; ++i) {
      auto rsp = Svc().Expect(ev::Ev_MT_ImSendP2PMessage_Rsp).WithPath(RequestPath()).WithBodyCount(3);
      if (!rsp.Found()) break;
      rsp.WithBody(0, U32(kImErrNoReceipt)).WithBody(1, U32(handle));
      const auto* chat = rsp.Msg().GetBody<mt::TImP2PChatMessage>(2);
      if (chat == nullptr) break;
      EXPECT_EQ(chat->dstno(), "bob@localhost");
      contexts.push_back(chat->contextid());
    }
    return contexts;
  }
  // A room send waiting for its echo (the room handler's place), of `handle`,
  // along the route of the one-to-one send in place 0 (a request from the
  // test's hop).
  static mt::TImMultiChatMessage HoldRoomPlace(uint32_t handle) {
    mt::TImMultiChatMessage room;
    room.set_sessionid(77);
    room.mutable_roomid()->set_roomid("waitroom@conference.localhost");
    room.mutable_messagebuf()->set_mgsbody(std::string(kSentCacheTestBodyLen, 'r'));
    ImWithSentMsgCache([&](TImSentMsgCache& cache) {
      EXPECT_TRUE(cache.atP2P[0].used());
      cache.atGroup[3].set_used(true);
      cache.atGroup[3].set_handle(handle);
      cache.atGroup[3].set_contextid(++cache.dwSerial);
      *cache.atGroup[3].mutable_data() = room;
      cache.atGroup[3].set_session(cache.atP2P[0].session());
      cache.atGroup[3].set_session_cnt(cache.atP2P[0].session_cnt());
    });
    return room;
  }
  static std::vector<uint32_t> Contexts(uint32_t first, uint32_t count) {
    std::vector<uint32_t> v;
    for (uint32_t i = 0; i < count; ++i) v.push_back(first + i);
    return v;
  }
};

TEST_F(SentCacheTest, LogoutAnswersEveryWaitingSendAndTheNextSessionHasAllPlaces) {
  const uint32_t handle = Login("alice", "secret");
  ASSERT_NE(handle, 0u);
  SendWaiting(handle, 100, 40);
  const mt::TImMultiChatMessage room = HoldRoomPlace(handle);
  EXPECT_EQ(CountUsed().p2p, 40);

  ASSERT_TRUE(Logout(handle));
  EXPECT_EQ(NoReceiptAnswers(handle, 40), Contexts(100, 40));
  // The room send gets its final answer too.
  Svc()
      .Expect(ev::Ev_MT_ImSendMulitSMS_Rsp)
      .WithPath(RequestPath())
      .With(U32(kImErrNoReceipt))
      .With(U32(handle))
      .With(room);
  EXPECT_EQ(CountUsed().p2p, 0);
  EXPECT_EQ(CountUsed().rooms, 0);

  // A new session (a later request waits 1 s): 40 sends wait again, the
  // 41st is the busy one.
  const mt::TImUserLogin record = LoginRecord("alice", "secret");
  Send(Request(ev::Ev_MT_ImLogin_Req, {&record}));
  Run();
  Advance(1100);
  auto rsp = Svc().Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  ASSERT_TRUE(rsp.Found());
  rsp.WithBody(0, U32(0));
  const auto* againBody = rsp.Msg().GetBody<mt::TU32>(1);
  ASSERT_NE(againBody, nullptr);
  const uint32_t again = againBody->value();
  ASSERT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }));
  Run();
  SendWaiting(again, 200, 40);
  const mt::TImP2PChatMessage extra = Chat("one too many", 300);
  SendChat(again, extra);
  Svc().Expect(ev::Ev_MT_ImSendP2PMessage_Rsp).With(U32(kImErrSentCacheFull)).With(U32(again)).With(extra);
  ASSERT_TRUE(Logout(again));
  EXPECT_EQ(NoReceiptAnswers(again, 40), Contexts(200, 40));
  Run();
  Svc().ExpectNone(ev::Ev_MT_ImSendP2PMessage_Rsp);
}

TEST_F(SentCacheTest, LostServerAnswersTheSessionsWaitingSends) {
  xmpptest::Prosody own;
  ASSERT_TRUE(own.AddUser("alice", "secret"));
  ASSERT_TRUE(own.Start());
  mt::TImUserLogin record = LoginRecord("alice", "secret");
  record.set_port(own.Port());
  const uint32_t handle = Login(record);
  ASSERT_NE(handle, 0u);
  SendWaiting(handle, 500, 3);
  const mt::TImMultiChatMessage room = HoldRoomPlace(handle);
  // Another session's place is not this one's to answer.
  ImWithSentMsgCache([&](TImSentMsgCache& cache) {
    cache.atP2P[39].set_used(true);
    cache.atP2P[39].set_handle(handle + 1);
  });

  // A meeting-room request of the session parked for the conference
  // service is not tried after the session.
  CMucWaitList& waits = CMucWaitList::Instance();
  waits.Lock();
  waits.Clear();
  ASSERT_GE(waits.Park(handle, mt::TImMulitChatCreateInfo(), std::string(), 0), 0);
  waits.Unlock();

  Svc().Subscribe({ev::Ev_MT_ImDisconnected_Ntf});
  Run();
  own.Stop();
  ASSERT_TRUE(Svc().Await(ev::Ev_MT_ImDisconnected_Ntf, 20s).Found());
  EXPECT_EQ(NoReceiptAnswers(handle, 3), Contexts(500, 3));
  Svc()
      .Expect(ev::Ev_MT_ImSendMulitSMS_Rsp)
      .WithPath(RequestPath())
      .With(U32(kImErrNoReceipt))
      .With(U32(handle))
      .With(room);
  EXPECT_EQ(CountUsed().p2p, 1);
  EXPECT_EQ(CountUsed().rooms, 0);
  waits.Lock();
  EXPECT_EQ(waits.CountInUse(), 0u);
  waits.Unlock();
  (void)TakeErrors();  // the client's own report of the lost server
}

TEST_F(SentCacheTest, StopAndStartLeaveNoPlaceUsed) {
  const auto fill = [] {
    ImWithSentMsgCache([](TImSentMsgCache& cache) {
      for (auto& p : cache.atP2P) p.set_used(true);
      for (auto& p : cache.atGroup) p.set_used(true);
    });
  };
  fill();
  StopIm();
  EXPECT_EQ(CountUsed().p2p, 0);
  EXPECT_EQ(CountUsed().rooms, 0);
  fill();
  StartIm();
  EXPECT_EQ(CountUsed().p2p, 0);
  EXPECT_EQ(CountUsed().rooms, 0);

  const uint32_t handle = Login("alice", "secret");
  ASSERT_NE(handle, 0u);
  SendWaiting(handle, 700, 1);
  ASSERT_TRUE(Logout(handle));
  EXPECT_EQ(NoReceiptAnswers(handle, 1), Contexts(700, 1));
}

}  // namespace sent_cache_test
