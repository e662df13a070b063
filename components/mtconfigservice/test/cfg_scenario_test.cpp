// The configuration service as a scenario table: a set command, its
// notification, the value in the data store and in the database, and the
// value again after a restart of the service.

#include <google/protobuf/text_format.h>

#include "cfg_service_util.h"
#include "mtbustest/scenario.h"
#include "mtmsg/msgnames.h"
#include "structcfg.pb.h"

namespace {

using cfg_test::CfgServiceTest;
using namespace mtbustest::rows;

constexpr char kAec[] = "mt.TAdjustAecParamCfg";
constexpr char kAecOff[] = "bAudo: false Val: 7 bEnable: false manualVal: 3";

TEST_F(CfgServiceTest, SetCommandScenario) {
  Start();
  auto ui = bus_->Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_SetAecCfg_Ntf});
  bus_->RunUntilIdle();
  mtbustest::Scenario scenario(*bus_);
  scenario.Add(ui);
  fx_->AddStores(scenario);

  const mtbustest::Row table[] = {
      // The defaults of a first start.
      Stored("ds", "emMt_Cfg_Aec", {kAec, "bAudo: true bEnable: true"}),
      Stored("db", "emMt_Cfg_Aec", {kAec, "bAudo: true bEnable: true"}),
      // The sender writes the data store, then tells the service.
      Step("mtservice writes the data store",
          [] {
            mt::TAdjustAecParamCfg aec;
            ASSERT_TRUE(google::protobuf::TextFormat::ParseFromString(kAecOff, &aec));
            ASSERT_EQ(mtDscSetData("emMt_Cfg_Aec", &aec), 0);
          }),
      Send("mtservice", ev::Ev_MT_SetAecCfg_Cmd, {{kAec, kAecOff}}).UserData("ud-7"),
      Expect("mtapi", ev::Ev_MT_SetAecCfg_Ntf, {{kAec, kAecOff}}).UserData("ud-7"),
      Stored("db", "emMt_Cfg_Aec", {kAec, kAecOff}),
      // A new process start loads the data store from the database.
      Step("restart cfgsrv", [this] { Restart(); }),
      Stored("ds", "emMt_Cfg_Aec", {kAec, kAecOff}),
      Stored("db", "emMt_Cfg_Aec", {kAec, kAecOff}),
      // A command that changes nothing is still notified.
      Send("mtservice", ev::Ev_MT_SetAecCfg_Cmd, {{kAec, kAecOff}}),
      Expect("mtapi", ev::Ev_MT_SetAecCfg_Ntf, {{kAec, "bEnable: false"}}),
  };
  EXPECT_TRUE(scenario.Run(table));
  ui.ExpectNothingElse();
}

}  // namespace
