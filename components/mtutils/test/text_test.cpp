#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "mtutils/mtutils.h"

namespace {

TEST(MtTextTest, IsUtf8Str) {
  const struct {
    const char* text;
    int valid;
  } cases[] = {
      {"", 1},
      {"plain", 1},
      {"\xc3\xa9t\xc3\xa9", 1},
      {"\xe4\xb8\xad", 1},
      {"\xe4\xb8", 0},                 // three-byte lead cut short
      {"\xe4\x41\x80", 0},             // second byte not a continuation
      {"\xc3", 0},                     // two-byte lead at the end
      {"\xf0\x9f\x98\x80", 0},         // four-byte lead
      {"\x80", 0},                     // continuation as a lead
  };
  for (const auto& c : cases) EXPECT_EQ(mtIsUtf8Str(c.text), c.valid) << c.text;
  EXPECT_EQ(mtIsUtf8Str(nullptr), 0);
}

TEST(MtTextTest, Utf8StrNCpyKeepsWholeCharacters) {
  const struct {
    const char* src;
    uint32_t count;
    const char* expected;
  } cases[] = {
      {"abc", 10, "abc"},
      {"abc", 3, "ab"},
      {"a\xe4\xb8\xad", 4, "a"},             // the CJK character needs 3 of the 3 bytes left
      {"a\xe4\xb8\xad", 5, "a\xe4\xb8\xad"},
      {"\xc3\xa9\xc3\xa9", 4, "\xc3\xa9"},
      {"ab\xff" "cd", 10, "ab"},              // copying stops at a bad lead byte
      {"abc", 1, ""},
  };
  for (const auto& c : cases) {
    char dst[16];
    std::memset(dst, 'X', sizeof(dst));
    EXPECT_EQ(mtUtf8StrNCpy(c.src, dst, c.count), 0);
    EXPECT_STREQ(dst, c.expected) << c.src << " " << c.count;
  }
}

TEST(MtTextTest, CaseAndReplace) {
  char text[] = "Hello, World";
  EXPECT_EQ(mtStrToLower(text), 0);
  EXPECT_STREQ(text, "hello, world");
  EXPECT_EQ(mtStrToUpper(text), 0);
  EXPECT_STREQ(text, "HELLO, WORLD");
  EXPECT_EQ(mtStrReplaceChar(text, 'L', '_'), 0);
  EXPECT_STREQ(text, "HE__O, WOR_D");
  EXPECT_EQ(mtStrToLower(nullptr), 1);
  EXPECT_EQ(mtStrToUpper(nullptr), 1);
  EXPECT_EQ(mtStrReplaceChar(nullptr, 'a', 'b'), 1);
}

TEST(MtTextTest, Itoa) {
  const struct {
    int32_t value;
    int base;
    const char* expected;
  } cases[] = {
      {0, 10, "0"},          {12345, 10, "12345"},          {-42, 10, "-42"},
      {-2147483647 - 1, 10, "-2147483648"}, {255, 16, "FF"}, {-1, 16, "FFFFFFFF"},
      {5, 2, "101"},         {35, 36, "Z"},                 {-1, 2, "11111111111111111111111111111111"},
  };
  for (const auto& c : cases) {
    char buffer[40];
    EXPECT_STREQ(mtItoa(c.value, buffer, c.base), c.expected) << c.value << " base " << c.base;
  }
}

TEST(MtTextTest, GenHexStr) {
  const uint8_t bytes[] = {0x00, 0xAB, 0x7F, 0x10};
  char buffer[40];
  EXPECT_EQ(mtGenHexStr(buffer, 31, bytes, 4), 0u);
  EXPECT_EQ(mtGenHexStr(buffer, sizeof(buffer), bytes, 4), 8u);
  EXPECT_STREQ(buffer, "00ab7f10");
  // Never beyond the buffer: 20 bytes need 40 digits in 32.
  uint8_t many[20] = {};
  char guarded[34];
  std::memset(guarded, 'X', sizeof(guarded));
  EXPECT_EQ(mtGenHexStr(guarded, 32, many, 20), 40u);
  EXPECT_EQ(guarded[31], '0');
  EXPECT_EQ(guarded[32], 'X');
}

TEST(MtTextTest, GuidText) {
  TMtGuid guid{};
  guid.Data1 = 0xFFFFFFFF12345678ul;
  guid.Data2 = 0x9ABC;
  guid.Data3 = 0xDEF0;
  const uint8_t tail[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  std::memcpy(guid.Data4, tail, 8);
  char text[64];
  ASSERT_EQ(mtGuidToStr(&guid, sizeof(guid), text, sizeof(text)), 0);
  EXPECT_STREQ(text, "12345678-9abc-def0-0102-030405060708");
  EXPECT_EQ(mtGuidToStr(&guid, 23, text, sizeof(text)), 1);
  char cut[9];
  ASSERT_EQ(mtGuidToStr(&guid, sizeof(guid), cut, sizeof(cut)), 0);
  EXPECT_STREQ(cut, "12345678");

  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    char hex[33];
    ASSERT_EQ(mtGenGuidStr(hex), 0);
    ASSERT_EQ(std::strlen(hex), 32u);
    EXPECT_EQ(std::string(hex).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(hex[0], '0');
    EXPECT_EQ(hex[1], '2');
    seen.insert(hex);
  }
  EXPECT_EQ(seen.size(), 100u);
  uint8_t raw[20];
  std::memset(raw, 0xEE, sizeof(raw));
  ASSERT_EQ(mtGenGuid(raw, sizeof(raw)), 0);
  EXPECT_EQ(raw[0], 2);
  EXPECT_EQ(raw[15], 0xEF);
  EXPECT_EQ(raw[16], 0xEE);  // at most 16 bytes
}

TEST(MtSafeMemcpyTest, GuardsAndReportsBadCopies) {
  char dst[4] = {};
  const char src[] = "abcdef";
  testing::internal::CaptureStdout();
  EXPECT_EQ(SAFE_MEMCPY(dst, sizeof(dst), src, 3), 3);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(std::memcmp(dst, "abc", 3), 0);

  testing::internal::CaptureStdout();
  EXPECT_EQ(mtSafeMemcpy(dst, 4, src, 6, "x.cpp", 12), 4);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "SAFE_MEMCPY dwDstSize(4) < dwSrcSize(6) (x.cpp:(12))!");
  EXPECT_EQ(std::memcmp(dst, "abcd", 4), 0);

  testing::internal::CaptureStdout();
  EXPECT_EQ(mtSafeMemcpy(nullptr, 4, src, 6, "x.cpp", 13), 0);
  EXPECT_EQ(mtSafeMemcpy(dst, 0, src, 6, "x.cpp", 14), 0);
  EXPECT_EQ(mtSafeMemcpy(dst, 4, src, -1, "x.cpp", 15), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(printed.find("SAFE_MEMCPY Invalid Param(pDst:0,dwDstSize:4,pSrc:"), 0u) << printed;
  EXPECT_NE(printed.find(",dwSrcSize:6)(x.cpp:(13))!"), std::string::npos);
  EXPECT_NE(printed.find(",dwDstSize:0,"), std::string::npos);
  EXPECT_NE(printed.find(",dwSrcSize:-1)(x.cpp:(15))!"), std::string::npos);
  EXPECT_EQ(std::memcmp(dst, "abcd", 4), 0);  // nothing copied
}

TEST(MtSafeMemcpyTest, PrintFormatsAtMost255Characters) {
  testing::internal::CaptureStdout();
  mtUtilsPrint("%s", std::string(400, 'x').c_str());
  EXPECT_EQ(testing::internal::GetCapturedStdout().size(), 255u);
}

}  // namespace
