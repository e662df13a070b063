#include <gtest/gtest.h>
#include <iconv.h>

#include <cstring>
#include <string>
#include <vector>

#include "mtutils/mterrcode.h"
#include "mtutils/mtutils.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The system's iconv as the reference; empty when it refuses the input.
Bytes Iconv(const char* to, const char* from, const Bytes& in) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  Bytes out(in.size() * 4 + 16);
  char* in_p = const_cast<char*>(reinterpret_cast<const char*>(in.data()));
  char* out_p = reinterpret_cast<char*>(out.data());
  size_t in_left = in.size(), out_left = out.size();
  const size_t rc = iconv(cd, &in_p, &in_left, &out_p, &out_left);
  iconv_close(cd);
  if (rc == static_cast<size_t>(-1)) return {};
  out.resize(out.size() - out_left);
  return out;
}

Bytes Of(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Utf8ToUcs2(const std::string& text, uint32_t* result = nullptr) {
  uint32_t length = 0;
  Bytes out(text.size() * 2 + 2);
  const uint32_t rc = mtUtf8ToUcs2(text.c_str(), out.data(), static_cast<uint32_t>(out.size()), &length);
  if (result != nullptr) *result = rc;
  out.resize(rc == 0 ? length : 0);
  return out;
}

Bytes Ucs2ToGbk(const Bytes& units) {
  uint32_t length = 0;
  Bytes out(units.size() * 2 + 2);
  EXPECT_EQ(mtUcs2ToGbk(units.data(), reinterpret_cast<char*>(out.data()), static_cast<uint32_t>(out.size()), &length,
                        static_cast<uint32_t>(units.size())),
            0u);
  out.resize(length);
  return out;
}

Bytes Ucs2ToUtf8(const Bytes& units) {
  uint32_t length = 0;
  Bytes out(units.size() * 2 + 2);
  EXPECT_EQ(mtUcs2ToUtf8(units.data(), reinterpret_cast<char*>(out.data()), static_cast<uint32_t>(out.size()),
                         &length, static_cast<uint32_t>(units.size())),
            0u);
  out.resize(length);
  return out;
}

Bytes Gb2312ToUcs2(const Bytes& text) {
  std::string z(text.begin(), text.end());
  uint32_t length = 0;
  Bytes out(z.size() * 3 + 2);
  EXPECT_EQ(mtGb2312ToUcs2(z.c_str(), out.data(), static_cast<uint32_t>(out.size()), &length), 0u);
  out.resize(length);
  return out;
}

// Texts whose characters all exist in GB2312 (and so in GBK).
const char* const kTexts[] = {
    "plain ASCII 123",
    "\xe4\xb8\xad\xe6\x96\x87",                                    // 中文
    "\xe8\xa7\x86\xe9\xa2\x91\xe4\xbc\x9a\xe8\xae\xae abc",         // 视频会议 abc
    "\xe5\x95\x8a\xe9\xbd\x84",                                    // 啊齄 (first and last level-2 cells)
    "\xe3\x80\x81\xe3\x80\x82\xef\xbc\x81",                        // punctuation of row 0xA1-0xA3
    "\xce\xb1\xce\xb2\xd0\x96",                                    // Greek and Cyrillic rows
};

TEST(MtCharsetTest, Utf8ToUcs2MatchesIconv) {
  for (const char* text : kTexts) {
    EXPECT_EQ(Utf8ToUcs2(text), Iconv("UCS-2LE", "UTF-8", Of(text))) << text;
  }
}

TEST(MtCharsetTest, Ucs2ToUtf8MatchesIconv) {
  for (const char* text : kTexts) {
    const Bytes units = Iconv("UCS-2LE", "UTF-8", Of(text));
    EXPECT_EQ(Ucs2ToUtf8(units), Of(text)) << text;
  }
}

TEST(MtCharsetTest, GbkAndGb2312MatchIconv) {
  for (const char* text : kTexts) {
    const Bytes units = Iconv("UCS-2LE", "UTF-8", Of(text));
    const Bytes gbk = Iconv("GBK", "UTF-8", Of(text));
    ASSERT_FALSE(gbk.empty());
    EXPECT_EQ(Ucs2ToGbk(units), gbk) << text;
    const Bytes gb2312 = Iconv("GB2312", "UTF-8", Of(text));
    ASSERT_FALSE(gb2312.empty());
    EXPECT_EQ(Gb2312ToUcs2(gb2312), units) << text;

    uint32_t length = 0;
    char out[256];
    const std::string gb(gb2312.begin(), gb2312.end());
    ASSERT_EQ(mtGb2312ToUtf8(gb.c_str(), out, sizeof(out), &length), 0u);
    EXPECT_EQ(std::string(out, length), text);
    ASSERT_EQ(mtConvertUtf8(text, out, sizeof(out), &length), 0u);
    EXPECT_EQ(Bytes(out, out + length), gbk);
  }
}

TEST(MtCharsetTest, EveryGb2312CellMatchesIconv) {
  // Every two-byte GB2312 character, checked against the system's table.
  for (int lead = 0xA1; lead <= 0xF7; ++lead) {
    if (lead >= 0xAA && lead <= 0xAF) continue;
    for (int trail = 0xA1; trail <= 0xFE; ++trail) {
      const Bytes gb = {static_cast<uint8_t>(lead), static_cast<uint8_t>(trail)};
      const Bytes expected = Iconv("UCS-2LE", "GB2312", gb);
      if (expected.empty()) continue;  // a cell the standard leaves empty
      ASSERT_EQ(Gb2312ToUcs2(gb), expected) << std::hex << lead << " " << trail;
    }
  }
}

TEST(MtCharsetTest, DocumentedValues) {
  EXPECT_EQ(Utf8ToUcs2("a\xc3\xa9\xe2\x82\xac"), (Bytes{0x61, 0x00, 0xE9, 0x00, 0xAC, 0x20}));
  EXPECT_EQ(Ucs2ToGbk({0x00, 0x4E}), (Bytes{0xD2, 0xBB}));
  EXPECT_EQ(Ucs2ToGbk({0x02, 0x4E}), (Bytes{0x81, 0x40}));
  EXPECT_EQ(Ucs2ToGbk({0x60, 0x26}), (Bytes{0x60}));  // 0x2643-0x2FFF: the low byte alone
  EXPECT_EQ(Ucs2ToGbk({0x80, 0x00}), (Bytes{0x80}));  // below 0xA1: the low byte alone
  EXPECT_EQ(Ucs2ToGbk({0x00, 0xE0}), (Bytes{0xA1, 0xE8}));  // not in the table
  EXPECT_EQ(Gb2312ToUcs2({0xB0, 0xA1}), (Bytes{0x4A, 0x55}));
  EXPECT_EQ(Gb2312ToUcs2({0xAA, 0xA1}), (Bytes{0x00, 0x30}));
  EXPECT_EQ(Gb2312ToUcs2({0xFA, 0xA1}), (Bytes{0x00, 0x00}));  // lead outside both ranges
  EXPECT_EQ(Gb2312ToUcs2({0xA1, 0x41}), (Bytes{0x00, 0x00}));  // reaches before the table
  EXPECT_EQ(Gb2312ToUcs2({'a', 0xB0}), (Bytes{'a', 0x00, 0x00, 0x00}));  // lead at the end
  // A trail byte below 0xA1 reaches back into the previous row: B1 A0 is B0 FE.
  EXPECT_EQ(Gb2312ToUcs2({0xB1, 0xA0}), Gb2312ToUcs2({0xB0, 0xFE}));
}

TEST(MtCharsetTest, SizeQueriesAndErrors) {
  uint32_t length = 99;
  uint8_t small[5];
  EXPECT_EQ(mtUtf8ToUcs2("a\xc3\xa9\xe2\x82\xac", small, sizeof(small), &length), MTUTILS_ERR_BUFFER);
  EXPECT_EQ(length, 6u);
  EXPECT_EQ(mtUtf8ToUcs2("a\xc3\xa9\xe2\x82\xac", nullptr, 0, &length), MTUTILS_ERR_BUFFER);
  EXPECT_EQ(length, 6u);

  uint32_t rc = 0;
  EXPECT_TRUE(Utf8ToUcs2("ab\xf0\x9f\x98\x80", &rc).empty());  // four-byte lead
  EXPECT_EQ(rc, MTUTILS_ERR_UTF8);
  uint8_t out[16];
  EXPECT_EQ(mtUtf8ToUcs2("a\xe4\xb8", out, sizeof(out), &length), MTUTILS_ERR_UTF8);  // cut short
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(mtConvertUtf8("\xff", reinterpret_cast<char*>(out), sizeof(out), &length), MTUTILS_ERR_UTF8);

  EXPECT_EQ(mtUtf8ToUcs2(nullptr, out, sizeof(out), &length), 1u);
  EXPECT_EQ(length, 0u);
  EXPECT_EQ(mtUcs2ToUtf8(nullptr, reinterpret_cast<char*>(out), sizeof(out), &length, 4), 1u);
  EXPECT_EQ(mtUcs2ToGbk(nullptr, reinterpret_cast<char*>(out), sizeof(out), &length, 4), 1u);
  EXPECT_EQ(mtGb2312ToUcs2(nullptr, out, sizeof(out), &length), 1u);
  EXPECT_EQ(mtConvertUtf8(nullptr, reinterpret_cast<char*>(out), sizeof(out), &length), MTUTILS_ERR_INPUT);
  EXPECT_EQ(mtGb2312ToUtf8(nullptr, reinterpret_cast<char*>(out), sizeof(out), &length), MTUTILS_ERR_INPUT);
  EXPECT_EQ(mtGb2312ToUtf8("", nullptr, 0, &length), 0u);
  EXPECT_EQ(length, 0u);

  // UCS-2 input ends at a zero unit or at the byte count.
  const uint8_t units[] = {'a', 0, 'b', 0, 0, 0, 'c', 0};
  EXPECT_EQ(mtUcs2ToUtf8(units, reinterpret_cast<char*>(out), sizeof(out), &length, sizeof(units)), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), "ab");
  EXPECT_EQ(mtUcs2ToUtf8(units, reinterpret_cast<char*>(out), sizeof(out), &length, 2), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), length), "a");
}

TEST(MtCharsetTest, GbkStopsAtItsWorkBuffer) {
  // 600 CJK characters need 1200 bytes; the 1024-byte work buffer keeps 512.
  Bytes units;
  for (int i = 0; i < 600; ++i) {
    units.push_back(0x00);
    units.push_back(0x4E);
  }
  const Bytes gbk = Ucs2ToGbk(units);
  EXPECT_EQ(gbk.size(), 1024u);
}

}  // namespace
