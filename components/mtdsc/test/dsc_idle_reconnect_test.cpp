// A call after the platform clock jumped over the store's idle time (the
// server closed the kept connections meanwhile) is answered at once: the
// client reconnects and sends the request again, it never waits for an
// answer on a closed connection.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include "dsc_store_fixture.h"
#include "mtdsc/mtdsc.h"
#include "structbase.pb.h"
#include "zur/clock.h"

namespace dsc_idle_reconnect_test {

constexpr uint64_t kDscIdleTestJumpMs = 61000;  // over the store's 60 s idle time

class DscIdleReconnectTest : public DscStoreTest {
 protected:
  DscIdleReconnectTest() : DscStoreTest("mtdsc_idle") {}

  // Runs fn on another thread; a call that waits for ever ends the run
  // (abort) instead of hanging it.
  static int Bounded(const std::function<int()>& fn) {
    auto done = std::make_shared<std::promise<int>>();
    std::future<int> result = done->get_future();
    std::thread([fn, done] { done->set_value(fn()); }).detach();
    if (result.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "the call did not end";
      std::abort();
    }
    return result.get();
  }
};

TEST_F(DscIdleReconnectTest, CallsAfterTheIdleCloseAreAnswered) {
  ZurManualClock clock;
  mt::TU32 n;
  n.set_value(5);
  ASSERT_EQ(Bounded([&] { return mtDscSetData("emMt_Cfg_IdleN", &n); }), 0);
  mt::TU32 got;
  ASSERT_EQ(Bounded([&] { return mtDscGetData("emMt_Cfg_IdleN", &got); }), 0);
  for (int round = 0; round < 3; ++round) {
    clock.Advance(kDscIdleTestJumpMs);
    n.set_value(10 + round);
    EXPECT_EQ(Bounded([&] { return mtDscSetData("emMt_Cfg_IdleN", &n); }), 0) << round;
    got.Clear();
    EXPECT_EQ(Bounded([&] { return mtDscGetData("emMt_Cfg_IdleN", &got); }), 0) << round;
    EXPECT_EQ(got.value(), 10u + round) << round;
  }
}

}  // namespace dsc_idle_reconnect_test
