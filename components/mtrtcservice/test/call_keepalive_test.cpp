// The call keep-alive ("round trip") on the running service: its interval,
// the answers in both directions, and the end of a call whose keep-alive
// answers and incoming media have both stopped.

#include <string>

#include <gtest/gtest.h>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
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

}  // namespace
