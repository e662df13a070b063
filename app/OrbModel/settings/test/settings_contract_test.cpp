#include <gtest/gtest.h>

#include "orb/settings/settingmodel.h"

TEST(SettingsContractTest, ModelsAreMade) { EXPECT_NE(orb::SettingModel::create(), nullptr); }
