// The gateway with sessions in its own process: hand-shake, login,
// subscriptions, requests up through the bus with the reply coming back
// down, notifications to every subscriber, the session key, and input that
// must be refused without harm.

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "access_test_util.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtbustest/no_kernel.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "zurtest/procfs.h"

namespace acctest {
namespace {

using mtapitest::ApiSession;

TEST_F(GatewayTest, RequestGoesUpWithItsReturnHopAndTheReplyComesBackDown) {
  ApiSession s(SessionOptions(1));
  ASSERT_TRUE(s.HandShake());
  const mt::THandShakeParam* hs = s.HandShakeParam();
  ASSERT_NE(hs, nullptr);
  EXPECT_EQ(hs->nonce().size(), 17u);
  EXPECT_FALSE(hs->pk().empty());
  mt::TMtcLoginRet ret;
  EXPECT_TRUE(s.Login(&ret)) << DescribeRecord(ret, {.single_line = true});

  s.Send(ev::Ev_MT_AccTest_Echo_Req, Text("ping"));
  auto req = fake_.Expect(ev::Ev_MT_AccTest_Echo_Req);
  ASSERT_TRUE(req.Found());
  EXPECT_EQ(TextOf(req.Msg()), "ping");
  // The gateway pushed the session's own key as the return hop.
  ASSERT_FALSE(req.Msg().GetReqPath().empty());
  EXPECT_EQ(req.Msg().GetReqPath().back(), std::to_string(s.InsId()) + "*0");

  const mt::TString pong = Text("pong");
  fake_.Reply(req, ev::Ev_MT_AccTest_Echo_Rsp, {pong});
  auto back = s.Expect(ev::Ev_MT_AccTest_Echo_Rsp).With(pong);
  ASSERT_TRUE(back.Found());
  EXPECT_TRUE(back.Msg().GetReqPath().empty());  // the hop was taken off on the way down

  // A command goes up without a hop.
  fake_.Subscribe({ev::Ev_MT_AccTest_Do_Cmd});
  bus_.RunUntilIdle();
  s.Send(ev::Ev_MT_AccTest_Do_Cmd);
  auto cmd = fake_.Expect(ev::Ev_MT_AccTest_Do_Cmd);
  ASSERT_TRUE(cmd.Found());
  EXPECT_TRUE(cmd.Msg().GetReqPath().empty());
}

TEST_F(GatewayTest, NotificationReachesEverySubscribedSessionUntilItUnsubscribes) {
  ApiSession a(SessionOptions(1));
  ApiSession b(SessionOptions(2));
  ApiSession other(SessionOptions(3));
  for (ApiSession* s : {&a, &b, &other}) {
    ASSERT_TRUE(s->HandShake());
    ASSERT_TRUE(s->Login());
  }
  a.Subscribe({ev::Ev_MT_AccTest_Ntf});
  b.Subscribe({ev::Ev_MT_AccTest_Ntf, ev::Ev_MT_AccTest_Other_Ntf});
  bus_.RunUntilIdle();

  fake_.Send(ev::Ev_MT_AccTest_Ntf, Text("one"));
  a.Expect(ev::Ev_MT_AccTest_Ntf).With(Text("one"));
  b.Expect(ev::Ev_MT_AccTest_Ntf).With(Text("one"));

  a.Unsubscribe({ev::Ev_MT_AccTest_Ntf});
  bus_.RunUntilIdle();
  fake_.Send(ev::Ev_MT_AccTest_Ntf, Text("two"));
  b.Expect(ev::Ev_MT_AccTest_Ntf).With(Text("two"));
  for (ApiSession* s : {&a, &b, &other}) s->ExpectNothingElse();
}

TEST_F(GatewayTest, DesktopClientInThisProcessPassesWithoutASuccessfulLogin) {
  // The desktop client's session: type 7, inner password, no user name and
  // no digest, so its login is refused; as a session of this process it is
  // served all the same.
  mtapitest::ApiSessionOptions o;
  o.sessionNo = 1;
  o.appType = 7;
  o.authType = 1;
  ApiSession s(o);
  ASSERT_TRUE(s.HandShake());
  mt::TMtcLoginRet ret;
  EXPECT_FALSE(s.Login(&ret));
  s.Subscribe({ev::Ev_MT_AccTest_Ntf});
  bus_.RunUntilIdle();
  s.Send(ev::Ev_MT_AccTest_Echo_Req, Text("desk"));
  EXPECT_EQ(AnswerEcho(fake_, "top"), "desk");
  ASSERT_TRUE(s.WaitFor(ev::Ev_MT_AccTest_Echo_Rsp).has_value());
  fake_.Send(ev::Ev_MT_AccTest_Ntf, Text("for the desktop"));
  EXPECT_TRUE(s.WaitFor(ev::Ev_MT_AccTest_Ntf).has_value());
}

TEST_F(GatewayTest, LoginWhoseSessionKeyDoesNotUnwrapIsRefusedAndStaysPlain) {
  ApiSession s(SessionOptions(1));
  ASSERT_TRUE(s.HandShake());
  mt::TMtcLoginParam param;
  param.set_app_type(mt::EmClientAppType(kAppPexdora));
  param.set_auth_type(mt::EmAuthType(kAuthInner));
  param.set_nonce(s.HandShakeParam()->nonce());
  param.set_cnonce(std::string(16, 'c'));
  param.set_enc_key(std::string(256, '\x33'));  // not wrapped with the hand-shake's key
  s.Send(ev::Ev_MT_BLL_NewMtcLogin_Req, param);
  auto rsp = s.WaitFor(ev::Ev_MT_BLL_NewMtcLogin_Rsp);
  ASSERT_TRUE(rsp.has_value());
  const auto* ret = rsp->GetBody<mt::TMtcLoginRet>(0);
  ASSERT_NE(ret, nullptr);
  EXPECT_FALSE(ret->result());
  EXPECT_EQ(s.Received().back().event, EV_MTMSG);  // no key was taken
}

struct KeyCase {
  const char* name;
  int busiSec;          // the gateway's business-security mode
  uint32_t pubpriType;  // key pair offered at the hand-shake
  uint32_t encType;     // session cipher
};

class GatewayKeyTest : public GatewayTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GatewayKeyTest, WrappedSessionKeyEnciphersBothDirections) {
  const KeyCase& c = GetParam();
  MtAccessSetBusiSecOverride(c.busiSec);
  ApiSession s(SessionOptions(1, /*wrapKey=*/true));
  ASSERT_TRUE(s.HandShake());
  EXPECT_EQ(static_cast<uint32_t>(s.HandShakeParam()->pubpri_type()), c.pubpriType);
  EXPECT_EQ(static_cast<uint32_t>(s.HandShakeParam()->enc_type()), c.encType);
  mt::TMtcLoginRet ret;
  ASSERT_TRUE(s.Login(&ret)) << DescribeRecord(ret, {.single_line = true});
  s.Subscribe({ev::Ev_MT_AccTest_Ntf});
  bus_.RunUntilIdle();

  s.Send(ev::Ev_MT_AccTest_Echo_Req, Text("secret-question"));
  EXPECT_EQ(AnswerEcho(fake_, "secret-answer"), "secret-question");
  auto back = s.WaitFor(ev::Ev_MT_AccTest_Echo_Rsp);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(TextOf(*back), "secret-answer");
  fake_.Send(ev::Ev_MT_AccTest_Ntf, Text("secret-news"));
  auto ntf = s.WaitFor(ev::Ev_MT_AccTest_Ntf);
  ASSERT_TRUE(ntf.has_value());
  EXPECT_EQ(TextOf(*ntf), "secret-news");

  // What travelled: the hand-shake in the clear, everything after the login
  // request as event 29305 without a readable name or text.
  const auto sent = s.Sent();
  ASSERT_GE(sent.size(), 4u);
  EXPECT_EQ(sent[0].event, EV_MTMSG);
  EXPECT_TRUE(Contains(sent[0].bytes, ev::Ev_MT_BLL_HandShake_Req));
  bool afterLogin = false;
  int secureSent = 0;
  for (const auto& f : sent) {
    if (afterLogin) {
      EXPECT_EQ(f.event, EV_MTMSG_SECURE);
      EXPECT_EQ(MsgNameIn(f.bytes), nullptr);
      EXPECT_FALSE(Contains(f.bytes, "secret"));
      ++secureSent;
    }
    if (Contains(f.bytes, ev::Ev_MT_BLL_NewMtcLogin_Req)) afterLogin = true;
  }
  EXPECT_GE(secureSent, 2);
  int secureReceived = 0;
  for (const auto& f : s.Received()) {
    if (f.event != EV_MTMSG_SECURE) continue;
    EXPECT_EQ(MsgNameIn(f.bytes), nullptr);
    EXPECT_FALSE(Contains(f.bytes, "secret"));
    ++secureReceived;
  }
  EXPECT_GE(secureReceived, 3);  // login reply, echo reply, notification
  EXPECT_EQ(s.Undecodable(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ciphers, GatewayKeyTest,
                         ::testing::Values(KeyCase{"Rsa_Aes", 0, 1, 2}, KeyCase{"Sm2_Sm4", 1, 2, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GatewayTest, SessionKeyCiphersHaveTheExpectedSizes) {
  const std::vector<uint8_t> key(32, 0x5A);
  std::vector<uint8_t> plain(100, 'x');
  EXPECT_EQ(mtapitest::SessionCipher(2, key, plain.data(), plain.size(), true).size(), 112u);
  plain.resize(16);
  EXPECT_EQ(mtapitest::SessionCipher(4, key, plain.data(), plain.size(), true).size(), 32u);
  EXPECT_TRUE(mtapitest::SessionCipher(3, key, plain.data(), plain.size(), true).empty());
}

// Each row is sent by a session that hand-shook and logged in with a key;
// afterwards the gateway must still serve it.
struct BadInput {
  const char* name;
  uint16_t event;
  std::string content;
};

TEST_F(GatewayTest, MalformedInputIsRefusedAndTheGatewayKeepsServing) {
  ApiSession s(SessionOptions(1, /*wrapKey=*/true));
  ASSERT_TRUE(s.HandShake());
  ASSERT_TRUE(s.Login());
  ApiSession stranger(SessionOptions(2));  // no hand-shake: no slot

  std::string notABlock(37, '\x11');                     // not a whole cipher block
  std::string garbage(4096, '\xA5');                     // whole blocks of nonsense
  std::string truncated;                                 // a real envelope cut short
  {
    CMtMsg m;
    m.SetMsgId(ev::Ev_MT_AccTest_Echo_Req);
    m.AddBody(Text(std::string(300, 'q')));
    m.Encode(truncated);
    truncated.resize(truncated.size() / 2);
  }
  const BadInput rows[] = {
      {"empty secure", EV_MTMSG_SECURE, ""},
      {"secure, not a block", EV_MTMSG_SECURE, notABlock},
      {"secure garbage", EV_MTMSG_SECURE, garbage},
      {"plain garbage", EV_MTMSG, garbage},
      {"plain truncated", EV_MTMSG, truncated},
      {"short disconnection", 262, "\x01\x02"},
      {"unknown event", 4321, "xyz"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    s.PostRaw(row.event, row.content.data(), static_cast<uint16_t>(row.content.size()));
    stranger.PostRaw(row.event, row.content.data(), static_cast<uint16_t>(row.content.size()));
  }
  bus_.RunUntilIdle();
  fake_.ExpectNothingElse();
  EXPECT_EQ(ClientCount(s), 1);

  // A login whose body is of another type gets no answer.
  CMtMsg odd;
  odd.SetMsgId(ev::Ev_MT_BLL_NewMtcLogin_Req);
  odd.AddBody(Text("not a login"));
  stranger.Send(odd);
  stranger.ExpectNothingElse();

  s.Send(ev::Ev_MT_AccTest_Echo_Req, Text("still there"));
  EXPECT_EQ(AnswerEcho(fake_, "yes"), "still there");
  ASSERT_TRUE(s.WaitFor(ev::Ev_MT_AccTest_Echo_Rsp).has_value());
}

TEST_F(GatewayTest, MessageTooLargeToEncipherIsNotSentAtAll) {
  ApiSession s(SessionOptions(1, /*wrapKey=*/true));
  ASSERT_TRUE(s.HandShake());
  ASSERT_TRUE(s.Login());
  s.Subscribe({ev::Ev_MT_AccTest_Big_Ntf});
  bus_.RunUntilIdle();
  const size_t before = s.Received().size();

  // Its encoding fits 65,535 bytes also with the session id the bus adds;
  // the padded ciphertext (a whole block more than 65,519) would not.
  constexpr size_t kPostedSize = 65515;
  std::string big(65500, 'B');
  CMtMsg probe;
  probe.SetMsgId(ev::Ev_MT_AccTest_Big_Ntf);
  probe.AddBody(Text(big));
  big.resize(big.size() + (kPostedSize - probe.EncodedSize()));
  probe.Clear();
  probe.SetMsgId(ev::Ev_MT_AccTest_Big_Ntf);
  probe.AddBody(Text(big));
  ASSERT_EQ(probe.EncodedSize(), kPostedSize);
  fake_.Send(ev::Ev_MT_AccTest_Big_Ntf, Text(big));
  s.ExpectNone(ev::Ev_MT_AccTest_Big_Ntf);
  s.ExpectNothingElse();
  for (size_t i = before; i < s.Received().size(); ++i) {
    EXPECT_FALSE(Contains(s.Received()[i].bytes, "BBBBBBBB")) << "sent in the clear";
  }
  fake_.Send(ev::Ev_MT_AccTest_Big_Ntf, Text("small"));
  auto ntf = s.WaitFor(ev::Ev_MT_AccTest_Big_Ntf);
  ASSERT_TRUE(ntf.has_value());
  EXPECT_EQ(TextOf(*ntf), "small");
}

TEST_F(GatewayTest, DownMessageFollowsAParsableHopElseTheSubscribers) {
  ApiSession s(SessionOptions(1));
  ASSERT_TRUE(s.HandShake());
  s.Subscribe({ev::Ev_MT_AccTest_Ntf});
  bus_.RunUntilIdle();
  struct Row {
    const char* hop;
    bool toSubscribers;
  };
  const Row rows[] = {
      {"0*0", false},  // parses: key (0, 0), which has no slot -> dropped
      {"a*1", true},   // does not parse -> the name's subscribers
      {"", true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.hop);
    CMtMsg ntf;
    ntf.SetMsgId(ev::Ev_MT_AccTest_Ntf);
    if (*row.hop) ntf.SetReqPath({row.hop});
    ntf.AddBody(Text(row.hop));
    fake_.Send(ntf);
    if (row.toSubscribers) {
      s.Expect(ev::Ev_MT_AccTest_Ntf).With(Text(row.hop));
    } else {
      s.ExpectNone(ev::Ev_MT_AccTest_Ntf);
    }
    s.ExpectNothingElse();
  }
  // Addressed to the gateway with the session's own key as the hop, it
  // reaches the session although that subscribed no such name.
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_AccTest_Unasked_Rsp);
  rsp.SetSessionId(std::to_string(MT_ACCESS_IID) + "*0");
  rsp.SetReqPath({std::to_string(s.InsId()) + "*0"});
  fake_.Send(rsp);
  EXPECT_TRUE(s.Expect(ev::Ev_MT_AccTest_Unasked_Rsp).Found());
}

TEST_F(GatewayTest, BusMessageFromAnotherApplicationIsASessionMessage) {
  ApiSession s(SessionOptions(1));
  ASSERT_TRUE(s.HandShake());
  ASSERT_TRUE(s.Login());
  s.Subscribe({ev::Ev_MT_AccTest_Ntf});
  bus_.RunUntilIdle();

  // Posted straight to the gateway by an application that is not the bus:
  // no slot, so it is dropped and reaches no subscriber.
  auto impostor = bus_.Fake("impostor", 108);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_AccTest_Ntf);
  ntf.AddBody(Text("forged"));
  std::string wire;
  ntf.Encode(wire);
  impostor.PostRaw(MT_ACCESS_IID, EV_MTMSG, wire.data(), static_cast<uint16_t>(wire.size()));
  s.ExpectNothingElse();
  fake_.ExpectNothingElse();
}

}  // namespace
}  // namespace acctest

namespace acctest {
namespace {

// Local address (host order) of the TCP socket listening on `port`, from
// /proc/net/tcp; 0 when there is none.
uint32_t ListeningAddress(uint16_t port) {
  for (const zurtest::TcpListener& l : zurtest::TcpListeners()) {
    if (!l.v6 && l.port == port) {
      // The kernel prints the address as it lies in memory.
      return ntohl(static_cast<uint32_t>(std::stoul(l.address, nullptr, 16)));
    }
  }
  return 0;
}

TEST(GatewayListener, BindsLoopbackUnlessToldOtherwise) {
  mtbustest::BusHarness bus{mtbustest::BusHarnessOptions{.manualClock = false, .startDispatch = true}};
  struct Row {
    const char* ip;
    uint32_t bound;  // 0: refused
  };
  const Row rows[] = {
      {nullptr, INADDR_LOOPBACK},
      {"", INADDR_LOOPBACK},
      {"0.0.0.0", INADDR_LOOPBACK},  // the any address only where the platform allows it
      {"127.0.0.2", 0x7F000002},
      {"not-an-address", 0},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.ip ? row.ip : "(null)");
    const uint16_t port = MtAccessOpenListener(row.ip, 0);
    if (row.bound == 0) {
      EXPECT_EQ(port, 0);
      EXPECT_EQ(MtAccessCloseListener(), 0);
      continue;
    }
    ASSERT_NE(port, 0);
    EXPECT_EQ(ListeningAddress(port), row.bound);
    EXPECT_EQ(MtAccessOpenListener(nullptr, 0), 0);  // one listener at a time
    EXPECT_EQ(MtAccessCloseListener(), 1);
  }
}

TEST(GatewayStart, StartAndStopAreIdempotentAndAMissingKernelFailsTheStart) {
  mtbustest::BusHarness bus{mtbustest::BusHarnessOptions{.manualClock = false, .startDispatch = true}};
  uint32_t mode = 0;
  EXPECT_EQ(MtAccessStart(&mode), 1);
  EXPECT_EQ(MtAccessStart(&mode), 1);
  EXPECT_EQ(MtAccessStop(), 1);
  EXPECT_EQ(MtAccessStop(), 1);

  // No kernel: connects to the kernel port are refused.
  const mtbustest::NoKernel kernel;
  ASSERT_NE(kernel.port(), 0);
  mode = 1;  // apart from the kernel: its node must come first
  EXPECT_EQ(MtAccessStart(&mode), 0);
  mode = 0;
  EXPECT_EQ(MtAccessStart(&mode), 1);  // nothing was left half-started
  EXPECT_EQ(MtAccessStop(), 1);
}

}  // namespace
}  // namespace acctest
