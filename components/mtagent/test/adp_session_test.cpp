// The adapter's session as its own application on the bus harness (virtual
// clock, adptest::AdpOnTheBus): the fake agent posts the raw events the
// agent posts and reads what the adapter posts back; the fake NMS on
// loopback answers, sends the NMS's messages, breaks the framing and ends
// connections as told.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "adp/agentadp.h"
#include "adp/agentadp_ins.h"
#include "adp_fixture.h"
#include "mtagent/start.h"
#include "mtbustest/bus_harness.h"
#include "mtsysctrl/mtsysctrl.h"
#include "nmstest/fake_nms.h"

namespace {

using namespace std::chrono_literals;

constexpr auto& kSessMark = adptest::AdpOnTheBus::kMark;

class AdpSessionTest : public ::testing::Test, protected adptest::AdpOnTheBus {
 protected:
  void SetUp() override {
    ASSERT_TRUE(nms_.Start());
    StartAdapter();
  }

  void RequestRegistration(uint16_t port) { PostToAdp(EV_REG_REQ, adptest::RegReq("127.0.0.1", port)); }
  void Register() {
    RequestRegistration(nms_.TcpPort());
    ASSERT_TRUE(WaitAgent(EV_REG_ACK));
    ASSERT_TRUE(nms_.WaitFrame("EV_REG_REQ"));
    ASSERT_TRUE(nms_.WaitFrame("EV_HEARTBEAT_REQ"));
    ASSERT_EQ(State(), AGT_ADP_STATE_REGED);
  }
  void Advance(std::chrono::milliseconds d) { bus_->AdvanceBy(d); }
  // The clock moves in steps of 100 ms and a timer fires at the step of its
  // due time or the one after: these move to a second before the end of a
  // span, and then past its end.
  void AdvanceToJustBefore(std::chrono::milliseconds d) { Advance(d - 1000ms); }
  void AdvancePast() { Advance(1100ms); }
  // After a lost link: idle, no new connection until `after` is over, then
  // the second connection registers.
  void ExpectReconnectAfter(std::chrono::milliseconds after) {
    EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
    AdvanceToJustBefore(after);
    EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
    EXPECT_EQ(nms_.Connections(), 1u);
    AdvancePast();
    EXPECT_TRUE(WaitAgent(EV_REG_ACK, 2));
  }
};

TEST_F(AdpSessionTest, RegistrationThenFirstHeartbeat) {
  RequestRegistration(nms_.TcpPort());
  ASSERT_TRUE(WaitAgent(EV_REG_ACK));
  const std::optional<nmstest::NmsFrame> reg = nms_.WaitFrame("EV_REG_REQ");
  ASSERT_TRUE(reg);
  EXPECT_NE(reg->text.find("\"eventid\" : \"EV_REG_REQ\""), std::string::npos) << reg->text;
  EXPECT_EQ(reg->json["devid"].asString(), "dev-1");
  EXPECT_EQ(reg->json["devtype"].asString(), "SKY");
  EXPECT_EQ(reg->conn, 1);
  ASSERT_TRUE(nms_.WaitFrame("EV_HEARTBEAT_REQ"));
  EXPECT_EQ(NmsIdsAfterMark(), (std::vector<std::string>{"EV_REG_REQ", "EV_HEARTBEAT_REQ", kSessMark}));
  EXPECT_EQ(State(), AGT_ADP_STATE_REGED);
  EXPECT_TRUE(AgentContent(EV_REG_ACK).empty());
  EXPECT_EQ(agent_.RawEvents(), std::vector<uint16_t>{EV_REG_ACK});
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(AdpSessionTest, UnansweredRegistrationRepeatsEvery45s) {
  ASSERT_TRUE(nms_.SetRegAnswer(nmstest::NmsRegAnswer::kSilent));
  RequestRegistration(nms_.TcpPort());
  ASSERT_TRUE(nms_.WaitFrame("EV_REG_REQ"));
  EXPECT_EQ(State(), AGT_ADP_STATE_CONNECTED);
  std::vector<std::string> want = {"EV_REG_REQ"};
  for (int round = 2; round <= 3; ++round) {
    AdvanceToJustBefore(45000ms);
    Mark();
    AdvancePast();
    EXPECT_TRUE(nms_.WaitFrame("EV_REG_REQ")) << round;
    want.insert(want.end(), {kSessMark, "EV_REG_REQ"});
  }
  want.push_back(kSessMark);
  EXPECT_EQ(NmsIdsAfterMark(), want);
  EXPECT_EQ(State(), AGT_ADP_STATE_CONNECTED);
  EXPECT_EQ(nms_.Connections(), 1u);
  EXPECT_EQ(AgentGot(EV_REG_ACK), 0u);
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(AdpSessionTest, ConnectFailureRetriesEvery10sAndStaysIdle) {
  // The fake holds its port refusing every connect until it listens there.
  ASSERT_TRUE(nms_.StartRefusing());
  const uint16_t port = nms_.TcpPort();
  RequestRegistration(port);
  EXPECT_TRUE(WaitLog("connect Error"));
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  for (size_t round = 2; round <= 3; ++round) {
    AdvanceToJustBefore(10000ms);
    EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
    EXPECT_EQ(log_.Count("connect Error"), round - 1);
    AdvancePast();
    EXPECT_TRUE(WaitLog("connect Error", round)) << round;
    EXPECT_EQ(log_.Count("connect Error"), round);
    EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  }
  // The retry uses the stored address: once the NMS listens there, it connects.
  ASSERT_TRUE(nms_.Listen());
  AdvanceToJustBefore(10000ms);
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  EXPECT_EQ(nms_.Connections(), 0u);
  AdvancePast();
  EXPECT_NE(State(), AGT_ADP_STATE_IDLE);
  EXPECT_TRUE(nms_.WaitFrame("EV_REG_REQ"));
  EXPECT_TRUE(WaitAgent(EV_REG_ACK));
  EXPECT_EQ(agent_.RawEvents(), std::vector<uint16_t>{EV_REG_ACK});
  EXPECT_EQ(log_.Count("connect Error"), 3u);
  EXPECT_EQ(nms_.Connections(), 1u);
}

// Heartbeat supervision (10 s, 3 misses) with a silent NMS: requests at 0,
// 10, 20 and 30 s and the drop at 40 s, unless the NMS answers the request
// at `answeredAtMs`; the reconnect 10 s after the drop.
struct HbRow {
  const char* name;
  int answeredAtMs;  // -1: none
  int dropAtMs;
};

class AdpHeartbeatTest : public AdpSessionTest, public ::testing::WithParamInterface<HbRow> {};

TEST_P(AdpHeartbeatTest, MissedHeartbeatsEndTheSession) {
  const HbRow& row = GetParam();
  const uint8_t hb[3] = {0x10, 0x27, 3};  // 10000 ms, 3 misses
  PostToAdp(EV_SETHBTIME_CMD, {hb, hb + 3});
  ASSERT_TRUE(nms_.SetHeartbeatAnswer(false));
  Register();
  std::vector<std::string> want = {"EV_REG_REQ", "EV_HEARTBEAT_REQ"};
  for (int t = 10000; t < row.dropAtMs; t += 10000) {
    const bool answered = t == row.answeredAtMs;
    if (answered) {
      ASSERT_TRUE(nms_.SetHeartbeatAnswer(true));
    }
    AdvanceToJustBefore(10000ms);
    Mark();
    AdvancePast();
    ASSERT_TRUE(nms_.WaitFrame("EV_HEARTBEAT_REQ")) << t;
    want.insert(want.end(), {kSessMark, "EV_HEARTBEAT_REQ"});
    if (answered) {
      ASSERT_TRUE(WaitLog("[CAgentAdpIns::OnHeartBeatAck]\n"));
      ASSERT_TRUE(nms_.SetHeartbeatAnswer(false));
    }
    EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 0u) << t;
  }
  AdvanceToJustBefore(10000ms);
  EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 0u);
  want.push_back(kSessMark);
  EXPECT_EQ(NmsIdsAfterMark(), want);
  AdvancePast();
  EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 1u);
  // The terminal closed the link: everything it sent is in, no heartbeat at the drop.
  EXPECT_TRUE(nms_.WaitEndedByPeer(1));
  EXPECT_EQ(NmsIds(), want);
  EXPECT_EQ(NmsCount("EV_HEARTBEAT_REQ"), static_cast<size_t>(row.dropAtMs / 10000));
  EXPECT_EQ(log_.Count("[CAgentAdpIns::OnHeartBeatAck]\n"), row.answeredAtMs >= 0 ? 1u : 0u);
  EXPECT_EQ(State(), AGT_ADP_STATE_DISCONNECTING);
  AdvanceToJustBefore(10000ms);
  EXPECT_EQ(State(), AGT_ADP_STATE_DISCONNECTING);
  EXPECT_EQ(nms_.Connections(), 1u);
  AdvancePast();
  EXPECT_NE(State(), AGT_ADP_STATE_DISCONNECTING);  // connected (or registered already)
  const std::optional<nmstest::NmsFrame> again = nms_.WaitFrame("EV_REG_REQ");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->conn, 2);
  EXPECT_EQ(nms_.Connections(), 2u);
  EXPECT_EQ(log_.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpHeartbeatTest,
                         ::testing::Values(HbRow{"SilentNms", -1, 40000}, HbRow{"OneAckBetweenMisses", 20000, 60000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdpSessionTest, RefusalDisconnectsWithoutReconnect) {
  ASSERT_TRUE(nms_.SetRegAnswer(nmstest::NmsRegAnswer::kNack, 7));
  RequestRegistration(nms_.TcpPort());
  ASSERT_TRUE(WaitAgent(EV_REG_NACK));
  const uint32_t seven = 7;
  EXPECT_EQ(AgentContent(EV_REG_NACK), std::vector<uint8_t>(reinterpret_cast<const uint8_t*>(&seven),
                                                            reinterpret_cast<const uint8_t*>(&seven) + 4));
  EXPECT_EQ(State(), AGT_ADP_STATE_DISCONNECTING);
  EXPECT_TRUE(nms_.WaitEndedByPeer(1));
  Advance(120000ms);
  EXPECT_EQ(State(), AGT_ADP_STATE_DISCONNECTING);
  EXPECT_EQ(nms_.Connections(), 1u);
  EXPECT_EQ(NmsIds(), std::vector<std::string>{"EV_REG_REQ"});
  EXPECT_EQ(AgentGot(EV_DISCONNECTED_IND), 0u);
  EXPECT_EQ(log_.Errors(), "");
}

// The NMS ends the link: an orderly close or a reset.
struct LostRow {
  const char* name;
  nmstest::NmsFault end;
};

const LostRow kSessLostRows[] = {{"Close", nmstest::NmsFault::kClose}, {"Reset", nmstest::NmsFault::kReset}};

class AdpLostLinkTest : public AdpSessionTest, public ::testing::WithParamInterface<LostRow> {};

TEST_P(AdpLostLinkTest, LostConnectionReconnectsAfter45s) {
  Register();
  ASSERT_TRUE(nms_.Fault(GetParam().end));
  ASSERT_TRUE(WaitAgent(EV_DISCONNECTED_IND));
  EXPECT_TRUE(AgentContent(EV_DISCONNECTED_IND).empty());
  ExpectReconnectAfter(45000ms);
  const std::optional<nmstest::NmsFrame> again = nms_.WaitFrame("EV_REG_REQ");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->conn, 2);
  EXPECT_EQ(nms_.Connections(), 2u);
  EXPECT_EQ(nms_.EndedByPeer(), 0u);
  EXPECT_EQ(AgentGot(EV_DISCONNECTED_IND), 1u);
  EXPECT_EQ(log_.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpLostLinkTest, ::testing::ValuesIn(kSessLostRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Half a frame, then the orderly end of the link (a reset may drop the
// half before it is read): the new connection's stream begins clean.
TEST_F(AdpSessionTest, StaleBytesNeverSurviveAReconnect) {
  Register();
  ASSERT_EQ(nms_.SendSplit(R"({"eventid":"EV_VOLUME_REQ"})", 2), 1);
  ASSERT_TRUE(nms_.Fault(nmstest::NmsFault::kClose));
  ASSERT_TRUE(WaitAgent(EV_DISCONNECTED_IND));
  Advance(45100ms);
  ASSERT_TRUE(WaitAgent(EV_REG_ACK, 2));
  ASSERT_TRUE(nms_.SendRequest("EV_PFMINFO_REQ"));
  ASSERT_TRUE(WaitAgent(EV_PFMINFO_REQ));
  EXPECT_EQ(AgentContent(EV_PFMINFO_REQ), adptest::TextBytes("dev-1"));
  EXPECT_EQ(AgentGot(EV_VOLUME_REQ), 0u);
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(AdpSessionTest, LogoutDuringPendingReconnectPreventsIt) {
  Register();
  ASSERT_TRUE(nms_.Fault(nmstest::NmsFault::kClose));
  ASSERT_TRUE(WaitAgent(EV_DISCONNECTED_IND));
  PostToAdp(EV_LOGOUT_REQ);
  EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 1u);
  Advance(120000ms);
  EXPECT_EQ(nms_.Connections(), 1u);
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  EXPECT_EQ(NmsCount("EV_REG_REQ"), 1u);
}

TEST_F(AdpSessionTest, LogoutWhileRegisteredSendsLogoutBeforeTheClose) {
  Register();
  // The first heartbeat's answer is in (a later one would find the session gone).
  ASSERT_TRUE(WaitLog("[CAgentAdpIns::OnHeartBeatAck]\n"));
  PostToAdp(EV_LOGOUT_REQ);
  EXPECT_EQ(AgentGot(EV_LOGOUT_RESULT_IND), 1u);
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  // The terminal shut its side after the logout: the fake reads the logout,
  // then the end, and closes.
  ASSERT_TRUE(nms_.WaitEndedByPeer(1));
  EXPECT_EQ(NmsIds(), (std::vector<std::string>{"EV_REG_REQ", "EV_HEARTBEAT_REQ", "EV_LOGOUT_REQ"}));
  // The old connection's close is not a lost link of the next session.
  bus_->RunUntilIdle();
  Advance(60000ms);
  EXPECT_EQ(AgentGot(EV_DISCONNECTED_IND), 0u);
  EXPECT_EQ(nms_.Connections(), 1u);
  // A new registration works on a new connection.
  RequestRegistration(nms_.TcpPort());
  EXPECT_TRUE(WaitAgent(EV_REG_ACK, 2));
  const std::optional<nmstest::NmsFrame> again = nms_.WaitFrame("EV_REG_REQ");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->conn, 2);
  EXPECT_EQ(nms_.Connections(), 2u);
  EXPECT_EQ(log_.Errors(), "");
}

// The NMS closes the logged-out session's link before any new registration:
// the adapter lets the socket go then (the socket layer keeps the descriptor
// of a link the peer ended open until its owner does).
TEST_F(AdpSessionTest, LogoutThenTheNmsCloseReleasesTheSocket) {
  Register();
  ASSERT_TRUE(WaitLog("[CAgentAdpIns::OnHeartBeatAck]\n"));
  const int sock = static_cast<int>(g_cAgentAdpApp.insarray[0].m_hNMSNode);
  struct stat before {};
  ASSERT_EQ(::fstat(sock, &before), 0);
  PostToAdp(EV_LOGOUT_REQ);
  ASSERT_TRUE(nms_.WaitEndedByPeer(1));
  // The receive task reports the end; the adapter takes it as the old session's.
  ASSERT_TRUE(WaitLog("[CAgentAdpIns::OnDisconnectedInd] dwHandle[" + std::to_string(sock) + "]"));
  EXPECT_EQ(g_cAgentAdpApp.insarray[0].m_hLogoutNode, 0u);
  // Closed: the number is free, or another file's by now.
  struct stat after {};
  const bool open = ::fstat(sock, &after) == 0 && after.st_dev == before.st_dev && after.st_ino == before.st_ino;
  EXPECT_FALSE(open) << "the logged-out session's socket " << sock << " is still open";
  EXPECT_EQ(AgentGot(EV_DISCONNECTED_IND), 0u);
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  EXPECT_EQ(log_.Errors(), "");
}

// A declared length the reassembly can never hold ends the connection (the
// fake writes that many bytes behind it); the link comes back after 45 s.
struct OversizeRow {
  const char* name;
  const char* lengths;  // the fake's "N [M]": declared, then bytes written
};

class AdpOversizeTest : public AdpSessionTest, public ::testing::WithParamInterface<OversizeRow> {};

TEST_P(AdpOversizeTest, OversizedFrameEndsTheConnectionAndReconnects) {
  Register();
  ASSERT_TRUE(nms_.Fault(nmstest::NmsFault::kOversized, GetParam().lengths));
  ASSERT_TRUE(WaitAgent(EV_DISCONNECTED_IND));
  EXPECT_TRUE(nms_.WaitEndedByPeer(1));
  EXPECT_EQ(log_.Count("[CAgentAdpIns::CBDataCallBack]msg buffer overloaded\n"), 1u);
  ExpectReconnectAfter(45000ms);
  EXPECT_EQ(nms_.Connections(), 2u);
  EXPECT_EQ(AgentGot(EV_DISCONNECTED_IND), 1u);
  EXPECT_EQ(log_.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpOversizeTest,
                         ::testing::Values(OversizeRow{"Declares40000", "40000"},
                                           OversizeRow{"OneOverTheLimit", "32765"},
                                           OversizeRow{"LengthOnly", "40000 6"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The fake's frame faults on a registered link: what the agent gets, in
// order, and the adapter's warnings. Each row ends with a full NMS command;
// its arrival shows the stream is still in step.
struct FaultStep {
  enum Kind { kRequest, kText, kSplit, kFault } kind;
  std::string arg;  // the eventid, the text, or the fault's argument
  int pieces = 0;   // kSplit: pieces (0: one a byte)
  nmstest::NmsFault fault = nmstest::NmsFault::kZeroLength;
};

struct FaultRow {
  const char* name;
  std::vector<FaultStep> steps;
  std::vector<uint16_t> agentGot;  // after the registration's EV_REG_ACK
  size_t zeroWarnings;             // the adapter's warnings of an empty frame
  size_t unknownWarnings;          // and of an event it does not take
};

void PrintTo(const FaultRow& row, std::ostream* os) { *os << row.name; }

constexpr char kSessPfm[] = R"({"eventid":"EV_PFMINFO_REQ","devid":"dev-1"})";
constexpr char kSessZeroWarning[] = "SAFE_MEMCPY Invalid Param";
constexpr char kSessUnknownWarning[] = "[ParseJsonData]recv unknown event->EV_SETHBTIME_CMD\n";

std::vector<FaultRow> SessFaultRows() {
  using S = FaultStep;
  const S split3{S::kSplit, kSessPfm, 3};
  const S splitBytes{S::kSplit, kSessPfm, 0};
  const S two{S::kFault, "", 0, nmstest::NmsFault::kTwoFrames};
  const S zero{S::kFault, "", 0, nmstest::NmsFault::kZeroLength};
  const S nonJson{S::kFault, "", 0, nmstest::NmsFault::kNonJson};
  const S numeric{S::kFault, "", 0, nmstest::NmsFault::kNumericEventId};
  const S unknown{S::kText, R"({"eventid":"EV_SETHBTIME_CMD"})"};
  const S largest{S::kFault, "32764", 0, nmstest::NmsFault::kOversized};  // the longest text, no JSON
  const S pfm{S::kRequest, "EV_PFMINFO_REQ"};
  return {
      {"SplitInThree", {split3}, {EV_PFMINFO_REQ}, 0, 0},
      {"SplitByteByByte", {splitBytes}, {EV_PFMINFO_REQ}, 0, 0},
      {"TwoFramesInOneWrite", {two}, {EV_VOLUME_REQ, EV_CONFIG_RESTART_CMD}, 0, 0},
      {"ZeroLength", {zero}, {}, 1, 0},
      {"NonJson", {nonJson}, {}, 0, 0},
      {"NumericEventId", {numeric}, {}, 0, 0},
      {"UnknownEvent", {unknown}, {}, 0, 1},
      {"LongestFrame", {largest}, {}, 0, 0},
      {"AllInARow",
       {split3, zero, nonJson, numeric, unknown, two, splitBytes, largest, pfm},
       {EV_PFMINFO_REQ, EV_VOLUME_REQ, EV_CONFIG_RESTART_CMD, EV_PFMINFO_REQ, EV_PFMINFO_REQ},
       1,
       1},
  };
}

class AdpFrameFaultTest : public AdpSessionTest, public ::testing::WithParamInterface<FaultRow> {};

TEST_P(AdpFrameFaultTest, FaultsLeaveTheStreamInStep) {
  const FaultRow& row = GetParam();
  Register();
  for (const FaultStep& step : row.steps) {
    switch (step.kind) {
      case FaultStep::kRequest:
        ASSERT_TRUE(nms_.SendRequest(step.arg));
        break;
      case FaultStep::kText:
        ASSERT_TRUE(nms_.Send(step.arg));
        break;
      case FaultStep::kSplit: {
        const int pieces = step.pieces > 0 ? step.pieces : static_cast<int>(step.arg.size() + 4);
        ASSERT_EQ(nms_.SendSplit(step.arg, pieces), pieces - 1);
        for (int left = pieces - 1; left > 0; --left) ASSERT_EQ(nms_.SendNextPiece(), left - 1);
        break;
      }
      case FaultStep::kFault:
        ASSERT_TRUE(nms_.Fault(step.fault, step.arg));
        break;
    }
  }
  ASSERT_TRUE(nms_.SendRequest("EV_CONFIG_REG_ADDR_CMD"));
  ASSERT_TRUE(WaitAgent(EV_CONFIG_REG_ADDR_CMD));
  std::vector<uint16_t> want = {EV_REG_ACK};
  want.insert(want.end(), row.agentGot.begin(), row.agentGot.end());
  want.push_back(EV_CONFIG_REG_ADDR_CMD);
  EXPECT_EQ(agent_.RawEvents(), want);
  if (AgentGot(EV_PFMINFO_REQ) > 0) {
    EXPECT_EQ(AgentContent(EV_PFMINFO_REQ), adptest::TextBytes("dev-1"));
  }
  EXPECT_EQ(log_.Count(kSessZeroWarning), row.zeroWarnings);
  EXPECT_EQ(log_.Count(kSessUnknownWarning), row.unknownWarnings);
  EXPECT_EQ(log_.Count("[ParseJsonData]"), row.unknownWarnings);
  EXPECT_EQ(log_.Count("msg buffer overloaded"), 0u);
  EXPECT_EQ(State(), AGT_ADP_STATE_REGED);
  EXPECT_EQ(nms_.OpenConnections(), 1u);
  EXPECT_EQ(log_.Errors(), "");
}

INSTANTIATE_TEST_SUITE_P(Rows, AdpFrameFaultTest, ::testing::ValuesIn(SessFaultRows()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdpSessionTest, UploadRequestIsKeptAndTheAgentAsked) {
  Register();
  ASSERT_TRUE(nms_.SendRequest("EV_GETLOG_REQ"));
  ASSERT_TRUE(WaitAgent(EV_GETLOG_REQ));
  EXPECT_TRUE(AgentContent(EV_GETLOG_REQ).empty());
  const TAgtUploadReq& req = g_cAgentAdpApp.insarray[0].m_tUploadReq;
  EXPECT_STREQ(req.m_achDevId, "dev-1");
  EXPECT_STREQ(req.m_achDevType, "SKY");
  EXPECT_STREQ(req.m_achUploadDir, nmstest::kFakeNmsUploadDir);
  EXPECT_STREQ(req.m_achKey, nmstest::kFakeNmsUploadKey);
  EXPECT_EQ(log_.Text().find(nmstest::kFakeNmsUploadKey), std::string::npos);
}

// A request without "key" asks the agent for nothing, and the request kept
// from before is cleared: no log is packed for it.
TEST_F(AdpSessionTest, UploadRequestWithoutKeyClearsTheKeptOneAndAsksNothing) {
  Register();
  ASSERT_TRUE(nms_.SendRequest("EV_GETLOG_REQ"));
  ASSERT_TRUE(WaitAgent(EV_GETLOG_REQ));
  ASSERT_TRUE(nms_.SendRequest("EV_GETLOG_REQ", R"({"key":null})"));
  ASSERT_TRUE(nms_.SendRequest("EV_VOLUME_REQ"));  // read after it, from the same stream
  ASSERT_TRUE(WaitAgent(EV_VOLUME_REQ));
  bus_->RunUntilIdle();
  EXPECT_EQ(AgentGot(EV_GETLOG_REQ), 1u);
  const TAgtUploadReq& req = g_cAgentAdpApp.insarray[0].m_tUploadReq;
  EXPECT_STREQ(req.m_achDevId, "");
  EXPECT_STREQ(req.m_achUploadDir, "");
  EXPECT_STREQ(req.m_achKey, "");
  EXPECT_EQ(log_.Errors(), "");
}

TEST_F(AdpSessionTest, RestartRecreatesTheApplicationIdle) {
  Register();
  EXPECT_EQ(bus_->Call([] { return RestartAgentAdp(); }), 1);
  EXPECT_TRUE(nms_.WaitEndedByPeer(1));
  EXPECT_EQ(State(), AGT_ADP_STATE_IDLE);
  EXPECT_EQ(g_cAgentAdpApp.insarray[0].m_hNMSNode, 0u);
  Advance(60000ms);
  EXPECT_EQ(nms_.Connections(), 1u);
  RequestRegistration(nms_.TcpPort());
  EXPECT_TRUE(WaitAgent(EV_REG_ACK, 2));
  EXPECT_EQ(nms_.Connections(), 2u);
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
