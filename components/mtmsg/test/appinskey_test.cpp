// Bus session keys.

#include "mtmsg/appinskey.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace {

TEST(MtParseAppInsKey, Cases) {
  struct Case {
    const char* text;
    bool ok;
    int first;   // before the "*"
    int second;  // after it
  };
  const Case cases[] = {
      {"12*0", true, 12, 0},
      {"0*0", true, 0, 0},
      {"7012353*0", true, 7012353, 0},
      {"-5*3", true, -5, 3},
      {"1234567890*1234567890", true, 1234567890, 1234567890},  // 21 characters
      {"12x*3", true, 12, 3},                                  // leading digits count
      {"1*2*3", true, 1, 2},                                   // the first "*" splits
      {"12*", false, 0, 0},                                    // nothing after the "*"
      {"*3", false, 0, 0},                                     // "*" at index 0
      {"a*1", false, 0, 0},                                    // reads 0 but is not "0"
      {"1*a", false, 0, 0},
      {"00*1", false, 0, 0},
      {"1*", false, 0, 0},                                     // shorter than 3
      {"12", false, 0, 0},
      {"123", false, 0, 0},                                    // no "*"
      {"12345678901*1", false, 0, 0},                          // "*" at index 11
      {"1*12345678901", false, 0, 0},                          // 11 characters after it
      {"1234567890*12345678901", false, 0, 0},                 // 22 characters
      {"", false, 0, 0},
  };
  for (const Case& c : cases) {
    // The start values differ from each other and from every expected number, so swapped outputs
    // or a write on a rejected text show up.
    int second = -99;
    int first = -98;
    // The outputs come in the reverse of the text's order: for "12*0" the second argument receives
    // 0 and the third 12.
    EXPECT_EQ(MtParseAppInsKey(c.text, second, first), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(first, c.first) << c.text;
      EXPECT_EQ(second, c.second) << c.text;
    } else {
      // A rejected text must leave both outputs alone even when its first half is good: for "1*a"
      // first stays -98 and does not become 1.
      EXPECT_EQ(first, -98) << c.text;
      EXPECT_EQ(second, -99) << c.text;
    }
  }
}

TEST(MtAppendAppInsKey, WritesFirstStarSecond) {
  struct Case {
    int second;
    int first;
    const char* expected;
  };
  // 0x6B0001 is 107 * 65536 + 1 = 7012353. In the last row the whole text would take 23
  // characters, so its final "48" is dropped and the call still returns true.
  const Case cases[] = {
      {0, 7012353, "7012353*0"},
      {3, 0x6B0001, "7012353*3"},
      {-1, -2, "-2*-1"},
      {INT_MIN, INT_MIN, "-2147483648*-21474836"},  // at most 21 characters
  };
  for (const Case& c : cases) {
    // The old content must be gone afterwards: the call replaces the text in spite of its name.
    std::string out = "old text";
    EXPECT_TRUE(MtAppendAppInsKey(c.second, c.first, out));
    EXPECT_EQ(out, c.expected);
  }
}

TEST(MtAppendAppInsKey, ParsesBack) {
  // Each pair is {second, first}. The last one gives 10 + 1 + 10 = 21 characters, the longest text
  // that is still written whole and accepted back.
  const int ids[][2] = {{0, 0x6B0001}, {5, 0x7E0001}, {0, 1}, {2147483647, 2147483647}};
  for (const auto& id : ids) {
    std::string key;
    ASSERT_TRUE(MtAppendAppInsKey(id[0], id[1], key));
    int second = -1;
    int first = -1;
    ASSERT_TRUE(MtParseAppInsKey(key, second, first)) << key;
    EXPECT_EQ(second, id[0]);
    EXPECT_EQ(first, id[1]);
  }
}

}  // namespace
