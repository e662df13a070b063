/*
 * Checks the base64 codec in both directions: known vectors, tolerant decoding, buffer limits and
 * refused arguments. The size argument carries the buffer's room in and the produced length out,
 * so the two helpers set it before each call.
 */
#include "mtxml/base64_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../src/xml_log.h"
#include "zurtest/print_capture.h"

namespace {

std::string Encode(const std::string& bytes) {
  // Twice the input plus 8 covers the encoded text and its NUL: one byte needs 5 characters, and
  // 10 are there.
  std::vector<char> text(bytes.size() * 2 + 8);
  uint32_t size = static_cast<uint32_t>(text.size());
  EXPECT_TRUE(CBase64Codec::Encode(reinterpret_cast<const uint8_t*>(bytes.data()),
                                   static_cast<uint32_t>(bytes.size()), text.data(), size));
  // The returned size leaves out the terminating NUL.
  EXPECT_EQ(size, std::strlen(text.data()));
  return text.data();
}

std::string Decode(const std::string& text) {
  std::vector<uint8_t> bytes(text.size() + 1);
  uint32_t size = static_cast<uint32_t>(bytes.size());
  EXPECT_TRUE(CBase64Codec::Decode(text.data(), static_cast<uint32_t>(text.size()), bytes.data(), size));
  return std::string(bytes.begin(), bytes.begin() + size);
}

TEST(MtXmlBase64CodecTest, Rfc4648Vectors) {
  const std::pair<const char*, const char*> cases[] = {
      {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    EXPECT_EQ(Encode(plain), encoded) << plain;
    EXPECT_EQ(Decode(encoded), plain) << encoded;
  }
}

TEST(MtXmlBase64CodecTest, DecodeSkipsLineBreaksAndForeignCharacters) {
  EXPECT_EQ(Decode("Zm9v\r\nYmFy"), "foobar");
  EXPECT_EQ(Decode("Zm 9v*Ym\tFy"), "foobar");
}

TEST(MtXmlBase64CodecTest, SizesAreChecked) {
  const uint8_t bytes[] = {'a', 'b', 'c', 'd'};
  char text[9];
  uint32_t size = 8;  // needs ((4 + 2) / 3) * 4 + 1 = 9
  EXPECT_FALSE(CBase64Codec::Encode(bytes, 4, text, size));
  size = 9;
  EXPECT_TRUE(CBase64Codec::Encode(bytes, 4, text, size));
  // Nine bytes of room were needed, but the reported length is 8, without the NUL.
  EXPECT_EQ(size, 8u);

  uint8_t out[3];
  uint32_t room = 3;
  // The text decodes to the four bytes "abcd"; "YWJj" already fills all three.
  EXPECT_FALSE(CBase64Codec::Decode("YWJjZA==", 8, out, room));  // the second group does not fit
}

TEST(MtXmlBase64CodecTest, InvalidParametersArePrinted) {
  zurtest::PrintCapture print(&mtxml_internal::SetPrintHookForTest);
  char text[8];
  uint32_t size = sizeof(text);
  uint8_t bytes[4];
  EXPECT_FALSE(CBase64Codec::Encode(nullptr, 3, text, size));
  // An empty text counts as an invalid parameter, not as a decode to zero bytes.
  EXPECT_FALSE(CBase64Codec::Decode("", 0, bytes, size));
  const std::vector<std::string>& lines = print.lines;
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "CBase64Codec::Encode, Invalid input param!");
  EXPECT_EQ(lines[1], "CBase64Codec::Decode, Invalid input param!");
}

}  // namespace
