// Linked into every test program of this folder: the platform runs for the
// whole program (the server's task waits on platform time, the debug
// commands print through the platform), and the server and the platform are
// stopped after the last test.

#include <gtest/gtest.h>

#include "mtrpcserver/mtrpcserver.h"
#include "zur/zur.h"

namespace {

class RpcPlatformEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (!ZurIsInitialized()) {
      TZurInitParam param;
      ZurInitParamDefault(&param);
      ZurInitEx(&param);
    }
  }
  void TearDown() override {
    StopRpcServer();
    if (ZurIsInitialized()) ZurQuit();
  }
};

const bool kAdded = (::testing::AddGlobalTestEnvironment(new RpcPlatformEnvironment()), true);

}  // namespace
