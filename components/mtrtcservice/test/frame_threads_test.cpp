// Up-calls from several adapter threads at once: each thread's events
// arrive in its own order, none is lost, and the service answers every one.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtrtcadp.h"
#include "mtrtccommon.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace {

using rtcsvctest::RtcEnv;

constexpr int kFrameThreads = 3;
constexpr int kFramePerThread = 100;

// Thread t's n-th keep-alive: its call id names both.
TRtcDisconnect FrameKeepAlive(int thread, int seq) {
  TRtcDisconnect rec{};
  std::snprintf(rec.m_achCallId, sizeof rec.m_achCallId, "t%d-%d", thread, seq);
  return rec;
}

std::vector<std::function<void()>> FrameSenders(rtcsvctest::FakeAdapter& adp, int hCall, int perThread) {
  std::vector<std::function<void()>> senders;
  for (int t = 0; t < kFrameThreads; ++t) {
    senders.emplace_back([&adp, hCall, perThread, t] {
      for (int n = 0; n < perThread; ++n) {
        const TRtcDisconnect rec = FrameKeepAlive(t, n);
        (void)adp.UpCall(t, hCall, emRtcCallKeepAlive, rec);
      }
    });
  }
  return senders;
}

TEST(FrameThreads, UpCallsFromThreeThreadsArriveInPerThreadOrder) {
  rtcsvctest::RtcEnvOptions options;
  options.startService = false;
  RtcEnv env(options);
  // The binding's up-calls installed as the service installs them; a fake
  // in the service's place takes what they post.
  void* callbacks[4] = {reinterpret_cast<void*>(&CMtRtcAdp::OnCBRegCtrlMsg),
                        reinterpret_cast<void*>(&CMtRtcAdp::OnCBCallCtrlMsg),
                        reinterpret_cast<void*>(&CMtRtcAdp::OnCBConfCtrlMsg),
                        reinterpret_cast<void*>(&CMtRtcAdp::OnCBWithoutCallMsg)};
  ASSERT_EQ(rtcsvctest::FakeAdapter::Api().zrtSetAdapterCallBacks(callbacks), 0);
  auto self = env.Bus().Fake("FrameSelf", kMtRtcServiceAppId);
  env.Run();

  rtcsvctest::FakeAdapter::OnThreads(FrameSenders(env.Adp(), 1, kFramePerThread));
  env.Run();

  std::map<int, int> next;  // thread -> next sequence number expected
  for (int i = 0; i < kFrameThreads * kFramePerThread; ++i) {
    auto got = self.Expect(ev::Ev_MtRtc_CallRoundTrip_Ntf);
    ASSERT_TRUE(got.Found()) << i;
    const auto* handle = got.Msg().GetBody<mt::TStackHandle>(0);
    const auto* bytes = got.Msg().GetBody<mt::TBytes>(1);
    ASSERT_NE(handle, nullptr);
    ASSERT_NE(bytes, nullptr);
    ASSERT_EQ(bytes->value().size(), sizeof(TRtcDisconnect));
    int thread = -1;
    int seq = -1;
    ASSERT_EQ(std::sscanf(bytes->value().c_str(), "t%d-%d", &thread, &seq), 2);
    EXPECT_EQ(handle->app_call(), thread);
    EXPECT_EQ(seq, next[thread]) << "thread " << thread;
    next[thread] = seq + 1;
  }
  self.ExpectNothingElse();
  for (int t = 0; t < kFrameThreads; ++t) EXPECT_EQ(next[t], kFramePerThread) << t;
}

TEST(FrameThreads, ServiceAnswersEveryKeepAliveFromConcurrentThreads) {
  RtcEnv env;
  env.Connect();
  const int hCall = env.CallHandle();
  ASSERT_GE(hCall, 0);
  env.Adp().ClearCalls();
  constexpr int kPerThread = 50;  // within the service's mailbox

  rtcsvctest::FakeAdapter::OnThreads(FrameSenders(env.Adp(), hCall, kPerThread));
  env.Run();
  const auto answers = env.Adp().Sends(rtcsvctest::kCall, emRtcCallKeepAliveRsp);
  EXPECT_EQ(answers.size(), static_cast<size_t>(kFrameThreads * kPerThread));
  for (const auto& answer : answers) EXPECT_EQ(answer.handle, hCall);
  EXPECT_EQ(env.CallHandle(), hCall);
}

}  // namespace
