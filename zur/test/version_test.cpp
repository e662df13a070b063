/*
 * Pins the version string's "zur-" prefix: rfind from position 0 can match only there.
 */
#include "zur/version.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, IsNamed) { EXPECT_EQ(std::string(zur::PlatformVersion()).rfind("zur-", 0), 0u); }
