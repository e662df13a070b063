#pragma once
// A gtest environment of one test file. A folder's test files share one test
// program, so an environment registered with AddGlobalTestEnvironment would
// run for the tests of every file. Registered through AddFileEnvironment, it
// is set up (before the first test) and torn down (after the last one) only
// when the run selects a test defined in that file:
//
//   const auto* g_env = zurtest::AddFileEnvironment(__FILE__, new PlatformEnv);

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace zurtest {

// True when the run selects a test defined in `file` (as __FILE__ names it).
inline bool RunSelectsTestOf(const char* file) {
  const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
  for (int s = 0; s < unit.total_test_suite_count(); ++s) {
    const ::testing::TestSuite& suite = *unit.GetTestSuite(s);
    for (int t = 0; t < suite.total_test_count(); ++t) {
      const ::testing::TestInfo& info = *suite.GetTestInfo(t);
      if (info.should_run() && std::strcmp(info.file(), file) == 0) return true;
    }
  }
  return false;
}

class FileEnvironment : public ::testing::Environment {
 public:
  FileEnvironment(const char* file, ::testing::Environment* env) : file_(file), env_(env) {}
  void SetUp() override {
    active_ = RunSelectsTestOf(file_);
    if (active_) env_->SetUp();
  }
  void TearDown() override {
    if (active_) env_->TearDown();
  }

 private:
  const char* file_;
  std::unique_ptr<::testing::Environment> env_;
  bool active_ = false;
};

// Registers `env` (taking it) for the tests of `file`; pass __FILE__.
inline ::testing::Environment* AddFileEnvironment(const char* file, ::testing::Environment* env) {
  return ::testing::AddGlobalTestEnvironment(new FileEnvironment(file, env));
}

}  // namespace zurtest
