#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "mtutils/mtutils.h"
#include "mtutils/pinyin.h"
#include "pinyin_tables.h"

namespace pinyin_test {

// The GBK text of a UTF-8 text, as the address book converts a name.
std::string Gbk(const char* utf8) {
  char buffer[1024];
  uint32_t length = 0;
  EXPECT_EQ(mtConvertUtf8(utf8, buffer, sizeof(buffer), &length), 0u) << utf8;
  return std::string(buffer, length);
}

// GbkToPinyin into an empty 257-byte output, as the address book calls it.
std::string Pinyin(const std::string& gbk, int mode) {
  char out[257] = {};
  GbkToPinyin(gbk.c_str(), mode, out, sizeof(out));
  return out;
}

// The syllable the character table gives the (single) GBK character.
std::string_view TableSyllable(const std::string& gbk) {
  if (gbk.size() != 2) return "(not one double-byte character)";
  const int lead = static_cast<unsigned char>(gbk[0]);
  const int trail = static_cast<unsigned char>(gbk[1]);
  return mtutils_pinyin::Syllable(
      kPinyinCharTable[(lead - mtutils_pinyin::kLeadFirst) * mtutils_pinyin::kColumns + (trail - mtutils_pinyin::kTrailFirst)]);
}

TEST(PinyinTest, NamesGiveInitialsOrSyllables) {
  const struct {
    const char* utf8;
    int mode;
    const char* expected;
  } cases[] = {
      {"中国", 0, "ZG"},
      {"中国", 1, "ZHONGGUO"},
      {"中国", 2, "ZG"},
      {"中国", 3, "ZHONGGUO"},
      {"装", 1, "ZHUAN"},  // zhuang: five letters at most
      {"庄", 1, "ZHUAN"},
      {"装", 0, "Z"},
      {"双", 1, "SHUAN"},
      {"li", 0, "LI"},
      {"li", 1, "LI"},
      {"Li 明", 0, "LI M"},
      {"Li 明", 1, "LI MING"},
      {"张三-2", 1, "ZHANGSAN-2"},
      {"吕", 1, "LV"},     // ü is written v
      {"略", 1, "LUE"},    // lüe is listed as lue
      {"模式", 4, "MS"},   // bits above the two are ignored
      {"", 1, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Pinyin(Gbk(c.utf8), c.mode), c.expected) << c.utf8 << " mode " << c.mode;
  }
}

TEST(PinyinTest, CodeWithoutReadingGivesQuestionMarkOnlyWithBitOne) {
  const std::string without_reading[] = {
      "\xA8\xA1",  // the pinyin letter a with macron: a character, but no reading
      "\x81\x7F",  // not a GBK code
      "\xAA\xA1",  // user-defined area
  };
  for (const std::string& code : without_reading) {
    ASSERT_EQ(TableSyllable(code), "");
    for (const int mode : {0, 1, 2, 3}) {
      EXPECT_EQ(Pinyin("x" + code + "y", mode), mode >= 2 ? "X?Y" : "XY") << "mode " << mode;
    }
  }
}

TEST(PinyinTest, FullWidthAsciiBecomesAscii) {
  for (const int mode : {0, 1, 3}) {
    EXPECT_EQ(Pinyin(Gbk("Ａｂ１！ｚ"), mode), "AB1!Z") << "mode " << mode;
    EXPECT_EQ(Pinyin("\xA3\xA1\xA3\xFE", mode), "!~") << "mode " << mode;
  }
}

TEST(PinyinTest, FullWidthRowNeverCutsTheText) {
  // 0xA380 maps to the terminator; it gives nothing and the rest follows.
  EXPECT_EQ(Pinyin("\xA3\x80"
                   "b",
                   1),
            "B");
}

TEST(PinyinTest, GreekLettersOfBothRanges) {
  const struct {
    const char* gbk;
    const char* expected;
  } cases[] = {
      {"\xA6\xA1", "A"},  {"\xA6\xA8", "TH"}, {"\xA6\xB5", "PH"}, {"\xA6\xB6", "KH"}, {"\xA6\xB7", "PS"},
      {"\xA6\xB8", "O"},  {"\xA6\xC1", "A"},  {"\xA6\xC3", "G"},  {"\xA6\xC8", "TH"}, {"\xA6\xD7", "PS"},
      {"\xA6\xD8", "O"},
      {"\xA6\xB9", ""},   // after omega
      {"\xA6\xC0", ""},   // before alpha
      {"\xA6\xD9", ""},   // after omega
      {"\xA6\xA0", ""},
  };
  for (const auto& c : cases) {
    for (const int mode : {0, 1, 2, 3}) {
      EXPECT_EQ(Pinyin(c.gbk, mode), c.expected) << std::hex << (static_cast<unsigned char>(c.gbk[1]) + 0) << " mode " << mode;
    }
  }
  EXPECT_EQ(Pinyin(Gbk("αβγΔΩ"), 0), "ABGDO");
}

TEST(PinyinTest, NumberedSymbolsRowGivesNothing) {
  for (const int mode : {0, 1, 2, 3}) {
    EXPECT_EQ(Pinyin(Gbk("a①ⅰ⒈b"), mode), "AB") << "mode " << mode;
    EXPECT_EQ(Pinyin("\xA2\x41\xA2\xFE", mode), "") << "mode " << mode;
  }
}

TEST(PinyinTest, BytesOutsideDoubleByteCodes) {
  const struct {
    std::string gbk;
    int mode;
    std::string expected;
  } cases[] = {
      {"a\xB0", 1, "A\xB0"},                  // a lead byte at the end is copied
      {"\xB0 a", 1, "\xB0 A"},                // a second byte below 0x41 is no trail byte
      {"\x81\x40", 1, "\x81@"},
      {"\x80q", 1, "\x80Q"},
      {"\xFF\xA1x", 3, "X"},                  // lead 0xFF: outside the table, nothing
      {std::string("\xD6\xD0\xB0\xFF", 4) + "x", 3, "ZHONGX"},  // trail 0xFF: nothing
  };
  for (const auto& c : cases) EXPECT_EQ(Pinyin(c.gbk, c.mode), c.expected) << c.gbk;
}

TEST(PinyinTest, OutputNeverPassesItsCapacity) {
  const std::string name = Gbk("中国a");
  const struct {
    const char* before;
    int mode;
    size_t capacity;
    const char* expected;
  } cases[] = {
      {"", 1, 10, "ZHONGGUOA"},  // exactly fits with its terminator
      {"", 1, 9, "ZHONGGUO"},
      {"", 1, 8, "ZHONG"},       // GUO does not fit: the conversion ends, A would have fitted
      {"", 1, 6, "ZHONG"},
      {"", 1, 5, ""},
      {"", 0, 3, "ZG"},
      {"ab", 0, 5, "ABZG"},      // what was there counts
      {"ab", 1, 8, "ABZHONG"},
      {"ab", 1, 7, "AB"},
      {"ab", 1, 3, "AB"},
      {"", 1, 1, ""},
  };
  for (const auto& c : cases) {
    char out[32];
    std::memset(out, '#', sizeof(out));
    std::memcpy(out, c.before, std::strlen(c.before) + 1);
    GbkToPinyin(name.c_str(), c.mode, out, c.capacity);
    EXPECT_STREQ(out, c.expected) << "capacity " << c.capacity;
    for (size_t i = c.capacity; i < sizeof(out); ++i) ASSERT_EQ(out[i], '#') << "capacity " << c.capacity << " byte " << i;
  }
}

TEST(PinyinTest, ZeroCapacityOrUnterminatedOutputIsNotWritten) {
  char out[4] = {'a', 'b', 'c', 'd'};
  GbkToPinyin(Gbk("中").c_str(), 1, out, 0);
  EXPECT_EQ(std::string(out, 4), "abcd");
  // No terminator within the capacity: nothing is appended, the letters
  // within it are still upper-cased.
  GbkToPinyin(Gbk("中").c_str(), 1, out, 3);
  EXPECT_EQ(std::string(out, 4), "ABCd");
}

TEST(PinyinTest, WhatWasInTheOutputIsUpperCased) {
  char out[64] = "wang xiao, ";
  GbkToPinyin(Gbk("中国").c_str(), 0, out, sizeof(out));
  EXPECT_STREQ(out, "WANG XIAO, ZG");
}

TEST(PinyinTest, MissingTextOrOutputOrNegativeModeDoesNothing) {
  const std::string name = Gbk("中国");
  char out[16] = "ab";
  GbkToPinyin(nullptr, 1, out, sizeof(out));
  EXPECT_STREQ(out, "ab");
  GbkToPinyin(name.c_str(), -1, out, sizeof(out));
  EXPECT_STREQ(out, "ab");
  GbkToPinyin(name.c_str(), INT32_MIN, out, sizeof(out));
  EXPECT_STREQ(out, "ab");
  GbkToPinyin(name.c_str(), 1, nullptr, 16);  // must not crash
}

TEST(PinyinTest, MatchInitialsThenSyllables) {
  const std::string name = Gbk("中国");
  const struct {
    const char* pattern;
    bool found;
  } cases[] = {
      {"zg", true},    {"ZG", true},     {"guo", true},  {"zhongguo", true}, {"hongg", true},
      {"gz", false},   {"zhonggu0", false}, {"zgx", false},
  };
  for (const auto& c : cases) {
    std::string pattern = c.pattern;
    EXPECT_EQ(PinyinMatch(pattern.data(), name.c_str()), c.found) << c.pattern;
  }
  EXPECT_TRUE(PinyinMatch(std::string("zhuan").data(), Gbk("庄").c_str()));
  EXPECT_FALSE(PinyinMatch(std::string("zhuang").data(), Gbk("庄").c_str()));  // five letters at most
}

TEST(PinyinTest, MatchUpperCasesThePatternInPlace) {
  char pattern[] = "guo";
  EXPECT_TRUE(PinyinMatch(pattern, Gbk("中国").c_str()));
  EXPECT_STREQ(pattern, "GUO");
}

TEST(PinyinTest, MatchIsFalseWithoutPatternOrText) {
  char empty[] = "";
  char pattern[] = "a";
  EXPECT_FALSE(PinyinMatch(nullptr, "a"));
  EXPECT_FALSE(PinyinMatch(empty, "a"));
  EXPECT_FALSE(PinyinMatch(pattern, nullptr));
  EXPECT_TRUE(PinyinMatch(pattern, "a"));
}

TEST(PinyinTest, AsciiCaseChangesOnlyLetters) {
  char text[] = "aZ09-\xD6\xD0\xE9x";
  StrToUpperAscii(text);
  EXPECT_STREQ(text, "AZ09-\xD6\xD0\xE9X");
  StrToLowerAscii(text);
  EXPECT_STREQ(text, "az09-\xD6\xD0\xE9x");
}

TEST(PinyinTableTest, SyllableList) {
  EXPECT_EQ(mtutils_pinyin::Syllable(1), "a");
  EXPECT_EQ(mtutils_pinyin::Syllable(393), "zuo");
  EXPECT_EQ(mtutils_pinyin::Syllable(394), "");
  EXPECT_EQ(mtutils_pinyin::Syllable(395), "ei");
  EXPECT_EQ(mtutils_pinyin::Syllable(405), "nv");
  EXPECT_EQ(mtutils_pinyin::Syllable(406), "");
  EXPECT_EQ(mtutils_pinyin::Syllable(0), "");
}

TEST(PinyinTableTest, KnownReadings) {
  const struct {
    const char* utf8;
    const char* syllable;
  } cases[] = {
      {"中", "zhong"}, {"国", "guo"},  {"装", "zhuang"}, {"庄", "zhuang"}, {"李", "li"},   {"王", "wang"},
      {"张", "zhang"}, {"刘", "liu"},  {"陈", "chen"},   {"杨", "yang"},   {"黄", "huang"}, {"赵", "zhao"},
      {"女", "nv"},    {"驴", "lv"},   {"绿", "lv"},     {"略", "lue"},    {"虐", "nue"},   {"嗯", "n"},
      {"诶", "ei"},    {"岑", "cen"},  {"耨", "nou"},    {"呣", "m"},      {"爱", "ai"},    {"儿", "er"},
      {"窗", "chuang"}, {"双", "shuang"}, {"亍", "chu"},  {"丂", "kao"},    {"齄", "zha"},
  };
  for (const auto& c : cases) EXPECT_EQ(TableSyllable(Gbk(c.utf8)), c.syllable) << c.utf8;
}

TEST(PinyinTableTest, EveryValueNamesASyllable) {
  size_t with_reading = 0;
  for (const uint16_t value : kPinyinCharTable) {
    if (value == 0) continue;
    ++with_reading;
    ASSERT_LE(value, mtutils_pinyin::kSyllableCount);
    ASSERT_FALSE(mtutils_pinyin::Syllable(value).empty()) << value;
  }
  // Most of the codes are characters with a reading (about 20,900 of
  // 24,066 with Unihan 15.0).
  EXPECT_GT(with_reading, 20000u);
  EXPECT_LT(with_reading, 21500u);
}

}  // namespace pinyin_test
