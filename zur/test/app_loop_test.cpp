// The application task loop: routing by instance number (numbered, idle,
// daemon, alias, every busy instance, connection test), raw frames, and the
// instance's post, synchronous send and reply between real applications.

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "../src/app_internal.h"
#include "app_test_util.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/timer.h"

using namespace apptest;

namespace {

constexpr uint16_t kEvA = 1000;
constexpr uint16_t kEvB = 1001;
constexpr uint16_t kEvGo = 1002;

std::vector<uint16_t> InsOf(const std::vector<Rec>& recs, uint16_t event) {
  std::vector<uint16_t> out;
  for (const Rec& r : recs)
    if (r.event == event) out.push_back(r.ins);
  return out;
}

TEST(AppLoop, NumberedAndDaemonAddressing) {
  auto* app = StartApp<3>(100);
  ASSERT_NE(nullptr, app);
  ASSERT_EQ(0, PostText(ZurMakeIID(100, 2), kEvA, "two"));
  ASSERT_EQ(0, PostText(ZurMakeIID(100, CINSTANCE_DAEMON), kEvA, "daemon"));
  ASSERT_TRUE(app->rec.WaitCount(2));
  const auto recs = app->rec.All();
  EXPECT_EQ(2, recs[0].ins);
  EXPECT_EQ("two", recs[0].content);
  EXPECT_EQ(CINSTANCE_DAEMON, recs[1].ins);
  EXPECT_EQ("daemon", recs[1].content);
  EXPECT_TRUE(QuitApp(100));
}

TEST(AppLoop, UnknownInstanceNumberIsDroppedAndTheLoopGoesOn) {
  auto* app = StartApp<3>(101);
  ASSERT_NE(nullptr, app);
  ASSERT_EQ(0, PostText(ZurMakeIID(101, 7), kEvA, "nobody"));
  ASSERT_EQ(0, PostText(ZurMakeIID(101, 1), kEvB, "one"));
  ASSERT_TRUE(app->rec.WaitCount(1));
  const auto recs = app->rec.All();
  ASSERT_EQ(1u, recs.size());
  EXPECT_EQ(kEvB, recs[0].event);
  EXPECT_TRUE(QuitApp(101));
}

TEST(AppLoop, IdleInstanceGetsMessagesForInstanceZero) {
  auto* sender = StartApp<1>(102);
  auto* app = StartApp<3>(103);
  ASSERT_NE(nullptr, sender);
  ASSERT_NE(nullptr, app);
  app->insarray[0].NextState(1);
  app->insarray[2].NextState(1);  // only instance 2 idle
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(0, PostText(ZurMakeIID(103, 0), kEvA, "idle", ZurMakeIID(102, 1)));
  ASSERT_TRUE(app->rec.WaitCount(3));
  EXPECT_EQ((std::vector<uint16_t>{2, 2, 2}), InsOf(app->rec.All(), kEvA));
  EXPECT_EQ(0u, sender->rec.Count());
  EXPECT_TRUE(QuitApp(102));
  EXPECT_TRUE(QuitApp(103));
}

TEST(AppLoop, NoIdleInstanceSendsOverflowWithTheContent) {
  auto* sender = StartApp<1>(104);
  auto* app = StartApp<3>(105);
  ASSERT_NE(nullptr, sender);
  ASSERT_NE(nullptr, app);
  for (auto& ins : app->insarray) ins.NextState(1);
  ASSERT_EQ(0, PostText(ZurMakeIID(105, 0), kEvA, "overflowing", ZurMakeIID(104, 1)));
  ASSERT_TRUE(sender->rec.WaitCount(1));
  const Rec r = sender->rec.All()[0];
  EXPECT_EQ(ZUR_OVERFLOW, r.event);
  EXPECT_EQ(1, r.ins);
  EXPECT_EQ("overflowing", r.content);
  EXPECT_EQ(0u, app->rec.Count());
  EXPECT_TRUE(QuitApp(104));
  EXPECT_TRUE(QuitApp(105));
}

TEST(AppLoop, EveryBusyInstanceAndBroadcastAcknowledgement) {
  auto* sender = StartApp<1>(106);
  auto* app = StartApp<3>(107);
  ASSERT_NE(nullptr, sender);
  ASSERT_NE(nullptr, app);
  // All idle: nobody gets it, nothing is answered.
  ASSERT_EQ(0, PostText(ZurMakeIID(107, CINSTANCE_EACH), kEvA, "all", ZurMakeIID(106, 1)));
  ASSERT_EQ(0, PostText(ZurMakeIID(107, CINSTANCE_DAEMON), 7, "mark"));
  ASSERT_TRUE(app->rec.WaitCount(1));  // the first one has been handled
  app->insarray[0].NextState(1);
  app->insarray[2].NextState(1);
  ASSERT_EQ(0, PostText(ZurMakeIID(107, CINSTANCE_EACH), kEvB, "busy", ZurMakeIID(106, 1)));
  ASSERT_EQ(0, PostText(ZurMakeIID(107, CINSTANCE_EACHACK), kEvGo, "ack me", ZurMakeIID(106, 1)));
  ASSERT_TRUE(sender->rec.WaitCount(1));
  ASSERT_TRUE(app->rec.WaitCount(5));
  const auto recs = app->rec.All();
  EXPECT_TRUE(InsOf(recs, kEvA).empty());
  EXPECT_EQ((std::vector<uint16_t>{1, 3}), InsOf(recs, kEvB));
  EXPECT_EQ((std::vector<uint16_t>{1, 3}), InsOf(recs, kEvGo));
  const auto acks = sender->rec.All();
  ASSERT_EQ(1u, acks.size());
  EXPECT_EQ(ZUR_BROADCASTACK, acks[0].event);
  EXPECT_EQ("ack me", acks[0].content);
  EXPECT_EQ(ZurMakeIID(107, CINSTANCE_EACHACK), acks[0].srcid);
  EXPECT_TRUE(QuitApp(106));
  EXPECT_TRUE(QuitApp(107));
}

TEST(AppLoop, AliasAddressing) {
  auto* app = StartApp<4, 16>(108);
  ASSERT_NE(nullptr, app);
  ASSERT_EQ(0, app->insarray[2].SetAlias("callee", 6));
  ASSERT_EQ(0, ZurPostByAlias("callee", 6, 108, kEvA, "hi", 2, 0, 0, 0, 2000));
  ASSERT_EQ(0, ZurPostByAlias("nobody", 6, 108, kEvB, "lost", 4, 0, 0, 0, 2000));
  ASSERT_EQ(0, PostText(ZurMakeIID(108, 1), kEvGo, "after"));
  ASSERT_TRUE(app->rec.WaitCount(2));
  const auto recs = app->rec.All();
  ASSERT_EQ(2u, recs.size());
  EXPECT_EQ(3, recs[0].ins);
  EXPECT_EQ(ZurMakeIID(108, 3), recs[0].dstid);
  EXPECT_EQ(kEvGo, recs[1].event);
  EXPECT_EQ(1, ZurPostByAlias(nullptr, 6, 108, kEvA, "x", 1, 0, 0, 0, 2000));
  EXPECT_EQ(1, ZurPostByAlias("callee", 0, 108, kEvA, "x", 1, 0, 0, 0, 2000));
  EXPECT_TRUE(QuitApp(108));
}

TEST(AppLoop, ConnectionTestIsAnsweredByTheTask) {
  auto* app = StartApp<1>(109);
  ASSERT_NE(nullptr, app);
  const uint32_t before = ZurPostConnAckCount();
  ZurAppEchoTest(109);
  EXPECT_TRUE(WaitFor([&] { return ZurPostConnAckCount() == before + 1; }));
  ZurAppEchoTest(0);     // out of range: nothing
  ZurAppEchoTest(4097);
  EXPECT_EQ(0u, app->rec.Count());
  EXPECT_TRUE(QuitApp(109));
}

TEST(AppLoop, RawFramesGoToTheRawCallback) {
  auto* app = StartApp<1>(110);
  ASSERT_NE(nullptr, app);
  struct Seen {
    std::atomic<int> calls{0};
    std::string data;
    uint32_t node = 99;
  } seen;
  app->SetRawCallBack(
      [](void* ctx, uint32_t node, const uint8_t* data, uint32_t len) {
        auto* s = static_cast<Seen*>(ctx);
        s->data.assign(reinterpret_cast<const char*>(data), len);
        s->node = node;
        s->calls++;
      },
      &seen);
  ASSERT_EQ(1, ZurSetNodeAppId(0, 110));
  ASSERT_EQ(0, ZurPostRaw(0, "rawbytes", 8));
  EXPECT_TRUE(WaitFor([&] { return seen.calls.load() == 1; }));
  EXPECT_EQ("rawbytes", seen.data);
  EXPECT_EQ(0u, seen.node);
  EXPECT_EQ(0u, app->rec.Count());
  ZurSetNodeAppId(0, 0);
  EXPECT_TRUE(QuitApp(110));
}

// ---------------------------------------------------------------- instance send and reply

struct SendResult {
  std::atomic<int> done{0};
  int result = -1;
  std::string reply;
  uint16_t len = 0xFFFF;
};

TEST(AppSend, ReplyCasesTable) {
  // The callee answers by event: 10 bytes, nothing.
  auto* callee = StartApp<1>(120, [](TestIns* self, CMessage* m) {
    if (m->event == kEvA) self->reply("0123456789", 10);
  });
  ASSERT_NE(nullptr, callee);
  struct Row {
    const char* name;
    uint16_t event;
    uint16_t buf_size;
    bool with_buf;
    int result;
    uint16_t len;
    std::string reply;
  } rows[] = {
      {"fits", kEvA, 16, true, 0, 10, "0123456789"},
      {"too long for 4 bytes", kEvA, 4, true, 4, 0xFFFF, ""},
      {"empty into a buffer", kEvB, 4, true, 9, 0xFFFF, ""},
      {"empty without buffer", kEvB, 0, false, 0, 0, ""},
  };
  for (const Row& row : rows) {
    SendResult res;
    auto* caller = StartApp<1>(121, [&](TestIns* self, CMessage* m) {
      if (m->event != kEvGo) return;
      char buf[16] = {};
      res.result = self->send(ZurMakeIID(120, 1), row.event, "q", 1, 0, row.with_buf ? buf : nullptr,
                              row.buf_size, &res.len, 0);
      if (res.result == 0) res.reply.assign(buf, res.len);
      res.done = 1;
    });
    ASSERT_NE(nullptr, caller);
    ASSERT_EQ(0, PostText(ZurMakeIID(121, 1), kEvGo, "go"));
    ASSERT_TRUE(WaitFor([&] { return res.done.load() == 1; })) << row.name;
    EXPECT_EQ(row.result, res.result) << row.name;
    EXPECT_EQ(row.len, res.len) << row.name;
    EXPECT_EQ(row.reply, res.reply) << row.name;
    EXPECT_TRUE(QuitApp(121));
  }
  EXPECT_TRUE(QuitApp(120));
}

TEST(AppSend, SendByAliasIsAnswered) {
  auto* callee = StartApp<2, 8>(122, [](TestIns* self, CMessage* m) { self->reply("pong", 4); });
  ASSERT_NE(nullptr, callee);
  ASSERT_EQ(0, callee->insarray[1].SetAlias("svc", 3));
  SendResult res;
  auto* caller = StartApp<1>(123, [&](TestIns* self, CMessage* m) {
    if (m->event != kEvGo) return;
    char buf[8] = {};
    res.result = self->send("svc", 3, 122, kEvA, "ping", 4, 0, buf, sizeof(buf), &res.len, 0);
    res.reply.assign(buf, res.len);
    res.done = 1;
  });
  ASSERT_NE(nullptr, caller);
  ASSERT_EQ(0, PostText(ZurMakeIID(123, 1), kEvGo, "go"));
  ASSERT_TRUE(WaitFor([&] { return res.done.load() == 1; }));
  EXPECT_EQ(0, res.result);
  EXPECT_EQ("pong", res.reply);
  ASSERT_TRUE(callee->rec.WaitCount(1));
  EXPECT_EQ(2, callee->rec.All()[0].ins);
  EXPECT_TRUE(QuitApp(122));
  EXPECT_TRUE(QuitApp(123));
}

TEST(AppSend, PostsArrivingDuringASendComeFirstAfterIt) {
  Gate release;
  auto* callee = StartApp<1>(124, [&](TestIns* self, CMessage* m) {
    if (m->event == kEvA) release.Wait();
  });
  ASSERT_NE(nullptr, callee);
  std::atomic<int> sent{0};
  auto* caller = StartApp<1>(125, [&](TestIns* self, CMessage* m) {
    if (m->event != kEvGo) return;
    EXPECT_EQ(0, self->send(ZurMakeIID(124, 1), kEvA, nullptr, 0, 0, nullptr, 0, nullptr, 0));
    sent = 1;
    // Newer than the two posts parked during the send.
    EXPECT_EQ(0, self->post(ZurMakeIID(125, 1), 3, "m3", 2));
  });
  ASSERT_NE(nullptr, caller);
  ASSERT_EQ(0, PostText(ZurMakeIID(125, 1), kEvGo, "go"));
  ASSERT_TRUE(callee->rec.WaitCount(1));
  ASSERT_EQ(0, PostText(ZurMakeIID(125, 1), 1, "m1"));
  ASSERT_EQ(0, PostText(ZurMakeIID(125, 1), 2, "m2"));
  ASSERT_TRUE(WaitFor([&] {
    CAppRef ref(125);
    return caller->GetBakMsgNum() == 2;
  }));
  EXPECT_EQ(0, sent.load());
  release.Open();
  ASSERT_TRUE(caller->rec.WaitCount(4));
  const auto recs = caller->rec.All();
  EXPECT_EQ(kEvGo, recs[0].event);
  EXPECT_EQ("m1", recs[1].content);
  EXPECT_EQ("m2", recs[2].content);
  EXPECT_EQ("m3", recs[3].content);
  EXPECT_TRUE(QuitApp(124));
  EXPECT_TRUE(QuitApp(125));
}

TEST(AppSend, PostsQueuedBeforeASendKeepTheirPlaceBeforeThoseArrivingDuringIt) {
  // "go" and m1 wait together in the mailbox (the task is held), so the loop
  // takes them in one read; m2 comes while go's handler waits for its reply.
  Gate hold;
  Gate release;
  auto* callee = StartApp<1>(126, [&](TestIns* self, CMessage* m) {
    if (m->event == kEvA) release.Wait();
  });
  ASSERT_NE(nullptr, callee);
  auto* caller = StartApp<1>(127, [&](TestIns* self, CMessage* m) {
    if (m->event == kEvB) hold.Wait();
    if (m->event != kEvGo) return;
    EXPECT_EQ(0, self->send(ZurMakeIID(126, 1), kEvA, nullptr, 0, 0, nullptr, 0, nullptr, 0));
    EXPECT_EQ(0, self->post(ZurMakeIID(127, 1), 3, "m3", 2));
  });
  ASSERT_NE(nullptr, caller);
  ASSERT_EQ(0, PostText(ZurMakeIID(127, 1), kEvB, "hold"));
  ASSERT_TRUE(caller->rec.WaitCount(1));
  ASSERT_EQ(0, PostText(ZurMakeIID(127, 1), kEvGo, "go"));
  ASSERT_EQ(0, PostText(ZurMakeIID(127, 1), 1, "m1"));
  hold.Open();
  ASSERT_TRUE(callee->rec.WaitCount(1));
  ASSERT_EQ(0, PostText(ZurMakeIID(127, 1), 2, "m2"));
  ASSERT_TRUE(WaitFor([&] { return caller->GetBakMsgNum() == 2; }));
  release.Open();
  ASSERT_TRUE(caller->rec.WaitCount(5));
  const auto recs = caller->rec.All();
  EXPECT_EQ(kEvB, recs[0].event);
  EXPECT_EQ(kEvGo, recs[1].event);
  EXPECT_EQ("m1", recs[2].content);
  EXPECT_EQ("m2", recs[3].content);
  EXPECT_EQ("m3", recs[4].content);
  EXPECT_TRUE(QuitApp(126));
  EXPECT_TRUE(QuitApp(127));
}

TEST(AppSend, LateReplyIsNotTakenAsTheReplyOfTheNextSend) {
  ZurManualClock clk;
  Gate release;
  auto* callee = StartApp<1>(126, [&](TestIns* self, CMessage* m) {
    if (m->event == kEvA) {
      release.Wait();
      self->reply("late", 4);
    } else if (m->event == kEvB) {
      self->reply("second", 6);
    }
  });
  ASSERT_NE(nullptr, callee);
  struct {
    std::atomic<int> stage{0};
    int first = -1;
    int second = -1;
    std::string reply;
  } res;
  auto* caller = StartApp<1>(127, [&](TestIns* self, CMessage* m) {
    if (m->event != kEvGo) return;
    char buf[16] = {};
    uint16_t len = 0;
    res.first = self->send(ZurMakeIID(126, 1), kEvA, nullptr, 0, 0, buf, sizeof(buf), &len, 500);
    res.stage = 1;
    res.second = self->send(ZurMakeIID(126, 1), kEvB, nullptr, 0, 0, buf, sizeof(buf), &len, 0);
    res.reply.assign(buf, len);
    res.stage = 2;
  });
  ASSERT_NE(nullptr, caller);
  ASSERT_EQ(0, PostText(ZurMakeIID(127, 1), kEvGo, "go"));
  ASSERT_TRUE(callee->rec.WaitCount(1));
  ASSERT_TRUE(WaitFor([] { return ZurTimerGetStats().active == 1; }));  // the send's guard
  clk.Advance(400);
  ZurTimerRunOnce();
  EXPECT_EQ(0, res.stage.load());
  clk.Advance(200);
  ZurTimerRunOnce();
  ASSERT_TRUE(WaitFor([&] { return res.stage.load() == 1; }));
  EXPECT_EQ(ZUR_SEND_TIMEOUT, res.first);
  release.Open();  // "late" reaches the caller before "second"
  ASSERT_TRUE(WaitFor([&] { return res.stage.load() == 2; }));
  EXPECT_EQ(0, res.second);
  EXPECT_EQ("second", res.reply);
  EXPECT_TRUE(QuitApp(126));
  EXPECT_TRUE(QuitApp(127));
}

TEST(AppSend, AnsweredSendStopsItsGuardTimer) {
  ZurManualClock clk;
  auto* callee = StartApp<1>(128, [](TestIns* self, CMessage*) { self->reply("ok", 2); });
  std::atomic<int> done{0};
  int result = -1;
  auto* caller = StartApp<1>(129, [&](TestIns* self, CMessage* m) {
    if (m->event != kEvGo) return;
    char buf[4];
    uint16_t len = 0;
    result = self->send(ZurMakeIID(128, 1), kEvA, nullptr, 0, 0, buf, sizeof(buf), &len, 1000);
    done = 1;
  });
  ASSERT_NE(nullptr, callee);
  ASSERT_NE(nullptr, caller);
  ASSERT_EQ(0, PostText(ZurMakeIID(129, 1), kEvGo, "go"));
  ASSERT_TRUE(WaitFor([&] { return done.load() == 1; }));
  EXPECT_EQ(0, result);
  EXPECT_EQ(0u, ZurTimerGetStats().active);
  clk.Advance(2000);
  ZurTimerRunOnce();
  ASSERT_TRUE(caller->rec.WaitCount(1));
  EXPECT_EQ(1u, caller->rec.Count());  // no stray timer message
  EXPECT_TRUE(QuitApp(128));
  EXPECT_TRUE(QuitApp(129));
}

TEST(AppSend, QuitWhileWaitingEndsTheApplication) {
  Gate never;
  auto* callee = StartApp<1>(130, [&](TestIns*, CMessage*) { never.Wait(3000); });
  auto* caller = StartApp<1>(131, [&](TestIns* self, CMessage* m) {
    // The quit cuts the wait short: whatever it returns then is not the point.
    if (m->event == kEvGo) (void)self->send(ZurMakeIID(130, 1), kEvA, nullptr, 0, 0, nullptr, 0, nullptr, 0);
  });
  ASSERT_NE(nullptr, callee);
  ASSERT_NE(nullptr, caller);
  ASSERT_EQ(0, PostText(ZurMakeIID(131, 1), kEvGo, "go"));
  ASSERT_TRUE(callee->rec.WaitCount(1));
  EXPECT_TRUE(QuitApp(131));
  never.Open();
  EXPECT_TRUE(QuitApp(130));
}

TEST(AppPost, InstancePostAndReplyOutsideAHandlerFail) {
  auto* peer = StartApp<1>(132);
  ASSERT_NE(nullptr, peer);
  TestIns lone;
  lone.m_wAppId = 0;
  EXPECT_EQ(1, lone.post(ZurMakeIID(132, 1), kEvA));
  lone.m_wAppId = 133;  // not created
  EXPECT_EQ(1, lone.post(ZurMakeIID(132, 1), kEvA));
  EXPECT_EQ(1, lone.reply("x", 1));
  EXPECT_EQ(1, peer->insarray[0].reply(nullptr, 1));
  EXPECT_EQ(1, peer->insarray[0].reply("x", 0));
  EXPECT_EQ(1, peer->insarray[0].reply("x", 1));  // no message being handled
  // From a created application the post arrives with its source id.
  EXPECT_EQ(0, peer->daemIns.post(ZurMakeIID(132, 1), kEvA, "me", 2));
  ASSERT_TRUE(peer->rec.WaitCount(1));
  EXPECT_EQ(ZurMakeIID(132, CINSTANCE_DAEMON), peer->rec.All()[0].srcid);
  EXPECT_TRUE(QuitApp(132));
}

}  // namespace
