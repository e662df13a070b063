// The IM service's stop from inside another application's handler, as the
// system control stops every service while it handles its own exit: the
// client's logout there must end the session at once (the client's
// application takes the logout and the server's answer meanwhile), not
// wait out the logout's limit.

#include <atomic>
#include <chrono>
#include <string>

#include "im_env.h"
#include "mtim/start.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/post.h"
#include "zur/timer.h"

namespace imstop_test {

using namespace std::chrono_literals;

constexpr uint16_t kImStopTestEvent = 1900;  // "stop the IM service now"
constexpr uint16_t kImStopTestFirstApp = 3800;

// The stopping application: its instance runs ImStop inside the handler of
// kImStopTestEvent and keeps the result.
struct ImStopTestResult {
  std::atomic<bool> done{false};
  std::atomic<int> result{-1};
};

class ImStopTestIns : public CInstance {
 public:
  void InstanceEntry(CMessage* msg) override {
    ImStopTestResult* out = result.load();
    if (msg == nullptr || msg->event != kImStopTestEvent || out == nullptr) return;
    out->result.store(ImStop());
    out->done.store(true);
  }
  std::atomic<ImStopTestResult*> result{nullptr};
};

using ImStopTestApp = zTemplate<ImStopTestIns, 1>;

class ImStopTest : public imtest::ImServiceTest {
 protected:
  ImStopTest() : imtest::ImServiceTest(imtest::ImServiceOptions{true, false}) {}

  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    // Started here without a stop: the test stops it (TearDown when it did not).
    Bus().Start("im", &ImStart, nullptr);
    imRunning_ = true;
  }
  void TearDown() override {
    if (app_ != nullptr) {
      app_->insarray[0].result.store(nullptr);
      (void)ZurPost(ZurMakeIID(appId_, CINSTANCE_DAEMON), ZUR_QUIT, nullptr, 0, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0,
                    2000);
      if (ZurAppWaitEnded(appId_, app_, 5000)) delete app_;  // else leaked rather than freed under its task
      app_ = nullptr;
    }
    if (imRunning_) {
      EXPECT_EQ(Bus().Call([] { return ImStop(); }), 1);
    }
    imtest::ImServiceTest::TearDown();
  }

  // The stopping application on the first free id.
  bool CreateStopper() {
    for (appId_ = kImStopTestFirstApp; appId_ < ZUR_MAX_APP_NUM; ++appId_) {
      CAppRef taken(appId_);
      if (!taken) break;
    }
    app_ = new ImStopTestApp();
    app_->insarray[0].result.store(&stop_);
    if (app_->CreateApp("imstoptest", appId_, 80, 64, ZUR_APP_MIN_STACK) != 0) {
      delete app_;
      app_ = nullptr;
      return false;
    }
    return true;
  }

  ImStopTestResult stop_;
  ImStopTestApp* app_ = nullptr;
  uint16_t appId_ = 0;
  bool imRunning_ = false;
};

TEST_F(ImStopTest, AStopInsideAnotherApplicationsHandlerLogsOutWithoutWaitingOutTheLimit) {
  AddUser("stopper", "secret");
  ASSERT_NE(Login("stopper", "secret"), 0u);
  ASSERT_EQ(LibJingleEx::GetJingleIfState(), STATE_SERVICE);
  ASSERT_TRUE(CreateStopper());
  const uint64_t before = NowMs();
  ASSERT_EQ(ZurPost(ZurMakeIID(appId_, 1), kImStopTestEvent, nullptr, 0, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000),
            0);
  // Stepped: the stopping handler waits, the client's application handles
  // the logout and its answer; the platform clock does not move.
  const bool ended = RunUntil([this] { return stop_.done.load(); }, 20s);
  if (!ended) {
    // The logout waited for its limit: let it run out so that the stop ends.
    ZurClockAdvance(10100);
    ZurTimerRunOnce();
    (void)RunUntil([this] { return stop_.done.load(); }, 30s);
  }
  imRunning_ = !stop_.done.load();
  EXPECT_TRUE(ended) << "the logout inside the stop waited out its limit";
  EXPECT_EQ(NowMs(), before);
  EXPECT_EQ(stop_.result.load(), 1);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
}

}  // namespace imstop_test
