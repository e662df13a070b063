#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../src/util_log.h"
#include "mtutils/mtcrypto.h"
#include "mtutils/mterrcode.h"
#include "temp_dir_fixture.h"

namespace {

const uint8_t* U8(const char* s) { return reinterpret_cast<const uint8_t*>(s); }

std::string B64(const std::string& bytes, bool second_form = false) {
  std::vector<char> out(bytes.size() * 2 + 8);
  const uint32_t n = second_form ? mtBase64Encode2(U8(bytes.data()), static_cast<uint32_t>(bytes.size()), out.data())
                                 : mtBase64Encode(U8(bytes.data()), static_cast<uint32_t>(bytes.size()), out.data());
  return std::string(out.data(), n);
}

std::string UnB64(const std::string& text, bool second_form = false) {
  std::vector<uint8_t> out(text.size() + 4);
  const uint32_t n = second_form ? mtBase64Decode2(text.data(), static_cast<uint32_t>(text.size()), out.data())
                                 : mtBase64Decode(text.data(), static_cast<uint32_t>(text.size()), out.data());
  return std::string(out.begin(), out.begin() + n);
}

TEST(MtBase64Test, EncodeBothFormsAgree) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},         {"a", "YQ=="},         {"ab", "YWI="},         {"abc", "YWJj"},
      {"foob", "Zm9vYg=="}, {"foobar", "Zm9vYmFy"}, {std::string("\x00\xff\xfe", 3), "AP/+"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(B64(plain), encoded);
    EXPECT_EQ(B64(plain, true), encoded);
    EXPECT_EQ(UnB64(encoded), plain);
    EXPECT_EQ(UnB64(encoded, true), plain);
  }
}

TEST(MtBase64Test, DecodeFormsDifferOnForeignCharacters) {
  EXPECT_EQ(UnB64("YW Jj"), "abc");  // skipped
  EXPECT_EQ(UnB64("YWJj\r\nZGVm"), "abcdef");
  EXPECT_EQ(UnB64("YWI"), "ab");  // complete bytes of a short group
  EXPECT_EQ(UnB64("YQ"), "a");
  EXPECT_EQ(UnB64("Y"), "");
  EXPECT_EQ(UnB64("YW=Jj"), "abc");  // "=" is skipped as well
  EXPECT_EQ(UnB64("YWI=", true), "ab");
  EXPECT_EQ(UnB64("YW*J", true), "a");  // stops at the first foreign character
  EXPECT_EQ(UnB64("YWJjZ", true), "abc");  // a single leftover character gives nothing
  EXPECT_EQ(mtIsBase64Char('+'), 1);
  EXPECT_EQ(mtIsBase64Char('='), 0);
}

TEST(MtHexTest, BytesAndText) {
  const uint8_t bytes[] = {0x0A, 0x1F, 0xFF};
  char text[8];
  EXPECT_EQ(mtBytesToHex(bytes, 3, text), 6u);
  EXPECT_EQ(std::string(text, 6), "0a1fff");
  uint8_t out[4] = {};
  const struct {
    const char* text;
    uint32_t count;
  } lengths[] = {{"", 0}, {"A", 0}, {"aB", 1}, {"aBc", 1}, {"0a1F", 2}, {"0a1Ff", 2}};
  for (const auto& c : lengths) {
    EXPECT_EQ(mtHexToBytes(c.text, static_cast<uint32_t>(std::strlen(c.text)), out), c.count) << c.text;
  }
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0x1F);
}

std::vector<std::string>* g_lines = nullptr;
void Capture(const char* text) { g_lines->push_back(text); }

class MtHexConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_lines = &lines_;
    mtutils_internal::SetConsoleHookForTest(&Capture);
  }
  void TearDown() override { mtutils_internal::SetConsoleHookForTest(nullptr); }
  std::vector<std::string> lines_;
};

TEST_F(MtHexConsoleTest, U8To16StrAndBack) {
  const uint8_t bytes[] = {0x0A, 0x1F};
  char text[5];
  std::memset(text, 'X', sizeof(text));
  EXPECT_EQ(encrypt::mtGetU8To16Str(bytes, 2, text, 5), 1);
  EXPECT_STREQ(text, "0a1f");
  char exact[4];
  EXPECT_EQ(encrypt::mtGetU8To16Str(bytes, 2, exact, 4), 1);  // no room for a terminator
  EXPECT_EQ(std::string(exact, 4), "0a1f");
  EXPECT_EQ(encrypt::mtGetU8To16Str(bytes, 2, text, 3), 0);
  EXPECT_EQ(encrypt::mtGetU8To16Str(nullptr, 2, text, 5), 0);

  uint8_t out[4];
  EXPECT_EQ(encrypt::mtGet16strToU8("0a1f", 4, out, sizeof(out)), 1);
  EXPECT_EQ(out[0], 0x0A);
  EXPECT_EQ(out[1], 0x1F);
  EXPECT_EQ(encrypt::mtGet16strToU8("0A", 2, out, sizeof(out)), 1);
  EXPECT_EQ(out[0], 0x11);  // an upper-case letter counts as a digit
  EXPECT_EQ(encrypt::mtGet16strToU8("f", 1, out, sizeof(out)), 1);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(encrypt::mtGet16strToU8("0a1f0a1f0a", 10, out, 4), 0);
  EXPECT_EQ(encrypt::mtGet16strToU8(nullptr, 2, out, 4), 0);
  const std::vector<std::string> expected = {
      "[encrypt::mtGetU8To16Str]error ..!\n", "[encrypt::mtGetU8To16Str]point is NULL!\n",
      "[encrypt::mtGet16strToU8]buf size is error ..!\n", "[encrypt::mtGet16strToU8]point is NULL!\n"};
  EXPECT_EQ(lines_, expected);
}

TEST(MtCrcTest, KnownVectors) {
  const char* digits = "123456789";
  uint16_t crc16 = 0;
  uint32_t crc32 = 0;
  ASSERT_EQ(mtGenCrc16(U8(digits), 9, &crc16), 0u);
  EXPECT_EQ(crc16, 0xFEE8);
  ASSERT_EQ(mtGenCrc32(U8(digits), 9, &crc32), 0u);
  EXPECT_EQ(crc32, 0x89A1897Fu);
  ASSERT_EQ(mtGenCrc16(U8("A"), 1, &crc16), 0u);
  EXPECT_EQ(crc16, 0x0186);  // 0x41 through the 0x8005 polynomial, bit by bit
  EXPECT_EQ(mtGenCrc16(nullptr, 9, &crc16), MTUTILS_ERR_INPUT);
  EXPECT_EQ(mtGenCrc32(U8(digits), 0, &crc32), MTUTILS_ERR_INPUT);
}

TEST(MtCrcTest, Crc4KnownValues) {
  // Values of the table recurrence worked out independently (GF(2) division
  // of v * x^4 by x^4 + x + 1, then the nibble steps).
  const std::pair<std::string, uint8_t> samples[] = {
      {"A", 7}, {"123456789", 4}, {std::string("\x00\xff\x10", 3), 9}, {"video conference", 10}};
  for (const auto& [s, expected] : samples) {
    uint8_t crc = 0xFF;
    ASSERT_EQ(mtGenCrc4(U8(s.data()), static_cast<uint32_t>(s.size()), &crc), 0u);
    EXPECT_EQ(crc, expected) << s;
  }
  uint8_t crc = 0;
  EXPECT_EQ(mtGenCrc4(nullptr, 1, &crc), MTUTILS_ERR_INPUT);
}

using MtCrcFileTest = TempDirTest;

TEST_F(MtCrcFileTest, FileCrcEqualsBufferCrc) {
  std::string content(1000, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7 + 3);
  const std::string path = WriteFile("data.bin", content);
  uint32_t from_file = 0, from_buffer = 1;
  ASSERT_EQ(mtGenFileCrc32(path.c_str(), &from_file), 0u);
  ASSERT_EQ(mtGenCrc32(U8(content.data()), 1000, &from_buffer), 0u);
  EXPECT_EQ(from_file, from_buffer);
  EXPECT_EQ(mtGenFileCrc32(Path("missing").c_str(), &from_file), MTUTILS_ERR_FILE);
  EXPECT_EQ(mtGenFileCrc32(nullptr, &from_file), MTUTILS_ERR_INPUT);
}

TEST(MtStrHashTest, BothHashesAndBadType) {
  uint32_t h = 0;
  ASSERT_EQ(mtStrHash("ab", &h, 1), 0u);
  EXPECT_EQ(h, 97u * 65599u + 98u);
  ASSERT_EQ(mtStrHash("abc", &h, 2), 0u);
  EXPECT_EQ(h, ((97u << 4) + 98u) * 16u + 99u);  // ELF hash, no overflow yet
  // A long text exercises the fold of the top four bits.
  ASSERT_EQ(mtStrHash("abcdefghijklmnop", &h, 2), 0u);
  EXPECT_EQ(h & 0x80000000u, 0u);
  EXPECT_EQ(h, 0x0BB9A310u);  // worked out independently
  // Characters are signed bytes: 0xFF adds -1.
  ASSERT_EQ(mtStrHash("\xff", &h, 1), 0u);
  EXPECT_EQ(h, 0xFFFFFFFFu);
  h = 1234;
  EXPECT_EQ(mtStrHash("abc", &h, 3), 1u);
  EXPECT_EQ(h, 1234u);
  EXPECT_EQ(mtStrHash("", &h, 1), MTUTILS_ERR_INPUT);
}

}  // namespace
