// The stand-in brings the platform up when nobody has yet.

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "cfg_test_util.h"
#include "mtconfigservice/start.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "zur/zur.h"

namespace {

// Starts the service over a data store kept in a temporary directory and expects the platform to
// be up afterwards. The first assertion fails if anything earlier in the process initialised it.
TEST(CfgSrvStandInPlatform, StartInitialisesThePlatformWhenNeeded) {
  ASSERT_FALSE(ZurIsInitialized());
  cfg_test::TempDir dir;
  uint16_t port = 0;
  ASSERT_EQ(InitDSS(&port, dir.path().c_str()), 1);
  InitMtDsc(port);
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);
  EXPECT_TRUE(ZurIsInitialized());
  EXPECT_EQ(ConfigServiceStop(), 1);
  mtDscQuit();
  QuitDSS();
  ZurQuit();
}

}  // namespace
