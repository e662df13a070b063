// The strong authentication of calls, seen at the security application
// ("mtsec"), the protocol side and the desktop side: its state table as
// scenario rows, the own call that waits for it and goes on after it, the
// time-outs on the manual clock, the end of a conference creation or join by
// a reset, and the dynamic password, which is never printed and not kept.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "call_conf_fixture.h"
#include "call_out_fixture.h"
#include "conf/mtcall.h"
#include "modules/mtservicesechandler.h"
#include "mtbustest/bus_harness.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservice_commands.h"
#include "mtservicetest/service_fixture.h"
#include "sec_test_util.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace sec_auth_test {
namespace {

using namespace std::chrono_literals;
using google::protobuf::Message;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::Bytes;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::FromText;
using svctest::WriteKey;

using Sec = CMtServiceSecHandler;
using Bodies = std::vector<std::shared_ptr<const Message>>;

constexpr char kOwnNumber[] = "1234";
constexpr char kPeerNumber[] = "5678";
constexpr char kPeerGuid[] = "peer-started-0001";
constexpr char kPassword[] = "dyn-4711-pass";
constexpr auto kAuthWait = 120000ms;
constexpr auto kCallWait = 300000ms;
// The module's own lengths are these.
static_assert(kAuthWait.count() == Sec::kStrongAuthMs && kCallWait.count() == Sec::kStrongAuthCallMs);
constexpr auto kSlack = 200ms;

template <class T>
std::shared_ptr<const Message> B(const T& record) {
  return std::make_shared<T>(record);
}

mt::TMtTerAuthMsg AuthMsg(const std::string& callid, int32_t forCall) {
  mt::TMtTerAuthMsg m;
  m.set_callid(callid);
  m.set_is_authforcall(forCall);
  return m;
}

mt::TMtTerAuthCmd AuthCmd(const std::string& auther, const std::string& authee) {
  mt::TMtTerAuthCmd c;
  c.set_auther_name(auther);
  c.set_authee_name(authee);
  return c;
}

// The peer's request as mtsec passes it on: the peer authenticates this
// terminal.
Bodies PeerRequest(const std::string& callid = kPeerGuid) {
  return {B(AuthMsg(callid, 0)), B(AuthCmd(kPeerNumber, kOwnNumber))};
}

// An own call by number over RTC.
const char kOwnCall[] =
    "conf_protocol: emrtc call_addr_type: emAddrE164 call_rate: 1024 "
    "called_alias { alias { type: emE164 alias: \"5678\" } }";

// What came at one peer, in order; bodies checked when given.
struct SecAuthOut {
  const char* name;
  std::optional<Bodies> bodies = std::nullopt;
};

enum class SecAuthFrom { kMtsec, kUi, kPa, kClock };

// The settings a row runs under.
struct SecAuthSettings {
  enum class Enable { kOn, kOff, kUnreadable } enable = Enable::kOn;
  bool busiSec = false;
  uint32_t connect = 3;
};

// The service with the parties of the strong authentication as fake peers:
// "mtsec" (app 137), the protocol side "mtpa" and the desktop side "ui",
// plus the call-record service call control writes to.
class SecAuthEnv {
 public:
  SecAuthEnv() {
    mtsec_ = fx_.Bus().Fake("mtsec");
    mtsec_.Subscribe({ev::Ev_MT_GetPeerAutXML_Req, ev::Ev_MT_GetDynPwdInfo_Req, ev::Ev_MT_GetCancelAuthXml_Req,
                      ev::Ev_MT_ParseSecInfo_Cmd});
    pa_ = fx_.Bus().Fake("mtpa");
    pa_.Subscribe({ev::Ev_Mtpa_StartSecStrongAuth_Cmd, ev::Ev_Mtpa_PeerStrongAut_Cmd, ev::Ev_Mtpa_VerifyDynPwd_Cmd,
                   ev::Ev_Mtpa_PeerAutResult_Ntf, ev::Ev_Mtpa_CancelAuthXML_Cmd, ev::Ev_Mtpa_MakeCall_Cmd});
    ui_ = fx_.Bus().Fake("ui");
    ui_.Subscribe({ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd, ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf,
                   ev::Ev_MT_BLL_CancelAuth_Ntf, ev::Ev_MT_BLL_Conf_CallLinkState_Ntf});
    record_ = fx_.Bus().Fake("record");
    record_.Subscribe({ev::Ev_MT_RecordInsert_Req, ev::Ev_MT_RecordModify_Req});
    fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
    EXPECT_NE(Module().GetOwner(), nullptr) << "the module runs its timers on the service instance";
    mt::TMtTerminalName own;
    own.set_e164(kOwnNumber);
    WriteKey("emMt_Cfg_TerminalName", own);
    WriteKey("emMt_Rt_IsRtcRigisted", Bool(true));
    Apply(SecAuthSettings{});
    ClearAll();
  }
  ~SecAuthEnv() {
    // The module outlives the service's run in the test program.
    sectest::SecAuthClear::Clear();
    fx_.Bus().RunUntilIdle();
  }
  SecAuthEnv(const SecAuthEnv&) = delete;
  SecAuthEnv& operator=(const SecAuthEnv&) = delete;

  static Sec& Module() { return *Sec::GetInstance(); }
  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  mtservicetest::ServiceFixture& Fixture() { return fx_; }
  FakePeer& Mtsec() { return mtsec_; }
  FakePeer& Pa() { return pa_; }
  FakePeer& Ui() { return ui_; }
  FakePeer& Peer(SecAuthFrom from) {
    return from == SecAuthFrom::kMtsec ? mtsec_ : from == SecAuthFrom::kPa ? pa_ : ui_;
  }

  static void Apply(const SecAuthSettings& s) {
    switch (s.enable) {
      case SecAuthSettings::Enable::kOn:
        WriteKey("emMt_Cfg_TEnableStrongAut", Bool(true));
        break;
      case SecAuthSettings::Enable::kOff:
        WriteKey("emMt_Cfg_TEnableStrongAut", Bool(false));
        break;
      case SecAuthSettings::Enable::kUnreadable:
        ASSERT_NO_FATAL_FAILURE(sectest::StoreStrongAuthUnreadable());
        break;
    }
    WriteKey("emMt_Rt_IsBusiSecMt", Bool(s.busiSec));
    WriteKey("emMt_Cfg_SipConnection", U32(s.connect));
  }

  void Send(SecAuthFrom from, const char* name, const Bodies& bodies) {
    Peer(from).Send(svctest::Msg(name, bodies));
    Bus().RunUntilIdle();
  }

  // The own call placed at the desktop side (strong authentication on):
  // authenticating, the peers emptied.
  void OwnCallAuthenticating() {
    ui_.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(kOwnCall));
    Bus().RunUntilIdle();
    ASSERT_EQ(Module().m_emSecAutState, Sec::emSecAuting);
    ClearAll();
  }
  // mtsec passes the peer's request on (settings as given before).
  void PeerAuthenticating() {
    Send(SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest());
    ASSERT_EQ(Module().m_emSecAutState, Sec::emSecAuting);
    ClearAll();
  }
  void LocalResult(bool ok) { Send(SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf, {B(Bool(true)), B(Bool(ok))}); }
  void PeerResult(bool ok) {
    Send(SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf, {B(Bool(false)), B(Bool(ok)), B(Str("<result/>"))});
  }
  // A peer-started authentication that succeeded (timer 29497 running).
  void PeerSucceeded() {
    PeerAuthenticating();
    LocalResult(true);
    PeerResult(true);
    ASSERT_EQ(Module().m_emSecAutState, Sec::emSecAutsuc);
    ClearAll();
  }

  void ClearAll() {
    Bus().RunUntilIdle();
    mtsec_.Clear();
    pa_.Clear();
    ui_.Clear();
    record_.Clear();
  }

  // The names in order at one peer, and nothing else.
  static void ExpectOnly(FakePeer& peer, const std::vector<SecAuthOut>& want) {
    SCOPED_TRACE(peer.Name());
    for (const SecAuthOut& out : want) {
      mtbustest::Expectation got = peer.Expect(out.name);
      if (!got.Found() || !out.bodies) continue;
      got.WithBodyCount(static_cast<uint32_t>(out.bodies->size()));
      for (const auto& b : *out.bodies) got.With(*b);
    }
    peer.ExpectNothingElse();
  }

 private:
  mtservicetest::ServiceFixture fx_;
  FakePeer mtsec_;
  FakePeer pa_;
  FakePeer ui_;
  FakePeer record_;
};

// The cancel sequence's two messages with `reason` (on this side).
std::vector<SecAuthOut> CancelAtMtsec(const mt::TMtTerAuthMsg& authMsg, uint32_t reason) {
  return {{ev::Ev_MT_GetCancelAuthXml_Req, Bodies{B(authMsg), B(U32(reason))}}};
}
std::vector<SecAuthOut> CancelAtUi(uint32_t reason, bool here = true) {
  return {{ev::Ev_MT_BLL_CancelAuth_Ntf, Bodies{B(Bool(here)), B(U32(reason))}}};
}

enum class SecAuthStart { kIdle, kOwnCall, kPeerStarted, kPeerSucceeded };

struct SecAuthRow {
  const char* name;
  SecAuthStart start;
  SecAuthSettings settings;  // in force from the start on
  std::function<void(SecAuthEnv&)> before;  // more steps after the start (may be empty)
  SecAuthFrom from;
  const char* in;   // the incoming message (kClock: none)
  Bodies bodies;
  std::chrono::milliseconds advance;  // kClock: how far the clock moves
  std::vector<SecAuthOut> atMtsec;
  std::vector<SecAuthOut> atPa;
  std::vector<SecAuthOut> atUi;
  uint32_t state;
};

void RunSecAuthRows(const std::vector<SecAuthRow>& rows) {
  for (const SecAuthRow& row : rows) {
    SCOPED_TRACE(row.name);
    SecAuthEnv env;
    SecAuthEnv::Apply(row.settings);
    if (::testing::Test::HasFatalFailure()) return;
    switch (row.start) {
      case SecAuthStart::kIdle:
        break;
      case SecAuthStart::kOwnCall:
        env.OwnCallAuthenticating();
        break;
      case SecAuthStart::kPeerStarted:
        env.PeerAuthenticating();
        break;
      case SecAuthStart::kPeerSucceeded:
        env.PeerSucceeded();
        break;
    }
    if (::testing::Test::HasFatalFailure()) return;
    if (row.before) row.before(env);
    env.ClearAll();
    if (row.from == SecAuthFrom::kClock) {
      env.Bus().AdvanceBy(row.advance);
    } else {
      env.Send(row.from, row.in, row.bodies);
    }
    SecAuthEnv::ExpectOnly(env.Mtsec(), row.atMtsec);
    SecAuthEnv::ExpectOnly(env.Pa(), row.atPa);
    SecAuthEnv::ExpectOnly(env.Ui(), row.atUi);
    EXPECT_EQ(SecAuthEnv::Module().m_emSecAutState, row.state);
  }
}

const mt::TMtTerAuthMsg kPeerAuthMsg = AuthMsg(kPeerGuid, 0);
// This terminal authenticates the peer in a peer-started one.
const mt::TMtTerAuthCmd kTurnedCmd = AuthCmd(kOwnNumber, kPeerNumber);

using Enable = SecAuthSettings::Enable;
constexpr std::chrono::milliseconds kNoClock{0};

// ---------------------------------------------------------------- the peer's request

TEST(SecAuth, PeerRequestStartsPromptsOrCancels) {
  const Bodies startCmd{B(kTurnedCmd)};
  const Bodies getXml{B(kPeerAuthMsg), B(kTurnedCmd)};
  const Bodies dynPwdEmpty{B(kPeerAuthMsg), B(Str(kOwnNumber)), B(Bytes(""))};
  const std::vector<SecAuthRow> rows = {
      {"prompt over a GM TLS connection", SecAuthStart::kIdle, {}, {}, SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd,
       PeerRequest(), kNoClock,
       {{ev::Ev_MT_GetPeerAutXML_Req, getXml}},
       {{ev::Ev_Mtpa_StartSecStrongAuth_Cmd, startCmd}},
       {{ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd, Bodies{}}},
       Sec::emSecAuting},
      {"prompt over a QT TLS connection", SecAuthStart::kIdle, {.connect = 4}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest(), kNoClock,
       {{ev::Ev_MT_GetPeerAutXML_Req}},
       {{ev::Ev_Mtpa_StartSecStrongAuth_Cmd}},
       {{ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd}},
       Sec::emSecAuting},
      {"another connection type: cancel with reason 4", SecAuthStart::kIdle, {.connect = 1}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest(), kNoClock,
       CancelAtMtsec(kPeerAuthMsg, Sec::emSecAut_ErrConnect),
       {{ev::Ev_Mtpa_StartSecStrongAuth_Cmd}},
       CancelAtUi(Sec::emSecAut_ErrConnect),
       Sec::emSecAutidle},
      {"connection type unset (0): cancel with reason 4", SecAuthStart::kIdle, {.connect = 0}, {},
       SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest(), kNoClock,
       CancelAtMtsec(kPeerAuthMsg, Sec::emSecAut_ErrConnect),
       {{ev::Ev_Mtpa_StartSecStrongAuth_Cmd}},
       CancelAtUi(Sec::emSecAut_ErrConnect),
       Sec::emSecAutidle},
      {"business-security terminal: no prompt, whatever the connection", SecAuthStart::kIdle,
       {.busiSec = true, .connect = 1}, {}, SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest(), kNoClock,
       {{ev::Ev_MT_GetDynPwdInfo_Req, dynPwdEmpty}, {ev::Ev_MT_GetPeerAutXML_Req, getXml}},
       {{ev::Ev_Mtpa_StartSecStrongAuth_Cmd, startCmd}},
       {},
       Sec::emSecAuting},
      {"switched off: cancel with reason 4 at once", SecAuthStart::kIdle, {.enable = Enable::kOff}, {},
       SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest(), kNoClock,
       CancelAtMtsec(kPeerAuthMsg, Sec::emSecAut_ErrConnect),
       {},
       CancelAtUi(Sec::emSecAut_ErrConnect),
       Sec::emSecAutidle},
      {"setting unreadable counts as on", SecAuthStart::kIdle, {.enable = Enable::kUnreadable}, {},
       SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest(), kNoClock,
       {{ev::Ev_MT_GetPeerAutXML_Req, getXml}},
       {{ev::Ev_Mtpa_StartSecStrongAuth_Cmd, startCmd}},
       {{ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd}},
       Sec::emSecAuting},
      {"while another runs: ignored", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest("second-request"), kNoClock, {}, {}, {}, Sec::emSecAuting},
      {"after a success: starts again", SecAuthStart::kPeerSucceeded, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest(), kNoClock,
       {{ev::Ev_MT_GetPeerAutXML_Req, getXml}},
       {{ev::Ev_Mtpa_StartSecStrongAuth_Cmd, startCmd}},
       {{ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd}},
       Sec::emSecAuting},
  };
  RunSecAuthRows(rows);
}

// The peer answers the authentication of an own call: same call id only; no
// second start, no document request of this side.
TEST(SecAuth, PeerAnswerToAnOwnCall) {
  auto ownCallId = [] { return Sec::GetInstance()->m_tTerAuthMsg.callid(); };
  struct Row {
    const char* name;
    SecAuthSettings settings;
    bool sameCallId;
    std::vector<SecAuthOut> atMtsec;
    std::vector<SecAuthOut> atUi;
    uint32_t state;
  } const rows[] = {
      {"prompt", {}, true, {}, {{ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd}}, Sec::emSecAuting},
      {"wrong call id: only logged", {}, false, {}, {}, Sec::emSecAuting},
      {"business-security terminal", {.busiSec = true}, true, {{ev::Ev_MT_GetDynPwdInfo_Req}}, {}, Sec::emSecAuting},
      {"another connection type: cancel 4", {.connect = 2}, true, {{ev::Ev_MT_GetCancelAuthXml_Req}},
       {{ev::Ev_MT_BLL_CancelAuth_Ntf}}, Sec::emSecAutidle},
      {"switched off meanwhile: the own call's answer is not refused", {.enable = Enable::kOff}, true, {},
       {{ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd}}, Sec::emSecAuting},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SecAuthEnv env;
    env.OwnCallAuthenticating();
    if (::testing::Test::HasFatalFailure()) return;
    SecAuthEnv::Apply(row.settings);
    const std::string callid = ownCallId();
    svctest::ServiceLogCapture log(env.Fixture().Base() + "/sec_auth_answer.log");
    env.Send(SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd,
             {B(AuthMsg(row.sameCallId ? callid : "not-" + callid, 0)), B(AuthCmd(kPeerNumber, kOwnNumber))});
    log.Stop();
    SecAuthEnv::ExpectOnly(env.Mtsec(), row.atMtsec);
    SecAuthEnv::ExpectOnly(env.Pa(), {});
    SecAuthEnv::ExpectOnly(env.Ui(), row.atUi);
    EXPECT_EQ(SecAuthEnv::Module().m_emSecAutState, row.state);
    const bool logged = log.Text().find("[CMtServiceSecHandler::PeerNeedDynPwd_Cmd]callid error") != std::string::npos;
    EXPECT_EQ(logged, !row.sameCallId) << log.Text();
    if (row.state == Sec::emSecAuting) {
      EXPECT_EQ(ownCallId(), callid) << "the authentication goes on";
    }
  }
}

// ---------------------------------------------------------------- passwords and results

TEST(SecAuth, PasswordsAndResults) {
  const Bodies verifyFail{B(Bool(true)), B(Bool(false))};
  auto wrong = [](SecAuthEnv& env) { env.LocalResult(false); };
  auto localOk = [](SecAuthEnv& env) { env.LocalResult(true); };
  const std::vector<SecAuthRow> rows = {
      {"the password goes to mtsec with the own number", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kUi,
       ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, {B(Bytes(kPassword))}, kNoClock,
       {{ev::Ev_MT_GetDynPwdInfo_Req, Bodies{B(kPeerAuthMsg), B(Str(kOwnNumber)), B(Bytes(kPassword))}}},
       {}, {}, Sec::emSecAuting},
      {"own password right", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_ParseSecInfoResult_Ntf, {B(Bool(true)), B(Bool(true))}, kNoClock, {}, {},
       {{ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf, Bodies{B(Bool(true)), B(Bool(true))}}}, Sec::emSecAuting},
      {"first wrong password: asked again", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_ParseSecInfoResult_Ntf, verifyFail, kNoClock, {}, {},
       {{ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf, verifyFail}, {ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd, Bodies{}}},
       Sec::emSecAuting},
      {"second wrong password: asked again", SecAuthStart::kPeerStarted, {}, wrong, SecAuthFrom::kMtsec,
       ev::Ev_MT_ParseSecInfoResult_Ntf, verifyFail, kNoClock, {}, {},
       {{ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf}, {ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd}}, Sec::emSecAuting},
      {"third wrong password: cancel with reason 2, no prompt", SecAuthStart::kPeerStarted, {},
       [](SecAuthEnv& env) {
         env.LocalResult(false);
         env.LocalResult(false);
       },
       SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf, verifyFail, kNoClock,
       CancelAtMtsec(kPeerAuthMsg, Sec::emSecAuth_ErrOverTime), {},
       {{ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf, verifyFail}, CancelAtUi(Sec::emSecAuth_ErrOverTime)[0]},
       Sec::emSecAutidle},
      {"the peer's result goes to the protocol side", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_ParseSecInfoResult_Ntf, {B(Bool(false)), B(Bool(true)), B(Str("<ok/>"))}, kNoClock, {},
       {{ev::Ev_Mtpa_PeerAutResult_Ntf, Bodies{B(Str("<ok/>"))}}},
       {{ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf, Bodies{B(Bool(false)), B(Bool(true))}}}, Sec::emSecAuting},
      {"the peer's result without its answer: shown only", SecAuthStart::kPeerStarted, {}, localOk,
       SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf, {B(Bool(false)), B(Bool(true))}, kNoClock, {}, {},
       {{ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf}}, Sec::emSecAuting},
      {"both passed: success, the peer's call awaited", SecAuthStart::kPeerStarted, {}, localOk, SecAuthFrom::kMtsec,
       ev::Ev_MT_ParseSecInfoResult_Ntf, {B(Bool(false)), B(Bool(true)), B(Str("<ok/>"))}, kNoClock, {},
       {{ev::Ev_Mtpa_PeerAutResult_Ntf}}, {{ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf}}, Sec::emSecAutsuc},
      {"a wrong password after the peer passed: no success", SecAuthStart::kPeerStarted, {},
       [](SecAuthEnv& env) { env.PeerResult(true); }, SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf,
       verifyFail, kNoClock, {}, {},
       {{ev::Ev_MT_BLL_VerifyDynamicPwdRes_Ntf}, {ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd}}, Sec::emSecAuting},
  };
  RunSecAuthRows(rows);
}

// ---------------------------------------------------------------- cancels, relays, time-outs

TEST(SecAuth, CancelsRelaysAndTimeOuts) {
  const Bodies doc{B(Str("<doc/>"))};
  auto peerCancel = [](SecAuthEnv& env) {
    env.Send(SecAuthFrom::kMtsec, ev::Ev_MT_PeerCancelAuth_Ntf, {B(U32(Sec::emSecAuth_Cancel))});
  };
  const std::vector<SecAuthRow> rows = {
      {"desktop cancel while idle: only logged", SecAuthStart::kIdle, {}, {}, SecAuthFrom::kUi,
       ev::Ev_MT_BLL_CancelStrongAut_Cmd, {B(U32(1))}, kNoClock, {}, {}, {}, Sec::emSecAutidle},
      {"desktop cancel while authenticating", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kUi,
       ev::Ev_MT_BLL_CancelStrongAut_Cmd, {B(U32(1))}, kNoClock, CancelAtMtsec(kPeerAuthMsg, 1), {},
       CancelAtUi(1), Sec::emSecAutidle},
      {"desktop cancel after a success, its reason kept", SecAuthStart::kPeerSucceeded, {}, {}, SecAuthFrom::kUi,
       ev::Ev_MT_BLL_CancelStrongAut_Cmd, {B(U32(7))}, kNoClock, CancelAtMtsec(kPeerAuthMsg, 7), {}, CancelAtUi(7),
       Sec::emSecAutidle},
      {"the peer cancels: the desktop is told, with the peer's reason", SecAuthStart::kPeerStarted, {}, {},
       SecAuthFrom::kMtsec, ev::Ev_MT_PeerCancelAuth_Ntf, {B(U32(2))}, kNoClock, {}, {}, CancelAtUi(2, false),
       Sec::emSecAutidle},
      {"the peer cancels while idle: told all the same", SecAuthStart::kIdle, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_PeerCancelAuth_Ntf, {B(U32(3))}, kNoClock, {}, {}, CancelAtUi(3, false), Sec::emSecAutidle},
      {"the cancel document goes to the protocol side", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_GetCancelAuthXml_Rsp, doc, kNoClock, {}, {{ev::Ev_Mtpa_CancelAuthXML_Cmd, doc}}, {},
       Sec::emSecAutidle},
      {"the request document goes to the protocol side", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_GetPeerAutXML_Rsp, doc, kNoClock, {}, {{ev::Ev_Mtpa_PeerStrongAut_Cmd, doc}}, {},
       Sec::emSecAuting},
      {"the verification goes to the protocol side", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_GetDynPwdInfo_Rsp, doc, kNoClock, {}, {{ev::Ev_Mtpa_VerifyDynPwd_Cmd, doc}}, {},
       Sec::emSecAuting},
      {"the peer's security information goes to mtsec", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kPa,
       ev::Ev_Mtpa_SecInfo_Ntf, doc, kNoClock, {{ev::Ev_MT_ParseSecInfo_Cmd, doc}}, {}, {}, Sec::emSecAuting},
      {"no result in 120 s: cancel with reason 3", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kClock, nullptr,
       {}, kAuthWait + kSlack, CancelAtMtsec(kPeerAuthMsg, Sec::emSecAut_TimeOut), {},
       CancelAtUi(Sec::emSecAut_TimeOut), Sec::emSecAutidle},
      {"not before 120 s", SecAuthStart::kPeerStarted, {}, {}, SecAuthFrom::kClock, nullptr, {}, kAuthWait - kSlack,
       {}, {}, {}, Sec::emSecAuting},
      {"own call: no result in 120 s", SecAuthStart::kOwnCall, {}, {}, SecAuthFrom::kClock, nullptr, {},
       kAuthWait + kSlack, {{ev::Ev_MT_GetCancelAuthXml_Req}}, {}, CancelAtUi(Sec::emSecAut_TimeOut),
       Sec::emSecAutidle},
      {"success: the 120 s wait is over", SecAuthStart::kPeerSucceeded, {}, {}, SecAuthFrom::kClock, nullptr, {},
       kAuthWait + kSlack, {}, {}, {}, Sec::emSecAutsuc},
      {"success without the peer's call in 300 s: cancel with reason 3", SecAuthStart::kPeerSucceeded, {}, {},
       SecAuthFrom::kClock, nullptr, {}, kCallWait + kSlack, CancelAtMtsec(kPeerAuthMsg, Sec::emSecAut_TimeOut), {},
       CancelAtUi(Sec::emSecAut_TimeOut), Sec::emSecAutidle},
      {"the 300 s wait: nothing before it, the cancel after", SecAuthStart::kPeerSucceeded, {},
       [](SecAuthEnv& env) {
         env.Bus().AdvanceBy(kCallWait - kSlack);
         SecAuthEnv::ExpectOnly(env.Mtsec(), {});
         SecAuthEnv::ExpectOnly(env.Ui(), {});
         EXPECT_EQ(SecAuthEnv::Module().m_emSecAutState, Sec::emSecAutsuc);
       },
       SecAuthFrom::kClock, nullptr, {}, 2 * kSlack, CancelAtMtsec(kPeerAuthMsg, Sec::emSecAut_TimeOut), {},
       CancelAtUi(Sec::emSecAut_TimeOut), Sec::emSecAutidle},
      {"a reset does not stop the 300 s wait", SecAuthStart::kPeerSucceeded, {}, peerCancel, SecAuthFrom::kClock,
       nullptr, {}, kCallWait + kSlack, CancelAtMtsec(mt::TMtTerAuthMsg(), Sec::emSecAut_TimeOut), {},
       CancelAtUi(Sec::emSecAut_TimeOut), Sec::emSecAutidle},
      {"a cancel stops the 120 s wait", SecAuthStart::kPeerStarted, {}, peerCancel, SecAuthFrom::kClock, nullptr, {},
       kAuthWait + kSlack, {}, {}, {}, Sec::emSecAutidle},
  };
  RunSecAuthRows(rows);
}

// Results while no authentication runs are only logged: a stray pair does
// not succeed (no 300 s wait, so call control refuses no call), three stray
// failures cancel nothing. The relays pass on what comes all the same.
TEST(SecAuth, ResultsAndRelaysWhileIdle) {
  const Bodies doc{B(Str("<doc/>"))};
  const Bodies localOk{B(Bool(true)), B(Bool(true))};
  const Bodies peerOk{B(Bool(false)), B(Bool(true)), B(Str("<ok/>"))};
  const Bodies localFail{B(Bool(true)), B(Bool(false))};
  const std::vector<SecAuthRow> rows = {
      {"own result", SecAuthStart::kIdle, {}, {}, SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf, localOk,
       kNoClock, {}, {}, {}, Sec::emSecAutidle},
      {"the peer's result", SecAuthStart::kIdle, {}, {}, SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf,
       peerOk, kNoClock, {}, {}, {}, Sec::emSecAutidle},
      {"a pair: no success", SecAuthStart::kIdle, {}, [](SecAuthEnv& env) { env.LocalResult(true); },
       SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf, peerOk, kNoClock, {}, {}, {}, Sec::emSecAutidle},
      {"a pair: no 300 s wait either", SecAuthStart::kIdle, {},
       [](SecAuthEnv& env) {
         env.LocalResult(true);
         env.PeerResult(true);
       },
       SecAuthFrom::kClock, nullptr, {}, kCallWait + kSlack, {}, {}, {}, Sec::emSecAutidle},
      {"a third failure: no cancel", SecAuthStart::kIdle, {},
       [](SecAuthEnv& env) {
         env.LocalResult(false);
         env.LocalResult(false);
       },
       SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf, localFail, kNoClock, {}, {}, {}, Sec::emSecAutidle},
      {"the verification is relayed", SecAuthStart::kIdle, {}, {}, SecAuthFrom::kMtsec, ev::Ev_MT_GetDynPwdInfo_Rsp,
       doc, kNoClock, {}, {{ev::Ev_Mtpa_VerifyDynPwd_Cmd, doc}}, {}, Sec::emSecAutidle},
      {"the request document is relayed", SecAuthStart::kIdle, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_GetPeerAutXML_Rsp, doc, kNoClock, {}, {{ev::Ev_Mtpa_PeerStrongAut_Cmd, doc}}, {},
       Sec::emSecAutidle},
      {"the cancel document is relayed", SecAuthStart::kIdle, {}, {}, SecAuthFrom::kMtsec,
       ev::Ev_MT_GetCancelAuthXml_Rsp, doc, kNoClock, {}, {{ev::Ev_Mtpa_CancelAuthXML_Cmd, doc}}, {},
       Sec::emSecAutidle},
  };
  RunSecAuthRows(rows);
  // Nothing was counted.
  EXPECT_EQ(SecAuthEnv::Module().m_dwLocalAutErrCount, 0u);
  EXPECT_EQ(SecAuthEnv::Module().m_bIsLocalAutSuc, 0u);
  EXPECT_EQ(SecAuthEnv::Module().m_bIsPeerAutSuc, 0u);
}

// Mistyped or missing bodies change nothing and post nothing.
TEST(SecAuth, MistypedBodiesChangeNothing) {
  struct Row {
    const char* name;
    SecAuthStart start;
    SecAuthFrom from;
    const char* in;
    Bodies bodies;
  };
  const Row rows[] = {
      {"request without bodies", SecAuthStart::kIdle, SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd, {}},
      {"request with its bodies swapped", SecAuthStart::kIdle, SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd,
       {B(AuthCmd(kPeerNumber, kOwnNumber)), B(AuthMsg(kPeerGuid, 0))}},
      {"request without its command", SecAuthStart::kIdle, SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd,
       {B(AuthMsg(kPeerGuid, 0))}},
      {"password as text", SecAuthStart::kPeerStarted, SecAuthFrom::kUi, ev::Ev_MT_BLL_EnterDynamicPassword_Cmd,
       {B(Str(kPassword))}},
      {"password missing", SecAuthStart::kPeerStarted, SecAuthFrom::kUi, ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, {}},
      {"result with one flag", SecAuthStart::kPeerStarted, SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf,
       {B(Bool(true))}},
      {"result as numbers", SecAuthStart::kPeerStarted, SecAuthFrom::kMtsec, ev::Ev_MT_ParseSecInfoResult_Ntf,
       {B(U32(1)), B(U32(1))}},
      {"desktop cancel without a reason", SecAuthStart::kPeerStarted, SecAuthFrom::kUi,
       ev::Ev_MT_BLL_CancelStrongAut_Cmd, {}},
      {"desktop cancel with a flag", SecAuthStart::kPeerStarted, SecAuthFrom::kUi, ev::Ev_MT_BLL_CancelStrongAut_Cmd,
       {B(Bool(true))}},
      {"peer cancel without a reason", SecAuthStart::kPeerStarted, SecAuthFrom::kMtsec, ev::Ev_MT_PeerCancelAuth_Ntf,
       {}},
      {"peer cancel with a text", SecAuthStart::kPeerStarted, SecAuthFrom::kMtsec, ev::Ev_MT_PeerCancelAuth_Ntf,
       {B(Str("2"))}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SecAuthEnv env;
    if (row.start == SecAuthStart::kPeerStarted) env.PeerAuthenticating();
    if (::testing::Test::HasFatalFailure()) return;
    const uint32_t state = SecAuthEnv::Module().m_emSecAutState;
    const std::string callid = SecAuthEnv::Module().m_tTerAuthMsg.callid();
    env.Send(row.from, row.in, row.bodies);
    SecAuthEnv::ExpectOnly(env.Mtsec(), {});
    SecAuthEnv::ExpectOnly(env.Pa(), {});
    SecAuthEnv::ExpectOnly(env.Ui(), {});
    EXPECT_EQ(SecAuthEnv::Module().m_emSecAutState, state);
    EXPECT_EQ(SecAuthEnv::Module().m_tTerAuthMsg.callid(), callid);
    EXPECT_EQ(SecAuthEnv::Module().m_dwLocalAutErrCount, 0u);
  }
  // A request with a wrong body is left to the later modules (0); a result
  // or a cancel with one is taken (1).
  Sec& sec = SecAuthEnv::Module();
  CMtMsg noBodies;
  noBodies.SetMsgId(ev::Ev_MT_PeerNeedAuth_Cmd);
  EXPECT_EQ(sec.PeerNeedDynPwd_Cmd(&noBodies, 0, 0), 0u);
  EXPECT_EQ(sec.PeerNeedDynPwd_Cmd(nullptr, 0, 0), 0u);
  EXPECT_EQ(sec.OnParseSecInfo_Ntf(&noBodies, 0, 0), 1u);
  EXPECT_EQ(sec.OnCancelStrongAut_Cmd(&noBodies, 0, 0), 1u);
  EXPECT_EQ(sec.OnEnterDynamicPassword_Cmd(nullptr, 0, 0), 1u);
}

// ---------------------------------------------------------------- the own call

// The own call's authentication: the GUID names it, the peer is the called
// number, this terminal the one authenticated; nothing is dialled until both
// sides passed, then the call goes out with the GUID as its call id.
TEST(SecAuth, OwnCallWaitsAndGoesOnWithItsGuid) {
  SecAuthEnv env;
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/sec_auth_own.log");
  env.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(kOwnCall));
  env.Bus().RunUntilIdle();
  Sec& sec = SecAuthEnv::Module();
  ASSERT_EQ(sec.m_emSecAutState, Sec::emSecAuting);
  EXPECT_EQ(sec.m_bIsAuthForCall, 1u);
  const std::string guid = sec.m_tTerAuthMsg.callid();
  EXPECT_EQ(guid.size(), 32u) << guid;
  EXPECT_EQ(guid.find_first_not_of("0123456789abcdef"), std::string::npos) << guid;
  const mt::TMtTerAuthCmd sent = AuthCmd(kOwnNumber, kPeerNumber);  // this terminal authenticates the called one
  SecAuthEnv::ExpectOnly(env.Mtsec(), {{ev::Ev_MT_GetPeerAutXML_Req, Bodies{B(AuthMsg(guid, 1)), B(sent)}}});
  SecAuthEnv::ExpectOnly(env.Pa(), {{ev::Ev_Mtpa_StartSecStrongAuth_Cmd, Bodies{B(sent)}}});
  SecAuthEnv::ExpectOnly(env.Ui(), {});  // no link state: the call waits
  EXPECT_EQ(callouttest::CallControl().GetCallState(), mt::emCallIdle);
  EXPECT_NE(log.Text().find("[CMtServiceSecHandler::StartStrongAutCall]achGuid=" + guid), std::string::npos)
      << log.Text();

  // The peer asks for this terminal's password; the user gives it; both pass.
  env.Send(SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd, {B(AuthMsg(guid, 1)), B(AuthCmd(kPeerNumber, kOwnNumber))});
  SecAuthEnv::ExpectOnly(env.Ui(), {{ev::Ev_MT_BLL_PeerNeedDynPwd_Cmd}});
  env.Send(SecAuthFrom::kUi, ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, {B(Bytes(kPassword))});
  SecAuthEnv::ExpectOnly(env.Mtsec(),
                         {{ev::Ev_MT_GetDynPwdInfo_Req, Bodies{B(AuthMsg(guid, 1)), B(Str(kOwnNumber)), B(Bytes(kPassword))}}});
  env.LocalResult(true);
  env.ClearAll();
  env.PeerResult(true);
  EXPECT_EQ(sec.m_emSecAutState, Sec::emSecAutsuc);
  EXPECT_STREQ(sec.m_achQtCallGuid, guid.c_str());
  mtbustest::Expectation placed = env.Pa().Prepone(ev::Ev_Mtpa_MakeCall_Cmd);
  const auto* param = placed.Found() ? placed.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->callid(), guid);
  ASSERT_EQ(param->called_alias().alias_size(), 1);
  EXPECT_EQ(param->called_alias().alias(0).alias(), kPeerNumber);
  EXPECT_EQ(callouttest::CallControl().GetCallState(), mt::emCallOuting);
  // The authenticated call's release resets the module.
  env.Pa().Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(mt::emDisconnect_Normal), U32(mt::emrtc)));
  env.Bus().RunUntilIdle();
  EXPECT_EQ(callouttest::CallControl().GetCallState(), mt::emCallIdle);
  EXPECT_EQ(sec.m_emSecAutState, Sec::emSecAutidle);
  EXPECT_TRUE(sec.m_tTerAuthMsg.callid().empty());
  log.Stop();
}

// Called directly: no call parameters, no message: nothing changes.
TEST(SecAuth, StartWithoutCallParametersChangesNothing) {
  SecAuthEnv env;
  Sec& sec = SecAuthEnv::Module();
  CMtMsg wrong;
  wrong.SetMsgId(ev::Ev_MT_BLL_Conf_MakeCall_Cmd);
  wrong.AddBody(U32(1));
  EXPECT_EQ(sec.StartStrongAutCall(nullptr, 0, 0), 1u);
  EXPECT_EQ(sec.StartStrongAutCall(&wrong, 0, 0), 1u);
  env.Bus().RunUntilIdle();
  EXPECT_EQ(sec.m_emSecAutState, Sec::emSecAutidle);
  EXPECT_EQ(sec.m_bIsAuthForCall, 0u);
  EXPECT_TRUE(sec.m_tTerAuthMsg.callid().empty());
  SecAuthEnv::ExpectOnly(env.Mtsec(), {});
  SecAuthEnv::ExpectOnly(env.Pa(), {});
  // And with them: the authentication starts, 1.
  CMtMsg call;
  call.AddBody(FromText<mt::TMtCallParam>(kOwnCall));
  EXPECT_EQ(sec.StartStrongAutCall(&call, 0, 0), 1u);
  env.Bus().RunUntilIdle();
  EXPECT_EQ(sec.m_emSecAutState, Sec::emSecAuting);
  SecAuthEnv::ExpectOnly(env.Mtsec(), {{ev::Ev_MT_GetPeerAutXML_Req}});
  SecAuthEnv::ExpectOnly(env.Pa(), {{ev::Ev_Mtpa_StartSecStrongAuth_Cmd}});
}

// ---------------------------------------------------------------- creation and join

// A peer's request while call control creates or joins a conference gives
// call control's wait the authentication's 120 s; the authentication's end
// (any reset) ends the creation or the join with reason 48.
TEST(SecAuth, ResetDuringCreateOrJoinEndsItWithReason48) {
  struct Row {
    const char* name;
    bool create;
    const char* endBy;  // the message that ends the authentication
  } const rows[] = {
      {"creating, desktop cancel", true, ev::Ev_MT_BLL_CancelStrongAut_Cmd},
      {"joining, desktop cancel", false, ev::Ev_MT_BLL_CancelStrongAut_Cmd},
      {"creating, peer cancel", true, ev::Ev_MT_PeerCancelAuth_Ntf},
      {"joining, peer cancel", false, ev::Ev_MT_PeerCancelAuth_Ntf},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    callconftest::CallConfFixture f;
    FakePeer mtsec = f.Bus().Fake("mtsec");
    FakePeer desk = f.Bus().Fake("desk");
    const sectest::SecAuthClear clear;  // idle again at the end, its timers stopped
    SecAuthEnv::Apply({});
    f.Bus().RunUntilIdle();
    if (row.create) {
      f.Creating();
    } else {
      f.Joining();
    }
    mtsec.Send(svctest::Msg(ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest()));
    f.Bus().RunUntilIdle();
    ASSERT_EQ(Sec::GetInstance()->m_emSecAutState, Sec::emSecAuting);
    // Past call control's own 20 s wait: the wait now runs 120 s.
    f.Bus().AdvanceBy(callconftest::kCallConfWait + kSlack);
    EXPECT_EQ(callconftest::CallConfFixture::State(), row.create ? mt::emCallRasConfCreating : mt::emCallRasConfJoining);
    f.Ui().Clear();
    f.Pa().Clear();
    if (row.endBy == std::string(ev::Ev_MT_PeerCancelAuth_Ntf)) {
      mtsec.Send(row.endBy, U32(1));
    } else {
      desk.Send(row.endBy, U32(1));
    }
    f.Bus().RunUntilIdle();
    f.ExpectEnded(mt::emDisConnect_AuthenticationErr);
    EXPECT_EQ(callconftest::CallConfFixture::State(), mt::emCallIdle);
    EXPECT_EQ(Sec::GetInstance()->m_emSecAutState, Sec::emSecAutidle);
  }
}

// A peer's request restarts call control's wait for its creation or join
// with 120 s from the request: when the authentication succeeds (its own
// 120 s timer stops), call control's time-out comes only at 120 s, not
// before, and ends the attempt as its own time-out does.
TEST(SecAuth, CreateOrJoinWaitRunsTheAuthenticationsTimeAfterSuccess) {
  for (const bool create : {true, false}) {
    SCOPED_TRACE(create ? "creating" : "joining");
    callconftest::CallConfFixture f;
    FakePeer mtsec = f.Bus().Fake("mtsec");
    const sectest::SecAuthClear clear;  // idle again at the end, its timers stopped
    SecAuthEnv::Apply({});
    f.Bus().RunUntilIdle();
    if (create) {
      f.Creating();
    } else {
      f.Joining();
    }
    auto send = [&](const char* name, const Bodies& bodies) {
      mtsec.Send(svctest::Msg(name, bodies));
      f.Bus().RunUntilIdle();
    };
    send(ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest());  // the restart
    send(ev::Ev_MT_ParseSecInfoResult_Ntf, {B(Bool(true)), B(Bool(true))});
    send(ev::Ev_MT_ParseSecInfoResult_Ntf, {B(Bool(false)), B(Bool(true)), B(Str("<ok/>"))});
    ASSERT_EQ(Sec::GetInstance()->m_emSecAutState, Sec::emSecAutsuc);
    f.Ui().Clear();
    f.Pa().Clear();
    f.Bus().AdvanceBy(kAuthWait - kSlack);
    EXPECT_EQ(callconftest::CallConfFixture::State(), create ? mt::emCallRasConfCreating : mt::emCallRasConfJoining);
    f.Ui().ExpectNone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
    f.Pa().ExpectNone(create ? ev::Ev_Mtpa_RasClearCreateConf_Cmd : ev::Ev_Mtpa_RasClearJoinConf_Cmd);
    f.Bus().AdvanceBy(2 * kSlack);
    f.ExpectEnded(create ? mt::emDisconnect_Createconftimeout : mt::emDisconnect_Joinconftimeout);
    f.Pa().Prepone(create ? ev::Ev_Mtpa_RasClearCreateConf_Cmd : ev::Ev_Mtpa_RasClearJoinConf_Cmd);
    EXPECT_EQ(callconftest::CallConfFixture::State(), mt::emCallIdle);
  }
}

// ---------------------------------------------------------------- log lines

TEST(SecAuth, LogLines) {
  SecAuthEnv env;
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/sec_auth_lines.log");
  env.Send(SecAuthFrom::kUi, ev::Ev_MT_BLL_CancelStrongAut_Cmd, {B(U32(1))});
  env.PeerAuthenticating();
  env.LocalResult(false);
  env.PeerResult(true);
  env.Send(SecAuthFrom::kUi, ev::Ev_MT_BLL_CancelStrongAut_Cmd, {B(U32(1))});
  SecAuthEnv::Apply({.connect = 1});
  env.Send(SecAuthFrom::kMtsec, ev::Ev_MT_PeerNeedAuth_Cmd, PeerRequest());
  env.Send(SecAuthFrom::kMtsec, ev::Ev_MT_PeerCancelAuth_Ntf, {B(U32(2))});
  env.LocalResult(true);  // while idle
  const Bodies doc{B(Str("<doc/>"))};
  env.Send(SecAuthFrom::kMtsec, ev::Ev_MT_GetPeerAutXML_Rsp, doc);
  env.Send(SecAuthFrom::kPa, ev::Ev_Mtpa_SecInfo_Ntf, doc);
  env.Send(SecAuthFrom::kMtsec, ev::Ev_MT_GetDynPwdInfo_Rsp, doc);
  env.Send(SecAuthFrom::kMtsec, ev::Ev_MT_GetCancelAuthXml_Rsp, doc);
  SecAuthEnv::Apply({});
  env.OwnCallAuthenticating();
  env.Bus().AdvanceBy(kAuthWait + kSlack);
  log.Stop();
  const std::string text = log.Text();
  for (const char* line : {
           "(mtservicesechandler.cpp:",
           "[CMtServiceSecHandler::OnParseSecInfo_Ntf]emSecAutidle return!",
           "[CMtServiceSecHandler::OnGetPeerAutXML_Rsp]...",
           "[CMtServiceSecHandler::OnSecInfo_Ntf]...",
           "[CMtServiceSecHandler::OnGetDynPwdInfo_Rsp]...",
           "[CMtServiceSecHandler::OnGetCancelAuthXml_Rsp]...",
           "[CMtServiceSecHandler::StartStrongAutCall]...",
           "[CMtServiceSecHandler::StartStrongAutCall]achGuid=",
           "[CMtServiceSecHandler::OnSecAuthTimeout]...",
           "[CMtServiceSecHandler::OnCancelStrongAut_Cmd]emSecAutidle return!",
           "[CMtServiceSecHandler::PeerNeedDynPwd_Cmd]SetSecAutState...",
           "[CMtServiceSecHandler::PeerNeedDynPwd_Cmd].Ev_MT_GetPeerAutXML_Req",
           "[CMtServiceSecHandler::PeerNeedDynPwd_Cmd]...",
           "[CMtServiceSecHandler::OnParseSecInfo_Ntf]ptLocal->1,ptResult->0",
           "[CMtServiceSecHandler::OnParseSecInfo_Ntf]m_bIsLocalAutSuc->0,m_bIsPeerAutSuc->0",
           "[CMtServiceSecHandler::OnParseSecInfo_Ntf]ptLocal->0,ptResult->1",
           "[CMtServiceSecHandler::OnParseSecInfo_Ntf]m_bIsLocalAutSuc->0,m_bIsPeerAutSuc->1",
           "[CMtServiceSecHandler::OnCancelStrongAut_Cmd]...",
           "[CMtServiceSecHandler::PeerNeedDynPwd_Cmd] the connect type is not right",
           "[CMtServiceSecHandler::OnPeerCancalAuth_Ntf]...",
       }) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  EXPECT_EQ(text.find("ERROR"), std::string::npos) << text;
}

// ---------------------------------------------------------------- the dynamic password

// The password reaches mtsec once, and is printed nowhere: not in the
// service's lines (the message trace on, every level), and not by the
// record printer for the two messages that carry it.
TEST(SecAuth, DynamicPasswordIsNeverPrinted) {
  SecAuthEnv env;
  env.PeerAuthenticating();
  svctest::LevelLogCapture log(env.Fixture().Base() + "/sec_auth_pwd.log");  // DEBUG lines too
  EXPECT_EQ(mtservicemsgtrace(1), 0);
  env.Bus().RunUntilIdle();
  env.Send(SecAuthFrom::kUi, ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, {B(Bytes(kPassword))});
  EXPECT_EQ(mtservicemsgtrace(0), 0);
  env.Bus().RunUntilIdle();
  log.Stop();
  SecAuthEnv::ExpectOnly(env.Mtsec(), {{ev::Ev_MT_GetDynPwdInfo_Req,
                                        Bodies{B(kPeerAuthMsg), B(Str(kOwnNumber)), B(Bytes(kPassword))}}});
  const std::string text = svctest::AllLogText(env.Fixture().Base(), log.All());
  EXPECT_NE(text.find("[CMtServiceSecHandler::OnEnterDynamicPassword_Cmd]..."), std::string::npos) << text;
  EXPECT_NE(text.find(std::string("********** ") + ev::Ev_MT_BLL_EnterDynamicPassword_Cmd + " Coming"),
            std::string::npos)
      << "the trace ran";
  EXPECT_EQ(text.find(kPassword), std::string::npos) << text;

  // The printer of message bodies masks the password of both names, and only
  // there.
  const mt::TBytes pwd = Bytes(kPassword);
  for (const char* name : {ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, ev::Ev_MT_GetDynPwdInfo_Req}) {
    SCOPED_TRACE(name);
    EXPECT_TRUE(MtIsSecretBody(name, pwd));
    EXPECT_EQ(DescribeMsgBody(name, pwd), kSecretMask);
    EXPECT_EQ(DescribeMsgBody(name, pwd, {.single_line = true, .cut_over = 0}).find(kPassword), std::string::npos);
  }
  EXPECT_FALSE(MtIsSecretBody(ev::Ev_MT_GetDynPwdInfo_Req, Str(kOwnNumber)));
  EXPECT_EQ(DescribeMsgBody(ev::Ev_MT_GetDynPwdInfo_Req, Str(kOwnNumber)), "value: \"1234\"\n");
  EXPECT_FALSE(MtIsSecretBody(ev::Ev_MT_GetDynPwdInfo_Rsp, pwd));
  EXPECT_NE(DescribeMsgBody(ev::Ev_MT_GetDynPwdInfo_Rsp, pwd).find(kPassword), std::string::npos);
}

// A test's failure text about a password body prints it masked, as every
// printer of bodies does; other bodies of the message print whole.
TEST(SecAuth, FailureTextsOfAPasswordBodyPrintNoPassword) {
  constexpr char kOther[] = "other-secret-99";
  SecAuthEnv env;
  env.PeerAuthenticating();
  env.Send(SecAuthFrom::kUi, ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, {B(Bytes(kPassword))});
  EXPECT_NONFATAL_FAILURE(env.Mtsec().Expect(ev::Ev_MT_GetDynPwdInfo_Req).WithBody(2, Bytes(kOther)),
                          "body 2 is mt.TBytes {******}, expected mt.TBytes {******}");

  env.Send(SecAuthFrom::kUi, ev::Ev_MT_BLL_EnterDynamicPassword_Cmd, {B(Bytes(kPassword))});
  ::testing::TestPartResultArray failures;
  {
    ::testing::ScopedFakeTestPartResultReporter catcher(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
    env.Mtsec().Expect(ev::Ev_MT_GetDynPwdInfo_Req).WithBody(1, Str("9999")).WithBody(2, Bytes(kOther));
    env.Mtsec().Expect(ev::Ev_MT_GetDynPwdInfo_Req);  // none more: the text names none
  }
  ASSERT_EQ(failures.size(), 3);
  const std::string number = failures.GetTestPartResult(0).message();
  EXPECT_NE(number.find("body 1 is mt.TString {value: \"1234\" }, expected mt.TString {value: \"9999\" }"),
            std::string::npos)
      << number;
  for (int i = 0; i < failures.size(); ++i) {
    const std::string text = failures.GetTestPartResult(i).message();
    EXPECT_EQ(text.find(kPassword), std::string::npos) << text;
    EXPECT_EQ(text.find(kOther), std::string::npos) << text;
  }
  EXPECT_NE(std::string(failures.GetTestPartResult(1).message()).find(kSecretMask), std::string::npos);
}

// After the post, the received password and the request's copy are zeroed
// in place, then emptied.
TEST(SecAuth, DynamicPasswordIsWipedAfterThePost) {
  SecAuthEnv env;
  env.PeerAuthenticating();
  Sec& sec = SecAuthEnv::Module();
  CMtMsg entered;
  entered.SetMsgId(ev::Ev_MT_BLL_EnterDynamicPassword_Cmd);
  entered.AddBody(Bytes(kPassword));
  std::string* value = entered.GetMutableBody<mt::TBytes>(0)->mutable_value();
  const char* buffer = value->data();
  const size_t size = value->size();
  EXPECT_EQ(sec.OnEnterDynamicPassword_Cmd(&entered, 0, 0), 1u);
  env.Bus().RunUntilIdle();
  SecAuthEnv::ExpectOnly(env.Mtsec(), {{ev::Ev_MT_GetDynPwdInfo_Req,
                                        Bodies{B(kPeerAuthMsg), B(Str(kOwnNumber)), B(Bytes(kPassword))}}});
  const auto* left = entered.GetBody<mt::TBytes>(0);
  ASSERT_NE(left, nullptr) << "the body stays, empty";
  EXPECT_TRUE(left->value().empty());
  EXPECT_EQ(value->data(), buffer) << "emptied in place";
  EXPECT_EQ(std::string(buffer, size), std::string(size, '\0')) << "zeroed before it was emptied";
}

}  // namespace
}  // namespace sec_auth_test
