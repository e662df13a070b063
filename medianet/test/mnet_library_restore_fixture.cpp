// Every test suite of the program leaves the library's process-wide start as
// it found it: the library log and the engine glue (with its engine trace)
// that a suite's tests started through the library (mnet_init, a channel, a
// packetizer) are stopped again once the suite is over, so that the suites
// after it, in any order, find neither running (both start again when
// used). Within a suite the tests share what the first of them started, as
// they do in the library's users.

#include <gtest/gtest.h>

#include <memory>

#include "mnet_library_fixture.h"

namespace mnet_library_restore_fixture {

class RestoreEachSuite : public ::testing::EmptyTestEventListener {
  void OnTestSuiteStart(const ::testing::TestSuite&) override { restore_ = std::make_unique<mnettest::LibraryRestore>(); }
  void OnTestSuiteEnd(const ::testing::TestSuite&) override { restore_.reset(); }

  std::unique_ptr<mnettest::LibraryRestore> restore_;
};

// Installed before main runs the tests (the listener list owns it).
const bool g_installed = [] {
  ::testing::UnitTest::GetInstance()->listeners().Append(new RestoreEachSuite);
  return true;
}();

}  // namespace mnet_library_restore_fixture
