// Checked path components.
#include <gtest/gtest.h>

#include <string>

#include "orb/safename.h"

namespace orbfiles_test {

struct NameCase {
  const char* label;
  std::string name;
  bool safe;
};

TEST(SafeName, OneComponentOnly) {
  const NameCase cases[] = {
      {"niid", "1001_20210301", true},
      {"e164", "+8613900000000", true},
      {"month", "2021-03", true},
      {"picture", "x.png", true},
      {"dots inside", "a..b", true},
      {"utf-8", "图片.png", true},
      {"128 bytes", std::string(128, 'a'), true},
      {"129 bytes", std::string(129, 'a'), false},
      {"empty", "", false},
      {"dot", ".", false},
      {"dot dot", "..", false},
      {"leading dot", ".hidden", false},
      {"slash", "a/b", false},
      {"trailing slash", "a/", false},
      {"absolute", "/etc", false},
      {"traversal", "../x", false},
      {"nul", std::string("a\0b", 3), false},
  };
  for (const auto& c : cases) EXPECT_EQ(orb::IsSafeName(c.name), c.safe) << c.label;
}

TEST(SafeName, RelativePathsOfSafeComponents) {
  EXPECT_TRUE(orb::IsSafeRelativePath("Crash/pending"));
  EXPECT_TRUE(orb::IsSafeRelativePath("MtLog.zip"));
  EXPECT_FALSE(orb::IsSafeRelativePath(""));
  EXPECT_FALSE(orb::IsSafeRelativePath("/abs"));
  EXPECT_FALSE(orb::IsSafeRelativePath("a//b"));
  EXPECT_FALSE(orb::IsSafeRelativePath("a/"));
  EXPECT_FALSE(orb::IsSafeRelativePath("a/../b"));
  EXPECT_FALSE(orb::IsSafeRelativePath("a/.b"));
}

TEST(SafeName, JoinRefusesUnsafeNames) {
  EXPECT_EQ(orb::JoinSafeName("/d", "x"), "/d/x");
  EXPECT_EQ(orb::JoinSafeName("/d/", "x"), "/d/x");
  EXPECT_EQ(orb::JoinSafeName("/d", "../x"), "");
  EXPECT_EQ(orb::JoinSafeName("", "x"), "");
}

}  // namespace orbfiles_test
