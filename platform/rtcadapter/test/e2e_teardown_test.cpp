// Teardown during traffic: the adapter goes while the server floods its
// connection and the adapter answers, and leaves no thread behind.

#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "zurtest/threads.h"

namespace e2e {
namespace {

using TeardownE2eTest = E2eTest;

TEST_F(TeardownE2eTest, TeardownDuringTrafficLeavesNoThread) {
  ASSERT_TRUE(fake_.Start());
  // One quiet round first, so that whatever the platform starts once is
  // running when the threads are counted.
  InitAdapter();
  DestroyAdapter();
  // (Threads of the quiet round that have ended but are still listed do
  // not count: ThreadCount skips ended tasks.)
  const size_t baseline = zurtest::ThreadCount();

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    InitAdapter();
    int32_t result = 0;
    Register(fake_.port(), "reg-busy-" + std::to_string(round), &result);
    ASSERT_EQ(result, emRtcAuthSuccess);
    const std::string callid = "call-busy-" + std::to_string(round);
    const int hCall = ConnectedCall(fake_, callid, 9);
    ASSERT_GE(hCall, 0);
    EXPECT_GT(zurtest::ThreadCount(), baseline) << "the adapter runs its worker";

    // The server floods keepalives (each answered, each handed up) and a
    // notification; the adapter goes while they arrive.
    Json::Value ka;
    ka["callid"] = callid;
    ka["msgid"] = "keepalive";
    ka["cseq"] = "next";
    ASSERT_FALSE(fake_.Send(ka, -1, 400, 1, true).empty());
    ASSERT_TRUE(UpCalls::Get().WaitFor(kCall, emRtcCallKeepAlive)) << "the flood has begun";
    for (int i = 0; i < round * 5; ++i) ASSERT_EQ(SendCall(hCall, emRtcCallKeepAlive), 0);
    EXPECT_EQ(zrtDestroyRtcAdapter(), 0);

    // A joined thread can stay listed an instant: polled, bounded.
    EXPECT_TRUE(zurtest::WaitThreadCount(baseline)) << "every thread of the adapter has ended";
    EXPECT_EQ(zurtest::ThreadCount(), baseline);
    // The API is closed: calls fail instead of reaching freed state.
    int hApp = -1;
    EXPECT_EQ(zrtCallGetAppHandle(hCall, &hApp), -1);
    EXPECT_EQ(SendCall(hCall, emRtcCallKeepAlive), -1);
    UpCalls::Get().Take();
  }
}

}  // namespace
}  // namespace e2e
