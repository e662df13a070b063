#pragma once
// Test support of the desktop models: the adapters and the real client API
// over the bus harness (ctrltest::CtrlApiTest: requests checked as the bus
// messages session 1 posts, events fed by number through the owner's
// callback), and around them
// - temporary XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_STATE_HOME,
//   XDG_CACHE_HOME and HOME (0700, removed at the end, the old values put
//   back): nothing a model writes reaches the real ones;
// - a ManualClock installed as the models' clock (timers move only by
//   Advance);
// - the dispatch queues in manual mode and the main queue without an
//   executor: Drain() runs the bus, the dispatch queues and the main queue
//   until all are idle;
// - the process state back at its start values before and after the test.
//
//   class LoginModelTest : public orbtest::ModelTest {};
//   TEST_F(LoginModelTest, TimesOut) {
//     model.login(true);
//     Drain();
//     EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_LoginApsSvr_Cmd));
//     Advance(60'000);   // the login timer fires on the main queue
//   }

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ctrltest/ctrl_api_fixture.h"
#include "orb/modelqueue.h"
#include "zurtest/scoped_env.h"
#include "zurtest/temp_dir.h"

namespace orbtest {

// What every model test runs in: temporary HOME and XDG folders (0700, the
// environment pointed at them and put back after), a fresh process state and
// the manual clock installed, the main queue without an executor (drained
// by hand).
class ModelSandbox {
 public:
  // False (and a test failure) when the folders cannot be made.
  bool SetUp();
  void TearDown();

  orb::ManualClock& Clock() { return clock_; }
  const std::string& Home() const { return home_; }
  const std::string& ConfigHome() const { return configHome_; }
  const std::string& DataHome() const { return dataHome_; }
  const std::string& StateHome() const { return stateHome_; }
  const std::string& CacheHome() const { return cacheHome_; }

 private:
  orb::ManualClock clock_;
  std::unique_ptr<zurtest::TempDir> root_;
  std::unique_ptr<zurtest::ScopedEnv> env_;
  std::string home_, configHome_, dataHome_, stateHome_, cacheHome_;
};

// The sandbox with the real adapters and client API over the bus harness.
class ModelTest : public ctrltest::CtrlApiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the bus, the dispatch queues and the main queue until none has
  // anything left; the number of blocks run.
  size_t Drain();
  // Moves the models' clock on (the due timers' blocks run) and drains.
  void Advance(int64_t ms);

  orb::ManualClock& Clock() { return box_.Clock(); }
  // The temporary folders.
  const std::string& Home() const { return box_.Home(); }
  const std::string& ConfigHome() const { return box_.ConfigHome(); }
  const std::string& DataHome() const { return box_.DataHome(); }
  const std::string& StateHome() const { return box_.StateHome(); }
  const std::string& CacheHome() const { return box_.CacheHome(); }

 private:
  ModelSandbox box_;
};

// The same sandbox without the client API (for the helpers, files and
// state that need no session), the dispatch queues in manual mode.
class PlainModelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  size_t Drain();
  void Advance(int64_t ms);
  orb::ManualClock& Clock() { return box_.Clock(); }
  const std::string& Home() const { return box_.Home(); }
  const std::string& ConfigHome() const { return box_.ConfigHome(); }
  const std::string& DataHome() const { return box_.DataHome(); }
  const std::string& StateHome() const { return box_.StateHome(); }
  const std::string& CacheHome() const { return box_.CacheHome(); }

 private:
  ModelSandbox box_;
};

// Runs the dispatch queues and the main queue until both are idle.
size_t DrainModelQueues();

}  // namespace orbtest
