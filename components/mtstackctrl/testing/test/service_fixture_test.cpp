// The service fixture starts what its options name, in the stack's order,
// and leaves nothing running behind it.

#include "mtservicetest/service_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "mtabstractinstance/mtapps.h"
#include "mtdsc/mtdsc.h"
#include "structcfg.pb.h"
#include "zur/app.h"

namespace {

using namespace std::chrono_literals;
using mtservicetest::ServiceFixture;
using mtservicetest::ServiceOptions;

bool AppRuns(uint16_t appId) {
  CAppRef app(appId);
  return static_cast<bool>(app);
}

std::vector<std::string>& Steps() {
  static std::vector<std::string> steps;
  return steps;
}

// A component of the test's own: it notes its start and stop, and whether
// the others were up when it started.
int NoteStart(void*) {
  Steps().push_back(std::string("start") + (AppRuns(kMtSysCtrlApp) ? " after MtSysCtrl" : "") +
                    (AppRuns(kMtCfgSrvApp) ? " after cfgsrv" : ""));
  return 1;
}
int NoteStop() {
  Steps().push_back("stop");
  return 1;
}

TEST(ServiceFixture, DefaultsGiveABaseADataStoreAndTheVirtualClock) {
  std::string base;
  {
    ServiceFixture fx;
    base = fx.Base();
    ASSERT_FALSE(base.empty());
    EXPECT_TRUE(std::filesystem::is_directory(base));
    std::string bytes;
    ASSERT_TRUE(ServiceFixture::DsBytes("emMt_Rt_TerlInfo", &bytes));
    mt::TTerminalInfo info;
    ASSERT_TRUE(info.ParseFromString(bytes));
    EXPECT_EQ(info.model(), 1);
    EXPECT_FALSE(AppRuns(kMtCfgSrvApp));
    EXPECT_FALSE(AppRuns(kMtSysCtrlApp));
    const uint64_t before = fx.Bus().NowMs();
    fx.Bus().AdvanceBy(1500ms);
    EXPECT_EQ(fx.Bus().NowMs() - before, 1500u);
  }
  EXPECT_FALSE(std::filesystem::exists(base));  // the temporary base goes with it
  std::string bytes;
  EXPECT_FALSE(ServiceFixture::DsBytes("emMt_Rt_TerlInfo", &bytes));  // and the data store
}

TEST(ServiceFixture, StartsInTheStacksOrderAndStopsEverything) {
  Steps().clear();
  {
    ServiceFixture fx(
        ServiceOptions{.sysCtrl = true, .cfgsrv = true, .components = {{"noter", &NoteStart, &NoteStop}}});
    EXPECT_TRUE(AppRuns(kMtSysCtrlApp));
    EXPECT_TRUE(AppRuns(kMtCfgSrvApp));
    EXPECT_TRUE(std::filesystem::exists(fx.DbPath()));
    std::string bytes;
    EXPECT_TRUE(fx.DbBytes("emMt_Cfg_Aec", &bytes));  // a default stored at the first start
    EXPECT_EQ(Steps(), (std::vector<std::string>{"start after MtSysCtrl after cfgsrv"}));
  }
  EXPECT_EQ(Steps(), (std::vector<std::string>{"start after MtSysCtrl after cfgsrv", "stop"}));
  EXPECT_FALSE(AppRuns(kMtSysCtrlApp));
  EXPECT_FALSE(AppRuns(kMtCfgSrvApp));
}

TEST(ServiceFixture, RestartOfCfgsrvKeepsWhatTheDatabaseHolds) {
  ServiceFixture fx(ServiceOptions{.cfgsrv = true});
  mt::TAdjustAecParamCfg aec;
  aec.set_val(99);
  ASSERT_EQ(mtDscSetData("emMt_Cfg_Aec", &aec), 0);  // the data store alone: not in the database
  std::string before;
  ASSERT_TRUE(fx.DbBytes("emMt_Cfg_Aec", &before));
  fx.RestartCfgsrv();
  EXPECT_TRUE(AppRuns(kMtCfgSrvApp));
  std::string after;
  ASSERT_TRUE(ServiceFixture::DsBytes("emMt_Cfg_Aec", &after));
  EXPECT_EQ(mtservicetest::Hex(after), mtservicetest::Hex(before));  // a fresh store, loaded from the database
  ASSERT_TRUE(ServiceFixture::DsBytes("emMt_Rt_TerlInfo", &after));  // with the terminal record again
}

}  // namespace
