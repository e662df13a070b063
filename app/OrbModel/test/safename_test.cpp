// Checked path components.
#include <gtest/gtest.h>

#include <string>

#include "orb/safename.h"

namespace orbfiles_test {

// Checks names and relative paths before they are used as file system paths, and the validity of
// UTF-8 text. IsSafeName judges one component, IsSafeRelativePath applies such a rule between
// slashes, and JoinSafeName answers with an empty string where it refuses. The label identifies a
// failing row.
struct NameCase {
  const char* label;
  std::string name;
  bool safe;
};

TEST(SafeName, OneComponentOnly) {
  // The limit is 128 bytes, not characters. The NUL case needs its explicit length 3: cut at the
  // NUL it would be "a", a safe name.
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
  // A doubled or trailing slash leaves an empty component, which is refused like an empty name.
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

struct Utf8Case {
  const char* text;
  bool valid;
};

TEST(SafeName, Utf8Forms) {
  // f4 8f bf bf is U+10FFFF, the last code point, and f4 90 80 80 would be one beyond. The forms
  // ending in af are overlong spellings of "/".
  const Utf8Case cases[] = {{"abc", true},          {"\xe4\xb8\xad", true},      {"\xf0\x9f\x98\x80", true},
                            {"\xf4\x8f\xbf\xbf", true}, {"\xf4\x90\x80\x80", false}, {"\xe0\x80\xaf", false},
                            {"\xf0\x80\x80\xaf", false}, {"\x80", false},              {"\xe4\xb8", false},
                            {"\xc2", false}};
  for (const Utf8Case& c : cases) EXPECT_EQ(orb::IsValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace orbfiles_test
