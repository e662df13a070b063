// One-to-one chat through the real "im" and the real XMPP client against
// prosody, with slixmpp as the other user: the instant answer at once, the
// final answer on the server's receipt (or its absence after 180 s on the
// platform clock: the relay's test), the 40 waiting places, and messages
// the other way.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "im_cache.h"
#include "im_common.h"
#include "im_env.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpptest/json_peer.h"
#include "mtpbtest/records.h"

namespace chat_test {

std::string JsonText(const Json::Value& v, const char* key) { return v.get(key, "").asString(); }
// A command with its fields; its reply (a null value when none came).
Json::Value ChatTestCall(xmpptest::JsonPeer& peer, const std::string& name,
                         std::initializer_list<std::pair<const char*, Json::Value>> fields) {
  Json::Value cmd = xmpptest::Cmd(name);
  for (const auto& [key, value] : fields) cmd[key] = value;
  return peer.Call(cmd);
}

using namespace std::chrono_literals;

constexpr size_t kChatTestBodyLen = 2520;
constexpr size_t kChatTestContentAt = 132;  // content text of the bus chat body
constexpr size_t kChatTestTimeAt = 64;

using mtpbtest::U32;

// A bus chat body holding the text.
std::string ChatBody(const std::string& text) {
  std::string body(kChatTestBodyLen, '\0');
  std::memcpy(body.data() + kChatTestContentAt, text.data(), std::min<size_t>(text.size(), 1599));
  return body;
}
std::string BodyText(const std::string& body) {
  if (body.size() < kChatTestContentAt) return {};
  const char* p = body.data() + kChatTestContentAt;
  return std::string(p, strnlen(p, std::min<size_t>(1600, body.size() - kChatTestContentAt)));
}
uint32_t BodyTime(const std::string& body) {
  uint32_t t = 0;
  if (body.size() >= kChatTestTimeAt + 4) std::memcpy(&t, body.data() + kChatTestTimeAt, 4);
  return t;
}

mt::TImP2PChatMessage Chat(const std::string& to, const std::string& text, uint32_t context = 7) {
  mt::TImP2PChatMessage m;
  m.set_dstno(to);
  m.set_srcno("alice@localhost");
  m.set_contextid(context);
  m.mutable_messagebuf()->set_msglen(kChatTestBodyLen);
  m.mutable_messagebuf()->set_mgsbody(ChatBody(text));
  return m;
}

class ChatTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    AddUser("alice", "secret");
    AddUser("bob", "bobpw");
    ResetSentMessages();
    handle_ = Login("alice", "secret");
    ASSERT_NE(handle_, 0u);
    Svc().Subscribe({ev::Ev_MT_ImSendP2PMessage_Ntf});
    Run();
  }
  void TearDown() override {
    if (handle_ != 0) {
      EXPECT_TRUE(Logout(handle_));
    }
    imtest::ImServiceTest::TearDown();
    ResetSentMessages();
  }
  // The sent-message places and serial are the process's: as at its start
  // for each test (none left from another).
  static void ResetSentMessages() {
    ImLockSentMsgCache();
    ImSentMsgCacheUnlocked() = TImSentMsgCache{};
    ImUnlockSentMsgCache();
  }
  void StartBob() {
    ASSERT_TRUE(bob_.StartSlixmpp());
    ASSERT_TRUE(bob_.Call(xmpptest::SlixLogin("bob@localhost/pc", "bobpw", ServerPort())).get("ok", false).asBool());
    ASSERT_TRUE(ChatTestCall(bob_, "presence", {{"to", "alice@localhost/lk"}}).isMember("reply"));
  }
  void SendChat(const mt::TImP2PChatMessage& chat, uint32_t handle = 0) {
    const mt::TU32 h = U32(handle != 0 ? handle : handle_);
    Send(Request(ev::Ev_MT_ImSendP2PMessage_Req, {&h, &chat}));
  }

  uint32_t handle_ = 0;
  xmpptest::JsonPeer bob_;
};

TEST_F(ChatTest, ChatBothWaysWithTheInstantAnswerThenTheFinalOne) {
  StartBob();
  const mt::TImP2PChatMessage chat = Chat("bob@localhost", "to bob: <&> done");
  SendChat(chat);
  // The echo at once, to the requester, without a result code.
  auto echo = Svc().Expect(ev::Ev_MT_ImSendP2PMessageInstant_Rsp)
                  .WithPath(RequestPath())
                  .With(U32(handle_))
                  .WithBodyCount(2);
  ASSERT_TRUE(echo.Found());
  const auto* echoed = echo.Msg().GetBody<mt::TImP2PChatMessage>(1);
  ASSERT_NE(echoed, nullptr);
  EXPECT_EQ(echoed->dstno(), "bob@localhost");
  EXPECT_EQ(echoed->contextid(), 7u);
  EXPECT_EQ(BodyText(echoed->messagebuf().mgsbody()), "to bob: <&> done");
  EXPECT_NE(BodyTime(echoed->messagebuf().mgsbody()), 0u);  // the server time of the send

  auto got = bob_.WaitEvent("message");
  ASSERT_TRUE(got);
  EXPECT_EQ(JsonText(*got, "content"), "to bob: <&> done");
  ASSERT_TRUE(bob_.WaitEvent("receipt_sent"));
  // The final answer on the receipt, along the request's route.
  auto final = Svc().Await(ev::Ev_MT_ImSendP2PMessage_Rsp);
  ASSERT_TRUE(final.Found());
  EXPECT_EQ(final.Msg().GetReqPath(), RequestPath());
  const auto* code = final.Msg().GetBody<mt::TU32>(0);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(code->value(), 0u);
  final.WithBody(1, U32(handle_)).WithBody(2, *echoed);

  // Bob answers.
  ASSERT_TRUE(
      ChatTestCall(bob_, "send", {{"to", "alice@localhost/lk"}, {"content", "to alice"}, {"id", "bob-1"}}).isMember("reply"));
  auto in = Svc().Await(ev::Ev_MT_ImSendP2PMessage_Ntf);
  ASSERT_TRUE(in.Found());
  in.With(U32(0)).With(U32(handle_));
  const auto* msg = in.Msg().GetBody<mt::TImP2PChatMessage>(2);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->srcno(), "bob@localhost");
  EXPECT_EQ(msg->mttype(), mt::im_mt_type_unknown);  // resource "pc"
  EXPECT_EQ(msg->msgid(), "bob-1");
  EXPECT_EQ(msg->messagebuf().msglen(), kChatTestBodyLen);
  EXPECT_EQ(BodyText(msg->messagebuf().mgsbody()), "to alice");
  auto receipt = bob_.Wait([](const Json::Value& v) {
    return JsonText(v, "event") == "message" && JsonText(v, "received") == "bob-1";
  });
  EXPECT_TRUE(receipt);
}

TEST_F(ChatTest, FortyWaitingSendsThenTheNextIsBusy) {
  // Bob reads but sends no receipts.
  StartBob();
  ASSERT_TRUE(ChatTestCall(bob_, "receipts", {{"answer", false}}).isMember("reply"));
  for (uint32_t i = 0; i < 40; ++i) {
    SendChat(Chat("bob@localhost", "waiting " + std::to_string(i), 100 + i));
    ASSERT_TRUE(Svc().Expect(ev::Ev_MT_ImSendP2PMessageInstant_Rsp).Found()) << i;
  }
  const mt::TImP2PChatMessage extra = Chat("bob@localhost", "one too many");
  SendChat(extra);
  Svc().Expect(ev::Ev_MT_ImSendP2PMessage_Rsp).With(U32(kImErrSentCacheFull)).With(U32(handle_)).With(extra);
  Svc().ExpectNothingElse();

  // Each of them is still waiting; none was answered.
  ImLockSentMsgCache();
  int used = 0;
  for (const auto& place : ImSentMsgCacheUnlocked().atP2P) used += place.used() ? 1 : 0;
  ImUnlockSentMsgCache();
  EXPECT_EQ(used, 40);
}

TEST_F(ChatTest, AbsentBodyIsSentEmptyAndEchoedWithTheTimeOnly) {
  mt::TImP2PChatMessage chat;
  chat.set_dstno("bob@localhost");
  SendChat(chat);
  auto echo = Svc().Expect(ev::Ev_MT_ImSendP2PMessageInstant_Rsp).With(U32(handle_));
  ASSERT_TRUE(echo.Found());
  const auto* echoed = echo.Msg().GetBody<mt::TImP2PChatMessage>(1);
  ASSERT_NE(echoed, nullptr);
  const std::string& body = echoed->messagebuf().mgsbody();
  ASSERT_EQ(body.size(), kChatTestBodyLen);
  std::string timeless = body;
  std::memset(timeless.data() + kChatTestTimeAt, 0, 4);
  EXPECT_EQ(timeless, std::string(kChatTestBodyLen, '\0'));
  EXPECT_FALSE(echoed->messagebuf().has_msglen());
}

TEST_F(ChatTest, InvalidHandleAndBadBodies) {
  const mt::TImP2PChatMessage chat = Chat("bob@localhost", "never sent");
  SendChat(chat, handle_ + 1);
  Svc().Expect(ev::Ev_MT_ImSendP2PMessage_Rsp)
      .WithPath(RequestPath())
      .With(U32(kImErrInvalidHandle))
      .With(U32(handle_ + 1))
      .With(chat);
  // Missing or mistyped bodies are dropped.
  const mt::TU32 h = U32(handle_);
  Send(Request(ev::Ev_MT_ImSendP2PMessage_Req, {&h}));
  Send(Request(ev::Ev_MT_ImSendP2PMessage_Req, {&h, &h}));
  Run();
  Svc().ExpectNothingElse();
}

TEST_F(ChatTest, NoReceiptWithinTheTimeOutAnswersTheNoReceiptCode) {
  // Bob reads but sends no receipt: the worker's second tick, moved with the
  // harness's clock, gives the final answer with the no-receipt code.
  StartBob();
  ASSERT_TRUE(ChatTestCall(bob_, "receipts", {{"answer", false}}).get("ok", false).asBool());
  const mt::TImP2PChatMessage chat = Chat("bob@localhost", "no receipt for this");
  SendChat(chat);
  auto echo = Svc().Expect(ev::Ev_MT_ImSendP2PMessageInstant_Rsp).With(U32(handle_));
  ASSERT_TRUE(echo.Found());
  // This message, sent (and its wait begun) at the time the clock moves
  // from: bob may first get an earlier test's message the server kept for
  // him while he was offline.
  ASSERT_TRUE(bob_.Wait([](const Json::Value& v) {
                    return JsonText(v, "event") == "message" && JsonText(v, "content") == "no receipt for this";
                  }).has_value());
  Advance(179s);
  Run();
  Svc().ExpectNone(ev::Ev_MT_ImSendP2PMessage_Rsp);
  Advance(2s);
  auto final = Svc().Await(ev::Ev_MT_ImSendP2PMessage_Rsp);
  ASSERT_TRUE(final.Found());
  EXPECT_EQ(final.Msg().GetReqPath(), RequestPath());
  final.With(U32(kImErrNoReceipt)).With(U32(handle_));
}

}  // namespace chat_test
