// The adapter's sessions: settings, connects against the fake server (wss
// with the test CA, plain ws only when allowed), duplicate connects, failed
// and closed sessions, the exit, and the receive callback's events.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "dcsadp.h"
#include "readers_capture.h"
#include "mtdcstest/fake_dcs.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtlogtest/error_log_capture.h"
#include "zurtest/loopback.h"
#include "zurtest/scoped_env.h"
#include "zurtest/test_ca.h"

namespace adp_conn_test {

using namespace std::chrono_literals;

using readerstest::ConnectOf;
using Report = readerstest::ReaderCall;

// Holds the socket task inside the result callback, on the first report of
// the armed type, until it is released (bounded); every report is captured
// first.
struct AdpConnGate {
  std::mutex mu;
  std::condition_variable cv;
  bool armed = false;
  uint32_t type = 0;
  bool held = false;
  bool released = false;

  void Arm(uint32_t which) {
    std::lock_guard<std::mutex> lock(mu);
    armed = true;
    type = which;
    held = false;
    released = false;
  }
  bool WaitHeld() {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, 15s, [this] { return held; });
  }
  void Release() {
    {
      std::lock_guard<std::mutex> lock(mu);
      armed = false;
      released = true;
    }
    cv.notify_all();
  }
};

AdpConnGate g_adpConnGate;

void AdpConnGatedCallback(uint32_t type, const void* record, uint32_t length, const void* extra,
                          uint32_t extraLength) {
  readerstest::ReaderCapture::Callback()(type, record, length, extra, extraLength);
  std::unique_lock<std::mutex> lock(g_adpConnGate.mu);
  if (!g_adpConnGate.armed || type != g_adpConnGate.type) return;
  g_adpConnGate.armed = false;
  g_adpConnGate.held = true;
  g_adpConnGate.cv.notify_all();
  g_adpConnGate.cv.wait_for(lock, 15s, [] { return g_adpConnGate.released; });
}

// Lines of one module in the captured ERROR text.
size_t CountLines(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// ---------------------------------------------------------------- settings

struct SettingsRow {
  const char* label;
  std::optional<std::string> caFile;
  std::optional<std::string> allowWs;
  bool tls;
  std::string expectedCa;
};

TEST(AdpSettings, ReadFromTheEnvironment) {
  const SettingsRow rows[] = {
      {"nothing set: wss, system store", std::nullopt, std::nullopt, true, ""},
      {"CA file", std::string("/etc/dcs/ca.pem"), std::nullopt, true, "/etc/dcs/ca.pem"},
      {"empty CA file", std::string(""), std::nullopt, true, ""},
      {"plain ws allowed", std::nullopt, std::string("1"), false, ""},
      {"plain ws with a CA", std::string("/tmp/ca.pem"), std::string("1"), false, "/tmp/ca.pem"},
      {"0 keeps wss", std::nullopt, std::string("0"), true, ""},
      {"yes keeps wss", std::nullopt, std::string("yes"), true, ""},
      {"empty keeps wss", std::nullopt, std::string(""), true, ""},
  };
  for (const SettingsRow& row : rows) {
    SCOPED_TRACE(row.label);
    zurtest::ScopedEnv env({}, {"MTSTACK_DCS_CA_FILE", "MTSTACK_DCS_ALLOW_WS"});
    if (row.caFile) env.Set("MTSTACK_DCS_CA_FILE", *row.caFile);
    if (row.allowWs) env.Set("MTSTACK_DCS_ALLOW_WS", *row.allowWs);
    const TDcsAdpSettings settings = DcsAdpReadSettings();
    EXPECT_EQ(settings.bTls, row.tls);
    EXPECT_EQ(settings.strCaFile, row.expectedCa);
  }
}

// ---------------------------------------------------------------- events without a network

class AdpCallbackEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    errors_.emplace(::testing::TempDir() + "/adp_callback_events.log");
    mtLogRegModule("MDL_MTDCS", "mtdcs", 0);
    capture_.Clear();
  }
  void TearDown() override {
    DcsAdp::SetResultCallback(nullptr);
    DcsAdp::SetLoginSSID(0);
    DcsAdp::SetConfSSID(0);
    EXPECT_EQ(errors_->Text(), "");
    errors_.reset();
  }
  std::optional<mtlogtest::ErrorLogCapture> errors_;
  readerstest::ReaderCapture capture_;
};

struct EventRow {
  const char* label;
  uint32_t event;
  uint64_t sessionId;
  uint32_t connType;
  uint32_t type;      // the report's type
  uint32_t success;   // its success flag
  uint32_t code;      // its connection code
  bool conf;          // the slot that takes the id
};

TEST_F(AdpCallbackEvents, ConnectionEventsSetTheSlotAndReport) {
  const EventRow rows[] = {
      {"login up", emWsEventConnect, 41, emConnectLogin, 44, 1, 4, false},
      {"login failed", emWsEventConnect, 0, emConnectLogin, 44, 0, 5, false},
      {"login closed", emWsEventClosed, 0, emConnectLogin, 44, 0, 6, false},
      {"conference up", emWsEventConnect, 42, emConnectConf, 45, 1, 1, true},
      {"conference failed", emWsEventConnect, 0, emConnectConf, 45, 0, 2, true},
      {"conference closed", emWsEventClosed, 0, emConnectConf, 45, 0, 3, true},
      {"any non-zero type is the conference", emWsEventConnect, 43, 7, 45, 1, 1, true},
  };
  for (const EventRow& row : rows) {
    SCOPED_TRACE(row.label);
    capture_.Clear();
    DcsAdp::SetLoginSSID(99);
    DcsAdp::SetConfSSID(98);
    TWsConnInfo info;
    info.u64SessionID = row.sessionId;
    info.strHost = "127.0.0.1";
    info.wPort = 4443;
    info.dwType = row.connType;
    MtDcsCallBack(TWsCallbackMsg{row.event, &info, static_cast<uint32_t>(sizeof(info))});
    const std::vector<Report> got = capture_.Calls();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, row.type);
    ASSERT_EQ(got[0].record.size(), sizeof(TDcsAdpConnectResult));
    EXPECT_EQ(ConnectOf(got[0]).m_bSuccess, row.success);
    EXPECT_EQ(ConnectOf(got[0]).m_emErrorCode, row.code);
    EXPECT_TRUE(got[0].extraNull);
    EXPECT_TRUE(got[0].extra.empty());
    EXPECT_EQ(DcsAdp::GetLoginSSID(), row.conf ? 99u : row.sessionId);
    EXPECT_EQ(DcsAdp::GetConfSSID(), row.conf ? row.sessionId : 98u);
  }
}

TEST_F(AdpCallbackEvents, OtherEventsAndMissingDataAreIgnored) {
  TWsConnInfo info;
  MtDcsCallBack(TWsCallbackMsg{emWsEventOther, &info, static_cast<uint32_t>(sizeof(info))});
  MtDcsCallBack(TWsCallbackMsg{9, &info, static_cast<uint32_t>(sizeof(info))});
  MtDcsCallBack(TWsCallbackMsg{emWsEventConnect, nullptr, 0});
  MtDcsCallBack(TWsCallbackMsg{emWsEventClosed, nullptr, 0});
  EXPECT_TRUE(capture_.Calls().empty());
}

void FeedText(const std::string& text) {
  MtDcsCallBack(TWsCallbackMsg{emWsEventData, text.data(), static_cast<uint32_t>(text.size())});
}

TEST_F(AdpCallbackEvents, TextThatIsNotJsonPrintsTwoLinesWithItsSecretsMasked) {
  // A line feed before one colon and a comment before the other: still masked.
  const std::string text = "{\"msgtype\":\"DCS_MT_USER_REGIST_RSP\",\"account_token\"\n:\"tok-9f8e\","
                           "\"userpwd\"/*c*/:\"pw-77\",";
  testing::internal::CaptureStdout();
  FeedText(text);
  const std::string out = testing::internal::GetCapturedStdout();
  const size_t first = out.find("[MtDcsCallBack]: json_reader.parse Error \n");
  const size_t second = out.find("[MtDcsCallBack]: Str = ");
  ASSERT_NE(first, std::string::npos) << out;
  ASSERT_NE(second, std::string::npos) << out;
  EXPECT_LT(first, second);
  // Not parsed: the keys stay, every value is masked.
  EXPECT_NE(out.find("[MtDcsCallBack]: Str = {\"msgtype\":\"******\",\"account_token\"\n:\"******\","
                     "\"userpwd\"/*c*/:\"******\", \n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("tok-9f8e"), std::string::npos) << out;
  EXPECT_EQ(out.find("pw-77"), std::string::npos) << out;
  EXPECT_NE(out.find(" \n", second), std::string::npos) << out;
  EXPECT_TRUE(capture_.Calls().empty());
}

TEST_F(AdpCallbackEvents, TextsThatAreNotObjectsOrNameNoMessageAreDropped) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/adp_callback_dropped.log", {{"MDL_MTDCS", "mtdcs"}});
  testing::internal::CaptureStdout();
  for (const char* text : {R"([{"msgtype":"DCS_MT_USER_REGIST_RSP","success":true}])", R"("DCS_MT_USER_REGIST_RSP")",
                           "17", "null", R"({"msgtype":{"name":"DCS_MT_USER_REGIST_RSP"},"success":true})",
                           R"({"msgtype":["DCS_MT_USER_REGIST_RSP"],"success":true})"}) {
    FeedText(text);
  }
  const std::string out = testing::internal::GetCapturedStdout();
  log.Stop();
  EXPECT_EQ(out.find("[MtDcsCallBack]"), std::string::npos) << out;
  EXPECT_EQ(log.Text().find("[MtDcsCallBackMsgHandle]"), std::string::npos) << log.Text();
  EXPECT_TRUE(capture_.Calls().empty());
}

TEST_F(AdpCallbackEvents, ObjectsReachTheDispatcherWithTheirTypeAsText) {
  struct Row {
    const char* text;
    const char* line;  // the dispatcher's line for it
  };
  const Row rows[] = {
      {R"({"success":true,"confE164":"0512345"})", "[MtDcsCallBackMsgHandle] strEventId = \n"},
      {R"({"msgtype":17,"success":true})", "[MtDcsCallBackMsgHandle] strEventId = 17\n"},
      {R"({"msgtype":true})", "[MtDcsCallBackMsgHandle] strEventId = true\n"},
      {R"({"msgtype":null})", "[MtDcsCallBackMsgHandle] strEventId = \n"},
      {"/* the server's comment */ {\"msgtype\":\"DCS_MT_SOMETHING_NEW\"}",
       "[MtDcsCallBackMsgHandle] strEventId = DCS_MT_SOMETHING_NEW\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    mtlogtest::DebugLogCapture log(::testing::TempDir() + "/adp_callback_dispatch.log", {{"MDL_MTDCS", "mtdcs"}});
    FeedText(row.text);
    log.Stop();
    EXPECT_EQ(CountLines(log.Text(), row.line), 1u) << log.Text();
    EXPECT_TRUE(capture_.Calls().empty());
  }
  // A known message goes on to its reader, which reports it.
  FeedText(R"({"msgtype":"DCS_MT_USER_UNREG_RSP","success":false,"error_code":25560})");
  const std::vector<Report> got = capture_.Calls();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].type, static_cast<uint32_t>(emDcsAdpUserUnRegRsp));
  ASSERT_EQ(got[0].record.size(), sizeof(TDcsAdpResult));
  TDcsAdpResult result;
  std::memcpy(&result, got[0].record.data(), sizeof(result));
  EXPECT_EQ(result.m_bSuccess, 0u);
  EXPECT_EQ(result.m_dwErrorCode, 25560u);
}

// ---------------------------------------------------------------- sessions against the fake

class AdpConnTest : public ::testing::Test {
 protected:
  void SetUp() override {
    errors_.emplace(::testing::TempDir() + "/adp_conn.log");
    mtLogRegModule("MDL_MTDCS", "mtdcs", 0);
    capture_.Clear();
    ASSERT_TRUE(dcs_.Start());
    env_.Set("MTSTACK_DCS_CA_FILE", dcs_.CaFile());
    env_.Unset("MTSTACK_DCS_ALLOW_WS");
  }
  void TearDown() override {
    DcsAdp::DcsAdpExit();
    DcsAdp::SetResultCallback(nullptr);
    // Only the errors a test provokes on purpose.
    std::string errors = errors_->Text();
    for (const std::string& expected : allowedErrors_) {
      for (size_t at = errors.find(expected); at != std::string::npos; at = errors.find(expected)) {
        const size_t start = errors.rfind('\n', at);
        const size_t end = errors.find('\n', at);
        errors.erase(start == std::string::npos ? 0 : start + 1,
                     (end == std::string::npos ? errors.size() : end + 1) - (start == std::string::npos ? 0 : start + 1));
      }
    }
    EXPECT_EQ(errors, "");
    errors_.reset();
  }
  // ERROR lines holding `part` are expected in this test.
  void AllowError(const std::string& part) { allowedErrors_.push_back(part); }
  // The websocketapi lines of a failed connection.
  void AllowConnectFailure() {
    AllowError("MDL_WEBSOCKET [callback_lws_protocol] LWS_CALLBACK_CLIENT_CONNECTION_ERROR");
    AllowError("MDL_WEBSOCKET [callback_lws_protocol] Socket Connect Error!!!");
  }

  void Init() { ASSERT_EQ(DcsAdp::DcsAdpInit(readerstest::ReaderCapture::Callback()), 0u); }

  // A session of `kind` to the fake, up.
  void ConnectUp(uint16_t port, uint32_t kind) {
    const size_t from = capture_.Size();
    ASSERT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", port, kind), 0u);
    const uint32_t type = kind == emConnectLogin ? 44 : 45;
    const std::optional<Report> up = capture_.Wait(type, from);
    ASSERT_TRUE(up.has_value());
    ASSERT_EQ(ConnectOf(*up).m_bSuccess, 1u);
    ASSERT_EQ(ConnectOf(*up).m_emErrorCode, kind == emConnectLogin ? 4u : 1u);
  }

  mtdcstest::FakeDcs dcs_;
  zurtest::ScopedEnv env_;
  std::optional<mtlogtest::ErrorLogCapture> errors_;
  std::vector<std::string> allowedErrors_;
  readerstest::ReaderCapture capture_;
};

TEST_F(AdpConnTest, LoginSessionOverWssAndADuplicateReportedAtOnce) {
  AllowError("MDL_WEBSOCKET [Connect] DuplicateConnect!!!");
  Init();
  ConnectUp(dcs_.TlsPort(), emConnectLogin);
  EXPECT_NE(DcsAdp::GetLoginSSID(), 0u);
  EXPECT_EQ(DcsAdp::GetConfSSID(), 0u);

  // The same address, port and kind: 3, and success on this thread before
  // the call returns.
  const size_t before = capture_.Count(44);
  EXPECT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", dcs_.TlsPort(), emConnectLogin), 3u);
  const std::vector<Report> got = capture_.Calls();
  ASSERT_EQ(capture_.Count(44), before + 1);
  EXPECT_EQ(got.back().type, 44u);
  EXPECT_EQ(ConnectOf(got.back()).m_bSuccess, 1u);
  EXPECT_EQ(ConnectOf(got.back()).m_emErrorCode, 4u);
  EXPECT_EQ(dcs_.OpenConnections(), 1u);

  // The conference session of the same server is another session.
  ConnectUp(dcs_.TlsPort(), emConnectConf);
  EXPECT_NE(DcsAdp::GetConfSSID(), 0u);
  EXPECT_NE(DcsAdp::GetConfSSID(), DcsAdp::GetLoginSSID());
  EXPECT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", dcs_.TlsPort(), emConnectConf), 3u);
  EXPECT_EQ(capture_.Calls().back().type, 45u);
  EXPECT_EQ(ConnectOf(capture_.Calls().back()).m_emErrorCode, 1u);
  EXPECT_EQ(dcs_.OpenConnections(), 2u);
}

TEST_F(AdpConnTest, ClientLinesGoToTheirOwnModuleAndANormalConnectHasNoError) {
  std::optional<mtlogtest::DebugLogCapture> log;
  log.emplace(::testing::TempDir() + "/adp_conn_lines.log",
              std::initializer_list<mtlogtest::LogModule>{{"MDL_MTDCS", "mtdcs"}});
  Init();
  ConnectUp(dcs_.TlsPort(), emConnectLogin);
  DcsAdp::DcsAdpExit();
  log->Stop();
  const std::string text = log->Text();
  // The client's INFO lines under its module, as it wrote them.
  EXPECT_NE(text.find("MDL_WEBSOCKET InitWebSocket start\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MDL_WEBSOCKET [callback_lws_protocol] 127.0.0.1:" + std::to_string(dcs_.TlsPort()) +
                      "|0 Socket Connect OK!!!"),
            std::string::npos)
      << text;
  EXPECT_EQ(log->Errors(), "");
}

TEST_F(AdpConnTest, DuplicateWhileConnectingWaitsForTheOneOutcome) {
  AllowConnectFailure();
  AllowError("MDL_WEBSOCKET [Connect] DuplicateConnect!!!");
  Init();
  // A listener that never answers: the session stays connecting.
  zurtest::HeldPort silent(zurtest::PortUse::kListening);
  ASSERT_NE(silent.port(), 0);
  ASSERT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", silent.port(), emConnectLogin), 0u);
  EXPECT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", silent.port(), emConnectLogin), 3u);
  EXPECT_EQ(capture_.Count(44), 0u) << "no success for a session still connecting";
  EXPECT_EQ(GetWebSocketState("127.0.0.1", silent.port(), emConnectLogin), 0);

  silent.Release();  // the pending connection is reset
  const std::optional<Report> outcome = capture_.Wait(44);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(ConnectOf(*outcome).m_bSuccess, 0u);
  EXPECT_EQ(ConnectOf(*outcome).m_emErrorCode, 5u);
  EXPECT_EQ(DcsAdp::GetLoginSSID(), 0u);
  DcsAdp::DcsAdpExit();  // every event delivered
  EXPECT_EQ(capture_.Count(44), 1u);
}

TEST_F(AdpConnTest, ConnectWhileTheSessionIsClosingReportsAFailureAtOnce) {
  ASSERT_EQ(DcsAdp::DcsAdpInit(&AdpConnGatedCallback), 0u);
  struct Releaser {
    ~Releaser() { g_adpConnGate.Release(); }
  } releaser;
  const uint16_t port = dcs_.TlsPort();
  ConnectUp(port, emConnectLogin);
  ConnectUp(port, emConnectConf);

  // The socket task held in the answer to a request: neither session's
  // close can end meanwhile.
  g_adpConnGate.Arm(emDcsAdpGetUserListRsp);
  ASSERT_EQ(DcsAdp::OnDcsAdpGetUserListReq("0512345"), 0u);
  ASSERT_TRUE(g_adpConnGate.WaitHeld());
  ASSERT_EQ(DcsAdp::DcsAdpCloseLoginWebSocket(), 0u);
  ASSERT_EQ(DcsAdp::DcsAdpCloseConfWebSocket(), 0u);
  ASSERT_EQ(GetWebSocketState("127.0.0.1", port, emConnectLogin), 2);
  ASSERT_EQ(GetWebSocketState("127.0.0.1", port, emConnectConf), 2);

  // No event of these connects follows: the failure is reported before the
  // call returns, as a failed connect.
  const size_t from = capture_.Size();
  EXPECT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", port, emConnectLogin), 3u);
  std::vector<Report> got = capture_.Calls();
  ASSERT_EQ(got.size(), from + 1);
  EXPECT_EQ(got.back().type, 44u);
  EXPECT_TRUE(readerstest::SameBytes(got.back().record, readerstest::Bytes(TDcsAdpConnectResult{0, 5})));
  EXPECT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", port, emConnectConf), 3u);
  got = capture_.Calls();
  ASSERT_EQ(got.size(), from + 2);
  EXPECT_EQ(got.back().type, 45u);
  EXPECT_TRUE(readerstest::SameBytes(got.back().record, readerstest::Bytes(TDcsAdpConnectResult{0, 2})));

  // The closing sessions end as disconnects, and a connect then opens anew.
  g_adpConnGate.Release();
  const std::optional<Report> loginEnd = capture_.WaitFor(
      [](const Report& r) { return r.type == 44 && ConnectOf(r).m_emErrorCode == 6; }, from);
  const std::optional<Report> confEnd = capture_.WaitFor(
      [](const Report& r) { return r.type == 45 && ConnectOf(r).m_emErrorCode == 3; }, from);
  ASSERT_TRUE(loginEnd.has_value());
  ASSERT_TRUE(confEnd.has_value());
  ConnectUp(port, emConnectLogin);
  ConnectUp(port, emConnectConf);
}

TEST_F(AdpConnTest, LoginSessionThatCannotOpenReportsFailure) {
  AllowConnectFailure();
  AllowError("MDL_WEBSOCKET [Send] Invalid SessionID!!!");
  Init();
  zurtest::HeldPort refused(zurtest::PortUse::kBoundOnly);
  ASSERT_NE(refused.port(), 0);
  ASSERT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", refused.port(), emConnectLogin), 0u);
  const std::optional<Report> outcome = capture_.Wait(44);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(ConnectOf(*outcome).m_bSuccess, 0u);
  EXPECT_EQ(ConnectOf(*outcome).m_emErrorCode, 5u);
  EXPECT_EQ(DcsAdp::GetLoginSSID(), 0u);
  // A request on the failed session is not sent.
  EXPECT_EQ(DcsAdp::OnDcsAdpGetConfAddrReq("0512345"), 7u);
}

TEST_F(AdpConnTest, ConferenceSessionClosedByTheServer) {
  AllowError("MDL_WEBSOCKET [Send] Invalid SessionID!!!");
  Init();
  ConnectUp(dcs_.TlsPort(), emConnectConf);
  ASSERT_NE(DcsAdp::GetConfSSID(), 0u);
  ASSERT_EQ(DcsAdp::OnDcsAdpGetUserListReq("0512345"), 0u);
  ASSERT_EQ(dcs_.WaitFrames(1).size(), 1u);
  const size_t from = capture_.Size();
  ASSERT_TRUE(dcs_.Close("all"));
  const std::optional<Report> closed = capture_.Wait(45, from);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(ConnectOf(*closed).m_bSuccess, 0u);
  EXPECT_EQ(ConnectOf(*closed).m_emErrorCode, 3u);
  EXPECT_EQ(DcsAdp::GetConfSSID(), 0u);
  EXPECT_EQ(DcsAdp::OnDcsAdpGetUserListReq("0512345"), 7u);
}

TEST_F(AdpConnTest, CloseFunctionsCloseTheirOwnSession) {
  Init();
  ConnectUp(dcs_.TlsPort(), emConnectLogin);
  ConnectUp(dcs_.TlsPort(), emConnectConf);
  size_t from = capture_.Size();
  ASSERT_EQ(DcsAdp::DcsAdpCloseConfWebSocket(), 0u);
  std::optional<Report> closed = capture_.Wait(45, from);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(ConnectOf(*closed).m_emErrorCode, 3u);
  EXPECT_EQ(DcsAdp::GetConfSSID(), 0u);
  EXPECT_NE(DcsAdp::GetLoginSSID(), 0u);

  from = capture_.Size();
  ASSERT_EQ(DcsAdp::DcsAdpCloseLoginWebSocket(), 0u);
  closed = capture_.Wait(44, from);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(ConnectOf(*closed).m_bSuccess, 0u);
  EXPECT_EQ(ConnectOf(*closed).m_emErrorCode, 6u);
  EXPECT_EQ(DcsAdp::GetLoginSSID(), 0u);
}

TEST_F(AdpConnTest, ExitClosesBothSessionsAndALaterInitStartsAfresh) {
  AllowError("MDL_WEBSOCKET [Send] WebSocket Has Not Inited!!!");
  Init();
  ConnectUp(dcs_.TlsPort(), emConnectLogin);
  ConnectUp(dcs_.TlsPort(), emConnectConf);
  const size_t from = capture_.Size();
  DcsAdp::DcsAdpExit();
  EXPECT_EQ(DcsAdp::GetLoginSSID(), 0u);
  EXPECT_EQ(DcsAdp::GetConfSSID(), 0u);
  // The sessions' closed events ran before the exit returned.
  const std::vector<Report> got = capture_.Calls();
  std::vector<uint32_t> codes;
  for (size_t i = from; i < got.size(); ++i) codes.push_back(ConnectOf(got[i]).m_emErrorCode);
  std::sort(codes.begin(), codes.end());
  EXPECT_EQ(codes, (std::vector<uint32_t>{3, 6}));
  // The client is stopped: requests find it uninitialised.
  EXPECT_EQ(DcsAdp::OnDcsAdpGetConfAddrReq("0512345"), 1u);
  EXPECT_EQ(DcsAdp::OnDcsAdpJoinConfReq("0512345"), 1u);

  Init();
  ConnectUp(dcs_.TlsPort(), emConnectLogin);
  EXPECT_NE(DcsAdp::GetLoginSSID(), 0u);
}

TEST_F(AdpConnTest, WssWithAnotherAuthorityIsRefused) {
  AllowConnectFailure();
  const zurtest::FaultCerts& other = zurtest::FaultCerts::Get();
  ASSERT_TRUE(other.ok()) << other.error();
  env_.Set("MTSTACK_DCS_CA_FILE", other.ca_file());
  Init();
  ASSERT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", dcs_.TlsPort(), emConnectLogin), 0u);
  const std::optional<Report> outcome = capture_.Wait(44);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(ConnectOf(*outcome).m_bSuccess, 0u);
  EXPECT_EQ(ConnectOf(*outcome).m_emErrorCode, 5u);
  EXPECT_EQ(DcsAdp::GetLoginSSID(), 0u);
  TDcsAdpLoginInfo login;
  DcsAdpCopyText(login.m_achUserName, "adp-user");
  DcsAdpCopyText(login.m_achPassword, "adp-secret-9");
  AllowError("[DcsAdp::OnDcsAdpLoginSrvReq]: Send WebSocketMsg Error = 7 ");
  AllowError("MDL_WEBSOCKET [Send] Invalid SessionID!!!");
  EXPECT_EQ(DcsAdp::OnDcsAdpLoginSrvReq(3, login), 7u);
  EXPECT_TRUE(dcs_.Frames().empty());
  EXPECT_EQ(dcs_.OpenConnections(), 0u);
}

TEST_F(AdpConnTest, PlainWsServerIsRefusedWithoutTheSetting) {
  AllowConnectFailure();
  AllowError("MDL_WEBSOCKET [Send] Invalid SessionID!!!");
  Init();
  ASSERT_EQ(DcsAdp::DcsAdpConnectWebSocket("127.0.0.1", dcs_.Port(), emConnectLogin), 0u);
  const std::optional<Report> outcome = capture_.Wait(44);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(ConnectOf(*outcome).m_bSuccess, 0u);
  EXPECT_EQ(ConnectOf(*outcome).m_emErrorCode, 5u);
  EXPECT_EQ(DcsAdp::OnDcsAdpGetConfAddrReq("0512345"), 7u);
  EXPECT_TRUE(dcs_.Frames().empty());
}

TEST_F(AdpConnTest, PlainWsWhenAllowed) {
  env_.Set("MTSTACK_DCS_ALLOW_WS", "1");
  Init();
  ConnectUp(dcs_.Port(), emConnectLogin);
  DcsAdp::SetAccountToken("tok-plain");
  ASSERT_EQ(DcsAdp::OnDcsAdpGetConfAddrReq("0512345"), 0u);
  const std::vector<mtdcstest::DcsFrame> frames = dcs_.WaitFrames(1);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].text, "{\"account_token\":\"tok-plain\",\"confE164\":\"0512345\",\"msgtype\":\"MT_DCS_GET_CONFADDR_REQ\"}\n");
}

}  // namespace adp_conn_test
