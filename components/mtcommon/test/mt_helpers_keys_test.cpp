// Star keys.

#include <gtest/gtest.h>

#include <string>

#include "mtcommon/mthelpers.h"

namespace {

constexpr uint32_t kInvalid = 0xFFFFFFFFu;

TEST(MtMakeStarKey, BuildsPrefixStarAStarB) {
  struct Case {
    const char* prefix;
    uint32_t a;
    uint32_t b;
    const char* expected;
  };
  const Case cases[] = {
      {"mtpa", 0, 0, "mtpa*0*0"},
      {"mtconf", kInvalid, 2, "mtconf*INVALID_U32*2"},
      {"mtconf", 3, kInvalid, "mtconf*3*INVALID_U32"},
      {"", 4294967294u, 1, "*4294967294*1"},
  };
  for (const Case& c : cases) {
    std::string out = "old";
    EXPECT_EQ(MtMakeStarKey(c.prefix, c.a, c.b, out), 1) << c.expected;
    EXPECT_EQ(out, c.expected);
  }
}

TEST(MtMakeStarKey, NullPrefixLeavesOutput) {
  std::string out = "old";
  EXPECT_EQ(MtMakeStarKey(nullptr, 1, 2, out), 0);
  EXPECT_EQ(out, "old");
}

TEST(MtMakeStarKey, CutsTo127Characters) {
  const std::string prefix(200, 'p');
  std::string out;
  ASSERT_EQ(MtMakeStarKey(prefix.c_str(), 1, 2, out), 1);
  EXPECT_EQ(out, std::string(127, 'p'));
}

TEST(MtParseStarKey, Cases) {
  struct Case {
    const char* text;
    const char* prefix;
    int result;
    uint32_t a;  // when result is 1
    uint32_t b;
  };
  const Case cases[] = {
      {"mtconf*3*1", "mtconf", 1, 3, 1},
      {"mtconf*INVALID_U32*2", "mtconf", 1, kInvalid, 2},
      {"mtpa*0*0", "mtpa", 1, 0, 0},
      {"mtconf*x*y", "mtconf", 1, 0, 0},       // no numbers: 0
      {"mtconf#12*34", "mtconf", 1, 12, 34},   // any one separator character
      {"mtconf*1*2*3", "mtconf", 1, 1, 2},     // the first "*" splits
      {"mtconf*3*", "mtconf", 0, 0, 0},        // "*" is the last character
      {"mtconf**1", "mtconf", 0, 0, 0},        // "*" is the first character
      {"mtconf*31", "mtconf", 0, 0, 0},        // no "*"
      {"mtconf*", "mtconf", 0, 0, 0},
      {"mtconf", "mtconf", 0, 0, 0},
      {"mtpa*0*0", "mtconf", 0, 0, 0},         // other prefix
      {"MTCONF*1*2", "mtconf", 0, 0, 0},       // case-sensitive
  };
  for (const Case& c : cases) {
    uint32_t a = 77;
    uint32_t b = 88;
    EXPECT_EQ(MtParseStarKey(c.text, c.prefix, a, b), c.result) << c.text;
    if (c.result == 1) {
      EXPECT_EQ(a, c.a) << c.text;
      EXPECT_EQ(b, c.b) << c.text;
    } else {
      EXPECT_EQ(a, 77u) << c.text;
      EXPECT_EQ(b, 88u) << c.text;
    }
  }
}

TEST(MtParseStarKey, NullArgumentsAreRefused) {
  uint32_t a = 1;
  uint32_t b = 2;
  EXPECT_EQ(MtParseStarKey(nullptr, "mtconf", a, b), 0);
  EXPECT_EQ(MtParseStarKey("mtconf*1*2", nullptr, a, b), 0);
  EXPECT_EQ(a, 1u);
  EXPECT_EQ(b, 2u);
}

TEST(MtParseStarKey, ReadsWhatMakeStarKeyWrites) {
  const uint32_t values[] = {0, 1, 2, 4294967294u, kInvalid};
  for (uint32_t a : values) {
    for (uint32_t b : values) {
      std::string key;
      ASSERT_EQ(MtMakeStarKey("mtconf", a, b, key), 1);
      uint32_t ra = 5;
      uint32_t rb = 5;
      ASSERT_EQ(MtParseStarKey(key.c_str(), "mtconf", ra, rb), 1) << key;
      EXPECT_EQ(ra, a) << key;
      EXPECT_EQ(rb, b) << key;
    }
  }
}

}  // namespace
