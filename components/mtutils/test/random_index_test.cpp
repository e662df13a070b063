// mtGetRandomIndex remembers its previous result process-wide (0 before the
// first call), so this check runs in its own executable.
#include <gtest/gtest.h>

#include "mtutils/mtutils.h"

namespace {

TEST(MtRandomIndexTest, TwoChoicesAlternateFromTheFirstCall) {
  EXPECT_EQ(mtGetRandomIndex(2), 1u);
  EXPECT_EQ(mtGetRandomIndex(2), 0u);
  EXPECT_EQ(mtGetRandomIndex(2), 1u);
  EXPECT_EQ(mtGetRandomIndex(2), 0u);
}

}  // namespace
