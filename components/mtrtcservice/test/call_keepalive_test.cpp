// The call keep-alive ("round trip") on the running service: its interval,
// the answers in both directions, the end of a call whose keep-alive
// answers and incoming media have both stopped, and the server lost during
// a call.

#include <string>

#include <gtest/gtest.h>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcreg.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"

namespace {

using rtcsvctest::kCall;
using rtcsvctest::RtcEnv;

// A timer fires at most this long after its time (100 ms wheel slots, steps
// of 100 ms of the virtual clock), never before.
constexpr uint32_t kCallKaLate = 300;

size_t CallKaSent(RtcEnv& env) { return env.Adp().Sends(kCall, emRtcCallKeepAlive).size(); }
size_t CallKaByes(RtcEnv& env) { return env.Adp().Sends(kCall, emRtcCallBye).size(); }

// The peer's keep-alive answer (the 64-character call id).
void CallKaAnswer(RtcEnv& env) {
  char callId[64] = {};
  rtcsvctest::SetText(callId, env.Call()->CallId());
  env.UpCall(emRtcCallKeepAliveRsp, callId);
}

void CallKaMedia(RtcEnv& env, bool arriving) {
  env.Mp().Send(ev::Ev_MtRtcCodeStreamStatus_Ntf, mtpbtest::Bool(arriving));
  env.Run();
}

class CallKeepAliveTest : public ::testing::Test {
 protected:
  void Connected() {
    env.Connect();
    ASSERT_EQ(env.Call()->CallState(), emRtcCallConnected);
    env.Adp().ClearCalls();
  }
  RtcEnv env;
};

TEST_F(CallKeepAliveTest, IntervalFollowsConfiguredKeepAliveAfterFirst) {
  struct Row {
    const char* name;
    bool configured;
    uint32_t value;
    uint32_t laterMs;  // the interval after the first (10 s)
  };
  const Row rows[] = {
      {"not configured", false, 0, 10000},
      {"30 s", true, 30, 10000},
      {"31 s", true, 31, 10000},
      {"45 s", true, 45, 15000},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    if (row.configured) rtcsvctest::Write("emMt_Cfg_SipKeepAliveItrvl", mtpbtest::U32(row.value));
    Connected();
    env.Advance(9900);
    EXPECT_EQ(CallKaSent(env), 0u);
    env.Advance(kCallKaLate);
    const auto sent = env.Adp().Sends(kCall, emRtcCallKeepAlive);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].bytes.size(), 64u);
    EXPECT_EQ(std::string(sent[0].bytes.c_str()), env.Call()->CallId());
    EXPECT_EQ(sent[0].handle, env.Call()->CallHandle());
    CallKaAnswer(env);
    env.Advance(row.laterMs - 100);
    EXPECT_EQ(CallKaSent(env), 1u);
    env.Advance(kCallKaLate);
    EXPECT_EQ(CallKaSent(env), 2u);
    // Next row on a new call.
    env.Svc().Send(ev::Ev_Mtpa_Hangup_Cmd, mtpbtest::U32(1));
    env.Run();
    TRtcDisconnect bye{};
    bye.m_emReason = 2;
    env.UpCall(emRtcCallDisconnect, bye);
  }
}

TEST_F(CallKeepAliveTest, PeerKeepAliveIsAnswered) {
  Connected();
  char callId[64] = {};
  rtcsvctest::SetText(callId, env.Call()->CallId());
  env.UpCall(emRtcCallKeepAlive, callId);
  const auto sent = env.Adp().Sends(kCall, emRtcCallKeepAliveRsp);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].bytes.size(), 64u);
  EXPECT_EQ(std::string(sent[0].bytes.c_str()), env.Call()->CallId());
}

TEST_F(CallKeepAliveTest, CallEndsOnlyWhenKeepAliveAndMediaHaveStopped) {
  struct Row {
    const char* name;
    bool mediaStopsFirst;
  };
  const Row rows[] = {{"without media", true}, {"with media", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Connected();
    if (row.mediaStopsFirst) CallKaMedia(env, false);
    EXPECT_EQ(CallKaByes(env), 0u);  // keep-alive answers still arrive
    // Steps a little longer than the interval: each timer starts when the
    // one before fired.
    env.Advance(10000 + kCallKaLate);  // keep-alive
    env.Advance(10000 + kCallKaLate);  // miss 1, again
    env.Advance(10000 + kCallKaLate);  // miss 2, again
    EXPECT_EQ(CallKaSent(env), 3u);
    EXPECT_EQ(CallKaByes(env), 0u);
    env.Advance(10000 + kCallKaLate);  // miss 3
    if (row.mediaStopsFirst) {
      ASSERT_EQ(CallKaByes(env), 1u);
    } else {
      // Media still arrives: the call stays and keep-alives go on.
      EXPECT_EQ(CallKaByes(env), 0u);
      env.Advance(30000);
      EXPECT_EQ(CallKaByes(env), 0u);
      EXPECT_GT(CallKaSent(env), 4u);
      CallKaMedia(env, false);
      ASSERT_EQ(CallKaByes(env), 1u);
    }
    const auto bye = env.Adp().Sends(kCall, emRtcCallBye)[0].As<TRtcDisconnect>();
    EXPECT_EQ(bye.m_emReason, 4);  // emDisconnect_Unreachable on the wire
    TRtcDisconnect confirm{};
    confirm.m_emReason = 2;
    env.UpCall(emRtcCallDisconnect, confirm);
    auto got = env.Svc().Prepone(ev::Ev_Mtpa_CallDisconnected_Ntf);
    got.WithBody(0, mtpbtest::U32(3));
  }
}

TEST_F(CallKeepAliveTest, AnswerResetsMisses) {
  Connected();
  CallKaMedia(env, false);
  for (int i = 0; i < 3; ++i) env.Advance(10000 + kCallKaLate);  // keep-alive, miss 1, miss 2
  CallKaAnswer(env);
  for (int i = 0; i < 3; ++i) env.Advance(10000 + kCallKaLate);  // keep-alive, miss 1, miss 2
  EXPECT_EQ(CallKaByes(env), 0u);  // the answer reset the count
  env.Advance(10000 + kCallKaLate);  // miss 3
  EXPECT_EQ(CallKaByes(env), 1u);
}

// The RTC server lost during a call, as the adapter reports it: the
// connection's registration is told at once (reason 3) and sent again on a
// new connection; three reconnects later the adapter gives that up
// (reason 2). The calls of the lost connection are not told. The terminal
// service hears of the loss when the registration fails (unreachable); the
// call goes on until the keep-alive rule ends it: three missed answers with
// no media, then the bye, which nobody confirms, and the 20-s hang-up wait.
TEST_F(CallKeepAliveTest, ServerLostDuringCallFailsTheRegistrationAtOnceAndTheKeepAliveEndsTheCall) {
  env.Register();
  ASSERT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistered);
  Connected();
  const int regHandle = env.Reg()->RegHandle();
  env.Svc().Clear();
  env.Adp().ClearCalls();

  // The connection closed: the registration again, on its handle, silently.
  TRtcUnRegMsg notice{};
  notice.m_emReason = 3;
  env.UpReg(emRtcRegTransportLost, notice);
  const auto again = env.Adp().Sends(rtcsvctest::kReg, emRtcRegisterReq);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0].handle, regHandle);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistering);
  env.Svc().ExpectNone(ev::Ev_Mtpa_RegResult_Ntf);

  // The new connection given up: unreachable, reported at once, before the
  // registration's own wait.
  env.Advance(3000);
  notice.m_emReason = 2;
  env.UpReg(emRtcRegTransportLost, notice);
  env.Svc()
      .Prepone(ev::Ev_Mtpa_RegResult_Ntf)
      .WithBody(0, mtpbtest::U32(5))
      .WithBody(1, mtpbtest::Bool(false))
      .WithBody(2, mtpbtest::U32(72));
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegFailed);
  // The call is not touched by it.
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  EXPECT_EQ(env.Call()->CallState(), emRtcCallConnected);
  EXPECT_EQ(CallKaByes(env), 0u);

  // The server's media stopped with it (the bridge's report); the
  // keep-alive goes out 10 s after the connection and is not answered.
  CallKaMedia(env, false);
  env.Advance(7000 + kCallKaLate);  // keep-alive
  EXPECT_EQ(CallKaSent(env), 1u);
  env.Advance(10000 + kCallKaLate);  // miss 1, again
  env.Advance(10000 + kCallKaLate);  // miss 2, again
  EXPECT_EQ(CallKaSent(env), 3u);
  EXPECT_EQ(CallKaByes(env), 0u);
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  env.Advance(10000 + kCallKaLate);  // miss 3: the bye, unreachable
  ASSERT_EQ(CallKaByes(env), 1u);
  EXPECT_EQ(env.Adp().Sends(kCall, emRtcCallBye)[0].As<TRtcDisconnect>().m_emReason, 4);
  EXPECT_EQ(env.Call()->CallState(), emRtcCallHanguping);
  // No confirmation comes: the hang-up wait (20 s from the bye, which went
  // out within the last step) ends the call with the reason the terminal
  // gave.
  env.Advance(15000);
  env.Svc().ExpectNone(ev::Ev_Mtpa_CallDisconnected_Ntf);
  EXPECT_EQ(env.Call()->CallState(), emRtcCallHanguping);
  env.Advance(5000 + kCallKaLate);
  env.Svc()
      .Prepone(ev::Ev_Mtpa_CallDisconnected_Ntf)
      .WithBody(0, mtpbtest::U32(3))
      .WithBody(1, mtpbtest::U32(5));
  EXPECT_EQ(env.Call()->CallState(), emRtcCallIdle);
}

}  // namespace
