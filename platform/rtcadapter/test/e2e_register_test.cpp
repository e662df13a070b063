// Registration end to end: the adapter registers over wss on 127.0.0.1 with
// the fake RTC server, which challenges with MD5 or SM3 and checks the digest
// answer itself (hashlib, method "register_req", uri its numeric host).

#include <gtest/gtest.h>

#include "e2e_fixture.h"

namespace e2e {
namespace {

using RegisterE2eTest = E2eTest;

// The digest block of the answered register_req.
Json::Value AuthOf(const Json::Value& msg) { return msg["data"]["auth"]; }

TEST_F(RegisterE2eTest, RegistersWithMd5AndSm3AndUnregisters) {
  struct Case {
    const char* algorithm;
    size_t response_hex;  // length of the digest response
  };
  for (const Case& c : {Case{"md5", 32}, Case{"sm3", 64}}) {
    SCOPED_TRACE(c.algorithm);
    ASSERT_TRUE(fake_.Start({"--algorithm", c.algorithm, "--user", "1001", "--password", "s3cr3t-pw"}));
    InitAdapter();
    const std::string callid = std::string("reg-") + c.algorithm;
    int32_t result = 0;
    const int hReg = Register(fake_.port(), callid, &result, "s3cr3t-pw");
    EXPECT_EQ(result, emRtcAuthSuccess);

    // The first request names the scheme; the second answers the challenge
    // (the fake accepted it, so the digest itself is right).
    const std::vector<Json::Value> reqs = fake_.Messages("register_req");
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0]["data"]["regscheme"], "digest");
    EXPECT_EQ(reqs[0]["data"]["userid"], "1001");
    EXPECT_FALSE(reqs[0]["data"].isMember("auth"));
    EXPECT_FALSE(reqs[1]["data"].isMember("regscheme"));
    const Json::Value auth = AuthOf(reqs[1]);
    EXPECT_EQ(auth["scheme"], "digest");
    EXPECT_EQ(auth["algorithm"], c.algorithm);
    EXPECT_EQ(auth["uri"], "127.0.0.1");
    EXPECT_EQ(auth["qop"], "auth");
    EXPECT_EQ(auth["nc"], "00000001");
    EXPECT_EQ(auth["cnonce"].asString().size(), 32u);
    EXPECT_EQ(auth["response"].asString().size(), c.response_hex);
    EXPECT_FALSE(reqs[1].isMember("cseq")) << "the answer to a challenge carries no cseq";
    // Neither the password nor the response reaches the log.
    EXPECT_EQ(AdapterLog::Count("s3cr3t-pw"), 0u);
    EXPECT_EQ(AdapterLog::Count(auth["response"].asString()), 0u);

    // Unregistering ends the registration and releases its connection.
    const int conn = reqs[1]["_conn"].asInt();
    EXPECT_TRUE(Unregister(hReg, callid));
    ASSERT_EQ(fake_.Messages("unregister_req").size(), 1u);
    int hApp = -1;
    EXPECT_EQ(zrtRegGetAppHandle(hReg, &hApp), -1) << "the registration is gone";
    EXPECT_TRUE(fake_.WaitClosed(conn)) << "the connection of the registration closes";

    DestroyAdapter();
    fake_.Stop();
  }
}

TEST_F(RegisterE2eTest, ChallengesEndAsTheServerSays) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* password;
    int32_t result;
    size_t requests;  // register_req frames the fake receives
  };
  const Case cases[] = {
      {"wrong password", {}, "not-the-password", emRtcAuthFailed, 2},
      {"wrong password, sm3", {"--algorithm", "sm3"}, "not-the-password", emRtcAuthFailed, 2},
      // One answer per nonce: a second 101 without "stale" ends the
      // registration as 103 instead of being answered for ever.
      {"endless challenge", {"--endless-challenge"}, "secret", emRtcAuthFailed, 2},
      // A stale nonce is answered once more with the fresh one.
      {"stale nonce", {"--stale-once"}, "secret", emRtcAuthSuccess, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(fake_.Start(c.args));
    InitAdapter();
    int32_t result = 0;
    const int hReg = Register(fake_.port(), "reg-challenge", &result, c.password);
    EXPECT_EQ(result, c.result);
    if (c.result != emRtcAuthSuccess) {
      int hApp = -1;
      EXPECT_EQ(zrtRegGetAppHandle(hReg, &hApp), -1) << "a refused registration is dropped";
    }
    // A refused registration sends nothing more; a registered one neither.
    fake_.Wait("register_req", c.requests);
    std::vector<Json::Value> reqs = fake_.Messages("register_req");
    EXPECT_EQ(reqs.size(), c.requests);
    if (c.requests == 3) {
      EXPECT_NE(AuthOf(reqs[1])["nonce"], AuthOf(reqs[2])["nonce"]) << "the stale answer uses the new nonce";
    }
    EXPECT_TRUE(UpCalls::Get().Take().empty()) << "the challenges themselves are not handed up";
    DestroyAdapter();
    fake_.Stop();
  }
}

TEST_F(RegisterE2eTest, ARefreshWithTheSameAddressesKeepsTheConnection) {
  ASSERT_TRUE(fake_.Start());
  InitAdapter();
  int32_t result = 0;
  const int hReg = Register(fake_.port(), "reg-refresh", &result);
  ASSERT_EQ(result, emRtcAuthSuccess);

  TRtcRegReq again{};
  SetText(again.m_achCallId, "reg-refresh");
  again.m_wRegNameNum = 1;
  SetText(again.m_achRegName, "1001");
  again.m_wRegAddrNum = 1;
  again.m_tRegAddr = Loopback(0);
  again.m_tServerAddr = Loopback(fake_.port());
  // Bytes an IPv4 address does not use differ: still the same addresses.
  for (tagPFC_IPADDR* addr : {&again.m_tRegAddr, &again.m_tServerAddr}) {
    for (int i = 4; i < 16; ++i) addr->abyAddr[i] = static_cast<uint8_t>(0xA0 + i);
    addr->dwScopeId = 7;
  }
  ASSERT_EQ(zrtSendRegCtrlMsg(hReg, emRtcRegisterReq, reinterpret_cast<const uint8_t*>(&again), sizeof(again)), 0);
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kReg, emRtcRegisterRsp, &ev));
  EXPECT_EQ(ev.value, emRtcAuthSuccess);
  EXPECT_EQ(fake_.TotalConns(), 1) << "the refresh went over the same connection";
  EXPECT_EQ(AdapterLog::Count("reg addr changed"), 0u);
  EXPECT_TRUE(Unregister(hReg, "reg-refresh"));
}

TEST_F(RegisterE2eTest, ALostConnectionIsReportedAsTypeFour) {
  ASSERT_TRUE(fake_.Start({"--no-auth"}));
  InitAdapter();
  int32_t result = 0;
  const int hReg = Register(fake_.port(), "reg-lost", &result);
  ASSERT_EQ(result, emRtcAuthSuccess);
  // The TCP connection goes without a close handshake.
  ASSERT_TRUE(fake_.Abort());
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kReg, emRtcRegTransportLost, &ev));
  EXPECT_EQ(ev.handle, hReg);
  EXPECT_EQ(ev.hApp, 5);
  EXPECT_EQ(ev.callid, "reg-lost");
  EXPECT_EQ(ev.value, 3);
  // The registration lives on and unregisters over a new connection.
  EXPECT_TRUE(Unregister(hReg, "reg-lost"));
  EXPECT_EQ(fake_.TotalConns(), 2);
}

}  // namespace
}  // namespace e2e
