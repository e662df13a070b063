// Registrations over real connections: the adapter (client mode) against the
// fake RTC signalling server on 127.0.0.1, over ws and wss (the test CA), and
// against a port where nothing listens. Reconnect timers run on the manual
// platform clock.

#include <gtest/gtest.h>
#include <json/json.h>

#include <string>
#include <vector>

#include "adapter_state.h"
#include "e2e_fixture.h"
#include "transport.h"
#include "zur/clock.h"
#include "zurtest/peer_process.h"

namespace {

// SetText is named with its namespace below: conftest has one too, and both
// meet in one unity batch.
using e2e::kCall;
using e2e::kReg;
using e2e::Loopback;
using e2e::UpCalls;
using e2e::UpEvent;

class TransportNetTest : public e2e::E2eTest {
 protected:
  void StartFake(const std::vector<std::string>& args, bool tls) {
    ASSERT_TRUE(fake_.Start(args, tls ? e2e::FakeTls{} : e2e::Plain()));
  }

  uint16_t TransportsInUse() {
    CRtcLockGuard lock("test");
    return lock.Locked() ? RtcTransportUsedNum() : 0xffff;
  }
};

// ---------------------------------------------------------------- tests

TEST_F(TransportNetTest, RegisterAndUnregisterOverWsAndWss) {
  struct Case {
    const char* name;
    bool tls;
    const char* algorithm;
  };
  const Case cases[] = {
      {"ws md5", false, "md5"},
      {"ws sm3", false, "sm3"},
      {"wss md5", true, "md5"},
      {"wss sm3", true, "sm3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartFake({"--algorithm", c.algorithm}, c.tls));
    ASSERT_NO_FATAL_FAILURE(InitAdapter(c.tls));
    const std::string callid = std::string("reg-") + c.algorithm + (c.tls ? "-wss" : "-ws");
    int32_t result = 0;
    const int hReg = Register(fake_.port(), callid, &result);
    EXPECT_EQ(result, emRtcAuthSuccess);
    // The fake saw the first request and exactly one answer to its challenge.
    EXPECT_EQ(fake_.Messages("register_req").size(), 2u);

    EXPECT_TRUE(Unregister(hReg, callid));
    // The registration and its connection are gone.
    int phAppReg = -1;
    EXPECT_EQ(zrtRegGetAppHandle(hReg, &phAppReg), -1);
    EXPECT_EQ(TransportsInUse(), 0);
    EXPECT_TRUE(UpCalls::Get().Take().empty());

    ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
    fake_.Stop();
  }
}

TEST_F(TransportNetTest, RefusedAnswersEndAsAuthFailed) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* password;
    size_t requests;  // register_req frames the fake receives
  };
  const Case cases[] = {
      {"wrong password", {}, "not-the-password", 2},
      {"endless challenge", {"--endless-challenge"}, "secret", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(StartFake(c.args, false));
    ASSERT_NO_FATAL_FAILURE(InitAdapter(false));
    int32_t result = 0;
    const int hReg = Register(fake_.port(), "reg-refused", &result, c.password);
    EXPECT_EQ(result, emRtcAuthFailed);
    int phAppReg = -1;
    EXPECT_EQ(zrtRegGetAppHandle(hReg, &phAppReg), -1) << "the registration ended";
    EXPECT_EQ(fake_.Messages("register_req").size(), c.requests);
    EXPECT_EQ(TransportsInUse(), 0);
    ASSERT_EQ(zrtDestroyRtcAdapter(), 0);
    fake_.Stop();
  }
}

TEST_F(TransportNetTest, DroppedConnectionIsReportedAsTypeFour) {
  ASSERT_NO_FATAL_FAILURE(StartFake({"--no-auth"}, false));
  ASSERT_NO_FATAL_FAILURE(InitAdapter(false));
  const std::string callid = "reg-dropped";
  int32_t result = 0;
  const int hReg = Register(fake_.port(), callid, &result);
  ASSERT_EQ(result, emRtcAuthSuccess);

  ASSERT_TRUE(fake_.Close());
  UpEvent ev;
  ASSERT_TRUE(UpCalls::Get().WaitFor(kReg, emRtcRegTransportLost, &ev));
  EXPECT_EQ(ev.handle, hReg);
  EXPECT_EQ(ev.value, 3);
  EXPECT_EQ(ev.callid, callid);
  EXPECT_EQ(TransportsInUse(), 0);

  // The registration lives on; its refresh opens a new connection.
  TRtcRegReq req{};
  e2e::SetText(req.m_achCallId, callid);
  req.m_wRegNameNum = 1;
  e2e::SetText(req.m_achRegName, "1001");
  req.m_wRegAddrNum = 1;
  req.m_tRegAddr = Loopback(0);
  req.m_tServerAddr = Loopback(fake_.port());
  ASSERT_EQ(zrtSendRegCtrlMsg(hReg, emRtcRegisterReq, reinterpret_cast<const uint8_t*>(&req), sizeof(req)), 0);
  ASSERT_TRUE(UpCalls::Get().WaitFor(kReg, emRtcRegisterRsp, &ev));
  EXPECT_EQ(ev.value, emRtcAuthSuccess);
  EXPECT_EQ(fake_.TotalConns(), 2);
}

TEST_F(TransportNetTest, BadFramesAreDroppedAndTheConnectionLives) {
  ASSERT_NO_FATAL_FAILURE(StartFake({"--no-auth"}, false));
  ASSERT_NO_FATAL_FAILURE(InitAdapter(false));
  const std::string callid = "reg-bad-frames";
  int32_t result = 0;
  const int hReg = Register(fake_.port(), callid, &result);
  ASSERT_EQ(result, emRtcAuthSuccess);

  const std::string bad[] = {
      "not json at all",
      "[1,2,3]",
      R"({"callid":"","msgid":"register_rsp","data":{"reason":"Success"}})",
      R"({"callid":")" + callid + R"(","msgid":"no_such_message"})",
      R"({"callid":")" + callid + R"(","data":"Success","msgid":"register_rsp"})",
      R"({"callid":")" + callid + R"(","data":[{"reason":"Success"}],"msgid":"unregister_rsp"})",
      R"({"callid":"nobody","data":{"reason":"Success"},"msgid":"unregister_rsp"})",
      // Header names inside "data" do not reroute the message.
      R"({"callid":")" + callid + R"(","data":{"msgid":"unregister_rsp","reason":"Success"},"msgid":"no_such"})",
  };
  for (const std::string& text : bad) ASSERT_TRUE(fake_.SendRaw(text)) << text;
  // The registration is untouched and its connection still carries it.
  EXPECT_TRUE(Unregister(hReg, callid));
  EXPECT_TRUE(UpCalls::Get().Take().empty()) << "nothing else was handed up";
  EXPECT_EQ(fake_.TotalConns(), 1);
}

// The steps of the manual clock (a second each) the reconnect tests allow.
constexpr int kReconnectSteps = 30;

TEST_F(TransportNetTest, RefusedServerIsRetriedThreeTimes) {
  ZurClockSetManual(true);
  ASSERT_NO_FATAL_FAILURE(InitAdapter(false));
  const uint16_t dead_port = zurtest::PickFreeLoopbackPort();
  const int hReg = StartRegister(dead_port, "reg-dead");
  UpEvent ev;
  ASSERT_TRUE(AdvanceUntil(kReg, emRtcRegTransportLost, &ev, kReconnectSteps));
  EXPECT_EQ(ev.handle, hReg);
  EXPECT_EQ(ev.value, 2);
  EXPECT_EQ(e2e::AdapterLog::Count("time reconnect to ws://127.0.0.1:" + std::to_string(dead_port)), 3u);
  EXPECT_EQ(e2e::AdapterLog::Count("the 3 time reconnect"), 1u);
  EXPECT_EQ(e2e::AdapterLog::Count("the 4 time reconnect"), 0u);
  EXPECT_EQ(e2e::AdapterLog::Count("Client connected to server failed"), 1u);
  // The registration that was registering is gone, and so is its transport.
  int phAppReg = -1;
  EXPECT_EQ(zrtRegGetAppHandle(hReg, &phAppReg), -1);
  EXPECT_EQ(TransportsInUse(), 0);
}

TEST_F(TransportNetTest, BoundConnectionRebindsOnceOnTheConfiguredAddress) {
  ZurClockSetManual(true);
  ASSERT_NO_FATAL_FAILURE(InitAdapter(false));
  const uint16_t dead_port = zurtest::PickFreeLoopbackPort();
  // A registration address with a port is the connection's source address.
  const int hReg = StartRegister(dead_port, "reg-bound", "secret", 5, 5060);
  UpEvent ev;
  ASSERT_TRUE(AdvanceUntil(kReg, emRtcRegTransportLost, &ev, kReconnectSteps));
  EXPECT_EQ(ev.handle, hReg);
  EXPECT_EQ(e2e::AdapterLog::Count("Reset client ip"), 1u);
  EXPECT_EQ(e2e::AdapterLog::Count("the 3 time reconnect"), 2u);
  EXPECT_EQ(e2e::AdapterLog::Count("Client connected to server failed"), 1u);
}

TEST_F(TransportNetTest, RefusedServerEndsACallingCallWith116) {
  ZurClockSetManual(true);
  ASSERT_NO_FATAL_FAILURE(InitAdapter(false));
  const int hCall = PlaceCall(zurtest::PickFreeLoopbackPort(), "call-refused");
  UpEvent ev;
  ASSERT_TRUE(AdvanceUntil(kCall, emRtcCallDisconnect, &ev, kReconnectSteps));
  EXPECT_EQ(ev.handle, hCall);
  EXPECT_EQ(ev.hApp, 9);
  EXPECT_EQ(ev.value, emRtcReasonNetworkConnectedFailed);
  EXPECT_EQ(ev.callid, "call-refused");
  EXPECT_EQ(e2e::AdapterLog::Count("the 3 time reconnect"), 1u);
  int phAppCall = -1;
  EXPECT_EQ(zrtCallGetAppHandle(hCall, &phAppCall), -1) << "the call was cleared";
  EXPECT_EQ(TransportsInUse(), 0);
}

TEST_F(TransportNetTest, CallsToOneServerShareAConnectionAndQueueInOrder) {
  ASSERT_NO_FATAL_FAILURE(StartFake({"--on-setup", "none"}, false));
  ZurClockSetManual(true);
  ASSERT_NO_FATAL_FAILURE(InitAdapter(false));
  // Both setups are sent while the connection is still being opened (its
  // connect waits on the clock): they wait in its queue, in order.
  const int first = PlaceCall(fake_.port(), "call-one", 11);
  const int second = PlaceCall(fake_.port(), "call-two", 12);
  EXPECT_EQ(TransportsInUse(), 1);
  ZurClockAdvance(10);
  const std::vector<Json::Value> setups = fake_.Wait("setup", 2);
  ASSERT_EQ(setups.size(), 2u);
  EXPECT_EQ(setups[0]["callid"].asString(), "call-one");
  EXPECT_EQ(setups[1]["callid"].asString(), "call-two");
  EXPECT_EQ(setups[0]["_conn"], setups[1]["_conn"]);
  EXPECT_EQ(fake_.TotalConns(), 1);

  // Dropping one call leaves the connection to the other.
  TRtcDisconnect bye{};
  e2e::SetText(bye.m_achCallId, "call-one");
  bye.m_emReason = emRtcReasonNormal;
  ASSERT_EQ(SendCall(first, emRtcCallBye, &bye, sizeof(bye)), 0);
  ASSERT_EQ(fake_.Wait("bye").size(), 1u);
  EXPECT_EQ(TransportsInUse(), 1);
  int phAppCall = -1;
  EXPECT_EQ(zrtCallGetAppHandle(second, &phAppCall), 0);
  EXPECT_EQ(phAppCall, 12);
}

TEST_F(TransportNetTest, TeardownWhileConnecting) {
  // The adapter goes while the first connect waits on the clock, and while
  // the attempt (or its reconnect) is under way: no thread, no client left.
  for (uint64_t advance : {0, 10}) {
    SCOPED_TRACE(advance);
    ZurClockSetManual(true);
    ASSERT_NO_FATAL_FAILURE(InitAdapter(false));
    StartRegister(zurtest::PickFreeLoopbackPort(), "reg-teardown");
    ZurClockAdvance(advance);
    EXPECT_EQ(zrtDestroyRtcAdapter(), 0);
    ZurClockSetManual(false);
  }
  EXPECT_TRUE(UpCalls::Get().Take().empty());
}

}  // namespace
