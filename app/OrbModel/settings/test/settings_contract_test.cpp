// The general settings' model as the settings page makes it (create()): it
// answers its first requests, the switch read and changed on disk and the
// chat records' size.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "orb/configfile.h"
#include "orb/settings/settingmodel.h"
#include "setting_fixture.h"

namespace settings_contract_test {

class SettingsContractTest : public settingstest::SettingsModelTest {};

TEST_F(SettingsContractTest, AMadeModelAnswersItsFirstRequests) {
  orb::ConfigFileController::createSystemSettingConfigFile();
  std::shared_ptr<orb::SettingModel> model = orb::SettingModel::create();
  ASSERT_NE(model, nullptr);
  ASSERT_TRUE(model->waitIdle());
  // A switch changed is what a model made later reads.
  const bool poll = model->isMeetingPoll();
  model->changeIsMeetingPoll();
  ASSERT_TRUE(model->waitIdle());
  EXPECT_EQ(model->isMeetingPoll(), !poll);
  EXPECT_EQ(orb::SettingModel::create()->isMeetingPoll(), !poll);
  // The chat records' size: nothing stored, zero.
  auto sizes = std::make_shared<settingstest::Collected<uint64_t>>();
  model->setGetChatRecordSizeResultBlock([sizes](uint64_t bytes) { sizes->add(bytes); });
  model->getChatRecordSize();
  Drain();
  EXPECT_EQ(sizes->values(), std::vector<uint64_t>{0});
  model.reset();
  Drain();
}

}  // namespace settings_contract_test
