// The service start brings the platform up when nobody has yet.

#include <gtest/gtest.h>

#include <string>

#include "cfg_test_util.h"
#include "mtcommon/mthelpers.h"
#include "mtconfigservice/start.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "zur/zur.h"

namespace {

// Needs a process in which the platform is still down, which the first assertion checks. The data
// store comes before its client because InitMtDsc takes the port that InitDSS fills in, and the
// shutdown runs in reverse, with ZurQuit last.
TEST(CfgStartPlatform, StartInitialisesThePlatformWhenNeeded) {
  ASSERT_FALSE(ZurIsInitialized());
  cfg_test::TempDir dir;
  MtSetSysPathPrefix(dir.path().c_str(), kMtSysPathConf);
  MtSetSysPathPrefix((dir.path() + "/log").c_str(), kMtSysPathLog);
  ASSERT_EQ(MtInitSysPaths(), 1);
  uint16_t port = 0;
  ASSERT_EQ(InitDSS(&port, nullptr), 1);
  InitMtDsc(port);
  ASSERT_EQ(ConfigServiceStart(nullptr), 1);
  EXPECT_TRUE(ZurIsInitialized());
  EXPECT_EQ(ConfigServiceStop(), 1);
  mtDscQuit();
  QuitDSS();
  ZurQuit();
}

}  // namespace
