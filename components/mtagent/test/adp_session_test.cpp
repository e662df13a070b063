// The adapter's session as its own application on the bus harness (virtual
// clock): a fake agent (108) posts the raw events the agent posts and reads
// what the adapter posts back; an NMS peer on a loopback port answers.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "adp/agentadp.h"
#include "adp/agentadp_ins.h"
#include "adp_fixture.h"
#include "mtagent/start.h"
#include "mtbustest/bus_harness.h"
#include "mtsysctrl/mtsysctrl.h"

namespace {

using namespace std::chrono_literals;
using adptest::LoopNms;

class AdpSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agent_ = bus_.Fake(kMtAgentApp);
    bus_.Start("agentadp", [] { return AgentAdpStart(); }, [] { return AgentAdpStop(); });
  }

  uint32_t State() const { return g_cAgentAdpApp.insarray[0].CurState(); }
  size_t AgentGot(uint16_t event) const {
    size_t n = 0;
    for (const auto& r : agent_.RawMessages()) n += r.event == event ? 1 : 0;
    return n;
  }
  std::vector<uint8_t> AgentContent(uint16_t event) const {
    for (const auto& r : agent_.RawMessages()) {
      if (r.event == event) return r.content;
    }
    return {};
  }
  // Work of the receive task and of the NMS peer is seen once it posts.
  bool WaitAgent(uint16_t event, size_t n = 1) {
    return bus_.RunUntil([&] { return AgentGot(event) >= n; }, 10s);
  }
  bool WaitNms(const std::string& eventid, size_t n = 1) {
    return bus_.RunUntil([&] { return nms_.Count(eventid) >= n; }, 10s);
  }
  bool WaitNmsClosed(size_t n = 1) {
    return bus_.RunUntil([&] { return nms_.ClosedByPeer() >= n; }, 10s);
  }
  void PostToAdp(uint16_t event, const std::vector<uint8_t>& content = {}) {
    ASSERT_EQ(agent_.PostRaw(kAgtAdpSelfIid, event, content.empty() ? nullptr : content.data(),
                             static_cast<uint16_t>(content.size())),
              0);
    bus_.RunUntilIdle();
  }
  void RequestRegistration(uint16_t port) { PostToAdp(EV_REG_REQ, adptest::RegReq("127.0.0.1", port)); }
  void Register() {
    RequestRegistration(nms_.Port());
    ASSERT_TRUE(WaitAgent(EV_REG_ACK));
    ASSERT_TRUE(WaitNms("EV_HEARTBEAT_REQ"));
    ASSERT_EQ(State(), AGT_ADP_STATE_REGED);
  }
  void Advance(std::chrono::milliseconds d) { bus_.AdvanceBy(d); }
  // The clock moves in steps of 100 ms and a timer fires at the step of its
  // due time or the one after: these move to a second before the end of a
  // span, and then past its end.
  void AdvanceToJustBefore(std::chrono::milliseconds d) { Advance(d - 1000ms); }
  void AdvancePast() { Advance(1100ms); }

  mtbustest::BusHarness bus_;
  mtbustest::FakePeer agent_;
  LoopNms nms_;
  adptest::AdpLog log_;
};

TEST_F(AdpSessionTest, RegistrationThenFirstHeartbeat) {
  RequestRegistration(nms_.Port());
  ASSERT_TRUE(WaitAgent(EV_REG_ACK));
  ASSERT_TRUE(WaitNms("EV_HEARTBEAT_REQ"));
  const std::vector<std::string> texts = nms_.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_NE(texts[0].find("\"eventid\" : \"EV_REG_REQ\""), std::string::npos) << texts[0];
  EXPECT_NE(texts[0].find("\"devid\" : \"dev-1\""), std::string::npos) << texts[0];
  EXPECT_NE(texts[1].find("\"EV_HEARTBEAT_REQ\""), std::string::npos);
  EXPECT_EQ(State(), AGT_ADP_STATE_REGED);
  EXPECT_TRUE(AgentContent(EV_REG_ACK).empty());
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(AdpSessionTest, UnansweredRegistrationRepeatsEvery45s) {
  nms_.SetRegAnswer(LoopNms::Answer::kSilent);
  RequestRegistration(nms_.Port());
  ASSERT_TRUE(WaitNms("EV_REG_REQ"));
  EXPECT_EQ(State(), AGT_ADP_STATE_CONNECTED);
  for (size_t round = 2; round <= 3; ++round) {
    AdvanceToJustBefore(45000ms);
    EXPECT_FALSE(bus_.RunUntil([&] { return nms_.Count("EV_REG_REQ") >= round; }, 200ms)) << round;
    AdvancePast();
    EXPECT_TRUE(WaitNms("EV_REG_REQ", round)) << round;
  }
  EXPECT_EQ(nms_.Connections(), 1u);
  EXPECT_EQ(AgentGot(EV_REG_ACK), 0u);
}

TEST_F(AdpSessionTest, ConnectFailureRetriesEvery10sAndStaysIdle) {
  const uint16_t port = adptest::ClosedPort();
  RequestRegistration(port);
  EXPECT_TRUE(bus_.RunUntil([&] { return log_.Count("connect Error") >= 1; }, 10s));
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  for (int round = 2; round <= 3; ++round) {
    AdvanceToJustBefore(10000ms);
    EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
    EXPECT_FALSE(bus_.RunUntil([&] { return log_.Count("connect Error") >= static_cast<size_t>(round); }, 200ms));
    AdvancePast();
    EXPECT_TRUE(bus_.RunUntil([&] { return log_.Count("connect Error") >= static_cast<size_t>(round); }, 10s));
    EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  }
  // The retry uses the stored address: once the NMS listens there, it connects.
  LoopNms late(port);
  AdvanceToJustBefore(10000ms);
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  AdvancePast();
  EXPECT_NE(State(), AGT_ADP_STATE_IDLE);
  EXPECT_TRUE(bus_.RunUntil([&] { return late.Count("EV_REG_REQ") >= 1; }, 10s));
  EXPECT_TRUE(WaitAgent(EV_REG_ACK));
  EXPECT_EQ(agent_.RawEvents(), std::vector<uint16_t>{EV_REG_ACK});
}

// Heartbeat supervision with a silent NMS: requests at 0, 10, 20 and 30 s,
// the drop at 40 s (unless an answer came at `ackAfterMs`), the reconnect
// 10 s after the drop.
struct HbRow {
  const char* name;
  int ackAfterMs;  // -1: none
  int dropAtMs;
};

class AdpHeartbeatTest : public AdpSessionTest, public ::testing::WithParamInterface<HbRow> {};

TEST_P(AdpHeartbeatTest, MissedHeartbeatsEndTheSession) {
  const HbRow& row = GetParam();
  const uint8_t hb[3] = {0x10, 0x27, 3};  // 10000 ms, 3 misses
  PostToAdp(EV_SETHBTIME_CMD, {hb, hb + 3});
  nms_.SetHeartbeatAnswer(LoopNms::Answer::kSilent);
  Register();
  for (int t = 10000; t < row.dropAtMs; t += 10000) {
    if (row.ackAfterMs >= 0 && t - 10000 == row.ackAfterMs) {
      ASSERT_TRUE(nms_.Send(R"({"eventid":"EV_HEARTBEAT_ACK"})"));
      ASSERT_TRUE(bus_.RunUntil([&] { return log_.Count("[CAgentAdpIns::OnHeartBeatAck]\n") >= 1; }, 10s));
    }
    AdvanceToJustBefore(10000ms);
    EXPECT_FALSE(bus_.RunUntil(
        [&] { return nms_.Count("EV_HEARTBEAT_REQ") >= static_cast<size_t>(t / 10000) + 1; }, 200ms));
    AdvancePast();
    ASSERT_TRUE(WaitNms("EV_HEARTBEAT_REQ", static_cast<size_t>(t / 10000) + 1)) << t;
    EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 0u) << t;
  }
  AdvanceToJustBefore(10000ms);
  EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 0u);
  AdvancePast();
  EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 1u);
  EXPECT_EQ(nms_.Count("EV_HEARTBEAT_REQ"), static_cast<size_t>(row.dropAtMs / 10000));
  EXPECT_TRUE(WaitNmsClosed());
  EXPECT_EQ(State(), AGT_ADP_STATE_DISCONNECTING);
  AdvanceToJustBefore(10000ms);
  EXPECT_EQ(State(), AGT_ADP_STATE_DISCONNECTING);
  AdvancePast();
  EXPECT_EQ(State(), AGT_ADP_STATE_CONNECTED);
  EXPECT_TRUE(WaitNms("EV_REG_REQ", 2));
  EXPECT_EQ(nms_.Connections(), 2u);
  EXPECT_EQ(log_.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpHeartbeatTest,
                         ::testing::Values(HbRow{"SilentNms", -1, 40000}, HbRow{"OneAckBetweenMisses", 20000, 60000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdpSessionTest, RefusalDisconnectsWithoutReconnect) {
  nms_.SetRegAnswer(LoopNms::Answer::kNack, 7);
  RequestRegistration(nms_.Port());
  ASSERT_TRUE(WaitAgent(EV_REG_NACK));
  const uint32_t seven = 7;
  EXPECT_EQ(AgentContent(EV_REG_NACK), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&seven),
                                                            reinterpret_cast<const uint8_t*>(&seven) + 4));
  EXPECT_EQ(State(), AGT_ADP_STATE_DISCONNECTING);
  EXPECT_TRUE(WaitNmsClosed());
  Advance(120000ms);
  EXPECT_EQ(nms_.Connections(), 1u);
  EXPECT_EQ(nms_.Count("EV_REG_REQ"), 1u);
  EXPECT_EQ(AgentGot(EV_DISCONNECTED_IND), 0u);
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(AdpSessionTest, LostConnectionReconnectsAfter45s) {
  Register();
  nms_.Close();
  ASSERT_TRUE(WaitAgent(EV_DISCONNECTED_IND));
  EXPECT_TRUE(AgentContent(EV_DISCONNECTED_IND).empty());
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  AdvanceToJustBefore(45000ms);
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  AdvancePast();
  EXPECT_TRUE(WaitAgent(EV_REG_ACK, 2));
  EXPECT_EQ(nms_.Connections(), 2u);
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(AdpSessionTest, LogoutDuringPendingReconnectPreventsIt) {
  Register();
  nms_.Close();
  ASSERT_TRUE(WaitAgent(EV_DISCONNECTED_IND));
  PostToAdp(EV_LOGOUT_REQ);
  EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 1u);
  Advance(120000ms);
  EXPECT_EQ(nms_.Connections(), 1u);
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
}

TEST_F(AdpSessionTest, LogoutWhileRegisteredSendsLogoutBeforeTheClose) {
  Register();
  // The first heartbeat's answer is in (a later one would find the session gone).
  ASSERT_TRUE(bus_.RunUntil([&] { return log_.Count("[CAgentAdpIns::OnHeartBeatAck]\n") >= 1; }, 10s));
  PostToAdp(EV_LOGOUT_REQ);
  EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 1u);
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  // The terminal shut its side after the logout: the peer reads the logout, then the end.
  ASSERT_TRUE(WaitNmsClosed());
  const std::vector<std::string> texts = nms_.Texts();
  ASSERT_FALSE(texts.empty());
  EXPECT_NE(texts.back().find("\"EV_LOGOUT_REQ\""), std::string::npos) << texts.back();
  // The old connection's close is not a lost link of the next session.
  bus_.RunUntilIdle();
  Advance(60000ms);
  EXPECT_EQ(AgentGot(EV_DISCONNECTED_IND), 0u);
  EXPECT_EQ(nms_.Connections(), 1u);
  // A new registration works on a new connection.
  RequestRegistration(nms_.Port());
  EXPECT_TRUE(WaitAgent(EV_REG_ACK, 2));
  EXPECT_EQ(nms_.Connections(), 2u);
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(AdpSessionTest, OversizedFrameEndsTheConnectionAndReconnects) {
  Register();
  ASSERT_TRUE(nms_.SendRaw(std::string("\x00\x00\x9c\x40", 4) + "abcdef"));  // 40000
  ASSERT_TRUE(WaitAgent(EV_DISCONNECTED_IND));
  EXPECT_TRUE(WaitNmsClosed());
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  AdvanceToJustBefore(45000ms);
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  AdvancePast();
  EXPECT_TRUE(WaitAgent(EV_REG_ACK, 2));
  EXPECT_EQ(nms_.Connections(), 2u);
}

TEST_F(AdpSessionTest, StaleBytesNeverSurviveAReconnect) {
  Register();
  const std::string cut = adptest::Frame(R"({"eventid":"EV_VOLUME_REQ"})").substr(0, 12);
  ASSERT_TRUE(nms_.SendRaw(cut));
  nms_.Close();
  ASSERT_TRUE(WaitAgent(EV_DISCONNECTED_IND));
  Advance(45100ms);
  ASSERT_TRUE(WaitAgent(EV_REG_ACK, 2));
  ASSERT_TRUE(nms_.Send(R"({"eventid":"EV_PFMINFO_REQ","devid":"dev-9"})"));
  ASSERT_TRUE(WaitAgent(EV_PFMINFO_REQ));
  const std::string devid = "dev-9";
  EXPECT_EQ(AgentContent(EV_PFMINFO_REQ), std::vector<uint8_t>(devid.begin(), devid.end()));
  EXPECT_EQ(AgentGot(EV_VOLUME_REQ), 0u);
}

TEST_F(AdpSessionTest, FramesOfTheNmsInPiecesAndFaults) {
  Register();
  const std::string pfm = adptest::Frame(R"({"eventid":"EV_PFMINFO_REQ","devid":"d"})");
  const std::string vol = adptest::Frame(R"({"eventid":"EV_VOLUME_REQ"})");
  ASSERT_TRUE(nms_.SendRaw(pfm.substr(0, 3)));
  ASSERT_TRUE(nms_.SendRaw(pfm.substr(3, 10)));
  ASSERT_TRUE(nms_.SendRaw(pfm.substr(13) + adptest::Frame("") + adptest::Frame("not json") +
                           adptest::Frame(R"({"eventid":29037})") +
                           adptest::Frame(R"({"eventid":"EV_SETHBTIME_CMD"})") + vol + vol));
  ASSERT_TRUE(WaitAgent(EV_VOLUME_REQ, 2));
  EXPECT_EQ(AgentGot(EV_PFMINFO_REQ), 1u);
  EXPECT_EQ(log_.Count("[ParseJsonData]recv unknown event->EV_SETHBTIME_CMD\n"), 1u);
  EXPECT_EQ(log_.Count("[ParseJsonData]"), 1u);
  EXPECT_EQ(State(), AGT_ADP_STATE_REGED);
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(AdpSessionTest, UploadRequestIsKeptAndTheAgentAsked) {
  Register();
  ASSERT_TRUE(nms_.Send(
      R"({"eventid":"EV_GETLOG_REQ","devid":"d1","devtype":"t1","file_server_upload_dir":"/upload/","key":"s3cret"})"));
  ASSERT_TRUE(WaitAgent(EV_GETLOG_REQ));
  EXPECT_TRUE(AgentContent(EV_GETLOG_REQ).empty());
  const TAgtUploadReq& req = g_cAgentAdpApp.insarray[0].m_tUploadReq;
  EXPECT_STREQ(req.m_achDevId, "d1");
  EXPECT_STREQ(req.m_achUploadDir, "/upload/");
  EXPECT_STREQ(req.m_achKey, "s3cret");
  EXPECT_EQ(log_.Text().find("s3cret"), std::string::npos);
}

TEST_F(AdpSessionTest, RestartRecreatesTheApplicationIdle) {
  Register();
  EXPECT_EQ(bus_.Call([] { return RestartAgentAdp(); }), 1);
  EXPECT_TRUE(WaitNmsClosed());
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  EXPECT_EQ(g_cAgentAdpApp.insarray[0].m_hNMSNode, 0u);
  Advance(60000ms);
  EXPECT_EQ(nms_.Connections(), 1u);
  RequestRegistration(nms_.Port());
  EXPECT_TRUE(WaitAgent(EV_REG_ACK, 2));
}

TEST(AdpStart, RestartWhenNeverStartedDoesNothing) { EXPECT_EQ(RestartAgentAdp(), 1); }

TEST(AdpStart, AgentStartRegistersTheRestartHook) {
  mtbustest::BusHarness bus;
  adptest::AdpLog log;
  EXPECT_EQ(MtSysCtrlGetReInitHook(), nullptr);
  bus.Start("agent", &AgentStart, &AgentStop);
  EXPECT_EQ(MtSysCtrlGetReInitHook(), &RestartAgentAdp);
  EXPECT_EQ(g_cAgentAdpApp.insarray[0].CurState(), AGT_ADP_STATE_IDLE);
  EXPECT_EQ(bus.Stop("agent"), 1);
  EXPECT_EQ(MtSysCtrlGetReInitHook(), nullptr);
}

}  // namespace
