// The first identifier of a process: its own executable, so no other test
// has touched the process-wide identifier state.
#include <gtest/gtest.h>

#include "zrtprotocommon/zrtprotocommon.h"

namespace {

TEST(ZrtGuidFirstTest, FirstIdentifierStartsANewSequence) {
  // The first time stamp of the process asks for a new sequence.
  uint8_t stamp[8];
  int renew = 0;
  GetGuidTime(stamp, &renew);
  EXPECT_EQ(renew, 1);
  EXPECT_EQ(stamp[0], 2);
}

}  // namespace
