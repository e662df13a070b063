// The checksum against hand-computed vectors, bit fields at every width and
// offset edge, word order, the IPv4 address classes and the legacy FEC
// headers joined, split and refused when cut short.

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "source/common/mnet_bits.h"
#include "zurtest/guarded_page.h"

namespace srccommon_bits_test {

std::vector<u8> Bytes(std::initializer_list<int> values) {
  std::vector<u8> out;
  for (int v : values) out.push_back(static_cast<u8>(v));
  return out;
}

// The checksum's two bytes as they lie in memory.
std::vector<u8> StoredChecksum(const std::vector<u8>& data) {
  const u16 sum = mnet_csum16(data.data(), static_cast<s32>(data.size()));
  u8 out[2];
  std::memcpy(out, &sum, sizeof(out));
  return {out[0], out[1]};
}

u32 Ip(const char* text) {
  in_addr a{};
  EXPECT_EQ(inet_pton(AF_INET, text, &a), 1) << text;
  return a.s_addr;
}

struct ChecksumCase {
  const char* name;
  std::vector<u8> data;
  std::vector<u8> stored;  // the checksum in network order
};

TEST(SrcCommonChecksum, MatchesHandComputedVectors) {
  const ChecksumCase cases[] = {
      // RFC 1071, 3: the sum of these words is ddf2, its complement 220d
      {"rfc1071", Bytes({0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}), Bytes({0x22, 0x0D})},
      // an IPv4 header with its checksum field zeroed: 4500 0073 0000 4000
      // 4011 0000 c0a8 0001 c0a8 00c7 sums to 1479c (479d folded), b861
      {"ipv4_header",
       Bytes({0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11, 0x00, 0x00, 0xC0, 0xA8, 0x00, 0x01, 0xC0,
              0xA8, 0x00, 0xC7}),
       Bytes({0xB8, 0x61})},
      // the same header with its checksum in place sums to ffff: 0
      {"ipv4_header_checked",
       Bytes({0x45, 0x00, 0x00, 0x73, 0x00, 0x00, 0x40, 0x00, 0x40, 0x11, 0xB8, 0x61, 0xC0, 0xA8, 0x00, 0x01, 0xC0,
              0xA8, 0x00, 0xC7}),
       Bytes({0x00, 0x00})},
      // an odd byte is the high byte of a last word padded with zero:
      // 0001 + f203 + f400 = 1e604, e605, complement 19fa
      {"odd_length", Bytes({0x00, 0x01, 0xF2, 0x03, 0xF4}), Bytes({0x19, 0xFA})},
      {"one_byte", Bytes({0xAB}), Bytes({0x54, 0xFF})},
      // ffff + ffff + 0001 = 1ffff: the first fold gives 10000, the second
      // 0001, complement fffe
      {"double_fold", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x01}), Bytes({0xFF, 0xFE})},
      {"empty", {}, Bytes({0xFF, 0xFF})},
  };
  for (const ChecksumCase& c : cases) {
    zurtest::GuardedPage page(c.data.size());
    const u8* placed = reinterpret_cast<const u8*>(
        page.Place(std::string_view(reinterpret_cast<const char*>(c.data.data()), c.data.size())));
    ASSERT_NE(placed, nullptr);
    const u16 sum = mnet_csum16(placed, static_cast<s32>(c.data.size()));
    u8 stored[2];
    std::memcpy(stored, &sum, sizeof(stored));
    EXPECT_EQ(std::vector<u8>(stored, stored + 2), c.stored) << c.name;
  }
}

TEST(SrcCommonChecksum, SumsLongRunsWithoutLosingCarries) {
  // 100,000 words of ffff sum past 32 bits; their one's-complement sum is
  // ffff, the checksum 0.
  std::vector<u8> data(200000, 0xFF);
  EXPECT_EQ(StoredChecksum(data), Bytes({0x00, 0x00}));
  // 70,000 words of 8000 sum to 88b80000: 88b8 folded in, complement 7747
  std::vector<u8> halves;
  for (int i = 0; i < 70000; ++i) {
    halves.push_back(0x80);
    halves.push_back(0x00);
  }
  EXPECT_EQ(StoredChecksum(halves), Bytes({0x77, 0x47}));
}

TEST(SrcCommonChecksum, NothingToSumGivesTheEmptyChecksum) {
  const u8 data[2] = {1, 2};
  EXPECT_EQ(mnet_csum16(nullptr, 8), 0xFFFF);
  EXPECT_EQ(mnet_csum16(data, 0), 0xFFFF);
  EXPECT_EQ(mnet_csum16(data, -5), 0xFFFF);
}

struct BitsCase {
  u32 word, value, shift, width;
  u32 set;  // mnet_set_bits(word, value, shift, width)
  u32 get;  // mnet_get_bits(set, shift, width)
};

TEST(SrcCommonBits, SetAndGetAtWidthAndOffsetEdges) {
  const BitsCase cases[] = {
      {0xFFFF, 0, 12, 2, 0xCFFF, 0},                         // the two bits 12, 13 cleared
      {0, 1, 0, 1, 0x1, 1},                                   // lowest bit
      {0, 1, 31, 1, 0x80000000u, 1},                          // highest bit
      {0xFFFFFFFFu, 0, 31, 1, 0x7FFFFFFFu, 0},                // highest bit cleared
      {0, 0xFFFFFFFFu, 0, 31, 0x7FFFFFFFu, 0x7FFFFFFFu},      // widest of 1..31, value cut
      {0x80000000u, 0x12345678u, 0, 32, 0x12345678u, 0x12345678u},  // the whole word
      {0, 0xFFFFFFFFu, 1, 31, 0xFFFFFFFEu, 0x7FFFFFFFu},      // field up to bit 31
      {0, 0xF, 30, 4, 0xC0000000u, 0x3},                      // field past bit 31: the top falls off
      {0x12345678u, 0xAB, 8, 8, 0x1234AB78u, 0xAB},           // a middle byte
      {0xFFFFFFFFu, 0x5, 29, 3, 0xBFFFFFFFu, 0x5},            // top three bits
      {0xDEADBEEFu, 1, 0, 0, 0xDEADBEEFu, 0},                 // width 0: nothing
      {0xDEADBEEFu, 1, 32, 1, 0xDEADBEEFu, 0},                // shift 32: nothing
      {0xDEADBEEFu, 1, 4, 33, 0xDEADBEEFu, 0},                // width 33: nothing
  };
  for (const BitsCase& c : cases) {
    const u32 set = mnet_set_bits(c.word, c.value, c.shift, c.width);
    EXPECT_EQ(set, c.set) << std::hex << c.word << " " << c.value << " " << std::dec << c.shift << "," << c.width;
    EXPECT_EQ(mnet_get_bits(set, c.shift, c.width), c.get) << c.shift << "," << c.width;
  }
  EXPECT_EQ(mnet_get_bits(0xA1B2C3, 8, 8), 0xB2u);
}

TEST(SrcCommonBits, EveryWidthAndShiftTouchesOnlyItsField) {
  for (u32 width = 1; width <= 32; ++width) {
    for (u32 shift = 0; shift < 32; ++shift) {
      const u64 field = ((u64{1} << width) - 1) << shift;
      const u32 mask = static_cast<u32>(field);
      EXPECT_EQ(mnet_set_bits(0, 0xFFFFFFFFu, shift, width), mask) << width << "," << shift;
      EXPECT_EQ(mnet_set_bits(0xFFFFFFFFu, 0, shift, width), ~mask) << width << "," << shift;
      EXPECT_EQ(mnet_get_bits(0xFFFFFFFFu, shift, width), mask >> shift) << width << "," << shift;
    }
  }
}

TEST(SrcCommonBits, WordRunsChangeByteOrderInPlace) {
  u32 words[4] = {0x01020304u, 0x05060708u, 0x090A0B0Cu, 0x0D0E0F10u};
  mnet_ntohl_words(words, 1, 2);
  EXPECT_EQ(words[0], 0x01020304u);
  EXPECT_EQ(words[1], 0x08070605u);
  EXPECT_EQ(words[2], 0x0C0B0A09u);
  EXPECT_EQ(words[3], 0x0D0E0F10u);
  mnet_htonl_words(words, 1, 2);
  EXPECT_EQ(words[1], 0x05060708u);
  EXPECT_EQ(words[2], 0x090A0B0Cu);
  // on this little-endian host the swap is ntohl
  u32 one[1] = {htonl(0xCAFEF00Du)};
  mnet_ntohl_words(one, 0, 1);
  EXPECT_EQ(one[0], 0xCAFEF00Du);
  // nothing to do: no crash, nothing changed
  mnet_ntohl_words(nullptr, 0, 4);
  mnet_ntohl_words(words, 0, 0);
  mnet_ntohl_words(words, -1, 2);
  EXPECT_EQ(words[0], 0x01020304u);
}

TEST(SrcCommonBits, AddressClasses) {
  struct {
    const char* ip;
    BOOL32 multicast, broadcast;
  } cases[] = {
      {"239.255.255.250", TRUE, FALSE}, {"224.0.0.1", TRUE, FALSE},   {"223.255.255.255", FALSE, TRUE},
      {"240.0.0.1", FALSE, FALSE},      {"10.1.1.255", FALSE, TRUE},  {"255.255.255.255", FALSE, TRUE},
      {"192.168.1.1", FALSE, FALSE},    {"239.1.2.255", TRUE, TRUE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(mnet_is_multicast_ip(Ip(c.ip)), c.multicast) << c.ip;
    EXPECT_EQ(mnet_is_broadcast_ip(Ip(c.ip)), c.broadcast) << c.ip;
  }
}

TEST(SrcCommonFecHeader, JoinsAndSplitsTheEightByteHeader) {
  legacy_fec_header_t h{};
  h.header_len = 8;
  h.parity = 1;
  h.version = 1;
  h.fec_mode = 2;
  h.position = 5;
  h.data_len = 1200;
  h.group_size = 6;
  u8 out[LEGACY_FEC_HEADER_LEN];
  ASSERT_TRUE(legacy_build_fec_header(out, &h));
  EXPECT_EQ(std::vector<u8>(out, out + 8), Bytes({0x6A, 0x05, 0x04, 0xB0, 0x06, 0x00, 0x00, 0x00}));

  legacy_fec_header_t back{};
  ASSERT_TRUE(legacy_parse_fec_header(&back, out, sizeof(out)));
  EXPECT_EQ(std::memcmp(&back, &h, sizeof(h)), 0);

  // each field masked to its width and put at its own bits
  legacy_fec_header_t full{};
  full.header_len = 16;  // 3 in the word
  full.parity = 3;
  full.reserved1 = 0xFF;
  full.version = 0xFF;
  full.fec_mode = 0xFF;
  full.reserved2 = 0xFF;
  full.position = 0xFF;
  full.reserved3 = 0xFF;
  full.data_len = 0xFFFF;
  full.group_size = 0x1FF;
  full.reserved4 = 0x1FFFF;
  full.reserved5 = 0x1FF;
  ASSERT_TRUE(legacy_build_fec_header(out, &full));
  EXPECT_EQ(std::vector<u8>(out, out + 8), Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_TRUE(legacy_parse_fec_header(&back, out, sizeof(out)));
  EXPECT_EQ(back.header_len, 16u);
  EXPECT_EQ(back.position, 63u);
  EXPECT_EQ(back.data_len, 4095u);
  EXPECT_EQ(back.reserved4, 0xFFFFu);

  // the reserved fields one by one: each lands at the bits of its row
  const struct {
    u32 legacy_fec_header_t::*field;
    u32 word0, word1;
  } rows[] = {
      {&legacy_fec_header_t::reserved1, 0xC000u, 0},     {&legacy_fec_header_t::reserved2, 0xC00000u, 0},
      {&legacy_fec_header_t::reserved3, 0x3000u, 0},     {&legacy_fec_header_t::reserved4, 0, 0xFFFFu},
      {&legacy_fec_header_t::reserved5, 0, 0xFF0000u},
  };
  for (const auto& row : rows) {
    legacy_fec_header_t one{};
    one.header_len = 4;  // 0 in the word
    one.*row.field = 0xFFFFFFFFu;
    ASSERT_TRUE(legacy_build_fec_header(out, &one));
    u32 w[2];
    std::memcpy(w, out, sizeof(w));
    EXPECT_EQ(ntohl(w[0]), row.word0);
    EXPECT_EQ(ntohl(w[1]), row.word1);
  }
}

TEST(SrcCommonFecHeader, JoinsAndSplitsTheUnitAndFrameHeaders) {
  legacy_fec_unit_header_t unit{};
  unit.length = 0x1234;
  unit.last_unit = 1;
  unit.timestamp = 0x89ABCDEFu;
  u8 out[12];
  ASSERT_TRUE(legacy_build_fec_unit_header(unit, 0xBEEF0102u, out));
  EXPECT_EQ(std::vector<u8>(out, out + 12),
            Bytes({0x00, 0x80, 0x12, 0x34, 0x89, 0xAB, 0xCD, 0xEF, 0xBE, 0xEF, 0x01, 0x02}));
  legacy_fec_unit_header_t unit_back{};
  unit_back.spare = 7;
  ASSERT_TRUE(legacy_parse_fec_unit_header(&unit_back, out, sizeof(out)));
  EXPECT_EQ(unit_back.length, 0x1234);
  EXPECT_EQ(unit_back.spare, 0);
  EXPECT_EQ(unit_back.last_unit, 1);
  EXPECT_EQ(unit_back.word2_low, 0x0102);
  EXPECT_EQ(unit_back.timestamp, 0x89ABCDEFu);

  legacy_fec_frame_header_t frame{};
  frame.key_frame = 1;
  frame.payload_type = 97;
  frame.nibble = 0xF;  // written 0
  frame.data_size = 0xABCDE;
  frame.width = 1280;
  frame.height = 720;
  frame.byte8 = 0x11;
  frame.frame_rate = 30;
  const u8 extra[2] = {0x5A, 0xC3};
  std::memcpy(&frame.extra, extra, sizeof(extra));
  ASSERT_TRUE(legacy_build_fec_frame_header(out, &frame));
  EXPECT_EQ(std::vector<u8>(out, out + 12),
            Bytes({0xE1, 0x0A, 0xBC, 0xDE, 0x05, 0x00, 0x02, 0xD0, 0x11, 30, 0x5A, 0xC3}));
  legacy_fec_frame_header_t frame_back{};
  ASSERT_TRUE(legacy_parse_fec_frame_header(&frame_back, out, sizeof(out)));
  EXPECT_EQ(frame_back.key_frame, 1u);
  EXPECT_EQ(frame_back.payload_type, 97u);
  EXPECT_EQ(frame_back.nibble, 0u);
  EXPECT_EQ(frame_back.data_size, 0xABCDEu);
  EXPECT_EQ(frame_back.width, 1280);
  EXPECT_EQ(frame_back.height, 720);
  EXPECT_EQ(frame_back.byte8, 0x11);
  EXPECT_EQ(frame_back.frame_rate, 30);
  EXPECT_EQ(std::memcmp(&frame_back.extra, extra, 2), 0);
  // the split reads the 4-bit field the join leaves 0
  out[1] |= 0x70;
  ASSERT_TRUE(legacy_parse_fec_frame_header(&frame_back, out, sizeof(out)));
  EXPECT_EQ(frame_back.nibble, 7u);
}

TEST(SrcCommonFecHeader, SplitsReadOnlyTheirHeaderAndRefuseShortOrMissingInput) {
  const u8 valid[12] = {0x6A, 0x05, 0x04, 0xB0, 0x06, 0x00, 0x00, 0x00, 1, 2, 3, 4};
  legacy_fec_header_t h{};
  legacy_fec_unit_header_t u{};
  legacy_fec_frame_header_t f{};
  // each exactly at a page's end: a read past its header faults
  zurtest::GuardedPage page;
  for (s32 length = 0; length <= 12; ++length) {
    const u8* p = reinterpret_cast<const u8*>(page.Place(std::string_view(reinterpret_cast<const char*>(valid), length)));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(legacy_parse_fec_header(&h, p, length), length >= 8 ? TRUE : FALSE) << length;
    EXPECT_EQ(legacy_parse_fec_unit_header(&u, p, length), length >= 12 ? TRUE : FALSE) << length;
    EXPECT_EQ(legacy_parse_fec_frame_header(&f, p, length), length >= 12 ? TRUE : FALSE) << length;
  }
  EXPECT_FALSE(legacy_parse_fec_header(nullptr, valid, 12));
  EXPECT_FALSE(legacy_parse_fec_header(&h, nullptr, 12));
  EXPECT_FALSE(legacy_parse_fec_unit_header(nullptr, valid, 12));
  EXPECT_FALSE(legacy_parse_fec_unit_header(&u, nullptr, 12));
  EXPECT_FALSE(legacy_parse_fec_frame_header(nullptr, valid, 12));
  EXPECT_FALSE(legacy_parse_fec_frame_header(&f, nullptr, 12));
  EXPECT_FALSE(legacy_build_fec_header(nullptr, &h));
  EXPECT_FALSE(legacy_build_fec_unit_header(u, 0, nullptr));
  EXPECT_FALSE(legacy_build_fec_frame_header(nullptr, &f));
  u8 out[12];
  EXPECT_FALSE(legacy_build_fec_header(out, nullptr));
  EXPECT_FALSE(legacy_build_fec_frame_header(out, nullptr));
}

}  // namespace srccommon_bits_test
