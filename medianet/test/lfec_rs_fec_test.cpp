// The legacy RS P/Q FEC: parity against vectors computed independently
// (lfec_rs_golden.py) and against isa-l's encoder with the rows
// [1 .. 1; 1, 2, .., n]; blocks built by the sender and repaired by the
// receive filter with up to two packets lost per block; the filter's
// window, duplicate and stream rules; the loss and round-trip filter.

#include <gtest/gtest.h>
#include <isa-l/erasure_code.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "source/media/zrt_impl/zrt_rs_fec.h"
#include "test/fec_paths.h"
#include "test/lfec_rs_golden.h"

namespace lfec_rs_fec_test {

using Bytes = std::vector<u8>;

Bytes Datagram(u16 seq, u32 ts, u32 ssrc, u8 pt, bool mark, u16 len, u32 seed) {
  Bytes d(len);
  d[0] = 0x80;
  d[1] = static_cast<u8>((mark ? 0x80 : 0) | pt);
  d[2] = static_cast<u8>(seq >> 8);
  d[3] = static_cast<u8>(seq);
  for (int i = 0; i < 4; ++i) d[4 + i] = static_cast<u8>(ts >> (24 - 8 * i));
  for (int i = 0; i < 4; ++i) d[8 + i] = static_cast<u8>(ssrc >> (24 - 8 * i));
  std::mt19937 rng(seed);
  for (u16 i = 12; i < len; ++i) d[i] = static_cast<u8>(rng());
  return d;
}

// A receive filter whose callbacks collect what it hands out.
struct Receiver {
  CRsRcvFec filter;
  std::map<u16, Bytes> rebuilt;
  std::vector<std::pair<u16, u32>> resends;
  explicit Receiver(u32 window = 256) {
    EXPECT_EQ(filter.RsCreate(window, window, this, this, &Receiver::Output, &Receiver::Resend), 0);
  }
  static void Output(const u8* d, u16 len, void* ctx, const u8* addr) {
    for (int i = 0; i < 16; ++i) EXPECT_EQ(addr[i], 0);
    auto* self = static_cast<Receiver*>(ctx);
    const u16 seq = static_cast<u16>((d[2] << 8) | d[3]);
    EXPECT_EQ(self->rebuilt.count(seq), 0u) << seq;
    self->rebuilt[seq] = Bytes(d, d + len);
  }
  static void Resend(void* r, u16 seq, u32 origin) {
    static_cast<Receiver*>(r)->resends.emplace_back(seq, origin);
  }
  u8 Feed(const Bytes& d) {
    const u16 seq = static_cast<u16>((d[2] << 8) | d[3]);
    return filter.RsFilterInsert(static_cast<u8>(d[1] & 0x7F), seq, d.data(), static_cast<u16>(d.size()));
  }
};

// A sender that turns a stream of datagrams into data, P and Q packets.
struct Sender {
  CRsSndFec fec;
  std::vector<Bytes> data;  // in send order
  std::vector<std::pair<Bytes, Bytes>> pq;
  explicit Sender(u8 n) { EXPECT_EQ(fec.RsCreate(n, 100000, 25, nullptr, nullptr), 0); }
  void Send(const Bytes& d) {
    TRsPackInfo info{};
    ASSERT_TRUE(zrt_rs_pack_info(&info, d.data(), static_cast<u16>(d.size())));
    const u16 seq = static_cast<u16>((d[2] << 8) | d[3]);
    const u32 ssrc = (u32{d[8]} << 24) | (u32{d[9]} << 16) | (u32{d[10]} << 8) | d[11];
    data.push_back(d);
    if (fec.RsFecRtpPacket(&info, ssrc, seq, d.data(), static_cast<u16>(d.size())) == 1) {
      const u16 len = fec.FecPacketLen();
      pq.emplace_back(Bytes(fec.PPacket(), fec.PPacket() + len), Bytes(fec.QPacket(), fec.QPacket() + len));
    }
  }
};

TEST(LfecRsField, MultiplyAndDivideAreInverse) {
  EXPECT_EQ(zrt_gf_mul(2, 0x80), 0x1D);  // x * x^7 = x^8 = x^4 + x^3 + x^2 + 1
  EXPECT_EQ(zrt_gf_mul(0, 7), 0);
  EXPECT_EQ(zrt_gf_div(0, 7), 0);
  EXPECT_EQ(zrt_gf_div(7, 0), 255);
  for (u32 a = 1; a < 256; ++a) {
    for (u32 b = 1; b < 256; ++b) {
      ASSERT_EQ(zrt_gf_mul(zrt_gf_div(static_cast<u8>(a), static_cast<u8>(b)), static_cast<u8>(b)), a);
    }
  }
}

using fec_paths::ForEachPath;

TEST(LfecRsParity, MatchesIndependentVectorsForTwoToFortyUnits) {
  ForEachPath([] {
  using namespace lfec_rs_golden;
  for (int n = kMinUnits; n <= kMaxUnits; ++n) {
    std::vector<Bytes> units(static_cast<size_t>(n), Bytes(kLen));
    std::vector<const u8*> ptrs;
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < kLen; ++k) units[i][k] = static_cast<u8>(UnitByte(i, k));
      ptrs.push_back(units[i].data());
    }
    Bytes p(kLen), q(kLen), pr(kLen), qr(kLen);
    zrt_rs_pq_encode(ptrs.data(), static_cast<u32>(n), kLen, p.data(), q.data());
    zrt_rs_pq_encode_ref(ptrs.data(), static_cast<u32>(n), kLen, pr.data(), qr.data());
    EXPECT_EQ(p, Bytes(kPQ[n - 2][0], kPQ[n - 2][0] + kLen)) << n;
    EXPECT_EQ(q, Bytes(kPQ[n - 2][1], kPQ[n - 2][1] + kLen)) << n;
    EXPECT_EQ(pr, p) << n;
    EXPECT_EQ(qr, q) << n;
  }
  });
}

// On every path: P and Q of 2..40 units against isa-l's coder with the same
// rows, for lengths around each path's steps (8, 16, 32, 64 and 128 bytes)
// and for units, P and Q that start anywhere in a word; and the single-unit
// product and add of the receive filter against the same Q.
TEST(LfecRsParity, MatchesIsalWithTheSameRows) {
  ForEachPath([] {
  std::mt19937 rng(7);
  const u32 lens[] = {1, 15, 16, 17, 31, 32, 33, 48, 63, 64, 65, 100, 127, 128, 129, 200, 1200, 1477};
  for (int n = 2; n <= 40; ++n) {
    for (u32 len : lens) {
      const u32 shift = static_cast<u32>(n) % 8;  // where the units start in their buffers
      std::vector<Bytes> units(static_cast<size_t>(n), Bytes(len + 8));
      std::vector<const u8*> ptrs;
      std::vector<u8*> in;
      for (Bytes& u : units) {
        for (u8& b : u) b = static_cast<u8>(rng());
        ptrs.push_back(u.data() + shift);
        in.push_back(u.data() + shift);
      }
      Bytes rows(2 * static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) {
        rows[i] = 1;
        rows[n + i] = static_cast<u8>(i + 1);
      }
      Bytes tables(32 * 2 * static_cast<size_t>(n));
      ec_init_tables(n, 2, rows.data(), tables.data());
      Bytes tp(len), tq(len);
      u8* out[2] = {tp.data(), tq.data()};
      ec_encode_data(static_cast<int>(len), n, 2, tables.data(), in.data(), out);
      // P and Q land in buffers with guard bytes around them.
      Bytes p(len + 16, 0xA5), q(len + 16, 0x5A);
      const u32 at = 8 - shift;
      zrt_rs_pq_encode(ptrs.data(), static_cast<u32>(n), len, p.data() + at, q.data() + at);
      ASSERT_EQ(Bytes(p.begin() + at, p.begin() + at + len), tp) << n << " " << len;
      ASSERT_EQ(Bytes(q.begin() + at, q.begin() + at + len), tq) << n << " " << len;
      for (u32 k = 0; k < p.size(); ++k) {
        if (k >= at && k < at + len) continue;
        ASSERT_EQ(p[k], 0xA5) << n << " " << len << " guard " << k;
        ASSERT_EQ(q[k], 0x5A) << n << " " << len << " guard " << k;
      }
      // The single-unit product and add agrees too.
      Bytes acc(len, 0);
      for (int i = 0; i < n; ++i) zrt_gf_mul_add(acc.data(), ptrs[i], static_cast<u8>(i + 1), len);
      ASSERT_EQ(acc, tq) << n << " " << len;
    }
  }
  });
}

TEST(LfecRsSender, BlockOfFourGivesParityPacketsOfTheLongestPlusTwelve) {
  Sender s(4);
  const u16 lens[4] = {100, 200, 150, 200};
  for (int i = 0; i < 4; ++i) s.Send(Datagram(static_cast<u16>(500 + i), 9000, 0x1234, 97, i == 3, lens[i], i));
  ASSERT_EQ(s.pq.size(), 1u);
  const Bytes& p = s.pq[0].first;
  const Bytes& q = s.pq[0].second;
  EXPECT_EQ(p.size(), 212u);
  EXPECT_EQ(p[1] & 0x7F, 127);
  EXPECT_EQ((p[2] << 8) | p[3], 0);  // the first block's FEC sequence number
  EXPECT_EQ((p[12] << 8) | p[13], 500);
  EXPECT_EQ(p[17], 4);
  EXPECT_EQ(p[19], 0);
  EXPECT_EQ(q[19], 1);
  EXPECT_EQ(std::memcmp(p.data() + 8, "\x00\x00\x12\x34", 4), 0);
  // The next block is numbered on.
  for (int i = 0; i < 4; ++i) s.Send(Datagram(static_cast<u16>(504 + i), 9090, 0x1234, 97, false, 60, 9 + i));
  ASSERT_EQ(s.pq.size(), 2u);
  EXPECT_EQ((s.pq[1].first[2] << 8) | s.pq[1].first[3], 1);
  EXPECT_EQ(s.pq[1].first.size(), 72u);
}

TEST(LfecRsSender, RefusesBlockSizesOutsideThreeToForty) {
  CRsSndFec fec;
  EXPECT_EQ(fec.RsCreate(2, 1000, 25, nullptr, nullptr), 2);
  EXPECT_EQ(fec.RsCreate(41, 1000, 25, nullptr, nullptr), 2);
  EXPECT_EQ(fec.m_bActive, 0u);
  EXPECT_EQ(fec.RsCreate(40, 1000, 25, nullptr, nullptr), 0);
  EXPECT_EQ(fec.m_dwDecreaseBand, 800u);
  EXPECT_FALSE(fec.RequestDataNum(41));
  EXPECT_TRUE(fec.RequestDataNum(3));
}

// Every block of the stream loses up to two packets (a table of patterns,
// P and Q both received); the filter rebuilds each byte for byte.
TEST(LfecRsRepair, TwoErasuresPerBlockAreRebuilt) {
  ForEachPath([] {
  for (u8 n : {3, 4, 7, 16, 40}) {
    Sender s(n);
    const int blocks = 6;
    for (int i = 0; i < n * blocks; ++i) {
      const u16 len = static_cast<u16>(40 + (i * 97) % 1400);
      s.Send(Datagram(static_cast<u16>(65500 + i), 3000u * (i / 5), 0xCAFE, (i % 3) ? 97 : 34, i % 5 == 4, len,
                      static_cast<u32>(i)));
    }
    ASSERT_EQ(s.pq.size(), static_cast<size_t>(blocks));
    Receiver r;
    std::map<u16, Bytes> lost;
    for (int b = 0; b < blocks; ++b) {
      // Patterns: the first two, the last two, first and last, one inside, none, two apart.
      const int patterns[6][2] = {{0, 1}, {n - 2, n - 1}, {0, n - 1}, {n / 2, -1}, {-1, -1}, {1, n - 1}};
      for (int i = 0; i < n; ++i) {
        const Bytes& d = s.data[static_cast<size_t>(b * n + i)];
        if (i == patterns[b][0] || i == patterns[b][1]) {
          lost[static_cast<u16>((d[2] << 8) | d[3])] = d;
          continue;
        }
        EXPECT_EQ(r.Feed(d), 1);
      }
      EXPECT_EQ(r.Feed(s.pq[b].first), 0);
      EXPECT_EQ(r.Feed(s.pq[b].second), 0);
    }
    EXPECT_EQ(r.rebuilt.size(), lost.size()) << int(n);
    for (const auto& [seq, d] : lost) {
      ASSERT_EQ(r.rebuilt.count(seq), 1u) << int(n) << " " << seq;
      EXPECT_EQ(r.rebuilt[seq], d) << int(n) << " " << seq;
    }
    EXPECT_EQ(r.filter.m_dwRecovered, lost.size());
    EXPECT_EQ(r.filter.m_dwFailedBlocks, 0u);
  }
  });
}

// One block of four, packets lost as the table says, P and/or Q received.
TEST(LfecRsRepair, LossPatternsAgainstParityReceived) {
  struct Case {
    std::vector<int> lost;
    bool p, q;
    size_t rebuilt;
    u32 failed, not_recovered;
  };
  const Case cases[] = {
      {{2}, true, false, 1, 0, 0},    {{2}, false, true, 1, 0, 0}, {{1, 3}, true, true, 2, 0, 0},
      {{1, 3}, false, true, 0, 1, 2}, {{1, 3}, true, false, 0, 0, 0},
  };
  ForEachPath([&] {
  for (const Case& c : cases) {
    Sender s(4);
    for (int i = 0; i < 4; ++i) s.Send(Datagram(static_cast<u16>(10 + i), 777, 0x55, 97, i == 3, 300 + 10 * i, i));
    Receiver r;
    for (int i = 0; i < 4; ++i) {
      if (std::find(c.lost.begin(), c.lost.end(), i) == c.lost.end()) r.Feed(s.data[i]);
    }
    if (c.p) r.Feed(s.pq[0].first);
    if (c.q) r.Feed(s.pq[0].second);
    EXPECT_EQ(r.rebuilt.size(), c.rebuilt) << c.lost.size() << c.p << c.q;
    for (auto& [seq, d] : r.rebuilt) EXPECT_EQ(d, s.data[seq - 10]);
    EXPECT_EQ(r.filter.m_dwFailedBlocks, c.failed);
    EXPECT_EQ(r.filter.m_dwNotRecovered, c.not_recovered);
  }
  });
}

// A long stream, blocks of 10, through seeded loss of about 5 % in bursts
// of at most 2 (P and Q lost too): every block whose losses its parity
// covers is rebuilt byte for byte, to the end of the stream (the windows
// keep moving), and nothing else is made up.
TEST(LfecRsRepair, LongStreamWithBurstLossKeepsRepairing) {
  const u8 n = 10;
  Sender s(n);
  const int total = 3000;
  for (int i = 0; i < total; ++i) {
    s.Send(Datagram(static_cast<u16>(40000 + i), static_cast<u32>(i / 4) * 3600, 0xD00D, 97, i % 4 == 3,
                    static_cast<u16>(60 + (i * 37) % 1300), static_cast<u32>(i)));
  }
  ASSERT_EQ(s.pq.size(), static_cast<size_t>(total / n));
  // The wire order: each block's packets, then its P and Q.
  std::vector<const Bytes*> wire;
  for (int b = 0; b < total / n; ++b) {
    for (int i = 0; i < n; ++i) wire.push_back(&s.data[static_cast<size_t>(b * n + i)]);
    wire.push_back(&s.pq[b].first);
    wire.push_back(&s.pq[b].second);
  }
  std::mt19937 rng(2024);
  std::vector<bool> dropped(wire.size(), false);
  for (size_t i = 0; i < wire.size();) {
    if (rng() % 40 == 0) {  // a burst starts: 1 or 2 packets
      const size_t len = 1 + rng() % 2;
      for (size_t k = 0; k < len && i + k < wire.size(); ++k) dropped[i + k] = true;
      i += len + 1;  // bursts are separated by a received packet
    } else {
      ++i;
    }
  }
  Receiver r(256);
  std::map<u16, Bytes> want;
  size_t lost_data = 0;
  for (int b = 0; b < total / n; ++b) {
    const size_t base = static_cast<size_t>(b) * (n + 2);
    int lost = 0;
    for (int i = 0; i < n + 2; ++i) lost += dropped[base + i] ? 1 : 0;
    for (int i = 0; i < n; ++i) {
      if (!dropped[base + i]) continue;
      ++lost_data;
      if (lost <= 2) want[static_cast<u16>(40000 + b * n + i)] = s.data[static_cast<size_t>(b * n + i)];
    }
  }
  ASSERT_GT(lost_data, 50u);
  for (size_t i = 0; i < wire.size(); ++i) {
    if (!dropped[i]) r.Feed(*wire[i]);
  }
  EXPECT_EQ(r.rebuilt.size(), want.size());
  for (const auto& [seq, d] : want) {
    ASSERT_EQ(r.rebuilt.count(seq), 1u) << seq;
    EXPECT_EQ(r.rebuilt[seq], d) << seq;
  }
  for (const auto& [seq, d] : r.rebuilt) EXPECT_EQ(want.count(seq), 1u) << seq;
}

TEST(LfecRsFilter, RepeatedParityAndANewStream) {
  Sender s(4);
  for (int i = 0; i < 4; ++i) s.Send(Datagram(static_cast<u16>(10 + i), 1, 0x77, 97, false, 120, i));
  Receiver r;
  r.Feed(s.data[0]);
  r.Feed(s.data[1]);
  r.Feed(s.data[3]);
  EXPECT_EQ(r.Feed(s.pq[0].second), 0);
  EXPECT_EQ(r.Feed(s.pq[0].second), 0);  // "Repeate Q": nothing changes
  ASSERT_EQ(r.rebuilt.size(), 1u);
  EXPECT_EQ(r.rebuilt[12], s.data[2]);
  EXPECT_EQ(r.filter.m_dwRecovered, 1u);
  // A datagram of another SSRC clears both windows: a P packet of the old
  // stream finds nothing to repair with.
  Sender t(4);
  for (int i = 0; i < 4; ++i) t.Send(Datagram(static_cast<u16>(20 + i), 1, 0x78, 97, false, 120, 50 + i));
  r.Feed(t.data[0]);
  r.Feed(t.data[1]);
  r.Feed(t.data[2]);
  Bytes old_p = s.pq[0].first;
  r.Feed(old_p);  // another SSRC again: the windows start over
  r.Feed(t.pq[0].first);
  EXPECT_EQ(r.rebuilt.count(23), 0u);
}

TEST(LfecRsFilter, WindowSizesAndShortInput) {
  struct Case {
    u32 request;
    s32 window;
  };
  for (const Case& c : {Case{1, 32}, Case{32, 32}, Case{33, 64}, Case{100, 128}, Case{32768, 32768},
                        Case{40000, 32768}}) {
    CRsRcvFec f;
    ASSERT_EQ(f.RsCreate(c.request, c.request, nullptr, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(f.RtpWindow(), c.window) << c.request;
    EXPECT_EQ(f.FecWindow(), c.window) << c.request;
  }
  Receiver r;
  const u8 shorty[20] = {0x80, 127, 0, 1};
  EXPECT_EQ(r.filter.RsFilterInsert(127, 1, shorty, sizeof shorty), 0);
  EXPECT_EQ(r.filter.RsFilterInsert(97, 1, shorty, 8), 1);
  Bytes big(1481, 0);
  EXPECT_EQ(r.filter.RsFilterInsert(97, 1, big.data(), 1481), 0);
  // A P packet announcing a block larger than 40 is not kept.
  Bytes p = Datagram(5, 1, 0x9, 127, false, 100, 1);
  p[17] = 41;
  EXPECT_EQ(r.Feed(p), 0);
  EXPECT_TRUE(r.rebuilt.empty());
}

// Losses are asked for again: by a data packet more than a block beyond
// the current one (origin 1) and by the parity of a later block (origin 0).
TEST(LfecRsFilter, MissingPacketsAreAskedForAgain) {
  Sender s(4);
  for (int i = 0; i < 12; ++i) s.Send(Datagram(static_cast<u16>(100 + i), 1, 0x42, 97, false, 80, i));
  Receiver r;
  // Block 0: packets 1 and 2 and Q lost, only P arrives -> no repair.
  r.Feed(s.data[0]);
  r.Feed(s.data[3]);
  r.Feed(s.pq[0].first);
  for (int i = 4; i < 9; ++i) r.Feed(s.data[i]);
  std::vector<std::pair<u16, u32>> want = {{101, 1}, {102, 1}};
  EXPECT_EQ(r.resends, want);
  EXPECT_TRUE(r.rebuilt.empty());
}

TEST(LfecRsLossFilter, NewKeyAnswersTheTableAndFourHigherReportsRaiseTheRank) {
  CRsSndFec fec;
  ASSERT_EQ(fec.RsCreate(10, 1000, 25, nullptr, nullptr), 0);
  // A new key: the ranks start at 0, so the first entry of the table.
  EXPECT_EQ(fec.RsUpdateLostTime(0, 0, 0xAB), kZrtRsDataNum[0][0]);
  EXPECT_EQ(fec.RsUpdateLostTime(0, 0, 0xAB), 0);
  // Loss rank 5 (13 <= 15 < 20) three times: no change yet; the fourth raises it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fec.RsUpdateLostTime(15, 0, 0xAB), 0) << i;
  EXPECT_EQ(fec.RsUpdateLostTime(15, 0, 0xAB), kZrtRsDataNum[0][5]);
  EXPECT_EQ(fec.m_tLostTime.LostCurRank, 5);
  // Round trip 250 ms (rank 2) four times.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(fec.RsUpdateLostTime(15, 250, 0xAB), 0);
  EXPECT_EQ(fec.RsUpdateLostTime(15, 250, 0xAB), kZrtRsDataNum[2][5]);
  // Lower loss needs more than 3 * wN + 1 = 4 reports.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(fec.RsUpdateLostTime(0, 250, 0xAB), 0) << i;
  EXPECT_EQ(fec.RsUpdateLostTime(0, 250, 0xAB), kZrtRsDataNum[2][0]);
  // A new key starts over from ranks 0.
  EXPECT_EQ(fec.RsUpdateLostTime(15, 250, 0xAC), kZrtRsDataNum[0][0]);
  for (const auto& row : kZrtRsDataNum) {
    for (u8 v : row) {
      EXPECT_GE(v, ZRT_RS_MIN_DATA);
      EXPECT_LE(v, ZRT_RS_MAX_DATA);
    }
  }
}

}  // namespace lfec_rs_fec_test
