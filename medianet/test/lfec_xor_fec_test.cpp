// The legacy XOR FEC groups: parity of the three modes, the interleave of
// mode 2 and its undoing, repairs and refusals, the header checks; the
// parity against isa-l's xor_gen on every path the processor has.

#include <gtest/gtest.h>
#include <isa-l/raid.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "source/media/zrt_impl/zrt_xor_fec.h"
#include "test/fec_paths.h"

namespace lfec_xor_fec_test {

using Bytes = std::vector<u8>;

// A group record whose 24 entries own their buffers.
struct Group {
  TFecGroup g{};
  std::vector<Bytes> bufs = std::vector<Bytes>(ZRT_FEC_ENTRIES, Bytes(ZRT_FEC_ENTRY_BUF));
  Group(u32 num, u32 mode, u32 len, u32 seed) {
    std::mt19937 rng(seed);
    for (u32 i = 0; i < ZRT_FEC_ENTRIES; ++i) zrt_fec_unit_attach(&g.atUnit[i], bufs[i].data());
    for (u32 i = 0; i < num; ++i) {
      TFecUnit& u = g.atUnit[i];
      u.tHdr.header_len = 8;
      u.tHdr.version = 1;
      u.tHdr.fec_mode = mode;
      u.tHdr.position = i;
      u.tHdr.data_len = len;
      u.tHdr.group_size = num + (mode == 2 ? 3 : 1);
      for (u32 k = 0; k < len; ++k) u.pbyPayload[k] = static_cast<u8>(rng());
    }
    g.byDataNum = static_cast<u8>(num);
    g.wGroupLen = static_cast<u16>(len);
  }
  Bytes Unit(u32 i, u32 len) const { return Bytes(g.atUnit[i].pbyPayload, g.atUnit[i].pbyPayload + len); }
  // Marks unit i absent and scribbles over its bytes.
  void Lose(u32 i, u32 len) {
    g.atUnit[i].tHdr.data_len = 0;
    g.atUnit[i].dwMissing = 1;
    std::memset(g.atUnit[i].pbyPayload, 0xEE, len);
  }
};

Bytes Xor(const std::vector<Bytes>& units) {
  Bytes out(units[0].size(), 0);
  for (const Bytes& u : units) {
    for (size_t k = 0; k < u.size(); ++k) out[k] ^= u[k];
  }
  return out;
}

TEST(LfecXorFec, PayloadsLieOnFourByteBoundariesBehindTheBuffer) {
  Bytes buf(ZRT_FEC_ENTRY_BUF + 8);
  for (int shift = 0; shift < 4; ++shift) {
    TFecUnit u{};
    zrt_fec_unit_attach(&u, buf.data() + shift);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(u.pbyPayload) % 4, 0u);
    EXPECT_GE(u.pbyPayload, buf.data() + shift + ZRT_FEC_PAYLOAD_OFFSET);
    EXPECT_LT(u.pbyPayload, buf.data() + shift + ZRT_FEC_PAYLOAD_OFFSET + 4);
  }
}

TEST(LfecXorFec, ModeZeroParityIsTheXorAndRebuildsOneUnit) {
  // The example group: A, B, C of 8 bytes.
  Group s(3, 0, 8, 1);
  const std::vector<Bytes> abc = {s.Unit(0, 8), s.Unit(1, 8), s.Unit(2, 8)};
  ASSERT_EQ(sender_fec_calc(&s.g, 1, 0, 3, 8), 0);
  EXPECT_EQ(s.g.byParityNum, 1);
  EXPECT_EQ(s.Unit(20, 8), Xor(abc));
  const TFecPackHdr& ph = s.g.atUnit[20].tHdr;
  EXPECT_EQ(ph.parity, 1u);
  EXPECT_EQ(ph.header_len, 8u);
  EXPECT_EQ(ph.data_len, 8u);
  EXPECT_EQ(ph.version, 1u);
  s.g.atUnit[20].tHdr.position = 3;  // the sender numbers parity after the data
  s.Lose(1, 8);
  EXPECT_EQ(receiver_fec_calc(&s.g, 1, 0, 3, 8), 0);
  EXPECT_EQ(s.Unit(1, 8), abc[1]);
  EXPECT_EQ(s.g.atUnit[1].dwRecovered, 1u);
  EXPECT_EQ(s.g.atUnit[0].dwRecovered, 0u);
  // Nothing missing: 0 and nothing touched.
  Group full(4, 0, 1400, 2);
  ASSERT_EQ(sender_fec_calc(&full.g, 1, 0, 4, 1400), 0);
  EXPECT_EQ(receiver_fec_calc(&full.g, 1, 0, 4, 1400), 0);
}

TEST(LfecXorFec, ModeZeroRefusals) {
  struct Case {
    const char* what;
    std::vector<u32> lost;
    bool parity_absent;
    u32 parity_mode;
    s32 want;
  };
  const Case cases[] = {
      {"two absent", {0, 2}, false, 0, -1},
      {"no parity", {1}, true, 0, -2},
      {"parity says mode 2", {1}, false, 2, -3},
  };
  for (const Case& c : cases) {
    Group s(4, 0, 16, 3);
    ASSERT_EQ(sender_fec_calc(&s.g, 1, 0, 4, 16), 0);
    s.g.atUnit[20].tHdr.position = 4;
    if (c.parity_absent) s.g.atUnit[20].tHdr.data_len = 0;
    s.g.atUnit[20].tHdr.fec_mode = c.parity_mode;
    for (u32 i : c.lost) s.Lose(i, 16);
    std::vector<Bytes> before;
    for (u32 i = 0; i < 4; ++i) before.push_back(s.Unit(i, 16));
    EXPECT_EQ(receiver_fec_calc(&s.g, 1, 0, 4, 16), c.want) << c.what;
    for (u32 i = 0; i < 4; ++i) {
      EXPECT_EQ(s.Unit(i, 16), before[i]) << c.what;
      EXPECT_EQ(s.g.atUnit[i].dwRecovered, 0u) << c.what;
    }
  }
}

TEST(LfecXorFec, ModeTwoInterleavesSixUnitsAndRepairsPerThird) {
  Group s(6, 2, 12, 4);
  std::vector<Bytes> orig;
  for (u32 i = 0; i < 6; ++i) orig.push_back(s.Unit(i, 12));
  ASSERT_EQ(sender_fec_calc(&s.g, 1, 2, 6, 12), 0);
  EXPECT_EQ(s.g.byParityNum, 3);
  // Sending order 0, 2, 4, 1, 3, 5.
  const u32 order[6] = {0, 2, 4, 1, 3, 5};
  for (u32 a = 0; a < 6; ++a) EXPECT_EQ(s.Unit(a, 12), orig[order[a]]) << a;
  for (u32 t = 0; t < 3; ++t) {
    EXPECT_EQ(s.Unit(20 + t, 12), Xor({orig[2 * t], orig[2 * t + 1]})) << t;
    EXPECT_EQ(s.g.atUnit[20 + t].tHdr.position, t);
    EXPECT_EQ(s.g.atUnit[20 + t].tHdr.fec_mode, 2u);
  }
  for (u32 t = 0; t < 3; ++t) s.g.atUnit[20 + t].tHdr.position = 6 + t;

  struct Case {
    const char* what;
    std::vector<u32> lost;  // original unit numbers
    std::vector<u32> parity_absent;
    s32 want;
    std::set<u32> rebuilt;
  };
  const Case cases[] = {
      {"first and third third", {1, 4}, {}, 0, {1, 4}},
      {"two in the second third", {2, 3, 5}, {}, -1, {5}},
      {"first third without its parity", {0}, {0}, 0, {}},
  };
  for (const Case& c : cases) {
    // The received group, in sending order, in buffers of its own.
    Group r(0, 2, 12, 0);
    r.g = s.g;
    for (u32 i = 0; i < ZRT_FEC_ENTRIES; ++i) {
      zrt_fec_unit_attach(&r.g.atUnit[i], r.bufs[i].data());
      std::memcpy(r.g.atUnit[i].pbyPayload, s.g.atUnit[i].pbyPayload, 12);
    }
    for (u32 lost : c.lost) {
      for (u32 a = 0; a < 6; ++a) {
        if (order[a] == lost) r.Lose(a, 12);
      }
    }
    for (u32 t : c.parity_absent) r.g.atUnit[20 + t].tHdr.data_len = 0;
    EXPECT_EQ(receiver_fec_calc(&r.g, 1, 2, 6, 12), c.want) << c.what;
    for (u32 i = 0; i < 6; ++i) {
      const bool lost = std::find(c.lost.begin(), c.lost.end(), i) != c.lost.end();
      if (!lost || c.rebuilt.count(i)) {
        EXPECT_EQ(r.Unit(i, 12), orig[i]) << c.what << " unit " << i;
      }
      EXPECT_EQ(r.g.atUnit[i].dwRecovered, c.rebuilt.count(i) ? 1u : 0u) << c.what << " unit " << i;
    }
  }
}

// Counts that are not a multiple of 3: the interleave stays a permutation
// of the covered units (no unit sent twice, none left out) and the
// receiver restores the original order.
TEST(LfecXorFec, ModeTwoWithAnUnevenCountSendsEveryUnitOnce) {
  fec_paths::ForEachPath([] {
  for (u32 num : {4u, 5u, 7u, 8u, 10u, 11u, 20u}) {
    Group s(num, 2, 1204, num);
    std::vector<Bytes> orig;
    for (u32 i = 0; i < num; ++i) orig.push_back(s.Unit(i, 1204));
    ASSERT_EQ(sender_fec_calc(&s.g, 1, 2, num, 1204), 0);
    std::multiset<Bytes> sent;
    for (u32 a = 0; a < num; ++a) sent.insert(s.Unit(a, 1204));
    EXPECT_EQ(sent, std::multiset<Bytes>(orig.begin(), orig.end())) << num;
    for (u32 t = 0; t < 3; ++t) s.g.atUnit[20 + t].tHdr.position = num + t;
    // Lose the unit sent first in the second third's place and repair.
    s.Lose(1, 1204);
    EXPECT_EQ(receiver_fec_calc(&s.g, 1, 2, num, 1204), 0) << num;
    for (u32 i = 0; i < num; ++i) EXPECT_EQ(s.Unit(i, 1204), orig[i]) << num << " unit " << i;
  }
  });
}

// On every path: the parity of mode-0 groups of 1..20 units against isa-l's
// xor_gen of the same units, for lengths around each path's steps (8, 32,
// 64 bytes) up to the largest group; each unit lost in turn comes back
// byte for byte. And the XOR of up to 25 runs starting anywhere in a word,
// of any length, into a buffer with guard bytes around it.
TEST(LfecXorFec, ParityMatchesIsalsXorOnEveryPath) {
  const u32 lens[] = {4, 8, 12, 28, 32, 36, 60, 64, 68, 96, 124, 128, 132, 1200, 1204, 1396, 1400};
  fec_paths::ForEachPath([&] {
  for (u32 num = 1; num <= ZRT_FEC_MAX_DATA; ++num) {
    for (u32 len : lens) {
      Group s(num, 0, len, num * 1000 + len);
      // isa-l's sources and destination, 32-byte aligned as it wants them.
      std::vector<Bytes> aligned(num + 1, Bytes(len + 64));
      std::vector<void*> array;
      for (u32 i = 0; i <= num; ++i) {
        u8* at = aligned[i].data() + (32 - reinterpret_cast<uintptr_t>(aligned[i].data()) % 32) % 32;
        if (i < num) std::memcpy(at, s.g.atUnit[i].pbyPayload, len);
        array.push_back(at);
      }
      Bytes want(len);
      if (num == 1) {
        want = s.Unit(0, len);
      } else {
        ASSERT_EQ(xor_gen(static_cast<int>(num) + 1, static_cast<int>(len), array.data()), 0);
        std::memcpy(want.data(), array[num], len);
      }
      ASSERT_EQ(sender_fec_calc(&s.g, 1, 0, num, len), 0);
      ASSERT_EQ(s.Unit(20, len), want) << num << " " << len;
      s.g.atUnit[20].tHdr.position = num;
      for (u32 lost = 0; lost < num; ++lost) {
        const Bytes orig = s.Unit(lost, len);
        const TFecPackHdr hdr = s.g.atUnit[lost].tHdr;
        s.Lose(lost, len);
        ASSERT_EQ(receiver_fec_calc(&s.g, 1, 0, num, len), 0);
        ASSERT_EQ(s.Unit(lost, len), orig) << num << " " << len << " lost " << lost;
        s.g.atUnit[lost].tHdr = hdr;
        s.g.atUnit[lost].dwRecovered = 0;
      }
    }
  }
  std::mt19937 rng(11);
  for (u32 n = 1; n <= 25; ++n) {
    for (u32 len : {1u, 7u, 9u, 31u, 33u, 63u, 65u, 127u, 129u, 1199u}) {
      std::vector<Bytes> runs(n, Bytes(len + 8));
      std::vector<const u8*> src;
      Bytes want(len, 0);
      for (u32 i = 0; i < n; ++i) {
        for (u8& b : runs[i]) b = static_cast<u8>(rng());
        src.push_back(runs[i].data() + (i + n) % 8);
        for (u32 k = 0; k < len; ++k) want[k] ^= src[i][k];
      }
      Bytes out(len + 16, 0xC3);
      const u32 at = n % 8 + 1;
      zrt_xor_many(out.data() + at, src.data(), n, len);
      ASSERT_EQ(Bytes(out.begin() + at, out.begin() + at + len), want) << n << " " << len;
      for (u32 k = 0; k < out.size(); ++k) {
        if (k >= at && k < at + len) continue;
        ASSERT_EQ(out[k], 0xC3) << n << " " << len << " guard " << k;
      }
      // In place: dst ^= src.
      Bytes acc(src[0], src[0] + len);
      zrt_xor_into(acc.data(), runs[n - 1].data(), len);
      for (u32 k = 0; k < len; ++k) ASSERT_EQ(acc[k], src[0][k] ^ runs[n - 1][k]) << n << " " << len;
    }
  }
  });
}

TEST(LfecXorFec, HeaderChecks) {
  TFecPackHdr d{};
  d.header_len = 8;
  d.version = 1;
  d.position = 4;
  EXPECT_EQ(data_packet_is_valid(&d, 1, 0, 5), 0);
  d.position = 5;
  EXPECT_EQ(data_packet_is_valid(&d, 1, 0, 5), -1);  // position dwNum
  d.position = 0;
  d.reserved1 = 1;
  EXPECT_EQ(data_packet_is_valid(&d, 1, 0, 5), -1);
  EXPECT_EQ(data_packet_is_valid(nullptr, 1, 0, 5), -1);
  TFecPackHdr p{};
  p.header_len = 8;
  p.parity = 1;
  p.version = 1;
  p.position = 5;
  EXPECT_EQ(crc_packet_is_valid(&p, 1, 0, 5 + 1), 0);  // at dwNum
  p.position = 6;
  EXPECT_EQ(crc_packet_is_valid(&p, 1, 0, 5 + 1), -1);  // at dwNum + 1
  p.position = 0;
  p.reserved1 = 1;
  EXPECT_EQ(crc_packet_is_valid(&p, 1, 0, 6), -1);
  p.fec_mode = 1;
  EXPECT_EQ(crc_packet_is_valid(&p, 1, 1, 6), 0);  // mode 1 allows check index 1
  p.reserved3 = 1;
  EXPECT_EQ(crc_packet_is_valid(&p, 1, 1, 6), -1);
}

TEST(LfecXorFec, PreconditionsModeOneAndUnknownModes) {
  struct Case {
    u32 version, mode, num, len;
    s32 sender, receiver;
  };
  const Case cases[] = {
      {1, 0, 3, 1404, -1, -1}, {1, 0, 3, 1402, -1, -1}, {1, 0, 3, 0, -1, -1}, {0, 0, 3, 8, -1, -1},
      {1, 0, 0, 8, -1, -1},    {1, 0, 21, 8, -1, -1},   {1, 1, 3, 8, -1, -1}, {1, 5, 3, 8, 0, 0},
  };
  for (const Case& c : cases) {
    Group s(3, 0, 8, 9);
    const Bytes before = s.Unit(20, 8);
    EXPECT_EQ(sender_fec_calc(&s.g, c.version, c.mode, c.num, c.len), c.sender) << c.mode << " " << c.len;
    EXPECT_EQ(s.Unit(20, 8), before);
    s.Lose(0, 8);
    EXPECT_EQ(receiver_fec_calc(&s.g, c.version, c.mode, c.num, c.len), c.receiver) << c.mode << " " << c.len;
    EXPECT_EQ(s.g.atUnit[0].dwRecovered, 0u);
  }
  EXPECT_EQ(sender_fec_calc(nullptr, 1, 0, 3, 8), -1);
  char text[128];
  ASSERT_EQ(fec_get_version(text, sizeof text), 0);
  EXPECT_EQ(std::strncmp(text, "FEC version: FEC.ZRT R4.1.2.1.20071023\t, Compiled at: ", 54), 0);
  EXPECT_EQ(fec_get_version(text, 0), -1);
}

}  // namespace lfec_xor_fec_test
