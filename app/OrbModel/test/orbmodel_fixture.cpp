// Test support of the desktop models (see orbmodel_fixture.h).
#include "orbmodel_fixture.h"

#include <sys/stat.h>

#include "mtc/platform/dispatch.h"
#include "orb/orbmodel.h"

namespace orbtest {

// Runs queued model work until nothing is left, and gives each test private folders, environment
// variables and a clock it moves by hand. Both fixtures hold the same sandbox, set up first and
// torn down last, and drain after each clock advance so that work which has become due runs before
// the test looks.
size_t DrainModelQueues() {
  size_t total = 0;
  for (;;) {
    // Work on one queue may post to the other, so only a pass that ran nothing on either ends the
    // loop: passes of 3, 2 and 0 return 5.
    size_t n = mtc::platform::DispatchQueue::drainAll();
    n += mtc::platform::MainQueue::drain();
    if (n == 0) return total;
    total += n;
  }
}

// ---- ModelSandbox

bool ModelSandbox::SetUp() {
  root_ = std::make_unique<zurtest::TempDir>("orbmodel");
  if (root_->path().empty()) {
    ADD_FAILURE() << "no temporary folder";
    return false;
  }
  env_ = std::make_unique<zurtest::ScopedEnv>();
  const std::string& root = root_->path();
  home_ = root + "/home", configHome_ = root + "/config", dataHome_ = root + "/data", stateHome_ = root + "/state",
  cacheHome_ = root + "/cache";
  bool made = true;
  for (const std::string* dir : {&home_, &configHome_, &dataHome_, &stateHome_, &cacheHome_}) {
    const bool ok = ::mkdir(dir->c_str(), 0700) == 0;
    EXPECT_TRUE(ok) << *dir;
    made = made && ok;
  }
  env_->Set("HOME", home_);
  env_->Set("XDG_CONFIG_HOME", configHome_);
  env_->Set("XDG_DATA_HOME", dataHome_);
  env_->Set("XDG_STATE_HOME", stateHome_);
  env_->Set("XDG_CACHE_HOME", cacheHome_);
  orb::OrbModel::resetProcessStateForTest();
  orb::Clock::install(&clock_);
  mtc::platform::MainQueue::setExecutor({});
  return made;
}

void ModelSandbox::TearDown() {
  // The installed clock is a member of this sandbox, so the global pointer must be cleared before
  // the sandbox goes away.
  orb::Clock::install(nullptr);
  orb::OrbModel::resetProcessStateForTest();
  env_.reset();
  root_.reset();
}

// ---- ModelTest

void ModelTest::SetUp() {
  ASSERT_TRUE(box_.SetUp());
  ctrltest::CtrlApiTest::SetUp();
}

void ModelTest::TearDown() {
  (void)Drain();
  ctrltest::CtrlApiTest::TearDown();
  (void)DrainModelQueues();
  box_.TearDown();
}

size_t ModelTest::Drain() {
  size_t total = 0;
  for (;;) {
    // Bus work is not counted in the total. An empty queue pass right after an idle bus means
    // neither side fed the other.
    bus_.RunUntilIdle();
    const size_t n = DrainModelQueues();
    if (n == 0) return total;
    total += n;
  }
}

void ModelTest::Advance(int64_t ms) {
  box_.Clock().advance(ms);
  (void)Drain();
}

// ---- PlainModelTest

void PlainModelTest::SetUp() {
  ASSERT_TRUE(box_.SetUp());
  mtc::platform::DispatchQueue::setManual(true);
}

void PlainModelTest::TearDown() {
  (void)Drain();
  mtc::platform::DispatchQueue::setManual(false);
  box_.TearDown();
}

size_t PlainModelTest::Drain() { return DrainModelQueues(); }

void PlainModelTest::Advance(int64_t ms) {
  box_.Clock().advance(ms);
  (void)Drain();
}

}  // namespace orbtest
