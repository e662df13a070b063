// The Reed-Solomon erasure codec: the field, the generator's rows worked by
// hand, the edge cases of its arguments and lengths, random erasures rebuilt
// for k = 1..64 and m = 1..8, and its repairs bit-equal to two independent
// coders: zfec (Debian's python3-zfec, the same Vandermonde construction)
// and isa-l's ec_encode_data driven with our generator's rows.

#include <gtest/gtest.h>
#include <isa-l/erasure_code.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "alfec/vrs_fec.h"
#include "zurtest/run_program.h"
#include "zurtest/temp_dir.h"

namespace alfec_rs_test {

using Bytes = std::vector<u8>;

// A codec made by the factory and initialised for (k, m).
struct Codec {
  Codec(s32 role, s32 k, s32 m) : fec(alfec_create(kFecTypeVrs, role)) {
    const fec_param_t p{k, m};
    rc = alfec_init(fec.get(), &p);
  }
  struct Destroy {
    void operator()(zrtfec* f) const { (void)alfec_destroy(f); }
  };
  std::unique_ptr<zrtfec, Destroy> fec;
  s32 rc = 0;
};

std::vector<fec_symbol_t> Symbols(std::vector<Bytes>& buffers) {
  std::vector<fec_symbol_t> out;
  for (Bytes& b : buffers) out.push_back({b.data(), static_cast<s32>(b.size()), kFecSymbolAvailable});
  return out;
}

// The repairs of the sources, each repairLen bytes.
std::vector<Bytes> Encode(std::vector<Bytes> sources, s32 m, size_t repairLen, s32* rc = nullptr) {
  const s32 k = static_cast<s32>(sources.size());
  Codec enc(kFecRoleEncoder, k, m);
  EXPECT_EQ(enc.rc, 0);
  std::vector<Bytes> repairs(static_cast<size_t>(m), Bytes(repairLen, 0));
  auto src = Symbols(sources);
  auto rep = Symbols(repairs);
  const s32 r = alfec_encode(enc.fec.get(), src.data(), k, rep.data(), m);
  if (rc != nullptr) *rc = r;
  EXPECT_EQ(r, 0);
  return repairs;
}

// Runs the body once for each way of multiplying this processor has, the
// widest last (and left in force).
void ForEachPath(const std::function<void()>& body) {
  for (s32 path = alfec_gf::kPathBytewise; path <= alfec_gf::MachinePath(); ++path) {
    SCOPED_TRACE(::testing::Message() << "multiply path " << path);
    (void)alfec_gf::LimitPath(path);
    body();
  }
}

std::vector<Bytes> RandomSymbols(std::mt19937& rng, s32 count, size_t len) {
  std::vector<Bytes> out(static_cast<size_t>(count), Bytes(len));
  for (Bytes& b : out)
    for (u8& x : b) x = static_cast<u8>(rng());
  return out;
}

TEST(AlfecField, TheExponentTableAndInversesFollowThePolynomial) {
  const u8 head[] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1D, 0x3A, 0x74, 0xE8, 0xCD};
  const u8* exp = alfec_gf::ExpTable();
  EXPECT_EQ(Bytes(exp, exp + sizeof head), Bytes(std::begin(head), std::end(head)));
  for (int i = 0; i < 255; ++i) EXPECT_EQ(exp[i + 255], exp[i]);
  EXPECT_EQ(alfec_gf::Inv(0), 0);
  for (int a = 1; a < 256; ++a) EXPECT_EQ(alfec_gf::Mul(static_cast<u8>(a), alfec_gf::Inv(static_cast<u8>(a))), 1) << a;
  EXPECT_EQ(alfec_gf::Mul(0x80, 0x02), 0x1D);
}

// Row i of the repairs' generator: the repairs of unit sources.
TEST(AlfecRs, TheGeneratorsRowsAreTheWorkedOnes) {
  struct Case {
    s32 k, m;
    std::vector<Bytes> rows;
  };
  const Case cases[] = {
      {1, 1, {{0x01}}},
      {2, 1, {{0x03, 0x02}}},
      {2, 2, {{0x03, 0x02}, {0x05, 0x04}}},
      {3, 2, {{0x0F, 0x08, 0x06}, {0x2D, 0x30, 0x1C}}},
      {4, 2, {{0x77, 0x40, 0x38, 0x0E}, {0xC7, 0xA7, 0x0D, 0x6C}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "k=" << c.k << " m=" << c.m);
    std::vector<Bytes> rows(static_cast<size_t>(c.m), Bytes(static_cast<size_t>(c.k)));
    for (s32 j = 0; j < c.k; ++j) {
      std::vector<Bytes> unit(static_cast<size_t>(c.k), Bytes{0});
      unit[static_cast<size_t>(j)][0] = 1;
      const auto repairs = Encode(unit, c.m, 1);
      for (s32 i = 0; i < c.m; ++i) rows[static_cast<size_t>(i)][static_cast<size_t>(j)] = repairs[static_cast<size_t>(i)][0];
    }
    EXPECT_EQ(rows, c.rows);
    Codec enc(kFecRoleEncoder, c.k, c.m);
    const auto* v = dynamic_cast<const vrs_fec*>(enc.fec.get());
    ASSERT_NE(v, nullptr);
    for (s32 i = 0; i < c.k; ++i)
      for (s32 j = 0; j < c.k; ++j) EXPECT_EQ(v->enc_matrix()[i * c.k + j], i == j ? 1 : 0);
  }
}

TEST(AlfecRs, TheWorkedBytesOfTwoSourcesOfUnequalLength) {
  EXPECT_EQ(Encode({{0x61, 0x62, 0x63}, {0x64, 0x65}}, 2, 3), (std::vector<Bytes>{{0x6B, 0x6C, 0xA5}, {0x75, 0x7E, 0xF2}}));
  EXPECT_EQ(Encode({{0x00, 0x03}, {0x00, 0x02}}, 2, 2), (std::vector<Bytes>{{0x00, 0x01}, {0x00, 0x07}}));
  // Lengths 3 and 5: the repair's last two bytes come from the longer one.
  const auto a = Encode({{1, 2, 3}, {4, 5, 6, 7, 8}}, 1, 5);
  const auto b = Encode({{9, 9, 9}, {4, 5, 6, 7, 8}}, 1, 5);
  EXPECT_EQ(Bytes(a[0].begin() + 3, a[0].end()), Bytes(b[0].begin() + 3, b[0].end()));
  EXPECT_NE(Bytes(a[0].begin(), a[0].begin() + 3), Bytes(b[0].begin(), b[0].begin() + 3));
  // k = 1: the repair copies the source, cut or zero-padded.
  EXPECT_EQ(Encode({{7, 8, 9}}, 2, 2), (std::vector<Bytes>{{7, 8}, {7, 8}}));
  EXPECT_EQ(Encode({{7, 8, 9}}, 1, 5), (std::vector<Bytes>{{7, 8, 9, 0, 0}}));
}

TEST(AlfecRs, ArgumentsAndRolesAreChecked) {
  EXPECT_EQ(alfec_create(1, kFecRoleEncoder), nullptr);
  Codec enc(kFecRoleEncoder, 1, 1);
  struct Case {
    s32 k, m, rc;
  };
  for (const Case& c : {Case{254, 1, 0}, Case{1, 254, 0}, Case{255, 1, -3}, Case{0, 2, -3}, Case{2, 0, -3},
                        Case{-1, 3, -3}, Case{128, 128, -3}}) {
    const fec_param_t p{c.k, c.m};
    EXPECT_EQ(alfec_init(enc.fec.get(), &p), c.rc) << c.k << "+" << c.m;
  }
  EXPECT_EQ(alfec_init(enc.fec.get(), nullptr), -3);

  std::vector<Bytes> s{{1}, {2}}, r{{0}};
  auto src = Symbols(s);
  auto rep = Symbols(r);
  // Before init, on a decoder, and with other counts.
  zrtfec* fresh = alfec_create(kFecTypeVrs, kFecRoleEncoder);
  EXPECT_EQ(alfec_encode(fresh, src.data(), 2, rep.data(), 1), -2);
  (void)alfec_destroy(fresh);
  Codec dec(kFecRoleDecoder, 2, 1);
  EXPECT_EQ(alfec_encode(dec.fec.get(), src.data(), 2, rep.data(), 1), -6);
  Codec two(kFecRoleEncoder, 2, 1);
  EXPECT_EQ(alfec_encode(two.fec.get(), src.data(), 2, rep.data(), 1), 0);
  EXPECT_EQ(alfec_encode(two.fec.get(), src.data(), 1, rep.data(), 1), -3);
  EXPECT_EQ(alfec_encode(two.fec.get(), nullptr, 2, rep.data(), 1), -3);
  EXPECT_EQ(alfec_decode(dec.fec.get(), src.data(), 2, rep.data(), 2), -3);
  EXPECT_EQ(alfec_encode(nullptr, src.data(), 2, rep.data(), 1), -3);
  EXPECT_EQ(alfec_destroy(nullptr), nullptr);
}

TEST(AlfecRs, TheLongestLengthCountsOnlySymbolsThatAreNotLost) {
  std::vector<Bytes> b{Bytes(3), Bytes(9), Bytes(5)};
  auto sym = Symbols(b);
  Codec c(kFecRoleDecoder, 3, 1);
  EXPECT_EQ(alfec_get_max_source_len(c.fec.get(), sym.data(), 3), 9);
  sym[1].status = kFecSymbolLost;
  EXPECT_EQ(alfec_get_max_repair_len(c.fec.get(), sym.data(), 3), 5);
  for (auto& x : sym) x.status = kFecSymbolLost;
  EXPECT_EQ(alfec_get_max_source_len(c.fec.get(), sym.data(), 3), 0);
}

// Loses the sources named, zero-fills them, decodes with the repairs'
// statuses given; the decoder's result.
s32 LoseAndDecode(zrtfec* dec, std::vector<Bytes>& sources, std::vector<Bytes>& repairs,
                  const std::vector<int>& lostSources, const std::vector<int>& lostRepairs) {
  auto src = Symbols(sources);
  auto rep = Symbols(repairs);
  for (int i : lostSources) {
    std::fill(sources[static_cast<size_t>(i)].begin(), sources[static_cast<size_t>(i)].end(), 0);
    src[static_cast<size_t>(i)].status = kFecSymbolLost;
  }
  for (int i : lostRepairs) rep[static_cast<size_t>(i)].status = kFecSymbolLost;
  const s32 rc = alfec_decode(dec, src.data(), static_cast<s32>(src.size()), rep.data(), static_cast<s32>(rep.size()));
  for (size_t i = 0; i < src.size(); ++i) {
    const bool lost = std::find(lostSources.begin(), lostSources.end(), static_cast<int>(i)) != lostSources.end();
    if (rc == 0) {
      EXPECT_EQ(src[i].status, lost ? kFecSymbolRebuilt : kFecSymbolAvailable) << i;
    }
  }
  return rc;
}

TEST(AlfecRs, DecodeTakesTheRepairsThatAreLeftInOrder) {
  std::mt19937 rng(7);
  const auto original = RandomSymbols(rng, 4, 40);
  const auto repairs = Encode(original, 3, 40);
  Codec dec(kFecRoleDecoder, 4, 3);
  struct Case {
    const char* name;
    std::vector<int> lostSources, lostRepairs;
    s32 rc;
  };
  const Case cases[] = {
      {"nothing lost", {}, {}, 0},
      {"one source, first repair", {2}, {}, 0},
      {"three sources, every repair", {0, 1, 3}, {}, 0},
      {"two sources, repair 0 lost: repairs 1 and 2", {1, 2}, {0}, 0},
      {"two sources, one usable repair", {0, 3}, {0, 2}, -1},
      {"two sources, the later repair lost too", {1, 2}, {1, 2}, -1},
      {"four sources, three repairs", {0, 1, 2, 3}, {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = original;
    auto r = repairs;
    EXPECT_EQ(LoseAndDecode(dec.fec.get(), s, r, c.lostSources, c.lostRepairs), c.rc);
    if (c.rc == 0) {
      EXPECT_EQ(s, original);
    }
    EXPECT_EQ(r, repairs);  // repairs are read, never written
  }
}

TEST(AlfecRs, ANewShapeGivesTheDecoderANewMatrix) {
  std::mt19937 rng(11);
  Codec dec(kFecRoleDecoder, 3, 2);
  for (auto [k, m] : {std::pair{3, 2}, std::pair{6, 4}, std::pair{2, 1}, std::pair{6, 4}}) {
    SCOPED_TRACE(::testing::Message() << k << "+" << m);
    const fec_param_t p{k, m};
    ASSERT_EQ(alfec_init(dec.fec.get(), &p), 0);
    const auto original = RandomSymbols(rng, k, 17);
    auto s = original;
    auto r = Encode(original, m, 17);
    std::vector<int> lost;
    for (int i = 0; i < m; ++i) lost.push_back(i);
    ASSERT_EQ(LoseAndDecode(dec.fec.get(), s, r, lost, {}), 0);
    EXPECT_EQ(s, original);
  }
}

// Any m lost sources of symbols of unequal lengths come back, each at the
// length handed in: every shape up to k = 64, m = 8 with short symbols, and
// some shapes with symbols of up to 1500 bytes (the coder's wide steps and
// their tails).
void EraseAndRebuild(std::mt19937& rng, s32 k, s32 m, size_t shortest, size_t longestDrawn) {
  std::vector<Bytes> original(static_cast<size_t>(k));
  size_t longest = 1;
  for (Bytes& b : original) {
    b.resize(shortest + rng() % (longestDrawn - shortest + 1));
    for (u8& x : b) x = static_cast<u8>(rng());
    longest = std::max(longest, b.size());
  }
  auto repairs = Encode(original, m, longest);
  // Up to m lost symbols, drawn over sources and repairs alike.
  std::vector<int> order(static_cast<size_t>(k + m));
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::shuffle(order.begin(), order.end(), rng);
  const int losses = 1 + static_cast<int>(rng() % static_cast<unsigned>(m));
  std::vector<int> lostSources, lostRepairs;
  for (int i = 0; i < losses; ++i) {
    if (order[i] < k) {
      lostSources.push_back(order[i]);
    } else {
      lostRepairs.push_back(order[i] - k);
    }
  }
  Codec dec(kFecRoleDecoder, k, m);
  auto s = original;
  ASSERT_EQ(LoseAndDecode(dec.fec.get(), s, repairs, lostSources, lostRepairs), 0) << k << "+" << m;
  ASSERT_EQ(s, original) << k << "+" << m;
}

TEST(AlfecRs, RandomErasuresAreRebuiltForEveryShape) {
  std::mt19937 rng(2027);
  for (s32 k = 1; k <= 64; ++k) {
    for (s32 m = 1; m <= 8; ++m) ASSERT_NO_FATAL_FAILURE(EraseAndRebuild(rng, k, m, 1, 48));
  }
  ForEachPath([&] {
    for (s32 k : {1, 3, 10, 30, 120}) {
      for (s32 m : {1, 2, 4, 8, 18}) {
        for (int round = 0; round < 4; ++round) ASSERT_NO_FATAL_FAILURE(EraseAndRebuild(rng, k, m, 100, 1500));
      }
    }
  });
}

// zfec's encoder, one run over every shape of the table: the sources in a
// file per shape, its repairs back in another.
constexpr char kZfecScript[] = R"PY(
import sys, zfec
d = sys.argv[1]
for line in open(d + "/shapes"):
    k, m, n = (int(x) for x in line.split())
    data = open("%s/src_%d_%d" % (d, k, m), "rb").read()
    blocks = [data[i * n:(i + 1) * n] for i in range(k)]
    out = zfec.Encoder(k, k + m).encode(blocks, list(range(k, k + m)))
    open("%s/rep_%d_%d" % (d, k, m), "wb").write(b"".join(out))
)PY";

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Shape {
  s32 k, m;
  size_t len;
};
const Shape kOracleShapes[] = {{1, 1, 16}, {2, 2, 33}, {3, 2, 100}, {10, 2, 1200}, {10, 4, 1200},
                               {20, 5, 257}, {64, 8, 500}, {128, 64, 64}, {200, 55, 31}};

TEST(AlfecRsOracle, RepairsAreBitEqualToZfecs) {
  zurtest::TempDir dir("alfec_zfec");
  std::mt19937 rng(99);
  std::vector<std::vector<Bytes>> sources;
  {
    std::ofstream shapes(dir.path() + "/shapes");
    for (const Shape& s : kOracleShapes) {
      sources.push_back(RandomSymbols(rng, s.k, s.len));
      std::ofstream out(dir.path() + "/src_" + std::to_string(s.k) + "_" + std::to_string(s.m), std::ios::binary);
      for (const Bytes& b : sources.back()) out.write(reinterpret_cast<const char*>(b.data()), static_cast<long>(b.size()));
      shapes << s.k << " " << s.m << " " << s.len << "\n";
    }
  }
  std::ofstream(dir.path() + "/encode_repairs.py") << kZfecScript;
  const auto run = zurtest::RunProgram({"/usr/bin/python3", dir.path() + "/encode_repairs.py", dir.path()}, dir.path() + "/log");
  const Bytes log = ReadAll(dir.path() + "/log");
  ASSERT_TRUE(run.ok()) << "python3-zfec: exit " << run.exitCode << "\n" << std::string(log.begin(), log.end());
  for (size_t i = 0; i < std::size(kOracleShapes); ++i) {
    const Shape& s = kOracleShapes[i];
    SCOPED_TRACE(::testing::Message() << s.k << "+" << s.m);
    Bytes ours;
    for (const Bytes& r : Encode(sources[i], s.m, s.len)) ours.insert(ours.end(), r.begin(), r.end());
    EXPECT_EQ(ReadAll(dir.path() + "/rep_" + std::to_string(s.k) + "_" + std::to_string(s.m)), ours);
  }
}

TEST(AlfecRsOracle, RepairsAreBitEqualToIsalsWithTheSameRows) {
  std::mt19937 rng(5);
  ForEachPath([&] {
    for (const Shape& s : kOracleShapes) {
      SCOPED_TRACE(::testing::Message() << s.k << "+" << s.m);
      auto sources = RandomSymbols(rng, s.k, s.len);
      const auto ours = Encode(sources, s.m, s.len);
      Codec enc(kFecRoleEncoder, s.k, s.m);
      const u8* rows = dynamic_cast<const vrs_fec&>(*enc.fec).enc_matrix() + s.k * s.k;
      std::vector<u8> tables(static_cast<size_t>(32 * s.k * s.m));
      ec_init_tables(s.k, s.m, const_cast<u8*>(rows), tables.data());
      std::vector<Bytes> theirs(static_cast<size_t>(s.m), Bytes(s.len));
      std::vector<u8*> in, out;
      for (Bytes& b : sources) in.push_back(b.data());
      for (Bytes& b : theirs) out.push_back(b.data());
      ec_encode_data(static_cast<int>(s.len), s.k, s.m, tables.data(), in.data(), out.data());
      EXPECT_EQ(theirs, ours);
    }
  });
}

// Sources of unequal lengths count as zero-padded and each repair takes its
// own length: a frame's short last packet among full ones, lengths on both
// sides of the wide steps (32 and 128 bytes), an empty source, repairs
// shorter than some sources, sources ending on either side of the repairs'
// common length past its last whole step. isa-l encodes the padded sources with the same
// rows; each repair is its prefix.
TEST(AlfecRsOracle, UnequalLengthsAreZeroPaddedAsIsalsPaddedSources) {
  struct Lengths {
    std::vector<size_t> sources;
    std::vector<size_t> repairs;
  };
  const Lengths cases[] = {
      {{1200, 1200, 1200, 1200, 212}, {1200, 1200}},
      {{1200, 37, 1200, 129, 1200, 0, 1200, 128, 127, 1200, 31, 33, 1200, 1200, 1}, {1200, 1200, 1200, 1200, 1200}},
      {{500, 1200, 255, 256, 257, 1199}, {1200, 640, 1201}},
      {{64, 96, 160}, {200, 31}},
      // The destinations' common length past a whole 32-byte step: sources
      // that end inside the last step, at its end, past it.
      {{1200, 1190, 1199, 1185, 1184, 1201, 1300}, {1200, 1210}},
      {{1000, 999, 1001, 968, 969, 1000}, {1000, 1000, 1000}},
  };
  std::mt19937 rng(77);
  ForEachPath([&] {
    for (const Lengths& c : cases) {
      const s32 k = static_cast<s32>(c.sources.size());
      const s32 m = static_cast<s32>(c.repairs.size());
      SCOPED_TRACE(::testing::Message() << k << "+" << m << ", first source " << c.sources[0]);
      std::vector<Bytes> sources;
      for (size_t len : c.sources) {
        sources.emplace_back(len);
        for (u8& x : sources.back()) x = static_cast<u8>(rng());
      }
      std::vector<Bytes> repairs;
      for (size_t len : c.repairs) repairs.emplace_back(len, 0);
      Codec enc(kFecRoleEncoder, k, m);
      ASSERT_EQ(enc.rc, 0);
      auto src = Symbols(sources);
      auto rep = Symbols(repairs);
      ASSERT_EQ(alfec_encode(enc.fec.get(), src.data(), k, rep.data(), m), 0);

      size_t width = 0;
      for (size_t len : c.sources) width = std::max(width, len);
      for (size_t len : c.repairs) width = std::max(width, len);
      std::vector<Bytes> padded;
      for (const Bytes& b : sources) {
        padded.push_back(b);
        padded.back().resize(width, 0);
      }
      const u8* rows = dynamic_cast<const vrs_fec&>(*enc.fec).enc_matrix() + k * k;
      std::vector<u8> tables(static_cast<size_t>(32 * k * m));
      ec_init_tables(k, m, const_cast<u8*>(rows), tables.data());
      std::vector<Bytes> theirs(static_cast<size_t>(m), Bytes(width));
      std::vector<u8*> in, out;
      for (Bytes& b : padded) in.push_back(b.data());
      for (Bytes& b : theirs) out.push_back(b.data());
      ec_encode_data(static_cast<int>(width), k, m, tables.data(), in.data(), out.data());
      for (s32 r = 0; r < m; ++r) {
        theirs[static_cast<size_t>(r)].resize(c.repairs[static_cast<size_t>(r)]);
        EXPECT_EQ(theirs[static_cast<size_t>(r)], repairs[static_cast<size_t>(r)]) << "repair " << r;
      }
    }
  });
}

}  // namespace alfec_rs_test
