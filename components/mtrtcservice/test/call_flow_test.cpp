// The RTC call on the running service: made, taken, refused, hung up, timed
// out and failed, on the fake adapter and the virtual clock.

#include <cstddef>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconvert.h"
#include "mtutils/mtutils.h"
#include "frame_log.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/shell.h"
#include "zur/zur.h"
#include "zurtest/loopback.h"

namespace {

using rtcsvctest::kCall;
using rtcsvctest::RtcEnv;

constexpr uint32_t kCallTestRtc = 5;         // emrtc
constexpr uint32_t kCallTestLocal = 4;       // emDisconnect_Local (adapter reason 5)
constexpr int kCallTestIncoming = 7;         // handle of an incoming call
constexpr int kCallTestSecond = 8;           // handle of a second incoming call
// A timer fires at most this long after its time (100 ms wheel slots, steps
// of 100 ms of the virtual clock), never before.
constexpr uint32_t kCallTestLate = 300;

mt::TMtCallParam CallTestParam(uint32_t rate = 2048, uint32_t protocol = kCallTestRtc) {
  mt::TMtCallParam param;
  param.set_conf_protocol(static_cast<mt::EmConfProtocol>(protocol));
  param.set_call_rate(rate);
  mt::TMtAlias* called = param.mutable_called_alias()->add_alias();
  called->set_type(mt::emE164);
  called->set_alias("7654321");
  param.mutable_called_addr()->set_ip(rtcsvctest::NetIp("127.0.0.1"));
  param.mutable_called_addr()->set_port(7961);
  return param;
}

// The record of a call coming in from a conference.
TRtcCallParam CallTestIncomingRecord(const char* callId, uint32_t rate = 1024) {
  mt::TMtCallParam param = CallTestParam(rate);
  param.set_callid(callId);
  mt::TMtAlias* calling = param.mutable_calling_alias()->add_alias();
  calling->set_type(mt::emE164);
  calling->set_alias("5550001");
  TRtcCallParam rec;
  RtcDefaultCallRecord(rec);
  RtcCallParamToRecord(param, rec);
  return rec;
}

void CallTestMake(RtcEnv& env, const mt::TMtCallParam& param) {
  env.Svc().Send(ev::Ev_Mtpa_MakeCall_Cmd, param);
  env.Run();
}

void CallTestHangup(RtcEnv& env, uint32_t reason) {
  env.Svc().Send(ev::Ev_Mtpa_Hangup_Cmd, mtpbtest::U32(reason));
  env.Run();
}

void CallTestIncoming(RtcEnv& env, int hCall, const char* callId, uint32_t rate = 1024) {
  env.UpCall(emRtcCallCallIncomming, CallTestIncomingRecord(callId, rate), hCall);
}

void CallTestDisconnect(RtcEnv& env, int32_t adpReason, uint8_t extension = 0, int hCall = -2) {
  TRtcDisconnect rec{};
  rec.m_emReason = adpReason;
  rec.m_byExtension = extension;
  env.UpCall(emRtcCallDisconnect, rec, hCall);
}

void CallTestExpectDisconnected(RtcEnv& env, uint32_t reason, uint32_t extension = 0) {
  auto got = env.Svc().Prepone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  got.WithBody(0, mtpbtest::U32(reason)).WithBody(1, mtpbtest::U32(kCallTestRtc)).WithBody(2, mtpbtest::U32(extension));
}

std::vector<rtcsvctest::AdpCall> CallTestByes(RtcEnv& env) { return env.Adp().Sends(kCall, emRtcCallBye); }

class CallFlowTest : public ::testing::Test {
 protected:
  RtcEnv env;
};

TEST_F(CallFlowTest, MadeCallSendsSetupAndConnects) {
  CallTestMake(env, CallTestParam());
  const auto setup = env.Adp().Sends(kCall, emRtcCallSetup);
  ASSERT_EQ(setup.size(), 1u);
  const TRtcCallParam rec = setup[0].As<TRtcCallParam>();
  EXPECT_EQ(RtcCallRecordResCode(rec), 15u);
  EXPECT_EQ(setup[0].handle, env.Call()->CallHandle());
  EXPECT_EQ(env.Call()->CallId(), std::string(rec.m_achCallId));
  EXPECT_FALSE(env.Call()->CallId().empty());
  EXPECT_TRUE(env.Call()->IsCallidUsed());
  EXPECT_EQ(env.Call()->CallState(), emRtcCallCreating);
  EXPECT_EQ(env.Adp().Calls("zrtCreateNewCall").at(0).handle, 0);  // application handle 0

  env.UpCall(emRtcCallConnect, rec);
  auto connected = env.Svc().Prepone(ev::Ev_Mtpa_CallConnected_Ntf);
  ASSERT_TRUE(connected.Found());
  const auto* param = connected.Msg().GetBody<mt::TMtCallParam>(0);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->conf_protocol(), mt::emrtc);
  EXPECT_EQ(param->conf_base_info().resolution(), mt::emMtHD720p1280x720);
  env.Svc().Prepone(ev::Ev_MT_MeetingType_Ntf);
  EXPECT_EQ(env.Call()->CallState(), emRtcCallConnected);
  EXPECT_EQ(env.Call()->GetConfE164(0), "7654321");  // the called E.164 of the setup
  EXPECT_EQ(env.Call()->GetConfE164(1), "7654321");  // no main conference: the same
  // Connected: the 32 s set-up time-out is gone.
  env.Advance(32000);
  EXPECT_TRUE(CallTestByes(env).empty());
}

TEST_F(CallFlowTest, MakeCallThatCannotBeMadeOnlyLogs) {
  // Not the RTC protocol, and a body of another type.
  CallTestMake(env, CallTestParam(2048, 1));
  env.Svc().Send(ev::Ev_Mtpa_MakeCall_Cmd, mtpbtest::U32(5));
  env.Run();
  EXPECT_TRUE(env.Adp().Calls("zrtCreateNewCall").empty());
  EXPECT_EQ(env.Call()->CallState(), emRtcCallIdle);
  // While a call exists.
  env.Connect();
  env.Adp().ClearCalls();
  CallTestMake(env, CallTestParam());
  EXPECT_TRUE(env.Adp().Calls("zrtCreateNewCall").empty());
  EXPECT_TRUE(CallTestByes(env).empty());
  EXPECT_EQ(env.Call()->CallState(), emRtcCallConnected);
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
}

TEST_F(CallFlowTest, FailedSetupEndsCallLocally) {
  const char* fns[] = {"zrtCreateNewCall", "zrtSendCallCtrlMsg"};
  for (const char* fn : fns) {
    SCOPED_TRACE(fn);
    env.Adp().FailNext(fn);
    CallTestMake(env, CallTestParam());
    CallTestExpectDisconnected(env, kCallTestLocal);
    EXPECT_EQ(env.Call()->CallState(), emRtcCallIdle);
    EXPECT_FALSE(env.Call()->IsCallidUsed());
  }
  // Nothing times out afterwards.
  env.Advance(32000);
  EXPECT_TRUE(CallTestByes(env).empty());
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
}

TEST_F(CallFlowTest, CallRateDecidesAudioOnly) {
  struct Row {
    uint32_t rate;
    uint32_t joinType;  // EmMtMediaType
    int32_t audioOnly;  // the record's flag
  };
  const Row rows[] = {{32, 2, 1}, {64, 2, 1}, {65, 3, 1}, {2048, 3, 0}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.rate);
    env.Adp().ClearCalls();
    CallTestMake(env, CallTestParam(row.rate));
    EXPECT_EQ(env.Call()->JoinConfType(), row.joinType);
    const auto setup = env.Adp().Sends(kCall, emRtcCallSetup);
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(setup[0].As<TRtcCallParam>().m_tTermSet.m_bAudioJoinConf, row.audioOnly);
    CallTestHangup(env, 1);
    CallTestDisconnect(env, 2);
  }
}

TEST_F(CallFlowTest, AudioOnlyCallSendsRate64) {
  // A call made at 32 kbit/s goes out as a 64 kbit/s audio call.
  mt::TMtCallParam expected = CallTestParam(64);
  CallTestMake(env, CallTestParam(32));
  const auto setup = env.Adp().Sends(kCall, emRtcCallSetup);
  ASSERT_EQ(setup.size(), 1u);
  expected.set_callid(env.Call()->CallId());
  TRtcCallParam want;
  RtcDefaultCallRecord(want);
  RtcCallParamToRecord(expected, want);
  const TRtcCallParam got = setup[0].As<TRtcCallParam>();
  EXPECT_EQ(got.m_tConfDesc.m_dwConfBitrate, want.m_tConfDesc.m_dwConfBitrate);
  EXPECT_EQ(got.m_tConfDesc.m_tMediaCap.m_byVideoNum, want.m_tConfDesc.m_tMediaCap.m_byVideoNum);
}

TEST_F(CallFlowTest, UnansweredSetupTimesOutAfter32s) {
  CallTestMake(env, CallTestParam());
  env.Advance(31900);
  EXPECT_TRUE(CallTestByes(env).empty());
  env.Advance(kCallTestLate);
  auto byes = CallTestByes(env);
  ASSERT_EQ(byes.size(), 1u);
  const TRtcDisconnect bye = byes[0].As<TRtcDisconnect>();
  EXPECT_EQ(bye.m_emReason, 30);  // emDisconnect_P2Ptimeout on the wire
  EXPECT_EQ(bye.m_byExtension, 0);
  EXPECT_EQ(std::string(bye.m_achCallId), env.Call()->CallId());
  EXPECT_EQ(env.Call()->CallState(), emRtcCallHanguping);
  // The peer never confirms: 20 s later the call ends locally with the reason given.
  env.Advance(19700);  // the wait started when the time-out fired, up to 200 ms late
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  env.Advance(2 * kCallTestLate);
  CallTestExpectDisconnected(env, 26);
  EXPECT_EQ(env.Call()->CallState(), emRtcCallIdle);
  EXPECT_EQ(CallTestByes(env).size(), 1u);
}

TEST_F(CallFlowTest, ConnectedCallWithoutTerminalNumberTimesOutAfter320s) {
  env.Connect();
  env.Advance(319900);
  EXPECT_TRUE(CallTestByes(env).empty());
  env.Advance(kCallTestLate);
  const auto byes = CallTestByes(env);
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_EQ(byes[0].As<TRtcDisconnect>().m_emReason, 30);
}

TEST_F(CallFlowTest, TerminalNumberStopsThe320sTimeOut) {
  env.Connect();
  env.Assign(192, 3);
  env.Advance(320000 + kCallTestLate);
  EXPECT_TRUE(CallTestByes(env).empty());
  EXPECT_EQ(env.Call()->CallState(), emRtcCallConnected);
}

TEST_F(CallFlowTest, HangupSendsByeAndDisconnectReportsGivenReason) {
  struct Row {
    const char* name;
    bool withProtocol;
    uint32_t protocol;
    bool hangsUp;
  };
  const Row rows[] = {
      {"reason only", false, 0, true},
      {"RTC protocol", true, kCallTestRtc, true},
      {"another protocol", true, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    env.Connect();
    env.Svc().Clear();
    env.Adp().ClearCalls();
    const mt::TU32 reason = mtpbtest::U32(1);  // emDisconnect_Normal
    const mt::TU32 protocol = mtpbtest::U32(row.protocol);
    if (row.withProtocol) {
      env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_Hangup_Cmd, {&reason, &protocol}));
    } else {
      env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_Hangup_Cmd, {&reason}));
    }
    env.Run();
    if (!row.hangsUp) {
      EXPECT_TRUE(CallTestByes(env).empty());
      EXPECT_EQ(env.Call()->CallState(), emRtcCallConnected);
      CallTestHangup(env, 1);
    }
    auto byes = CallTestByes(env);
    ASSERT_EQ(byes.size(), 1u);
    EXPECT_EQ(byes[0].As<TRtcDisconnect>().m_emReason, 2);  // normal on the wire
    EXPECT_EQ(byes[0].handle, env.Call()->CallHandle());
    EXPECT_EQ(env.Call()->CallState(), emRtcCallHanguping);
    // Again while hanging up: only logged.
    CallTestHangup(env, 1);
    EXPECT_EQ(CallTestByes(env).size(), 1u);
    // The peer confirms with its own reason; the one given counts.
    CallTestDisconnect(env, 8);
    CallTestExpectDisconnected(env, 1);
    EXPECT_EQ(env.Call()->CallState(), emRtcCallIdle);
    EXPECT_FALSE(env.Call()->IsCallidUsed());
  }
}

TEST_F(CallFlowTest, PeerDisconnectReportsConvertedReason) {
  struct Row {
    int32_t adpReason;
    uint8_t extension;
    uint32_t reason;  // EmMtCallDisReason
  };
  const Row rows[] = {{1, 0, 0}, {2, 0, 1}, {4, 0, 3}, {26, 9, 65}, {100, 0, 38}, {999, 0, 5}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.adpReason);
    env.Connect();
    env.Svc().Clear();
    CallTestDisconnect(env, row.adpReason, row.extension);
    CallTestExpectDisconnected(env, row.reason, row.extension);
    EXPECT_EQ(env.Call()->CallState(), emRtcCallIdle);
    EXPECT_FALSE(env.Call()->MeetingChange());
  }
}

TEST_F(CallFlowTest, ShortAndEmptyRecordsAreReadOverDefaults) {
  // A disconnect record cut after its reason: the rest stays default.
  env.Connect();
  TRtcDisconnect rec{};
  rec.m_emReason = 2;
  rec.m_byExtension = 7;
  env.UpCall(emRtcCallDisconnect, static_cast<const void*>(&rec),
             static_cast<uint16_t>(offsetof(TRtcDisconnect, m_byExtension)), env.CallHandle());
  CallTestExpectDisconnected(env, 1, 0);
  // An empty record: adapter reason 0, an unknown end.
  env.Connect();
  env.UpCall(emRtcCallDisconnect, static_cast<const void*>(nullptr), uint16_t{0}, env.CallHandle());
  CallTestExpectDisconnected(env, 5, 0);
  EXPECT_EQ(env.Call()->CallState(), emRtcCallIdle);
}

TEST_F(CallFlowTest, IncomingCallIsOfferedAcceptedAndConnected) {
  CallTestIncoming(env, kCallTestIncoming, "incoming-1", 1024);
  auto incoming = env.Svc().Prepone(ev::Ev_Mtpa_CallIncoming_Ntf);
  ASSERT_TRUE(incoming.Found());
  const mt::TMtCallParam offered = *incoming.Msg().GetBody<mt::TMtCallParam>(0);
  EXPECT_EQ(offered.callid(), "incoming-1");
  EXPECT_EQ(env.Call()->CallState(), emRtcCallincoming);
  EXPECT_EQ(env.Call()->CallHandle(), kCallTestIncoming);
  EXPECT_EQ(env.Call()->CallId(), "incoming-1");
  EXPECT_EQ(env.Call()->GetConfE164(0), "5550001");

  mt::TMtCallParam accept = offered;
  accept.clear_callid();
  env.Svc().Send(ev::Ev_Mtpa_AcceptCall_Cmd, accept);
  env.Run();
  const auto answers = env.Adp().Sends(kCall, emRtcCallAnswer);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].handle, kCallTestIncoming);
  EXPECT_STREQ(answers[0].As<TRtcCallParam>().m_achCallId, "incoming-1");  // the call's own id
  EXPECT_EQ(env.Call()->CallState(), emRtcCallAccepted);

  // The connect record of the server carries no rate: the incoming one counts.
  TRtcCallParam connect;
  RtcDefaultCallRecord(connect);
  rtcsvctest::SetText(connect.m_achCallId, "incoming-1");
  env.UpCall(emRtcCallConnect, connect, kCallTestIncoming);
  auto connected = env.Svc().Prepone(ev::Ev_Mtpa_CallConnected_Ntf);
  ASSERT_TRUE(connected.Found());
  EXPECT_EQ(connected.Msg().GetBody<mt::TMtCallParam>(0)->call_rate(), offered.call_rate());
  EXPECT_EQ(env.Call()->CallState(), emRtcCallConnected);
}

TEST_F(CallFlowTest, AcceptOutsideRingingOrFailingAnswer) {
  // No ringing call: nothing is answered.
  env.Svc().Send(ev::Ev_Mtpa_AcceptCall_Cmd, CallTestParam());
  env.Run();
  EXPECT_TRUE(env.Adp().Sends(kCall, emRtcCallAnswer).empty());
  // An answer that cannot be sent ends the call locally.
  CallTestIncoming(env, kCallTestIncoming, "incoming-2");
  env.Adp().FailNext("zrtSendCallCtrlMsg");
  env.Svc().Send(ev::Ev_Mtpa_AcceptCall_Cmd, CallTestParam());
  env.Run();
  CallTestExpectDisconnected(env, kCallTestLocal);
  EXPECT_EQ(env.Call()->CallState(), emRtcCallIdle);
}

TEST_F(CallFlowTest, RingingCallTimesOutAfter32s) {
  CallTestIncoming(env, kCallTestIncoming, "incoming-3");
  env.Advance(32000 + kCallTestLate);
  const auto byes = CallTestByes(env);
  ASSERT_EQ(byes.size(), 1u);
  EXPECT_EQ(byes[0].handle, kCallTestIncoming);
  EXPECT_STREQ(byes[0].As<TRtcDisconnect>().m_achCallId, "incoming-3");
}

TEST_F(CallFlowTest, SecondIncomingCallIsRefusedBusy) {
  struct Row {
    const char* name;
    bool connected;  // the first call is connected (else it rings)
  };
  const Row rows[] = {{"while ringing", false}, {"while connected", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.connected) {
      env.Connect();
    } else {
      CallTestIncoming(env, kCallTestIncoming, "first-call");
    }
    const int first = env.Call()->CallHandle();
    const uint32_t state = env.Call()->CallState();
    env.Svc().Clear();
    env.Adp().ClearCalls();
    CallTestIncoming(env, kCallTestSecond, "second-call");
    const auto byes = CallTestByes(env);
    ASSERT_EQ(byes.size(), 1u);
    EXPECT_EQ(byes[0].handle, kCallTestSecond);
    EXPECT_EQ(byes[0].As<TRtcDisconnect>().m_emReason, 1);  // busy on the wire
    EXPECT_STREQ(byes[0].As<TRtcDisconnect>().m_achCallId, "second-call");
    env.Svc().ExpectNone(ev::Ev_Mtpa_CallIncoming_Ntf);
    EXPECT_EQ(env.Call()->CallHandle(), first);
    EXPECT_EQ(env.Call()->CallState(), state);
    // The first call goes on undisturbed and ends normally.
    CallTestHangup(env, 1);
    CallTestDisconnect(env, 2);
    CallTestExpectDisconnected(env, 1);
  }
}

TEST_F(CallFlowTest, MakeCallDuringRingingReplacesRingingCall) {
  struct Row {
    const char* name;
    bool byeFails;
  };
  const Row rows[] = {{"bye sent", false}, {"bye cannot be sent", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    env.Adp().ClearCalls();
    CallTestIncoming(env, kCallTestIncoming, "ringing-call");
    env.Svc().Clear();
    if (row.byeFails) env.Adp().FailNext("zrtSendCallCtrlMsg");
    CallTestMake(env, CallTestParam());
    const auto byes = env.Adp().Calls("zrtSendCallCtrlMsg");
    ASSERT_FALSE(byes.empty());
    EXPECT_EQ(byes[0].type, emRtcCallBye);
    EXPECT_EQ(byes[0].handle, kCallTestIncoming);
    EXPECT_EQ(byes[0].As<TRtcDisconnect>().m_emReason, 1);  // busy
    if (!row.byeFails) {
      EXPECT_EQ(env.Call()->CallState(), emRtcCallOuting);
      EXPECT_TRUE(env.Adp().Sends(kCall, emRtcCallSetup).empty());
      CallTestDisconnect(env, 2, 0, kCallTestIncoming);
    }
    // The ringing call ends without a report; the new call goes out.
    env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
    const auto setup = env.Adp().Sends(kCall, emRtcCallSetup);
    ASSERT_EQ(setup.size(), 1u);
    EXPECT_EQ(setup[0].handle, env.Call()->CallHandle());
    EXPECT_NE(setup[0].handle, kCallTestIncoming);
    EXPECT_EQ(env.Call()->CallState(), emRtcCallCreating);
    EXPECT_TRUE(env.Call()->IsCallidUsed());
    // End it for the next row.
    CallTestHangup(env, 1);
    CallTestDisconnect(env, 2);
    CallTestExpectDisconnected(env, 1);
  }
}

TEST_F(CallFlowTest, WronglyFormedEventsChangeNothing) {
  CallTestMake(env, CallTestParam());
  const int handle = env.Call()->CallHandle();
  mt::TStackHandle h;
  h.set_call(handle);
  // Connect and disconnect without their records, a hang-up without its reason.
  env.PostToService(rtcsvctest::Msg(ev::Ev_MtRtc_CallConnected_Cmd, {&h}));
  env.PostToService(rtcsvctest::Msg(ev::Ev_MtRtc_CallDisConnected_Cmd, {&h}));
  env.Svc().Send(ev::Ev_Mtpa_Hangup_Cmd, mtpbtest::Str("1"));
  env.Run();
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallConnected_Ntf);
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  EXPECT_TRUE(CallTestByes(env).empty());
  EXPECT_EQ(env.Call()->CallState(), emRtcCallCreating);
  // The set-up time-out still runs.
  env.Advance(32000 + kCallTestLate);
  EXPECT_EQ(CallTestByes(env).size(), 1u);
}

TEST_F(CallFlowTest, EventsOfAnotherCallAreDropped) {
  env.Connect();
  env.Svc().Clear();
  const int handle = env.Call()->CallHandle();
  CallTestDisconnect(env, 2, 0, handle + 10);
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  EXPECT_EQ(env.Call()->CallState(), emRtcCallConnected);
}

TEST_F(CallFlowTest, LocalAddressChangeRenewsTransportOnlyWhenConnected) {
  CallTestIncoming(env, kCallTestIncoming, "ringing-call");
  env.Svc().Send(ev::Ev_MT_UIChangeLocalIP_Ntf);
  env.Run();
  EXPECT_TRUE(env.Adp().Calls("zrtCallUpdateTransport").empty());
  CallTestHangup(env, 1);
  CallTestDisconnect(env, 2, 0, kCallTestIncoming);

  env.Connect();
  env.Svc().Send(ev::Ev_MT_UIChangeLocalIP_Ntf);
  env.Run();
  const auto renewed = env.Adp().Calls("zrtCallUpdateTransport");
  ASSERT_EQ(renewed.size(), 1u);
  EXPECT_EQ(renewed[0].handle, env.Call()->CallHandle());
}

// Puts the platform's shell back as the other telnet tests leave it (off,
// the automatic range, no credentials), however the test ends.
struct CallTestShellReset {
  CallTestShellReset() = default;
  CallTestShellReset(const CallTestShellReset&) = delete;
  CallTestShellReset& operator=(const CallTestShellReset&) = delete;
  ~CallTestShellReset() {
    (void)ZurTelSvrStop();
    (void)ZurTelSvrSetPort(0);
    ZurSetTelnetUserPwd(nullptr, nullptr);
  }
};

TEST_F(CallFlowTest, TelnetSwitchKeepsPlatformRules) {
  const CallTestShellReset reset;
  // Neither credentials nor a port: the shell stays closed.
  env.Svc().Send(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd, mtpbtest::Bool(true));
  env.Run();
  EXPECT_EQ(ZurTelSvrState(), 0u);
  env.Svc().Send(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd, mtpbtest::Bool(false));
  env.Run();
  EXPECT_EQ(ZurTelSvrState(), 0u);

  // A fixed port (free a moment ago, the kernel's choice) without
  // configured credentials: the platform refuses to open the shell.
  uint16_t port = 0;
  {
    zurtest::HeldPort pick;
    port = pick.port();
  }
  ASSERT_NE(port, 0);
  ASSERT_EQ(ZurTelSvrSetPort(port), 0);
  env.Svc().Send(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd, mtpbtest::Bool(true));
  env.Run();
  EXPECT_EQ(ZurTelSvrState(), 0u);
  EXPECT_EQ(ZurTelSvrPort(), 0);
  ASSERT_EQ(ZurTelSvrSetPort(0), 0);

  // Credentials without a fixed port (no --shell-port): the shell is not
  // opened on the automatic range, nothing listens.
  ZurSetTelnetUserPwd("rtc-tester", "Rtc-Shell-4417");
  ASSERT_EQ(ZurTelSvrFixedPort(), 0);
  {
    rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/telnet.log");
    env.Svc().Send(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd, mtpbtest::Bool(true));
    env.Run();
    const std::string text = log.Finish();
    EXPECT_NE(text.find("[CMtRtcCall::SetUsePfcTelnet] no debug-shell port was given: the platform's telnet shell "
                        "stays off"),
              std::string::npos)
        << text;
  }
  EXPECT_EQ(ZurTelSvrState(), 0u);
  EXPECT_EQ(ZurTelSvrPort(), 0);

  // Credentials and the fixed port: the shell starts on it and stops again.
  ASSERT_EQ(ZurTelSvrSetPort(port), 0);
  env.Svc().Send(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd, mtpbtest::Bool(true));
  env.Run();
  EXPECT_EQ(ZurTelSvrState(), 1u);
  EXPECT_EQ(ZurTelSvrPort(), port);
  {
    zurtest::LoopbackClient probe(port, 2);
    EXPECT_TRUE(probe.connected());
  }
  env.Svc().Send(ev::Ev_Mtpa_SetUsePfcTelnet_Cmd, mtpbtest::Bool(false));
  env.Run();
  EXPECT_TRUE(env.Bus().RunUntil([] { return ZurTelSvrPort() == 0; }));
  EXPECT_EQ(ZurTelSvrState(), 0u);
}

}  // namespace
