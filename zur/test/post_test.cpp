// Message posting: parameter checks, counters, full mailboxes, nodes, raw
// frames, the global synchronous send and the message dump.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <string>
#include <thread>

#include "../src/app_internal.h"
#include "../src/post_internal.h"
#include "app_test_util.h"
#include "zur/clock.h"
#include "zur/node.h"
#include "zur/pool.h"
#include "zur/post.h"

using namespace apptest;

namespace {

constexpr uint16_t kEv = 2000;

TEST(Post, ApplicationZeroOnlyForGlobalSendsAndReplies) {
  // The failure counters belong to the whole process and earlier tests may have raised them, so
  // the tests take a starting value and check differences.
  const uint32_t failApp = dwGloFailPostApp.load();
  // Invalid parameter: refused before anything is counted.
  EXPECT_EQ(1, ZurPost(5, 100, "x", 1, 0, 0, 0, 2000));
  EXPECT_EQ(failApp, dwGloFailPostApp.load());
  // The synchronous-reply event passes the check (and then finds no application 0).
  EXPECT_EQ(1, ZurPost(5, ZUR_SYNCACK_EVENT, "x", 1, 0, 0, 0, 2000));
  // Both posts return 1, so the result cannot tell them apart. The unchanged counter shows that
  // the first was stopped by the parameter check, and the step of one shows that the second got as
  // far as looking for its application.
  EXPECT_EQ(failApp + 1, dwGloFailPostApp.load());
}

TEST(Post, AppConnectAckIsPrintedNotPosted) {
  auto* app = StartApp<1>(200);
  ASSERT_NE(nullptr, app);
  const uint32_t acks = ZurPostConnAckCount();
  EXPECT_EQ(0, ZurPost(ZurMakeIID(200, 1), ZUR_APPCONN_ACK, nullptr, 0, 0, 0, 0, 2000));
  EXPECT_EQ(acks + 1, ZurPostConnAckCount());
  // The acknowledgement returned 0 like a delivered post, so an ordinary post is sent after it as
  // a marker. If the acknowledgement had entered the mailbox it would have been recorded first,
  // and msgInCome would be 2 instead of 1.
  ASSERT_EQ(0, PostText(ZurMakeIID(200, 1), kEv, "after"));
  ASSERT_TRUE(app->rec.WaitCount(1));
  EXPECT_EQ(kEv, app->rec.All()[0].event);
  EXPECT_EQ(1u, app->msgInCome);
  EXPECT_TRUE(QuitApp(200));
}

TEST(Post, MissingNodeAndMissingApplicationAreCounted) {
  const uint32_t failNode = dwGloFailPostNode.load();
  const uint32_t failApp = dwGloFailPostApp.load();
  EXPECT_EQ(1, ZurPost(ZurMakeIID(201, 1), kEv, "x", 1, 7, 0, 0, 2000));
  EXPECT_EQ(failNode + 1, dwGloFailPostNode.load());
  EXPECT_EQ(1, ZurPost(ZurMakeIID(4097, 1), kEv, "x", 1, 0, 0, 0, 2000));
  EXPECT_EQ(1, ZurPost(ZurMakeIID(202, 1), kEv, "x", 1, 0, 0, 0, 2000));
  // Both baselines were taken before the first post, so exactly 2 here also proves that the
  // missing node 7 was not counted as a missing application. Application ids 4097 and 202 make up
  // the two.
  EXPECT_EQ(failApp + 2, dwGloFailPostApp.load());
  // A descriptor of 0 means there is no mailbox, be it for an id nobody started, for application 0
  // or for 4097.
  EXPECT_EQ(0, ZurAppMailboxFd(202));
  EXPECT_EQ(0, ZurAppMailboxFd(0));
  EXPECT_EQ(0, ZurAppMailboxRcvFd(4097));
}

TEST(Post, NodeHookTakesMessagesForOtherNodes) {
  // The hook below captures nothing, so what it sees has to be kept in static variables. They are
  // atomic because a hook runs on whichever thread posts.
  static std::atomic<int> taken{0};
  static std::atomic<uint32_t> node{0};
  ZurSetNodePostHook([](uint32_t n, CMessage* m) -> int {
    if (n == 9) return 1;  // not registered
    if (n == 8) return 2;  // refused by the dispatch
    node = n;
    taken++;
    // Returning 0 means the hook has taken over the message, so it must free the block itself. On
    // the returns 1 and 2 it leaves the block alone.
    ZurFreeMem(m);
    return 0;
  });
  const uint32_t failNode = dwGloFailPostNode.load();
  EXPECT_EQ(0, ZurPost(ZurMakeIID(300, 1), kEv, "x", 1, 3, 0, 0, 2000));
  EXPECT_EQ(1, taken.load());
  EXPECT_EQ(3u, node.load());
  EXPECT_EQ(1, ZurPost(ZurMakeIID(300, 1), kEv, "x", 1, 9, 0, 0, 2000));
  EXPECT_EQ(failNode + 1, dwGloFailPostNode.load());
  EXPECT_EQ(1, ZurPost(ZurMakeIID(300, 1), kEv, "x", 1, 8, 0, 0, 2000));
  // The caller gets 1 for nodes 8 and 9 alike, but hook result 2 is not a missing node, so the
  // node counter stays where node 9 left it.
  EXPECT_EQ(failNode + 1, dwGloFailPostNode.load());
  EXPECT_EQ(0, ZurPostRaw(4, "raw", 3));
  EXPECT_EQ(2, taken.load());
  // The hook is shared by the whole process and has to be removed for later tests. Node 3,
  // accepted a moment ago, is then a missing node again.
  ZurSetNodePostHook(nullptr);
  EXPECT_EQ(1, ZurPost(ZurMakeIID(300, 1), kEv, "x", 1, 3, 0, 0, 2000));
}

// The task loop looks for its next message awake before it sleeps in the
// mailbox's read; it looks at the writes done, since a message admitted is
// counted before its address is written and a read then would sleep.
TEST(Post, WrittenMailIsCountedAfterTheWriteAndTakenWithTheMessage) {
  Gate gate;
  auto* app = StartApp<1>(207, [&](TestIns*, CMessage* m) {
    if (m->event == 1) gate.Wait(10000);
  }, 5);
  ASSERT_NE(nullptr, app);
  ASSERT_EQ(0, PostText(ZurMakeIID(207, 1), 1, "block"));
  // Once event 1 is recorded the task is held at the gate and takes nothing more, so the counts
  // checked next cannot change by themselves. The blocking message has already been taken and no
  // longer counts as written mail.
  ASSERT_TRUE(app->rec.WaitCount(1));
  EXPECT_FALSE(app->HasWrittenMail());
  // Admitted, its write not done yet: waiting, but nothing to read.
  ASSERT_TRUE(app->MsgAdmit(true, true));
  EXPECT_EQ(1u, app->GetMsgWaitingNum());
  EXPECT_FALSE(app->HasWrittenMail());
  // The admission made by hand has to be taken back, because no message will ever follow it. Left
  // in place it would use up one of the four waiting places, and the last of the posts below would
  // be refused.
  app->MsgIncomeUndo();
  ASSERT_EQ(0, PostText(ZurMakeIID(207, 1), 2, "w"));
  EXPECT_TRUE(app->HasWrittenMail());
  // A post refused by the capacity writes nothing.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, PostText(ZurMakeIID(207, 1), 2, "w")) << i;
  EXPECT_EQ(1, PostText(ZurMakeIID(207, 1), 2, "w"));
  gate.Open();
  // Five records are the blocking message, the first "w" and the three from the loop. The refused
  // post must not appear among them.
  ASSERT_TRUE(app->rec.WaitCount(5));
  EXPECT_TRUE(WaitFor([&] { return app->GetMsgWaitingNum() == 0; }));
  EXPECT_FALSE(app->HasWrittenMail());
  EXPECT_TRUE(QuitApp(207));
}

TEST(Post, FullMailboxRefusesAndCountsInsteadOfBlocking) {
  Gate gate;
  auto* app = StartApp<1>(203, [&](TestIns*, CMessage* m) {
    if (m->event == 1) gate.Wait(10000);
  }, 5);
  ASSERT_NE(nullptr, app);
  ASSERT_EQ(0, PostText(ZurMakeIID(203, 1), 1, "block"));
  ASSERT_TRUE(app->rec.WaitCount(1));
  // Capacity 5: at most 4 wait; the post that would make 5 is dropped.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(0, PostText(ZurMakeIID(203, 1), 2, "w")) << i;
  EXPECT_EQ(1, PostText(ZurMakeIID(203, 1), 2, "w"));
  EXPECT_EQ(1u, app->msgdropped);
  EXPECT_EQ(1u, ZurAppDropCount(203));
  EXPECT_EQ(4u, app->GetMsgWaitingNum());

  // Without the capacity check the pipe fills up; then a post fails within
  // its time-out, is counted and reports failure.
  int posted = 0;
  int result = 0;
  // Time-out 0 makes a full pipe answer at once instead of holding the test. The bound of 200000
  // ends the loop if no post is ever refused; result is then still 0 and the check after the loop
  // fails.
  while (posted < 200000) {
    result = ZurPostMsg(ZurMakeIID(203, 1), 3, "f", 1, 0, 0, 0, false, 0, 0);
    if (result != 0) break;
    ++posted;
  }
  EXPECT_EQ(1, result);
  EXPECT_GT(posted, 0);
  // A refusal by the capacity and a failed write to the full pipe go into the same drop counter,
  // one of each so far.
  EXPECT_EQ(2u, app->msgdropped);
  EXPECT_EQ(2u, ZurAppDropCount(203));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(1, ZurPostMsg(ZurMakeIID(203, 1), 3, "f", 1, 0, 0, 0, false, 0, 100));
  // The gate is still closed, so the pipe cannot drain and the post can end only by its own
  // time-out. The limit of 3 seconds is far above 100 to leave room for a slow machine.
  EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(3));
  EXPECT_EQ(3u, app->msgdropped);
  gate.Open();
  // The blocking message, the four that waited and the posts written to the pipe must arrive. With
  // posted at 1000 that is 1005 records; the three dropped posts are not among them.
  ASSERT_TRUE(app->rec.WaitCount(static_cast<size_t>(5 + posted), 10000));
  EXPECT_TRUE(QuitApp(203));
}

TEST(Post, RawToNodeZeroNeedsTheDefaultApplicationAndLetsCapacityWait) {
  EXPECT_EQ(1, ZurPostRaw(-1, "data", 4));
  EXPECT_EQ(1, ZurPostRaw(0, nullptr, 4));
  // Clearing the default application of node 0 leaves a raw frame for that node without a
  // receiver, so valid data is refused too.
  ZurSetNodeAppId(0, 0);
  EXPECT_EQ(1, ZurPostRaw(0, "data", 4));

  Gate gate;
  std::atomic<int> raws{0};
  auto* app = StartApp<1>(204, [&](TestIns*, CMessage*) { gate.Wait(10000); }, 3);
  ASSERT_NE(nullptr, app);
  // Raw frames reach this callback and not the message handler. It captures nothing and finds its
  // counter through the context pointer given at registration.
  app->SetRawCallBack([](void* ctx, uint32_t, const uint8_t*, uint32_t) {
    ++*static_cast<std::atomic<int>*>(ctx);
  }, &raws);
  // Success is 1 here, unlike the posting calls, where it is 0.
  ASSERT_EQ(1, ZurSetNodeAppId(0, 204));
  ASSERT_EQ(0, PostText(ZurMakeIID(204, 1), 1, "block"));
  ASSERT_TRUE(app->rec.WaitCount(1));
  // Raw frames let the capacity (3) wait, one more than ordinary posts.
  EXPECT_EQ(0, ZurPostRaw(0, "a", 1));
  EXPECT_EQ(0, ZurPostRaw(0, "b", 1));
  EXPECT_EQ(0, ZurPostRaw(0, "c", 1));
  EXPECT_EQ(1, ZurPostRaw(0, "d", 1));
  EXPECT_EQ(1u, app->msgdropped);
  gate.Open();
  EXPECT_TRUE(WaitFor([&] { return raws.load() == 3; }));
  // The default application is a process-wide setting, so it is cleared before 204 quits and node
  // 0 does not go on naming an application that has ended.
  ZurSetNodeAppId(0, 0);
  EXPECT_TRUE(QuitApp(204));
}

TEST(Post, ContentWithoutLengthOrLengthWithoutContentCarriesNothing) {
  auto* app = StartApp<1>(205, [](TestIns*, CMessage* m) {
    if (m->length == 0 && m->content != nullptr) ADD_FAILURE() << "content without length";
  });
  ASSERT_NE(nullptr, app);
  ASSERT_EQ(0, ZurPost(ZurMakeIID(205, 1), kEv, "abc", 0, 0, 0, 0, 2000));
  // A length of 3 with a null pointer must be treated as no content; copying by the length alone
  // would read from null.
  ASSERT_EQ(0, ZurPost(ZurMakeIID(205, 1), kEv, nullptr, 3, 0, 0, 0, 2000));
  ASSERT_TRUE(app->rec.WaitCount(2));
  for (const Rec& r : app->rec.All()) EXPECT_TRUE(r.content.empty());
  EXPECT_TRUE(QuitApp(205));
}

// ---------------------------------------------------------------- ZurSend

TEST(PostSend, RepliesAndTheirResults) {
  // Events other than 1 and 2 get no reply from this handler. The sends of events 3 and 9 below
  // rely on that.
  auto* app = StartApp<1>(210, [](TestIns* self, CMessage* m) {
    if (m->event == 1) self->reply("pong", 4);
    if (m->event == 2) {
      std::string big(100, 'r');
      self->reply(big.data(), 100);
    }
  });
  ASSERT_NE(nullptr, app);
  char buf[64] = {};
  uint16_t len = 0;
  EXPECT_EQ(0, ZurSend(ZurMakeIID(210, 1), 1, "ping", 4, 0, 0, 0, buf, sizeof(buf), &len, 3000));
  EXPECT_EQ("pong", std::string(buf, 4));
  EXPECT_EQ(4, len);  // the caller learns the reply's length
  EXPECT_EQ(ZUR_SEND_TOOLONG,
            ZurSend(ZurMakeIID(210, 1), 2, nullptr, 0, 0, 0, 0, buf, 50, &len, 3000));
  // The length reported is that of the whole reply, 100, although the caller offered room for 50,
  // so a caller can tell how much space it would have needed.
  EXPECT_EQ(100, len);
  // A handler that does not reply still ends the send without a time-out. The result then depends
  // on the caller: ZUR_SEND_EMPTY if it offered a buffer, ZUR_SEND_OK if it expected nothing.
  EXPECT_EQ(ZUR_SEND_EMPTY, ZurSend(ZurMakeIID(210, 1), 3, nullptr, 0, 0, 0, 0, buf, 4, &len, 3000));
  EXPECT_EQ(ZUR_SEND_OK, ZurSend(ZurMakeIID(210, 1), 3, nullptr, 0, 0, 0, 0, nullptr, 0, &len, 3000));
  EXPECT_EQ(0, len);
  EXPECT_EQ(ZUR_SEND_FAIL, ZurSend(ZurMakeIID(211, 1), 1, nullptr, 0, 0, 0, 0, buf, 4, &len, 3000));
  // No reply-length pointer at all.
  ASSERT_EQ(0, ZurSend(ZurMakeIID(210, 1), 9, nullptr, 0, 0, 0, 0, nullptr, 0, nullptr, 3000));
  EXPECT_TRUE(QuitApp(210));
}

TEST(PostSend, ByAliasReachesTheNamedInstance) {
  auto* app = StartApp<3, 8>(214, [](TestIns* self, CMessage*) {
    // The reply is the instance's own number as a digit, which shows who handled the message.
    // Array index 2 is instance 3, so the alias must bring back '3'.
    const char who = static_cast<char>('0' + self->GetInsID());
    self->reply(&who, 1);
  });
  ASSERT_NE(nullptr, app);
  ASSERT_EQ(0, app->insarray[2].SetAlias("third", 5));
  char buf[4] = {};
  uint16_t len = 0;
  EXPECT_EQ(0, ZurSendByAlias("third", 5, 214, kEv, nullptr, 0, 0, 0, 0, buf, sizeof(buf), &len,
                              3000));
  EXPECT_EQ('3', buf[0]);
  EXPECT_EQ(1, len);
  EXPECT_EQ(ZUR_SEND_FAIL,
            ZurSendByAlias(nullptr, 5, 214, kEv, nullptr, 0, 0, 0, 0, buf, sizeof(buf), &len, 3000));
  // An unknown alias is dropped by the task: no reply comes.
  EXPECT_EQ(ZUR_SEND_TIMEOUT,
            ZurSendByAlias("fourth", 6, 214, kEv, nullptr, 0, 0, 0, 0, buf, sizeof(buf), &len, 0));
  EXPECT_TRUE(QuitApp(214));
}

TEST(PostSend, TimeOutZeroLooksOnceAndVirtualTimeDrivesLongTimeOuts) {
  ZurManualClock clk;
  Gate release;
  auto* app = StartApp<1>(212, [&](TestIns* self, CMessage* m) {
    if (m->event == 1) {
      release.Wait();
      self->reply("late", 4);
    } else {
      self->reply("mine", 4);
    }
  });
  ASSERT_NE(nullptr, app);
  char buf[8] = {};
  uint16_t len = 0;
  // The value -1 stands for a send that has not returned yet; the waiting loop below watches for
  // it to change.
  std::atomic<int> first{-1};
  std::thread t([&] {
    char b[8];
    uint16_t l = 0;
    first = ZurSend(ZurMakeIID(212, 1), 1, nullptr, 0, 0, 0, 0, b, sizeof(b), &l, 60000);
  });
  // A minute passes without waiting for it (advance until the send has seen it).
  ASSERT_TRUE(WaitFor([&] {
    // One advance would not be enough: if it came before the thread had started its send, the send
    // would measure its minute from the later time and keep waiting.
    clk.Advance(60000);
    return first.load() != -1;
  }));
  t.join();
  EXPECT_EQ(ZUR_SEND_TIMEOUT, first.load());
  // The late reply to the first send comes while the next one waits: it is
  // not taken for the reply of the next one.
  std::atomic<int> second{-1};
  std::thread t2([&] {
    second = ZurSend(ZurMakeIID(212, 1), 2, nullptr, 0, 0, 0, 0, buf, sizeof(buf), &len, 60000);
  });
  // The handler is still inside event 1. Opening the gate lets it reply "late" to a send that has
  // given up, and then go on to event 2, whose reply is "mine".
  release.Open();
  t2.join();
  EXPECT_EQ(0, second.load());
  EXPECT_EQ("mine", std::string(buf, 4));
  // Time-out 0 with nothing there answers at once.
  Gate hold;
  auto* slow = StartApp<1>(213, [&](TestIns*, CMessage*) { hold.Wait(); });
  ASSERT_NE(nullptr, slow);
  EXPECT_EQ(ZUR_SEND_TIMEOUT, ZurSend(ZurMakeIID(213, 1), 1, nullptr, 0, 0, 0, 0, buf, 8, &len, 0));
  // The handler has to leave its wait before application 213 can quit.
  hold.Open();
  EXPECT_TRUE(QuitApp(212));
  EXPECT_TRUE(QuitApp(213));
}

TEST(PostSend, NodeRepliesMustMatchTagAndNode) {
  static std::atomic<uint16_t> tag{0};
  ZurSetNodePostHook([](uint32_t, CMessage* m) -> int {
    // The test plays the remote node: the hook notes the tag of the outgoing request and accepts
    // the message, so the send goes on to wait for a reply carrying that tag.
    tag = m->synctag;
    ZurFreeMem(m);
    return 0;
  });
  std::atomic<int> result{-1};
  char buf[16] = {};
  uint16_t len = 0;
  std::thread t([&] {
    result = ZurSend(ZurMakeIID(300, 1), 5, "q", 1, 4, 0, 0, buf, sizeof(buf), &len, 3000);
  });
  ASSERT_TRUE(WaitFor([] { return tag.load() != 0; }));
  // The message is on the stack and its content is a string literal, so the delivery has to copy
  // what the waiting send needs before it returns.
  auto reply = [](uint16_t t, uint32_t node, const char* text) {
    CMessage m{};
    m.type = ZUR_MSGTYPE_GSYNCACK;
    m.synctag = t;
    m.srcnode = node;
    m.content = reinterpret_cast<uint8_t*>(const_cast<char*>(text));
    m.length = static_cast<uint16_t>(strlen(text));
    ZurPostDeliverNodeReply(&m);
  };
  // The mismatching replies go first on purpose: had either been accepted, the buffer would start
  // with "wrong". The cast keeps the altered tag in 16 bits, so 65535 would become 0.
  reply(static_cast<uint16_t>(tag + 1), 4, "wrong tag");
  reply(tag, 5, "wrong node");
  reply(tag, 4, "right");
  t.join();
  EXPECT_EQ(0, result.load());
  EXPECT_EQ("right", std::string(buf, 5));
  ZurSetNodePostHook(nullptr);
}

// ---------------------------------------------------------------- dump and trace

TEST(PostDump, TwentyBytesGiveAFullLineAndAPaddedOne) {
  uint8_t data[20];
  for (int i = 0; i < 20; ++i) data[i] = static_cast<uint8_t>('A' + i);
  // One unprintable byte among the letters A to T must show as 01 in the hex part and as a dot in
  // the text part.
  data[1] = 0x01;
  CMessage m{};
  m.dstnode = 0;
  m.dstid = ZurMakeIID(12, 3);
  m.srcid = ZurMakeIID(4, 5);
  m.srcnode = 6;
  m.event = 4444;
  m.length = 20;
  m.content = data;
  char buf[16000];
  const int n = MsgDump2Buf(buf, sizeof(buf), &m);
  const std::string text(buf, static_cast<size_t>(n));
  const size_t ev = text.find("event: ");
  ASSERT_NE(std::string::npos, ev);
  EXPECT_EQ(0u, text.find("Message Seq="));
  EXPECT_NE(std::string::npos, text.find(" dst: Node=0 App=12 Ins=3\n"));
  EXPECT_NE(std::string::npos, text.find(" eventid=4444 length=20\nsource: Node=6 App=4 Ins=5\n"));
  const std::string line1 =
      "   0h: 41 01 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 ;   A.CDEFGHIJKLMNOP\n";
  // The second line starts at offset 16, printed as 10h, and holds the last 4 bytes. The 12
  // missing ones are padded with 3 columns each, 36 spaces, so that the text part lines up with
  // the line above.
  const std::string line2 = "  10h: 51 52 53 54 " + std::string(36, ' ') + ";   QRST\n";
  EXPECT_NE(std::string::npos, text.find(line1 + line2 + "\n\n")) << text;
  // The returned length does not include the terminating zero.
  EXPECT_EQ(static_cast<size_t>(n), strlen(buf));
}

TEST(PostDump, AliasLimitsAndSwitch) {
  CMessage m{};
  uint8_t alias[] = {0xAB, 0x01};
  // With this instance number the dump prints the alias bytes in hex in place of an instance: AB
  // 01 gives 0xab01.
  m.dstid = ZurMakeIID(7, CINSTANCE_ALIAS);
  m.dstAlias = alias;
  m.dstAliasLen = 2;
  char buf[16000];
  const int n = MsgDump2Buf(buf, sizeof(buf), &m);
  EXPECT_NE(std::string::npos, std::string(buf, n).find(" App=7 InstAlias=0xab01\n"));
  EXPECT_EQ('\n', buf[n - 1]);
  // Sizes of 0 and above 16000 are refused with 0, while 16000 itself was accepted above.
  EXPECT_EQ(0, MsgDump2Buf(buf, 0, &m));
  EXPECT_EQ(0, MsgDump2Buf(buf, 16001, &m));

  std::string big(4000, 'z');
  m.dstAlias = nullptr;
  m.dstAliasLen = 0;
  m.content = reinterpret_cast<uint8_t*>(big.data());
  m.length = 4000;
  auto lines = [&] {
    const int k = MsgDump2Buf(buf, sizeof(buf), &m);
    // A dump line has one semicolon between its hex and text parts and the content is nothing but
    // 'z', so counting semicolons counts lines. The full 4000 bytes would need 250 of them, more
    // than either limit checked below.
    return std::count(buf, buf + k, ';');
  };
  EXPECT_EQ(10, lines());  // 160 bytes
  ZurMsgDumpSet(1);
  EXPECT_EQ(196, lines());  // 3136 bytes
  // The switch is global, so it is put back for later dumps.
  ZurMsgDumpSet(0);
}

TEST(PostTrace, ResultCodes) {
  CMessage m{};
  // With the first flag false the result is 5 even for a valid message; with it true, a null
  // message gives 1.
  EXPECT_EQ(5, ZurMsgTrace(false, false, &m, "x"));
  EXPECT_EQ(1, ZurMsgTrace(true, false, nullptr, "x"));
  // The log is not running in this process: it refuses the record.
  EXPECT_EQ(6, ZurMsgTrace(true, true, &m, "caption %d\n", 1));
}

TEST(PostWire, HeaderByteOrderRoundTrip) {
  CMessage m{};
  m.srcnode = 0x01020304;
  m.dstnode = 5;
  m.dstid = ZurMakeIID(6, 7);
  m.srcid = 8;
  m.type = 1;
  m.event = 0x1234;
  m.length = 3;
  m.outlen = 9;
  m.synctag = 0x4321;
  // The conversions work in place, so a copy is converted and m keeps the host values to compare
  // with.
  CMessage n = m;
  MsgHeadHton(&n);
  // The swapped values expected here are those of a little-endian host, where 01 02 03 04 turns
  // into 04 03 02 01.
  EXPECT_EQ(0x04030201u, n.srcnode);
  EXPECT_EQ(0x3412, n.event);
  EXPECT_EQ(0x2143, n.synctag);
  // Converting back must restore the fields. One swapped in a single direction would stand out:
  // the 16-bit length 3 would come back as 0x0300, which is 768.
  MsgHeadNtoh(&n);
  EXPECT_EQ(m.srcnode, n.srcnode);
  EXPECT_EQ(m.dstnode, n.dstnode);
  EXPECT_EQ(m.dstid, n.dstid);
  EXPECT_EQ(m.srcid, n.srcid);
  EXPECT_EQ(m.type, n.type);
  EXPECT_EQ(m.event, n.event);
  EXPECT_EQ(m.length, n.length);
  EXPECT_EQ(m.outlen, n.outlen);
  EXPECT_EQ(m.synctag, n.synctag);
}

}  // namespace
