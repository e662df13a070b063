// The bit reader at every offset and width up to the buffer's end (the
// bytes placed at a page's end, so a read past them faults), peek and skip
// at the end, and the Exp-Golomb codes of ITU-T H.264 9.1.

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "source/common/mnet_bitreader.h"
#include "srccommon_bit_writer.h"
#include "zurtest/guarded_page.h"

namespace srccommon_bitreader_test {

using srccommontest::BitWriter;

const u8* Place(zurtest::GuardedPage& page, const std::vector<u8>& bytes) {
  return srccommontest::PlaceAtPageEnd(page, bytes);
}

// The bits [offset, offset + n) of bytes, MSB first, 0 past the end.
u32 Reference(const std::vector<u8>& bytes, int offset, int n) {
  u32 v = 0;
  for (int i = 0; i < n; ++i) {
    const int bit = offset + i;
    const u32 b = bit / 8 < static_cast<int>(bytes.size()) ? (bytes[bit / 8] >> (7 - bit % 8)) & 1u : 0u;
    v = (v << 1) | b;
  }
  return v;
}

TEST(SrcCommonBitReader, ReadsEveryWidthAtEveryOffsetUpToTheEnd) {
  const std::vector<u8> data = {0xA5, 0x3C, 0xFF, 0x01, 0x80, 0x7E, 0x92, 0x4D};
  zurtest::GuardedPage page;
  const u8* p = Place(page, data);
  ASSERT_NE(p, nullptr);
  const int total = static_cast<int>(data.size()) * 8;
  for (int offset = 0; offset <= total; ++offset) {
    for (int n = 1; n <= 32; ++n) {
      bitreader_t r;
      bitreader_init(&r, p, static_cast<s32>(data.size()));
      bitreader_skip_bits(&r, offset);
      ASSERT_EQ(bitreader_bits_used(&r), offset);
      EXPECT_EQ(bitreader_peek_bits(&r, n), offset < total ? Reference(data, offset, n) : 0u) << offset << "+" << n;
      EXPECT_EQ(bitreader_read_bits(&r, n), Reference(data, offset, n)) << offset << "+" << n;
      EXPECT_EQ(bitreader_bits_used(&r), std::min(offset + n, total)) << offset << "+" << n;
      EXPECT_EQ(bitreader_bits_remaining(&r), total - std::min(offset + n, total));
      EXPECT_EQ(bitreader_at_end(&r), offset + n >= total ? TRUE : FALSE) << offset << "+" << n;
    }
  }
}

TEST(SrcCommonBitReader, StopsAtTheEndAndRefusesWidthsOutsideItsRange) {
  const std::vector<u8> data = {0xC3};
  zurtest::GuardedPage page;
  const u8* p = Place(page, data);
  bitreader_t r;
  bitreader_init(&r, p, 1);
  EXPECT_EQ(bitreader_read_bits(&r, 0), 0u);
  EXPECT_EQ(bitreader_read_bits(&r, -3), 0u);
  EXPECT_EQ(bitreader_read_bits(&r, 33), 0u);
  EXPECT_EQ(bitreader_peek_bits(&r, 0), 0u);
  EXPECT_EQ(bitreader_peek_bits(&r, 33), 0u);
  EXPECT_EQ(bitreader_bits_used(&r), 0);
  // 12 bits from one byte: the byte, then four zero bits; the reader stays at the end
  EXPECT_EQ(bitreader_read_bits(&r, 12), 0xC30u);
  EXPECT_EQ(bitreader_bits_used(&r), 8);
  EXPECT_TRUE(bitreader_at_end(&r));
  EXPECT_EQ(bitreader_read_bit(&r), 0u);
  EXPECT_EQ(bitreader_read_bits(&r, 32), 0u);
  EXPECT_EQ(bitreader_peek_bits(&r, 1), 0u);
  bitreader_skip_bits(&r, 100);
  EXPECT_EQ(bitreader_bits_used(&r), 8);

  // skipping past the end stops at the end; a negative skip takes nothing
  bitreader_init(&r, p, 1);
  bitreader_skip_bits(&r, -4);
  EXPECT_EQ(bitreader_bits_used(&r), 0);
  bitreader_skip_bits(&r, 3);
  EXPECT_EQ(bitreader_read_bits(&r, 3), 0x0u);  // 1100 0011: bits 3..5 are 000
  bitreader_skip_bits(&r, 9);
  EXPECT_TRUE(bitreader_at_end(&r));
  EXPECT_EQ(bitreader_bits_used(&r), 8);

  // empty readers read nothing
  bitreader_init(&r, nullptr, 16);
  EXPECT_TRUE(bitreader_at_end(&r));
  EXPECT_EQ(bitreader_read_bits(&r, 8), 0u);
  EXPECT_EQ(bitreader_read_ue(&r), 0u);
  EXPECT_EQ(bitreader_bits_used(&r), 0);
  bitreader_init(&r, p, 0);
  EXPECT_TRUE(bitreader_at_end(&r));
  EXPECT_EQ(bitreader_read_bits(&r, 8), 0u);
  bitreader_init(&r, p, -1);
  EXPECT_TRUE(bitreader_at_end(&r));
  EXPECT_EQ(bitreader_peek_bits(&r, 8), 0u);
  EXPECT_EQ(bitreader_read_bits(nullptr, 8), 0u);
  EXPECT_TRUE(bitreader_at_end(nullptr));
}

TEST(SrcCommonBitReader, PeekLeavesThePosition) {
  const std::vector<u8> data = {0x12, 0x34, 0x56};
  zurtest::GuardedPage page;
  bitreader_t r;
  bitreader_init(&r, Place(page, data), 3);
  bitreader_skip_bits(&r, 4);
  EXPECT_EQ(bitreader_peek_bits(&r, 16), 0x2345u);
  EXPECT_EQ(bitreader_peek_bits(&r, 24), 0x234560u);  // the missing low bits are 0
  EXPECT_EQ(bitreader_bits_used(&r), 4);
  EXPECT_EQ(bitreader_read_bits(&r, 16), 0x2345u);
}

TEST(SrcCommonExpGolomb, UnsignedSignedAndTruncatedCodes) {
  // 1, 010, 011, 00100: 0, 1, 2, 3 unsigned; 0, 1, -1, 2 signed
  const std::vector<u8> codes = {0b10100110, 0b01000000};
  zurtest::GuardedPage page;
  const u8* p = Place(page, codes);
  bitreader_t r;
  bitreader_init(&r, p, 2);
  for (u32 want : {0u, 1u, 2u, 3u}) EXPECT_EQ(bitreader_read_ue(&r), want);
  EXPECT_EQ(bitreader_bits_used(&r), 12);
  bitreader_init(&r, p, 2);
  for (s32 want : {0, 1, -1, 2}) EXPECT_EQ(bitreader_read_se(&r), want);

  // a table of values round the code lengths, through a writer
  const u32 values[] = {0, 1, 2, 3, 6, 7, 8, 254, 255, 65534, 65535, 0x7FFFFFFEu, 0x7FFFFFFFu, 0xFFFFFFFEu};
  BitWriter w;
  for (u32 v : values) w.Ue(v);
  const u8* q = Place(page, w.bytes());
  bitreader_init(&r, q, static_cast<s32>(w.bytes().size()));
  for (u32 v : values) EXPECT_EQ(bitreader_read_ue(&r), v);
  EXPECT_EQ(bitreader_bits_used(&r), w.bit_count());

  const struct {
    u32 code;
    s32 value;
  } signed_cases[] = {{3, 2}, {4, -2}, {5, 3}, {0x7FFFFFFFu, 0x40000000}, {0xFFFFFFFEu, -0x7FFFFFFF}};
  BitWriter s;
  for (const auto& c : signed_cases) s.Ue(c.code);
  bitreader_init(&r, Place(page, s.bytes()), static_cast<s32>(s.bytes().size()));
  for (const auto& c : signed_cases) EXPECT_EQ(bitreader_read_se(&r), c.value) << c.code;

  // te: range 1 is the inverted bit, below 1 nothing, above 1 ue
  const std::vector<u8> te = {0b10011000};  // 1, 0, 011, then 000
  bitreader_init(&r, Place(page, te), 1);
  EXPECT_EQ(bitreader_read_te(&r, 1), 0u);
  EXPECT_EQ(bitreader_read_te(&r, 1), 1u);
  EXPECT_EQ(bitreader_read_te(&r, 0), 0u);
  EXPECT_EQ(bitreader_read_te(&r, -2), 0u);
  EXPECT_EQ(bitreader_bits_used(&r), 2);
  EXPECT_EQ(bitreader_read_te(&r, 5), 2u);
}

TEST(SrcCommonExpGolomb, MalformedAndCutShortCodesStayInTheBuffer) {
  zurtest::GuardedPage page;
  bitreader_t r;
  // 32 zeros and more: no code; the 32 zeros are taken
  const std::vector<u8> zeros = {0, 0, 0, 0, 0x80, 0};
  bitreader_init(&r, Place(page, zeros), 6);
  EXPECT_EQ(bitreader_read_ue(&r), 0xFFFFFFFFu);
  EXPECT_EQ(bitreader_bits_used(&r), 32);
  bitreader_init(&r, Place(page, zeros), 6);
  EXPECT_EQ(bitreader_read_se(&r), INT32_MAX);
  // 31 zeros and a 1: the longest code, 2^31 - 1 + its 31 bits
  const std::vector<u8> longest = {0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFE};
  bitreader_init(&r, Place(page, longest), 8);
  EXPECT_EQ(bitreader_read_ue(&r), 0xFFFFFFFEu);
  EXPECT_EQ(bitreader_bits_used(&r), 63);
  // zeros up to the end: the count stops there, the value has no bits after it
  const std::vector<u8> all_zero = {0, 0};
  bitreader_init(&r, Place(page, all_zero), 2);
  EXPECT_EQ(bitreader_read_ue(&r), 0xFFFFu);
  EXPECT_TRUE(bitreader_at_end(&r));
  // a code cut short: 0000 0001 and the end; its 7 bits read as 0
  const std::vector<u8> cut = {0x01};
  bitreader_init(&r, Place(page, cut), 1);
  EXPECT_EQ(bitreader_read_ue(&r), 127u);
  EXPECT_TRUE(bitreader_at_end(&r));
}

}  // namespace srccommon_bitreader_test
