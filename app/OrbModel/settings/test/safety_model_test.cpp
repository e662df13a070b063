// The telnet switch's model on the real adapters and client API: the
// command as the bus carries it (only once the stack has started), the
// stack's answer 1188 as the configuration adapter posts it, and the switch
// read from the session's data share.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "loginmodel_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/orbmodel.h"
#include "orb/settings/settingmodel.h"
#include "setting_fixture.h"
#include "structbase.pb.h"

namespace settingstest {
namespace safetymodeltest {

class SafetyModelTest : public SettingsModelTest {
 protected:
  void SetUp() override {
    SettingsModelTest::SetUp();
    if (HasFatalFailure()) return;
    model_ = orb::SafetySettingModel::create();
    model_->setTelnetResultBlock([this](bool on) { results_.add(on); });
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    model_.reset();
    Drain();
    SettingsModelTest::TearDown();
  }

  std::shared_ptr<orb::SafetySettingModel> model_;
  Collected<bool> results_;
};

TEST_F(SafetyModelTest, BeforeTheStackStartedNothingIsSentOnlyLogged) {
  orb::OrbModel::setMtStarted(false);
  model_->setUseTelnetDebug(true);
  Drain();
  ExpectNothingPosted();
  EXPECT_EQ(CountLog("MtStarted :NO"), 1u);
  EXPECT_TRUE(results_.values().empty());
}

TEST_F(SafetyModelTest, OnceStartedTheSwitchIsSentAsItsBoolean) {
  orb::OrbModel::setMtStarted(true);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    model_->setUseTelnetDebug(on);
    Drain();
    EXPECT_TRUE(
        ExpectPosted(ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, {{"mt.TBOOL32", on ? "value: true" : "value: false"}}, 1));
    ExpectNothingPosted();
  }
  EXPECT_EQ(CountLog("MtStarted :NO"), 0u);
}

TEST_F(SafetyModelTest, TheAnswerReachesTheBlockOffTheMainThread) {
  struct Row {
    int32_t value;
    bool on;
  };
  for (const Row& row : {Row{1, true}, Row{0, false}, Row{7, true}}) {
    Feed(orb::SafetySettingModel::kTelnetResultEvent, row.value);
  }
  EXPECT_EQ(results_.values(), (std::vector<bool>{true, false, true}));
  EXPECT_EQ(CountLog("setUseTelnetResult"), 3u);
}

TEST_F(SafetyModelTest, AnAnswerWithoutPayloadReadsOff) {
  // The adapter posts a zero value for a missing buffer.
  FeedEmpty(orb::SafetySettingModel::kTelnetResultEvent);
  EXPECT_EQ(results_.values(), (std::vector<bool>{false}));
}

TEST_F(SafetyModelTest, AGoneModelTakesNoAnswer) {
  model_.reset();
  Feed(orb::SafetySettingModel::kTelnetResultEvent, int32_t{1});
  EXPECT_TRUE(results_.values().empty());
}

TEST_F(SafetyModelTest, TheSwitchIsReadFromTheDataShare) {
  EXPECT_FALSE(model_->getUseTelnetDebug());
  orbtest::LoginDataStore store;
  ASSERT_NO_FATAL_FAILURE(store.Start("safety_model_store"));
  for (bool on : {true, false}) {
    mt::TBOOL32 value;
    value.set_value(on);
    store.Store("emMt_Rt_EnableZurTelnet", value);
    EXPECT_EQ(model_->getUseTelnetDebug(), on);
  }
  store.Stop();
  ExpectNothingPosted();
}

}  // namespace safetymodeltest
}  // namespace settingstest
