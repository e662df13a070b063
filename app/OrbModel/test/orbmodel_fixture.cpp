// Test support of the desktop models (see orbmodel_fixture.h).
#include "orbmodel_fixture.h"

#include <sys/stat.h>

#include "mtc/platform/dispatch.h"
#include "orb/orbmodel.h"

namespace orbtest {

namespace {

struct Folders {
  std::string home, config, data, state, cache;
};

// Makes the folders under root and points the environment at them.
Folders MakeFolders(const std::string& root, zurtest::ScopedEnv& env) {
  Folders f{root + "/home", root + "/config", root + "/data", root + "/state", root + "/cache"};
  for (const std::string* dir : {&f.home, &f.config, &f.data, &f.state, &f.cache}) {
    EXPECT_EQ(::mkdir(dir->c_str(), 0700), 0) << *dir;
  }
  env.Set("HOME", f.home);
  env.Set("XDG_CONFIG_HOME", f.config);
  env.Set("XDG_DATA_HOME", f.data);
  env.Set("XDG_STATE_HOME", f.state);
  env.Set("XDG_CACHE_HOME", f.cache);
  return f;
}

}  // namespace

size_t DrainModelQueues() {
  size_t total = 0;
  for (;;) {
    size_t n = mtc::platform::DispatchQueue::drainAll();
    n += mtc::platform::MainQueue::drain();
    if (n == 0) return total;
    total += n;
  }
}

// ---- ModelTest

void ModelTest::SetUp() {
  root_ = std::make_unique<zurtest::TempDir>("orbmodel");
  ASSERT_FALSE(root_->path().empty());
  env_ = std::make_unique<zurtest::ScopedEnv>();
  const Folders f = MakeFolders(root_->path(), *env_);
  home_ = f.home, configHome_ = f.config, dataHome_ = f.data, stateHome_ = f.state, cacheHome_ = f.cache;
  orb::OrbModel::resetProcessStateForTest();
  orb::Clock::install(&clock_);
  mtc::platform::MainQueue::setExecutor({});
  ctrltest::CtrlApiTest::SetUp();
}

void ModelTest::TearDown() {
  (void)Drain();
  ctrltest::CtrlApiTest::TearDown();
  (void)DrainModelQueues();
  orb::Clock::install(nullptr);
  orb::OrbModel::resetProcessStateForTest();
  env_.reset();
  root_.reset();
}

size_t ModelTest::Drain() {
  size_t total = 0;
  for (;;) {
    bus_.RunUntilIdle();
    const size_t n = DrainModelQueues();
    if (n == 0) return total;
    total += n;
  }
}

void ModelTest::Advance(int64_t ms) {
  clock_.advance(ms);
  (void)Drain();
}

// ---- PlainModelTest

void PlainModelTest::SetUp() {
  root_ = std::make_unique<zurtest::TempDir>("orbmodel");
  ASSERT_FALSE(root_->path().empty());
  env_ = std::make_unique<zurtest::ScopedEnv>();
  const Folders f = MakeFolders(root_->path(), *env_);
  home_ = f.home, configHome_ = f.config, dataHome_ = f.data, stateHome_ = f.state, cacheHome_ = f.cache;
  orb::OrbModel::resetProcessStateForTest();
  orb::Clock::install(&clock_);
  mtc::platform::MainQueue::setExecutor({});
  mtc::platform::DispatchQueue::setManual(true);
}

void PlainModelTest::TearDown() {
  (void)Drain();
  mtc::platform::DispatchQueue::setManual(false);
  orb::Clock::install(nullptr);
  orb::OrbModel::resetProcessStateForTest();
  env_.reset();
  root_.reset();
}

size_t PlainModelTest::Drain() { return DrainModelQueues(); }

void PlainModelTest::Advance(int64_t ms) {
  clock_.advance(ms);
  (void)Drain();
}

}  // namespace orbtest
