#pragma once
// Fixture of the REST service's shared parts: every message the service
// posts is captured (a decoded copy) instead of reaching the bus, and the
// service state and settings start empty.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mtmsg/mtmsg.h"
#include "rest_common.h"
#include "rest_post_capture.h"

namespace coretest {

using CorePosted = resttest::TRestPosted;

class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Empties the service state (hosts, cookies, token, flags, login command).
  static void ResetRestState();
  std::vector<CorePosted> Posted() { return capture_.Posted(); }
  // Waits (bounded) for a post of that name from another thread.
  bool AwaitPosted(const std::string& name, std::chrono::milliseconds timeout) {
    return capture_.WaitFor(name, timeout);
  }
  void ClearPosted() { capture_.Clear(); }

 private:
  resttest::CRestPostCapture capture_;
};

// A request message as the bus delivers it: session id and request path.
CMtMsg CoreRequest(const std::string& name, const std::string& session, const std::vector<std::string>& path);

}  // namespace coretest
