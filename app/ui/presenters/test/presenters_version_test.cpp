/*
 * Checks that the presenters' version constant is at least 1.
 */
#include <gtest/gtest.h>

#include "meetingpresenters/presenters.h"

TEST(PresentersVersion, IsSet) { EXPECT_GE(meetingpresenters::kPresentersVersion, 1); }
